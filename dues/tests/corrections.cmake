# Tests of the member window's payment-history corrections as the data module writes them.
th_add_test(tst_dues_corrections_db SOURCES tst_dues_corrections_db.cpp
    LIBS th_dues th_testsupport LABEL db TIMEOUT 300)
th_add_test(tst_dues_corrections_server SOURCES tst_dues_corrections_server.cpp
    LIBS th_dues th_testsupport LABEL server TIMEOUT 120)
