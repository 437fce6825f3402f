# Tests of this group.
th_add_test(tst_security_rules SOURCES tst_security_rules.cpp
    LIBS th_shell th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_security_server SOURCES tst_security_server.cpp
    LIBS th_shell th_testsupport LABEL server TIMEOUT 300)
th_add_test(tst_securitysettings_form SOURCES tst_securitysettings_form.cpp
    LIBS th_shell th_testsupport LABEL ui TIMEOUT 180)
th_add_test(tst_security_codetabs SOURCES tst_security_codetabs.cpp
    LIBS th_shell th_testsupport LABEL ui TIMEOUT 180)
