# Query result export: delimited text streamed from the result's cursor.
list(APPEND QUERYTOOL_CORE_SOURCES
    core/kqbExport.cpp
)
