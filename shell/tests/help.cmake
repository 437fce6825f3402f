# Tests of this group.
th_add_test(tst_help_viewer SOURCES tst_help_viewer.cpp
    LIBS th_shell_core th_testsupport LABEL unit TIMEOUT 60)
