# Sources of this group: append to SHELL_CORE_SOURCES (widget-free, in core/) and SHELL_SOURCES
# (widgets); extra libraries to SHELL_CORE_DEPENDS / SHELL_DEPENDS.
# The report launcher, labels and letters. The launcher's rules and the report engines'
# interfaces live in framework/, below the tools that fill them in.
list(APPEND SHELL_SOURCES
    ReportLauncher.cpp
    LabelsLetters.cpp
)
