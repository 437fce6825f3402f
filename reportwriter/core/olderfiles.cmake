# Report files of earlier versions (the 2.x and 3.x readers the report hands such files to),
# and the records of the label stock file.
list(APPEND REPORTWRITER_CORE_SOURCES
    core/kzwOlderFiles.cpp
    core/kqbLabelFormat.cpp
)
