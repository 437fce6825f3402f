# Tests of this group.
th_add_test(tst_clientbase_sqlclause SOURCES tst_clientbase_sqlclause.cpp
    LIBS th_data_core th_testsupport LABEL unit)
th_add_test(tst_clientbase_zbvquery SOURCES tst_clientbase_zbvquery.cpp
    LIBS th_data_core th_testsupport LABEL db TIMEOUT 120)
th_add_test(tst_clientbase_clientdataset SOURCES tst_clientbase_clientdataset.cpp
    LIBS th_data_core th_testsupport LABEL db TIMEOUT 120)
