# Tests of this group.
th_add_test(tst_search_metaphone SOURCES tst_search_metaphone.cpp
    LIBS th_framework_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_search_terms SOURCES tst_search_terms.cpp
    LIBS th_framework_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_search_lookupdlg SOURCES tst_search_lookupdlg.cpp
    LIBS th_framework th_testsupport LABEL db TIMEOUT 180)
th_add_test(tst_search_entityforms SOURCES tst_search_entityforms.cpp
    LIBS th_framework th_testsupport LABEL db TIMEOUT 180)
