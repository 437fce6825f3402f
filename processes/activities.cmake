# Automatic activities: the list with its run, the prepare window and the editor.
list(APPEND PROCESSES_SOURCES
    AutoActivityChoice.cpp
    AutoActivityPrepare.cpp
)
list(APPEND PROCESSES_DEPENDS th_dues)
