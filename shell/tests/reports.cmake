# Tests of this group.
th_add_test(tst_reports_rules SOURCES tst_reports_rules.cpp
    LIBS th_shell_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_reports_launcher SOURCES tst_reports_launcher.cpp
    LIBS th_shell th_testsupport LABEL db TIMEOUT 120)
