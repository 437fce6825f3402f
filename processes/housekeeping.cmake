# Housekeeping windows: old history deletion and the generated-code ranges.
list(APPEND PROCESSES_SOURCES
    DelOldHistory.cpp
    GeneratorChoice.cpp
)
