# The batch window: its rules, and the window with its selection dialog on a real database.
th_add_test(tst_dues_batchwin SOURCES tst_dues_batchwin.cpp
    LIBS th_dues_core LABEL unit TIMEOUT 60)
th_add_test(tst_dues_batchwin_db SOURCES tst_dues_batchwin_db.cpp
    LIBS th_dues th_testsupport LABEL db TIMEOUT 300)
# The window's commands wired to the batch operations, the entry dialog and the payment form.
th_add_test(tst_dues_batchwin_commands_db SOURCES tst_dues_batchwin_commands_db.cpp
    LIBS th_dues th_testsupport LABEL db TIMEOUT 300)
