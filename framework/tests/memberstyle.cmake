# Tests of this group.
th_add_test(tst_memberstyle_form SOURCES tst_memberstyle_form.cpp
    LIBS th_framework th_testsupport LABEL db TIMEOUT 180)
