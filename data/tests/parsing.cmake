# Tests of this group.
th_add_test(tst_parsing_selectparser SOURCES tst_parsing_selectparser.cpp
    LIBS th_data_core th_testsupport LABEL unit)
th_add_test(tst_parsing_service SOURCES tst_parsing_service.cpp
    LIBS th_data_core th_testsupport LABEL db)
