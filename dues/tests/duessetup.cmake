# Tests of the standard charge, division dues and dues structure set-up and of the
# contribution-fund receipts.
th_add_test(tst_dues_duessetup_db SOURCES tst_dues_duessetup_db.cpp
    LIBS th_dues th_testsupport LABEL db TIMEOUT 120)
th_add_test(tst_dues_pcfreceipts_db SOURCES tst_dues_pcfreceipts_db.cpp
    LIBS th_dues th_reportwriter th_testsupport LABEL db TIMEOUT 300)
th_add_test(tst_dues_pcfreceipts_server SOURCES tst_dues_pcfreceipts_server.cpp
    LIBS th_dues_core th_data_core th_testsupport LABEL server TIMEOUT 300)
