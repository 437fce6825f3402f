# Sources of this group: append to DUES_CORE_SOURCES (widget-free) and DUES_SOURCES (widgets).
# The payment window: entry, amounts, checks and the save.
list(APPEND DUES_CORE_SOURCES
    engine/PaymentFormRules.cpp
)
list(APPEND DUES_SOURCES
    engine/PaymentStore.cpp
    engine/Payment.cpp
)
list(APPEND DUES_DEPENDS th_members)
