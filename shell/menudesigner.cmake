# Sources of this group: append to SHELL_CORE_SOURCES (widget-free, in core/) and SHELL_SOURCES
# (widgets); extra libraries to SHELL_CORE_DEPENDS / SHELL_DEPENDS.
# The menu designer.
list(APPEND SHELL_CORE_SOURCES
    core/MenuDesignerStore.cpp core/MenuDesignerStore.h
)
list(APPEND SHELL_SOURCES
    security/MenuDesigner.cpp security/MenuDesigner.h
)
