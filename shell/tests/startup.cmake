# Tests of this group.
th_add_test(tst_startup_rules SOURCES tst_startup_rules.cpp
    LIBS th_shell_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_startup_debug SOURCES tst_startup_debug.cpp
    LIBS th_shell_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_startup_sequence SOURCES tst_startup_sequence.cpp
    LIBS th_shell th_testsupport LABEL ui TIMEOUT 120)
th_add_test(tst_startup_login SOURCES tst_startup_login.cpp
    LIBS th_shell th_testsupport LABEL db TIMEOUT 180)
