# Tests of this group.
th_add_test(tst_entry_rules SOURCES tst_entry_rules.cpp
    LIBS th_framework_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_entry_main SOURCES tst_entry_main.cpp
    LIBS th_framework th_testsupport LABEL db TIMEOUT 180)
th_add_test(tst_entry_detail SOURCES tst_entry_detail.cpp
    LIBS th_framework th_testsupport LABEL db TIMEOUT 180)
