# The query-builder wrapper, the query window and the data model window on the demo office.
th_add_test(tst_qt_querybuilder SOURCES tst_qt_querybuilder.cpp
    LIBS th_querytool_wizard th_processes_core th_testsupport LABEL db TIMEOUT 180)
