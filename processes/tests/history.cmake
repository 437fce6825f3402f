# History processing on a real database: field mapping, commits, keep versus replace.
th_add_test(tst_processes_history_db SOURCES tst_processes_history_db.cpp
    LIBS th_processes_core th_testsupport LABEL db TIMEOUT 300)
# The history processing windows: edit a definition, run it, advance its next date, Cancel.
th_add_test(tst_processes_history_windows SOURCES tst_processes_history_windows.cpp
    LIBS th_processes th_testsupport LABEL ui TIMEOUT 180)
