# Names, orders, columns and the file operation component, without a database.
th_add_test(tst_docs_naming SOURCES tst_docs_naming.cpp
    LIBS th_documents_core th_testsupport LABEL unit TIMEOUT 60)
# The documents panel on a real database with its files in temporary folders: adding, storage
# collisions, failed copies, the naming dialog, filing, delete, move, folder mode, view, e-mail.
th_add_test(tst_docs_panel_db SOURCES tst_docs_panel_db.cpp
    LIBS th_documents th_testsupport LABEL db TIMEOUT 180)
# The member window's Documents page with the panel installed, following the member on screen;
# the directory and employer windows get the panel too.
th_add_test(tst_docs_member_window SOURCES tst_docs_member_window.cpp
    LIBS th_documents th_members th_organisation th_testsupport LABEL ui TIMEOUT 180)
# The Document Manager window on a real database: range, type filter, ticks and the list export.
th_add_test(tst_docs_manager_window SOURCES tst_docs_manager_window.cpp
    LIBS th_documents th_testsupport LABEL ui TIMEOUT 180)
