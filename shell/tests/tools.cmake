# Tests of this group.
th_add_test(tst_magnifier SOURCES tst_magnifier.cpp
    LIBS th_shell th_testsupport LABEL ui TIMEOUT 60)
