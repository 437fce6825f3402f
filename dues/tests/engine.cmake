# Tests of the charge calculation engine and its procedures.
th_add_test(tst_dues_engine SOURCES tst_dues_engine.cpp
    LIBS th_dues_core th_testsupport LABEL unit TIMEOUT 120)
th_add_test(tst_dues_engine_db SOURCES tst_dues_engine_db.cpp
    LIBS th_dues_core th_data_core th_testsupport LABEL db TIMEOUT 120)
th_add_test(tst_dues_edition_calcs SOURCES tst_dues_edition_calcs.cpp
    LIBS th_dues_core th_testsupport LABEL unit TIMEOUT 120)
th_add_test(tst_dues_edition_calcs_db SOURCES tst_dues_edition_calcs_db.cpp
    LIBS th_dues_core th_data_core th_testsupport LABEL db TIMEOUT 120)
