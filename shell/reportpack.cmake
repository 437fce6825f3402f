# Sources of this group: append to SHELL_CORE_SOURCES (widget-free, in core/) and SHELL_SOURCES
# (widgets); extra libraries to SHELL_CORE_DEPENDS / SHELL_DEPENDS.
# The e-mail hand-off of reports made as files. The report pack itself is played by the report
# writer, which installs itself at start-up.
list(APPEND SHELL_CORE_SOURCES
    core/ReportMail.cpp core/ReportMail.h
)
