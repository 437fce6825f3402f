# Report objects and sections, report files, the engine, text tokens and totals.
list(APPEND REPORTWRITER_CORE_SOURCES
    core/kzwGraphics.cpp
    core/kzwRows.cpp
    core/kqbBriskQuery.cpp
    core/kzwObjects.cpp
    core/kzwPageStore.cpp
    core/kzwTempStore.cpp
    core/kzwTextWrap.cpp
    core/kzwReport.cpp
    core/kzwTokens.cpp
    core/kzwEngine.cpp
    core/kzwDataSetRows.cpp
)
list(APPEND REPORTWRITER_CORE_DEPENDS th_querytool_core th_dataset)
