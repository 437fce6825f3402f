# Sources of this group: append to SHELL_CORE_SOURCES (widget-free, in core/) and SHELL_SOURCES
# (widgets); extra libraries to SHELL_CORE_DEPENDS / SHELL_DEPENDS.
# The screen magnifier.
list(APPEND SHELL_CORE_SOURCES
    core/MagnifierRules.cpp core/MagnifierRules.h
)
list(APPEND SHELL_SOURCES
    tools/YvqMagnifier.cpp tools/YvqMagnifier.h
)
