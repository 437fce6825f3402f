# Sources of this group: the dues activity window the base batch window opens, and the batch
# window's reports on the report pack.
list(APPEND DUES_SOURCES
    batches/DuesActivity.cpp
    batches/BatchReportEngines.cpp
)
