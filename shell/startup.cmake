# Sources of this group: append to SHELL_CORE_SOURCES (widget-free, in core/) and SHELL_SOURCES
# (widgets); extra libraries to SHELL_CORE_DEPENDS / SHELL_DEPENDS.
# Start-up and login, debug mode and the debug log.
list(APPEND SHELL_CORE_SOURCES
    core/DebugMode.cpp core/DebugMode.h
    core/StartupRules.cpp core/StartupRules.h
)
list(APPEND SHELL_SOURCES
    Startup.cpp Startup.h
)
