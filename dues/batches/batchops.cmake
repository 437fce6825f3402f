# Sources of this group: append to DUES_CORE_SOURCES (widget-free) and DUES_SOURCES (widgets).
# Batch operations of the batch window (close, reopen, delete, move, names, statistics, insert)
# and the new-batch dialog.
list(APPEND DUES_CORE_SOURCES
    batches/BatchOps.cpp
)
list(APPEND DUES_SOURCES
    batches/BatchNew.cpp
)
