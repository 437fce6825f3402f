# Sources of this group: append to DUES_CORE_SOURCES (widget-free) and DUES_SOURCES (widgets).
# The charge, payment and transaction services of the central data module.
list(APPEND DUES_CORE_SOURCES
    data/PaymentRules.cpp
)
list(APPEND DUES_SOURCES
    data/DataServices.cpp
)
