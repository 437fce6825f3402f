# Sources of this group: append to CONTROLS_CORE_SOURCES (widget-free, in core/) and
# CONTROLS_SOURCES (widgets); extra libraries to CONTROLS_CORE_DEPENDS / CONTROLS_DEPENDS.
list(APPEND CONTROLS_CORE_SOURCES
    core/zbvImportExportFiler.cpp
)
list(APPEND CONTROLS_CORE_SOURCES
    core/zbvDatasetConverter.cpp
)
list(APPEND CONTROLS_SOURCES
    Prtgrid.cpp
)
list(APPEND CONTROLS_SOURCES
    FilerProgress.cpp
)
