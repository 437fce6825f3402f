# The transaction repair on a real database: paid-by and made-by lists, Save All in one
# transaction with its audit rows, Revert, and a failing dataset that writes nothing.
th_add_test(tst_dues_repair_db SOURCES tst_dues_repair_db.cpp
    LIBS th_dues_core th_data_core th_testsupport LABEL db TIMEOUT 300)
# The repair window: administrators only, lists, the flag menu, Save All, Revert, a refused save
# and the embedded console.
th_add_test(tst_dues_repair_window SOURCES tst_dues_repair_window.cpp
    LIBS th_dues th_testsupport LABEL ui TIMEOUT 300)
# Save All through the central data module: the hidden audit in the repair's own transaction.
th_add_test(tst_dues_repair_audit_db SOURCES tst_dues_repair_audit_db.cpp
    LIBS th_dues th_testsupport LABEL db TIMEOUT 300)
