# The rest of the batch window's commands: voids, the employer of a check-off batch, the dues
# activity bridge, the void list and the reports on the report pack.
th_add_test(tst_dues_batchcmds_db SOURCES tst_dues_batchcmds_db.cpp
    LIBS th_dues th_reportwriter th_testsupport LABEL db TIMEOUT 300)
