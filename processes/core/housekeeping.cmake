# Housekeeping rules: old history deletion and the database objects of generated-code ranges.
list(APPEND PROCESSES_CORE_SOURCES
    core/OldHistoryDeletion.cpp
    core/GeneratedCodes.cpp
)
