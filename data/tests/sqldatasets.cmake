# Tests of this group.
th_add_test(tst_sqldatasets_updater SOURCES tst_sqldatasets_updater.cpp
    LIBS th_data th_testsupport LABEL db TIMEOUT 120)
th_add_test(tst_sqldatasets_dataset SOURCES tst_sqldatasets_dataset.cpp
    LIBS th_data th_testsupport LABEL db TIMEOUT 120)
th_add_test(tst_sqldatasets_dialogs SOURCES tst_sqldatasets_dialogs.cpp
    LIBS th_data th_testsupport LABEL ui TIMEOUT 120)
