# Reminders and tasks: the reminder tree with its generator warnings, and the task list.
list(APPEND PROCESSES_CORE_SOURCES
    core/ReminderTree.cpp
    core/TaskList.cpp
)
