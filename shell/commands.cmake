# Sources of this group: append to SHELL_CORE_SOURCES (widget-free, in core/) and SHELL_SOURCES
# (widgets); extra libraries to SHELL_CORE_DEPENDS / SHELL_DEPENDS.
# The frame's File, Tools, Window and Help commands, the Edit and Records menus, grid printing
# and export, and the Advanced Screen Tools.
list(APPEND SHELL_CORE_SOURCES
    core/FrameCommandRules.cpp core/FrameCommandRules.h
)
list(APPEND SHELL_SOURCES
    FrameCommands.cpp FrameCommands.h
    RecordCommands.cpp
)
