# Tests of the charge set-up: calc item models, flag manager, charge editor rules and windows.
th_add_test(tst_dues_chargesetup_db SOURCES tst_dues_chargesetup_db.cpp
    LIBS th_dues th_testsupport LABEL db TIMEOUT 300)
