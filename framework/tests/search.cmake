# Tests of this group.
th_add_test(tst_search_metaphone SOURCES tst_search_metaphone.cpp
    LIBS th_framework_core th_testsupport LABEL unit TIMEOUT 60)
