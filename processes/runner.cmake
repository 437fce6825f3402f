# The process runner window and the run of a definition on its list form.
list(APPEND PROCESSES_SOURCES
    ProcessConnection.cpp
    ProcessForm.cpp
)
