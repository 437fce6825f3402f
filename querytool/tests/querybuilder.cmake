# The query-builder wrapper, the query window and the data model window on the demo office.
th_add_test(tst_qt_querybuilder SOURCES tst_qt_querybuilder.cpp
    LIBS th_querytool th_processes_core th_testsupport LABEL db TIMEOUT 180)
# A detail-entry form's query group (an automatic activity) on the query tool.
th_add_test(tst_qt_entryquery SOURCES tst_qt_entryquery.cpp
    LIBS th_querytool th_processes th_testsupport LABEL db TIMEOUT 180)
