# Quarterly dues, balance adjustments, termination, the year-end adjustment file, charge batch
# removal and the check-off clean-up on an embedded database; the windows; the race of two
# workstations charging one quarter on a server.
th_add_test(tst_dues_yearend_db SOURCES tst_dues_yearend_db.cpp
    LIBS th_dues th_testsupport LABEL db TIMEOUT 300)
th_add_test(tst_dues_yearend_ui SOURCES tst_dues_yearend_ui.cpp
    LIBS th_dues th_reportwriter th_testsupport LABEL db TIMEOUT 300)
th_add_test(tst_dues_yearend_server SOURCES tst_dues_yearend_server.cpp
    LIBS th_dues th_testsupport LABEL server TIMEOUT 120)
