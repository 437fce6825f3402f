# Sources of this group: append to DUES_CORE_SOURCES (widget-free) and DUES_SOURCES (widgets).
# The transaction search, the payment history and transaction detail dialogs.
list(APPEND DUES_SOURCES
    engine/TransactionLookups.cpp
)
