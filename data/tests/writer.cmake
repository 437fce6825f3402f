# Tests of this group.
th_add_test(tst_writer_sqlwriter SOURCES tst_writer_sqlwriter.cpp
    LIBS th_data_core th_testsupport LABEL db TIMEOUT 120)
th_add_test(tst_writer_parmdataset SOURCES tst_writer_parmdataset.cpp
    LIBS th_data_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_writer_server SOURCES tst_writer_server.cpp
    LIBS th_data_core th_testsupport LABEL server TIMEOUT 120)
