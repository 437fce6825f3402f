# The process runner: kinds, due-ness, the schedule rule and the scan.
list(APPEND PROCESSES_CORE_SOURCES
    core/ProcessRunner.cpp
)
