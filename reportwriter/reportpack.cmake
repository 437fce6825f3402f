# The report pack played by the report writer: ".rtm" reports run with their data view's
# parameters and printed through the report writer's engine and preview.
list(APPEND REPORTWRITER_SOURCES
    kzwReportPack.cpp
)
