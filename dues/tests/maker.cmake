# Tests of the transaction maker on a real database.
th_add_test(tst_dues_maker_db SOURCES tst_dues_maker_db.cpp
    LIBS th_dues_core th_data_core th_shell th_reportwriter th_testsupport LABEL db TIMEOUT 300)
