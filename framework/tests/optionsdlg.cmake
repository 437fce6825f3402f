# Tests of this group.
th_add_test(tst_optionsdlg_rules SOURCES tst_optionsdlg_rules.cpp
    LIBS th_framework_core LABEL unit TIMEOUT 60)
th_add_test(tst_optionsdlg_form SOURCES tst_optionsdlg_form.cpp
    LIBS th_framework th_data th_testsupport LABEL db TIMEOUT 180)
