# Tests of this group.
th_add_test(tst_sqlhelpers_sql SOURCES tst_sqlhelpers_sql.cpp
    LIBS th_framework_core th_data_core th_testsupport LABEL db TIMEOUT 120)
th_add_test(tst_sqlhelpers_params SOURCES tst_sqlhelpers_params.cpp
    LIBS th_framework_core th_data_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_sqlhelpers_views SOURCES tst_sqlhelpers_views.cpp
    LIBS th_framework th_testsupport LABEL ui TIMEOUT 60)
