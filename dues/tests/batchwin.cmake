# The batch window: its rules, and the window with its selection dialog on a real database.
th_add_test(tst_dues_batchwin SOURCES tst_dues_batchwin.cpp
    LIBS th_dues_core LABEL unit TIMEOUT 60)
th_add_test(tst_dues_batchwin_db SOURCES tst_dues_batchwin_db.cpp
    LIBS th_dues th_testsupport LABEL db TIMEOUT 300)
