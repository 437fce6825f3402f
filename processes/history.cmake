# History processing windows: the list of saved processes and its editor.
list(APPEND PROCESSES_SOURCES
    AutoHistoryChoice.cpp
    AutoHistoryEdit.cpp
)
