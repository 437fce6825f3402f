# History processing on a real database: field mapping, commits, keep versus replace.
th_add_test(tst_processes_history_db SOURCES tst_processes_history_db.cpp
    LIBS th_processes_core th_testsupport LABEL db TIMEOUT 300)
