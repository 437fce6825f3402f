# Multi-select lookup combo and its dataset routines.
list(APPEND CONTROLS_CORE_SOURCES
    core/LookupSelectRules.cpp
)
list(APPEND CONTROLS_CORE_DEPENDS th_data_core)
list(APPEND CONTROLS_SOURCES
    zbvDBLookupComboDlg.cpp
)
