# Sources of this group: append to CONTROLS_CORE_SOURCES (widget-free, in core/) and
# CONTROLS_SOURCES (widgets); extra libraries to CONTROLS_CORE_DEPENDS / CONTROLS_DEPENDS.
# Page and dataset assistants of the tabbed record forms.
list(APPEND CONTROLS_CORE_SOURCES
    core/zbvDatasetAssistant.cpp
    core/PageAssistRules.cpp
)
list(APPEND CONTROLS_CORE_DEPENDS th_data_core)
list(APPEND CONTROLS_SOURCES
    zbvPageAssistant.cpp
)
