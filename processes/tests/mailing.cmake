# The dBase table of our own: header, column descriptors, memo blocks and Windows-1252 text
# written and read back; a truncated file.
th_add_test(tst_processes_dbase SOURCES tst_processes_dbase.cpp
    LIBS th_processes_core th_testsupport LABEL unit TIMEOUT 60)
# Mailing exports on a real database: the address block, city lines, ZIPVALID, the standard and
# extended tables read back field by field, export then read back, bad returned tables; report
# batches run on schedule through a report manager double.
th_add_test(tst_processes_mailing_db SOURCES tst_processes_mailing_db.cpp
    LIBS th_processes_core th_testsupport LABEL db TIMEOUT 180)
# The mailing export and report batch windows: an export run by the process runner, Update of a
# returned table, a tab export that keeps its date, a report batch run from its list.
th_add_test(tst_processes_mailing_windows SOURCES tst_processes_mailing_windows.cpp
    LIBS th_processes th_testsupport LABEL ui TIMEOUT 180)
