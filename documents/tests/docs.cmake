# Names, orders, columns and the file operation component, without a database.
th_add_test(tst_docs_naming SOURCES tst_docs_naming.cpp
    LIBS th_documents_core th_testsupport LABEL unit TIMEOUT 60)
