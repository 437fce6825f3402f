# Tests of the hidden audit trail.
th_add_test(tst_dues_audit_db SOURCES tst_dues_audit_db.cpp
    LIBS th_dues th_testsupport LABEL db TIMEOUT 300)
th_add_test(tst_dues_memberaudit SOURCES tst_dues_memberaudit.cpp
    LIBS th_dues th_members th_testsupport LABEL db TIMEOUT 300)
