# The payment applier on a real database: the decision table, commits, invariants and the void.
th_add_test(tst_dues_applier_db SOURCES tst_dues_applier_db.cpp
    LIBS th_dues_core th_data_core th_testsupport LABEL db TIMEOUT 300)
th_add_test(tst_dues_applier_server SOURCES tst_dues_applier_server.cpp
    LIBS th_dues_core th_data_core th_testsupport LABEL server TIMEOUT 300)
# The "Apply Payments" window's member search and charge-code look-up.
th_add_test(tst_dues_applywindow_db SOURCES tst_dues_applywindow_db.cpp
    LIBS th_dues th_testsupport LABEL db TIMEOUT 300)
