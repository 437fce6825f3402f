# The tool's data model bound to the program's databases, and the main window's instance of it.
list(APPEND QUERYTOOL_CORE_SOURCES
    core/kqb_BDE.cpp
    core/kqbQorlDataModel.cpp
)
list(APPEND QUERYTOOL_CORE_DEPENDS th_data_core th_framework_core)
