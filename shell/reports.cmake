# Sources of this group: append to SHELL_CORE_SOURCES (widget-free, in core/) and SHELL_SOURCES
# (widgets); extra libraries to SHELL_CORE_DEPENDS / SHELL_DEPENDS.
# The report launcher, labels, letters, query builder and data model, and the report engines'
# interfaces.
list(APPEND SHELL_CORE_SOURCES
    core/ReportLauncher.cpp core/ReportLauncher.h
    core/ReportServices.cpp core/ReportServices.h
)
list(APPEND SHELL_SOURCES
    ReportLauncher.cpp
    LabelsLetters.cpp
)
