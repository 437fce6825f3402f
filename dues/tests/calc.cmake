# Tests of the calculation components and their stored catalogue.
th_add_test(tst_dues_calc SOURCES tst_dues_calc.cpp
    LIBS th_dues_core th_testsupport LABEL unit TIMEOUT 120)
th_add_test(tst_dues_calc_db SOURCES tst_dues_calc_db.cpp
    LIBS th_dues_core th_data_core th_testsupport LABEL db TIMEOUT 120)
