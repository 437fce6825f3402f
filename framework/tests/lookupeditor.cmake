# Tests of this group.
th_add_test(tst_lookupeditor SOURCES tst_lookupeditor.cpp
    LIBS th_framework th_testsupport LABEL db TIMEOUT 180)
