# Tests of the data module's member services as the member dialogs call them.
th_add_test(tst_dues_memberactivity SOURCES tst_dues_memberactivity.cpp
    LIBS th_dues th_testsupport LABEL db TIMEOUT 300)
