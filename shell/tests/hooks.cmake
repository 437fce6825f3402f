# Tests of this group.
th_add_test(tst_hooks_rules SOURCES tst_hooks_rules.cpp
    LIBS th_shell_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_hooks_app SOURCES tst_hooks_app.cpp
    LIBS th_shell th_testsupport LABEL ui TIMEOUT 120)
th_add_test(tst_hooks_dialogs SOURCES tst_hooks_dialogs.cpp
    LIBS th_shell th_testsupport LABEL ui TIMEOUT 120)
th_add_test(tst_hooks_transaction SOURCES tst_hooks_transaction.cpp
    LIBS th_shell th_testsupport LABEL db TIMEOUT 120)
