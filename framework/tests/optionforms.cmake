# Tests of the options component on forms.
th_add_test(tst_optionforms_rules SOURCES tst_optionforms_rules.cpp
    LIBS th_framework_core LABEL unit TIMEOUT 60)
th_add_test(tst_optionforms_component SOURCES tst_optionforms_component.cpp
    LIBS th_framework th_data th_testsupport LABEL db TIMEOUT 120)
