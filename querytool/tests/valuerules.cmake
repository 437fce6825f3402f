# The rules of the value editor and the filter dialog.
th_add_test(tst_qt_valuerules SOURCES tst_qt_valuerules.cpp LIBS th_querytool_core LABEL unit
    TIMEOUT 60)
