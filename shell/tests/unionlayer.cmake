# Tests of this group.
th_add_test(tst_unionlayer_rules SOURCES tst_unionlayer_rules.cpp
    LIBS th_shell_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_unionlayer_window SOURCES tst_unionlayer_window.cpp
    LIBS th_shell th_testsupport LABEL ui TIMEOUT 120)
