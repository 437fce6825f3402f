# The report pack played by the report writer: ".rtm" reports run with their data view's
# parameters and printed through the report writer's engine and preview.
list(APPEND REPORTWRITER_SOURCES
    kzwReportPack.cpp
)
# Its designer: the layout surface over a ".rtm" with the data tree of the report's data and
# the program's ready-made data sets.
list(APPEND REPORTWRITER_SOURCES
    kzwPackDesigner.cpp
)
