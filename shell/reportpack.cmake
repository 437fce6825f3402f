# Sources of this group: append to SHELL_CORE_SOURCES (widget-free, in core/) and SHELL_SOURCES
# (widgets); extra libraries to SHELL_CORE_DEPENDS / SHELL_DEPENDS.
# The project's report pack (layout templates to PDF, printer or screen) and the e-mail hand-off
# of reports made as files.
list(APPEND SHELL_CORE_SOURCES
    core/LayoutTemplate.cpp core/LayoutTemplate.h
    core/ReportMail.cpp core/ReportMail.h
)
list(APPEND SHELL_SOURCES
    LayoutReportEngine.cpp
)
