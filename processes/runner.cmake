# The process runner window and the run of a definition on its list form.
list(APPEND PROCESSES_SOURCES
    DefinitionList.cpp
    ProcessConnection.cpp
    ProcessForm.cpp
)
