# Tests of this group.
th_add_test(tst_printing_rules SOURCES tst_printing_rules.cpp
    LIBS th_framework_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_printing_export SOURCES tst_printing_export.cpp
    LIBS th_framework th_testsupport LABEL ui TIMEOUT 120)
th_add_test(tst_printing_dialogs SOURCES tst_printing_dialogs.cpp
    LIBS th_framework th_testsupport LABEL ui TIMEOUT 120)
th_add_test(tst_printing_paper SOURCES tst_printing_paper.cpp
    LIBS th_framework th_testsupport LABEL ui TIMEOUT 120)
