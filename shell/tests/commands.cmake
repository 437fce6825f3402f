# Tests of this group.
th_add_test(tst_commands SOURCES tst_commands.cpp
    LIBS th_shell th_testsupport LABEL db TIMEOUT 120)
