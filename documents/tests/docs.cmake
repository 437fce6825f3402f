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
# Scanning through SANE's test backend into PDF (pdfinfo reads the pages back).
th_add_test(tst_docs_scan SOURCES tst_docs_scan.cpp
    LIBS th_documents th_testsupport LABEL ui TIMEOUT 180)
# SharePoint sign-in values, the Graph client and the panel against local HTTPS mocks.
th_add_test(tst_docs_sharepoint SOURCES tst_docs_sharepoint.cpp SharePointMock.cpp
    ${CMAKE_SOURCE_DIR}/controls/tests/HttpTestServer.cpp
    LIBS th_documents th_testsupport LABEL ui TIMEOUT 180)
# The picture helper (file search, button, automatic image) and the photo window.
th_add_test(tst_docs_images SOURCES tst_docs_images.cpp
    LIBS th_documents th_testsupport LABEL ui TIMEOUT 120)
# The whole SharePoint sign-in inside the embedded browser (the module the program loads) against
# the local HTTPS mock. An executable of its own, so that the sanitizer allowance it makes for the
# browser engine stays out of the other tests.
th_add_test(tst_docs_login STANDALONE SOURCES tst_docs_login.cpp SharePointMock.cpp
    ${CMAKE_SOURCE_DIR}/controls/tests/HttpTestServer.cpp
    LIBS th_documents_web th_testsupport LABEL ui TIMEOUT 240)
set_property(TEST tst_docs_login APPEND PROPERTY ENVIRONMENT QTWEBENGINE_DISABLE_SANDBOX=1)
