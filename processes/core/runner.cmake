# The process runner: kinds, due-ness, the schedule rule and the scan.
list(APPEND PROCESSES_CORE_SOURCES
    core/ProcessRunner.cpp
)
# The query tool's member SQL of a definition.
list(APPEND PROCESSES_CORE_SOURCES
    core/QueryFieldsSQL.cpp
)
list(APPEND PROCESSES_CORE_DEPENDS th_framework_core)
