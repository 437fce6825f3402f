# Tests of this group.
th_add_test(tst_notes_rules SOURCES tst_notes_rules.cpp LIBS th_controls_core LABEL unit TIMEOUT 60)
th_add_test(tst_notes_notices SOURCES tst_notes_notices.cpp
    LIBS th_controls th_data th_testsupport LABEL db TIMEOUT 180)
th_add_test(tst_notes_helper SOURCES tst_notes_helper.cpp
    LIBS th_controls th_data th_testsupport LABEL db TIMEOUT 180)
th_add_test(tst_notes_forms SOURCES tst_notes_forms.cpp LIBS th_controls LABEL ui TIMEOUT 60)
