th_add_test(tst_members_deletemerge SOURCES tst_members_deletemerge.cpp
    LIBS th_members th_testsupport LABEL db TIMEOUT 300)
