# Tests of the financial tables, their procedures and triggers.
th_add_test(tst_dues_tables SOURCES tst_dues_tables.cpp
    LIBS th_dues_core th_data_core th_testsupport LABEL db TIMEOUT 120)
th_add_test(tst_dues_tables_server SOURCES tst_dues_tables_server.cpp
    LIBS th_testsupport LABEL server TIMEOUT 120)
