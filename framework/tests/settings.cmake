# Tests of this group.
th_add_test(tst_settings_ini SOURCES tst_settings_ini.cpp
    LIBS th_framework_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_settings_debuglog SOURCES tst_settings_debuglog.cpp
    LIBS th_framework_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_settings_propertysaver SOURCES tst_settings_propertysaver.cpp
    LIBS th_framework th_testsupport LABEL ui TIMEOUT 60)
