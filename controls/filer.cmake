# Sources of this group: append to CONTROLS_CORE_SOURCES (widget-free, in core/) and
# CONTROLS_SOURCES (widgets); extra libraries to CONTROLS_CORE_DEPENDS / CONTROLS_DEPENDS.
list(APPEND CONTROLS_CORE_SOURCES
    core/zbvImportExportFiler.cpp
)
list(APPEND CONTROLS_CORE_SOURCES
    core/zbvDatasetConverter.cpp
    core/zbvConverterSQLWriterAdapter.cpp
)
# The converter writes through the data layer's SQL writer; th_data_core is already among
# CONTROLS_CORE_DEPENDS.
list(APPEND CONTROLS_SOURCES
    Prtgrid.cpp
)
list(APPEND CONTROLS_SOURCES
    FilerProgress.cpp
)
