# Tests of the charge, payment and transaction services.
th_add_test(tst_dues_services_db SOURCES tst_dues_services_db.cpp
    LIBS th_dues th_testsupport LABEL db TIMEOUT 300)
