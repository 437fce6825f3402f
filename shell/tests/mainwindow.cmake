# Tests of this group.
th_add_test(tst_mainwindow_rules SOURCES tst_mainwindow_rules.cpp
    LIBS th_shell_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_mainwindow_frame SOURCES tst_mainwindow_frame.cpp
    LIBS th_shell th_testsupport LABEL ui TIMEOUT 120)
th_add_test(tst_mainwindow_services SOURCES tst_mainwindow_services.cpp
    LIBS th_shell th_testsupport LABEL db TIMEOUT 120)
th_add_test(tst_mainwindow_exit SOURCES tst_mainwindow_exit.cpp
    LIBS th_shell th_testsupport LABEL ui TIMEOUT 120)
