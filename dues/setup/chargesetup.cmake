# Sources of this group: append to DUES_CORE_SOURCES (widget-free) and DUES_SOURCES (widgets).
# Charge set-up: calc item models and chooser, charge editor, flag and charge property managers.
list(APPEND DUES_CORE_SOURCES
    setup/zbvCalcDataset.cpp
    setup/FlagConverterRules.cpp
    setup/ChargeSetupRules.cpp
)
list(APPEND DUES_SOURCES
    setup/zbvCalcChooser.cpp
    setup/FlagConverter.cpp
    setup/ChargeEdit.cpp
    setup/ChargeItemEdit.cpp
    setup/ChargePropertyManager.cpp
)
