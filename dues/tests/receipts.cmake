# Tests of the payment and waiver receipts and the layout report pack that prints them.
th_add_test(tst_dues_receipts_db SOURCES tst_dues_receipts_db.cpp
    LIBS th_dues th_reportwriter th_testsupport LABEL db TIMEOUT 300)
