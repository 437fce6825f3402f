# Sources of this group: append to DUES_CORE_SOURCES (widget-free) and DUES_SOURCES (widgets).
# The adjustment charge dialogs: debit or credit charges, dues waivers, year-end adjustments.
list(APPEND DUES_CORE_SOURCES
    engine/AdjustmentRules.cpp
)
list(APPEND DUES_SOURCES
    engine/CustKrqCreateNewCharge.cpp
    engine/CreateNewCharge.cpp
    engine/CreateNewDCKOCharge.cpp
)
