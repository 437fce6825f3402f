# Sources of this group: append to DUES_CORE_SOURCES (widget-free) and DUES_SOURCES (widgets).
# The batch entry dialog: a batch's details and the quick entry of check-off payments.
list(APPEND DUES_CORE_SOURCES
    batches/BatchEntryRules.cpp
)
list(APPEND DUES_SOURCES
    batches/BatchEntryStore.cpp
    batches/BatchEntry.cpp
)
