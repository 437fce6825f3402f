# Letters, reports, report codes and letters of recommendation of the member window.
th_add_test(tst_members_letters SOURCES tst_members_letters.cpp
    LIBS th_members th_testsupport LABEL db TIMEOUT 300)
