# Tests of this group.
th_add_test(tst_choice_forms SOURCES tst_choice_forms.cpp
    LIBS th_framework th_testsupport LABEL db TIMEOUT 180)
