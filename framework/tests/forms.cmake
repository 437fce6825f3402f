# Tests of this group.
th_add_test(tst_forms_placement SOURCES tst_forms_placement.cpp
    LIBS th_framework_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_forms_utility SOURCES tst_forms_utility.cpp
    LIBS th_framework th_testsupport LABEL ui TIMEOUT 60)
th_add_test(tst_forms_customform SOURCES tst_forms_customform.cpp
    LIBS th_framework th_testsupport LABEL db TIMEOUT 120)
