# Report objects and sections, report files, the engine, text tokens and totals, and the edits
# the program's screens make to a report's named objects. The query component they run over,
# with its fonts and result rows, is the query tool's.
list(APPEND REPORTWRITER_CORE_SOURCES
    core/kzwObjects.cpp
    core/kzwPageStore.cpp
    core/kzwTempStore.cpp
    core/kzwTextWrap.cpp
    core/kzwReport.cpp
    core/kzwTokens.cpp
    core/kzwEngine.cpp
    core/ZorvReportObjects.cpp
)
list(APPEND REPORTWRITER_CORE_DEPENDS th_querytool_core th_dataset)
