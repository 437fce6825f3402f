# Tests of this group.
th_add_test(tst_security_bits SOURCES tst_security_bits.cpp
    LIBS th_data th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_security_form SOURCES tst_security_form.cpp
    LIBS th_data th_testsupport LABEL db TIMEOUT 180)
