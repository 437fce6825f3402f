# Sources of this group: append to CONTROLS_CORE_SOURCES (widget-free, in core/) and
# CONTROLS_SOURCES (widgets); extra libraries to CONTROLS_CORE_DEPENDS / CONTROLS_DEPENDS.
list(APPEND CONTROLS_SOURCES
    zbvPasswordDlg.cpp zbvPasswordDlg.h
)
list(APPEND CONTROLS_CORE_DEPENDS th_data_core)
