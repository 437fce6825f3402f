# The payment file import and the batch date change: the plain rules and the posting on a real
# database.
th_add_test(tst_dues_import_rules SOURCES tst_dues_import_rules.cpp
    LIBS th_dues LABEL unit TIMEOUT 120)
th_add_test(tst_dues_import_db SOURCES tst_dues_import_db.cpp
    LIBS th_dues th_testsupport LABEL db TIMEOUT 300)
