# Charge and batch deletion on a real database: dates moved back, paid charges kept, commits in
# groups, rollback of the open group, a seeded charge run undone.
th_add_test(tst_processes_chargedeletion_db SOURCES tst_processes_chargedeletion_db.cpp
    LIBS th_processes_core th_testsupport LABEL db TIMEOUT 300)
