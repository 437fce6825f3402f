# Sources of this group: append to DUES_CORE_SOURCES (widget-free) and DUES_SOURCES (widgets).
# The financial tables' flags and amount rules.
list(APPEND DUES_CORE_SOURCES
    data/Flags.cpp
    data/KeySources.cpp
)
