# Code groups, committees, report codes and the directory on a real database: roster rows added,
# refused as duplicates and cleared at once; the attendance list written through and reopened;
# column titles; the directory merge moving everything or nothing.
th_add_test(tst_org_codes_db SOURCES tst_org_codes_db.cpp
    LIBS th_organisation_core th_testsupport LABEL db TIMEOUT 180)
