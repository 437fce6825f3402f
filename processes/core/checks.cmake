# Automatic checks and their export file; address verification runs.
list(APPEND PROCESSES_CORE_SOURCES
    core/AutoChecks.cpp
    core/AutoVerify.cpp
)
list(APPEND PROCESSES_CORE_DEPENDS th_dataset th_framework_core)
