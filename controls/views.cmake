# Sources of this group: append to CONTROLS_CORE_SOURCES (widget-free, in core/) and
# CONTROLS_SOURCES (widgets); extra libraries to CONTROLS_CORE_DEPENDS / CONTROLS_DEPENDS.
# Data-aware list and tree views.
list(APPEND CONTROLS_CORE_SOURCES
    core/zbvDBViewUtils.cpp core/zbvDBViewUtils.h
)
list(APPEND CONTROLS_CORE_DEPENDS th_data_core)
list(APPEND CONTROLS_SOURCES
    zbvDBListView.cpp zbvDBListView.h
    zbvDBTreeView.cpp zbvDBTreeView.h
)
