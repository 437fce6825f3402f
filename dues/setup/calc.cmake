# Sources of this group: append to DUES_CORE_SOURCES (widget-free) and DUES_SOURCES (widgets).
# The calculation components and their stored catalogue.
list(APPEND DUES_CORE_SOURCES
    setup/zbvCustomCalc.cpp
    setup/ChargeCalcCatalogue.cpp
)
