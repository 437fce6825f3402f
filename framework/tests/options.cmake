# Tests of this group.
th_add_test(tst_options_model SOURCES tst_options_model.cpp
    LIBS th_framework th_data th_testsupport LABEL db TIMEOUT 120)
