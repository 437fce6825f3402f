# Sources of this group: append to FRAMEWORK_CORE_SOURCES (widget-free, in core/) and
# FRAMEWORK_SOURCES (widgets); extra libraries to FRAMEWORK_CORE_DEPENDS / FRAMEWORK_DEPENDS.
# Options forms: the frame, the union-administration pages, the edition's page and the concrete
# form; their widget-free rules and the services they ask of the rest of the program.
list(APPEND FRAMEWORK_CORE_SOURCES
    core/MainOptionRules.cpp
    core/MainOptionServices.cpp
)
list(APPEND FRAMEWORK_SOURCES
    CustMainOption.cpp
    CustYvqMainOption.cpp
    KrqMainOption.cpp
    MainOption.cpp
)
