# The batch entry dialog: its rules and the quick entry on a real database.
th_add_test(tst_dues_batchentry_db SOURCES tst_dues_batchentry_db.cpp
    LIBS th_dues th_testsupport LABEL db TIMEOUT 300)
