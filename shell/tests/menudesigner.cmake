# Tests of this group.
th_add_test(tst_menudesigner SOURCES tst_menudesigner.cpp
    LIBS th_shell th_testsupport LABEL db TIMEOUT 120)
