# Sources of this group: append to SHELL_CORE_SOURCES (widget-free, in core/) and SHELL_SOURCES
# (widgets); extra libraries to SHELL_CORE_DEPENDS / SHELL_DEPENDS.
