# Tests of this group.
th_add_test(tst_modules_dbutility SOURCES tst_modules_dbutility.cpp
    LIBS th_data th_testsupport LABEL db TIMEOUT 120)
th_add_test(tst_modules_server SOURCES tst_modules_server.cpp
    LIBS th_data th_testsupport LABEL server TIMEOUT 120)
th_add_test(tst_modules_lookup SOURCES tst_modules_lookup.cpp
    LIBS th_data th_testsupport LABEL db TIMEOUT 120)
