# Reminders, notices and tasks: the reminder window, the reminder and notice set-up windows, the
# task list and its editor.
list(APPEND PROCESSES_SOURCES
    Reminders.cpp
    ReminderSetup.cpp
)
