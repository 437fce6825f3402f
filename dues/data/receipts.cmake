# Sources of this group: append to DUES_CORE_SOURCES (widget-free) and DUES_SOURCES (widgets).
# Payment and waiver receipts of the central data module.
list(APPEND DUES_SOURCES
    data/Receipts.cpp
)
