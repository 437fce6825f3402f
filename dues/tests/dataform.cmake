# Tests of the central data module.
th_add_test(tst_dues_dataform_rules SOURCES tst_dues_dataform_rules.cpp
    LIBS th_dues_core LABEL unit TIMEOUT 120)
th_add_test(tst_dues_dataform_db SOURCES tst_dues_dataform_db.cpp
    LIBS th_dues th_testsupport LABEL db TIMEOUT 300)
