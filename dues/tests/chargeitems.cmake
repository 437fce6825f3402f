# Tests of the charge type and charge item editors and of edits in the charge editor.
th_add_test(tst_dues_chargeitems_db SOURCES tst_dues_chargeitems_db.cpp
    LIBS th_dues th_testsupport LABEL db TIMEOUT 300)
