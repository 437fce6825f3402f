# Sources of this group: append to SHELL_CORE_SOURCES (widget-free, in core/) and SHELL_SOURCES
# (widgets); extra libraries to SHELL_CORE_DEPENDS / SHELL_DEPENDS.
# The main window: the generic frame, its first show and the concrete class.
list(APPEND SHELL_CORE_SOURCES
    core/MainWindowRules.cpp core/MainWindowRules.h
)
list(APPEND SHELL_SOURCES
    CustMAIN.cpp CustMAIN.h
    MAIN.cpp MAIN.h
    ProgramServices.cpp ProgramServices.h
)
