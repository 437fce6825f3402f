# Tests of this group.
th_add_test(tst_facade_connection SOURCES tst_facade_connection.cpp
    LIBS th_data_core th_testsupport Qt6::Network LABEL db TIMEOUT 120)
th_add_test(tst_facade_datasets SOURCES tst_facade_datasets.cpp
    LIBS th_data_core th_testsupport LABEL db TIMEOUT 120)
th_add_test(tst_facade_keys SOURCES tst_facade_keys.cpp
    LIBS th_data_core th_testsupport LABEL db TIMEOUT 120)
th_add_test(tst_facade_properties SOURCES tst_facade_properties.cpp
    LIBS th_data_core th_platform_ui LABEL unit TIMEOUT 60)
th_add_test(tst_facade_server SOURCES tst_facade_server.cpp
    LIBS th_data_core th_testsupport LABEL server TIMEOUT 120)
