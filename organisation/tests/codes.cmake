# Code groups, committees, report codes and the directory on a real database: roster rows added,
# refused as duplicates and cleared at once; the attendance list written through and reopened;
# column titles; the directory merge moving everything or nothing.
th_add_test(tst_org_codes_db SOURCES tst_org_codes_db.cpp
    LIBS th_organisation_core th_testsupport LABEL db TIMEOUT 180)
# The committee, code and directory windows: the attendance grid built, filled and pruned with
# the typed "YES", Clear List asking and counting, a directory entry shown by key, the merge
# dialog refusing one record on both sides.
th_add_test(tst_org_codes_windows SOURCES tst_org_codes_windows.cpp
    LIBS th_organisation th_testsupport LABEL ui TIMEOUT 180)
