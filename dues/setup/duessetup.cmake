# Sources of this group: append to DUES_CORE_SOURCES (widget-free) and DUES_SOURCES (widgets).
# Standard charges, division dues amounts, the dues structure and contribution-fund receipts.
list(APPEND DUES_CORE_SOURCES
    setup/DuesSetup.cpp
    setup/PCFUtils.cpp
)
list(APPEND DUES_SOURCES
    setup/PcfReceipt.cpp
    setup/PcfGiftChooser.cpp
    setup/DuesStructure.cpp
    setup/ChargeFormulaEdit.cpp
)
