# Tests of this group.
th_add_test(tst_assistants_dataset SOURCES tst_assistants_dataset.cpp
    LIBS th_controls_core th_data_core th_testsupport LABEL db TIMEOUT 180)
th_add_test(tst_assistants_pages SOURCES tst_assistants_pages.cpp
    LIBS th_controls th_data_core th_testsupport LABEL db TIMEOUT 180)
