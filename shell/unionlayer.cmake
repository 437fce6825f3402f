# Sources of this group: append to SHELL_CORE_SOURCES (widget-free, in core/) and SHELL_SOURCES
# (widgets). The union-administration layer of the main window: its menus, Forms toolbars,
# window tabs, start-up forms and the member and payments reconciliation.
list(APPEND SHELL_CORE_SOURCES
    core/EditionMainRules.cpp core/EditionMainRules.h
    core/WindowTabs.cpp core/WindowTabs.h
)
list(APPEND SHELL_SOURCES
    CustYvqMAIN.cpp CustYvqMAIN.h
)
