# Archived reports: the -lh5- codec with its CRC and the archive file of a page store.
list(APPEND REPORTWRITER_CORE_SOURCES
    core/kzwLzh.cpp
    core/kzwComp.cpp
)
