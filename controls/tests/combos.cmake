# Tests of this group.
th_add_test(tst_combos_index SOURCES tst_combos_index.cpp
    LIBS th_controls th_data th_testsupport LABEL db TIMEOUT 180)
th_add_test(tst_combos_edit SOURCES tst_combos_edit.cpp
    LIBS th_controls th_data th_testsupport LABEL db TIMEOUT 180)
