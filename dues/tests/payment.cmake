# The payment window: its rules, and the window on a real database.
th_add_test(tst_dues_payment SOURCES tst_dues_payment.cpp
    LIBS th_dues_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_dues_payment_db SOURCES tst_dues_payment_db.cpp
    LIBS th_dues th_testsupport LABEL db TIMEOUT 300)
th_add_test(tst_dues_payment_server SOURCES tst_dues_payment_server.cpp
    LIBS th_dues th_testsupport LABEL server TIMEOUT 120)
