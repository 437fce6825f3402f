# Reminders, notices and tasks: the reminder window, the reminder and notice set-up windows, the
# task list and its editor.
list(APPEND PROCESSES_SOURCES
    Reminders.cpp
    ReminderSetup.cpp
)
list(APPEND PROCESSES_SOURCES
    Tasks.cpp
    HousekeepingInstall.cpp
)
# The task list opens record forms through the main window and reads the user's staff code there.
list(APPEND PROCESSES_DEPENDS th_shell)
# The main window's header and the name helpers both declare their own header-type enumeration.
set_source_files_properties(Tasks.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
