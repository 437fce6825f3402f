# The batch operations on a real database, the property test over random sequences of batch
# work, the two-workstation races on a server, and the new-batch dialog.
th_add_test(tst_dues_batchops_db SOURCES tst_dues_batchops_db.cpp
    LIBS th_dues th_testsupport LABEL db TIMEOUT 300)
th_add_test(tst_dues_batchops_server SOURCES tst_dues_batchops_server.cpp
    LIBS th_dues th_testsupport LABEL server TIMEOUT 120)
