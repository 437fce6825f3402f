# Tests of this group.
th_add_test(tst_imports_edition SOURCES tst_imports_edition.cpp
    LIBS th_shell th_testsupport LABEL db TIMEOUT 180)
