# Tests of the adjustment charge dialogs, the transaction search and the payment history.
th_add_test(tst_dues_transsearch SOURCES tst_dues_transsearch.cpp
    LIBS th_dues_core LABEL unit TIMEOUT 120)
th_add_test(tst_dues_adjust_db SOURCES tst_dues_adjust_db.cpp
    LIBS th_dues th_testsupport LABEL db TIMEOUT 300)
th_add_test(tst_dues_transsearch_db SOURCES tst_dues_transsearch_db.cpp
    LIBS th_dues th_testsupport LABEL db TIMEOUT 300)
th_add_test(tst_dues_history_db SOURCES tst_dues_history_db.cpp
    LIBS th_dues th_testsupport LABEL db TIMEOUT 300)
