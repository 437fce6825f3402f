# The documents panel's widget-free units: file operations and naming.
list(APPEND DOCUMENTS_CORE_SOURCES
    core/ShellFileOp.cpp
    core/DocumentNaming.cpp)
list(APPEND DOCUMENTS_CORE_SOURCES core/DocumentLayout.cpp)
list(APPEND DOCUMENTS_CORE_SOURCES core/DocumentManagerRules.cpp)
