# Old history deletion and generated-code ranges on a real database: the clamped cut-off, newer
# rows kept, range objects made, reset and dropped, codes that are not identifiers refused.
th_add_test(tst_processes_housekeeping_db SOURCES tst_processes_housekeeping_db.cpp
    LIBS th_processes_core th_testsupport LABEL db TIMEOUT 300)
