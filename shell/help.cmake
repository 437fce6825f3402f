# Sources of this group: append to SHELL_CORE_SOURCES (widget-free, in core/) and SHELL_SOURCES
# (widgets); extra libraries to SHELL_CORE_DEPENDS / SHELL_DEPENDS.
# Help viewer: the choice between the local help book and web help, and the F1 hook-up.
list(APPEND SHELL_CORE_SOURCES
    core/HelpViewerService.cpp core/HelpViewerService.h
)
list(APPEND SHELL_SOURCES
    zbvHtmlHelpViewer.cpp zbvHtmlHelpViewer.h
)
