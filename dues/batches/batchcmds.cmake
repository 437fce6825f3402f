# Sources of this group: the dues activity window the base batch window opens, and the batch
# window's reports on the layout engine.
list(APPEND DUES_SOURCES
    batches/DuesActivity.cpp
    batches/BatchReportEngines.cpp
)
