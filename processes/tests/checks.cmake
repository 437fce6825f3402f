# Automatic checks and the check export file on a real database: the file's bytes, buffered
# writing, selection and marking, a check added meanwhile, prepare and post.
th_add_test(tst_processes_checks_db SOURCES tst_processes_checks_db.cpp
    LIBS th_processes_core th_testsupport LABEL db TIMEOUT 180)
# Address verification runs on a real database against a scripted corrector.
th_add_test(tst_processes_verify_db SOURCES tst_processes_verify_db.cpp
    LIBS th_processes_core th_testsupport LABEL db TIMEOUT 180)
# The automatic check windows: create, post and export from the list; a failing export; closing
# with an unposted batch; the export grid's edits; the editor's controls; the review report.
th_add_test(tst_processes_checks_windows SOURCES tst_processes_checks_windows.cpp
    LIBS th_processes th_shell th_reportwriter th_testsupport LABEL ui TIMEOUT 180)
# Two workstations on a Firebird server: a check added during an export stays unmarked.
th_add_test(tst_processes_checks_server SOURCES tst_processes_checks_server.cpp
    LIBS th_processes_core th_testsupport LABEL server TIMEOUT 180)
