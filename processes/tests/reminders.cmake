# Reminders and tasks on a real database: roles, generator warnings, the task tree and filter.
th_add_test(tst_processes_reminders_db SOURCES tst_processes_reminders_db.cpp
    LIBS th_processes_core th_testsupport LABEL db TIMEOUT 180)
# The housekeeping windows: charge batch deletion, reminders and tasks.
th_add_test(tst_processes_housekeeping_windows SOURCES tst_processes_housekeeping_windows.cpp
    LIBS th_processes th_testsupport LABEL ui TIMEOUT 180)
