# Tests of this group.
th_add_test(tst_login_steps SOURCES tst_login_steps.cpp LoginTestSupport.h
    LIBS th_data_core LABEL unit TIMEOUT 60)
th_add_test(tst_login_database SOURCES tst_login_database.cpp LoginTestSupport.h
    LIBS th_data th_controls th_testsupport LABEL db TIMEOUT 180)
th_add_test(tst_login_server SOURCES tst_login_server.cpp LoginTestSupport.h
    LIBS th_data th_controls th_testsupport LABEL server TIMEOUT 180)
