# The stored-query window with its record list printing, and what the program's screens ask of a
# stored query: its folders, its changes before a run, its SQL and JSON rows, the entry forms'
# query builder and the preview run on a worker thread. The report writer's viewer stands on
# these.
list(APPEND QUERYTOOL_CORE_SOURCES
    core/ZorvViewerFiles.cpp
    core/ZorvReportChanges.cpp
    core/zbvQueryBuilder.cpp
    core/kqbPreviewRun.cpp
)
list(APPEND QUERYTOOL_SOURCES
    kqbPrintRecords.cpp
    Kqbedit.cpp
)
