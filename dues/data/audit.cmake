# Sources of this group: append to DUES_CORE_SOURCES (widget-free) and DUES_SOURCES (widgets).
# The hidden audit trail's writer.
list(APPEND DUES_SOURCES
    data/custYvqAudit.cpp
    data/yvqAudit.cpp
)
