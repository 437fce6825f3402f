# The report wizard with its report changes, query files to SQL and record-list printing. It
# stands on the report writer, which stands on the query tool, so its units make libraries of
# their own after both (see CMakeLists.txt), not part of th_querytool.
set(QUERYTOOL_WIZARD_CORE_SOURCES
    core/ZorvViewerFiles.cpp
    core/ZorvReportChanges.cpp
    core/zbvQueryBuilder.cpp
    core/kqbPreviewRun.cpp
)
set(QUERYTOOL_WIZARD_SOURCES
    kqbPrintRecords.cpp
    Kqbedit.cpp
    zorvviewer.cpp
)
