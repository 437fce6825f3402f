# Old history deletion and generated-code ranges on a real database: the clamped cut-off, newer
# rows kept, range objects made, reset and dropped, codes that are not identifiers refused.
th_add_test(tst_processes_housekeeping_db SOURCES tst_processes_housekeeping_db.cpp
    LIBS th_processes_core th_testsupport LABEL db TIMEOUT 300)
# The old history and generated-code windows: the question with counts, a range made, reset,
# repaired and dropped, codes refused, administrators only.
th_add_test(tst_processes_generators_windows SOURCES tst_processes_generators_windows.cpp
    LIBS th_processes th_testsupport LABEL ui TIMEOUT 300)
