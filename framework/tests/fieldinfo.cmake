# Tests of this group.
th_add_test(tst_fieldinfo SOURCES tst_fieldinfo.cpp
    LIBS th_framework th_testsupport LABEL ui TIMEOUT 120)
