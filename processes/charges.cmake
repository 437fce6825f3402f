# Automatic charges: the list with its run, the question dialog, the error grid and the editor.
list(APPEND PROCESSES_SOURCES
    AutoChargeChoice.cpp
)
