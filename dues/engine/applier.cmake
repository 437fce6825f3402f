# The payment applier: the run without widgets, and its window.
list(APPEND DUES_CORE_SOURCES
    engine/PaymentApplier.cpp
)
list(APPEND DUES_SOURCES
    engine/ApplyPayments.cpp
)
