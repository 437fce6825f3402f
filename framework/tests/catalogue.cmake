# Tests of this group.
th_add_test(tst_catalogue_options SOURCES tst_catalogue_options.cpp
    LIBS th_framework_core th_testsupport LABEL unit TIMEOUT 60)
