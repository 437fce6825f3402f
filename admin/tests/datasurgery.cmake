# The statement rules of the data-surgery console (query detection, browse and member SQL,
# the member page's filter, the saved-statement file, statements as the debug log keeps them).
th_add_test(tst_admin_datasurgery_sql SOURCES tst_admin_datasurgery_sql.cpp
    LIBS th_admin_core th_testsupport LABEL unit TIMEOUT 60)
# The console on a real database: statements rolled back and committed, the close question,
# saved statements, a table with an odd name, the member page, the dump's kinds, the debug log.
th_add_test(tst_admin_datasurgery_window SOURCES tst_admin_datasurgery_window.cpp
    LIBS th_admin th_testsupport LABEL ui TIMEOUT 180)
# The two-list table chooser: moves with their data, ">" with nothing selected, the buttons.
th_add_test(tst_admin_tablechooser SOURCES tst_admin_tablechooser.cpp
    LIBS th_admin th_testsupport LABEL ui TIMEOUT 60)
