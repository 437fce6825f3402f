# Report files of earlier versions: the 2.x and 3.x readers the report hands such files to.
list(APPEND REPORTWRITER_CORE_SOURCES
    core/kzwOlderFiles.cpp
)
