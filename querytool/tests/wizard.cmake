# The report wizard: its files and report changes, record-list printing, and the wizard on a
# database with report and query files.
th_add_test(tst_qt_wizardcore SOURCES tst_qt_wizardcore.cpp LIBS th_reportwriter_core
    LABEL unit TIMEOUT 60)
th_add_test(tst_qt_wizard_db SOURCES tst_qt_wizard_db.cpp
    LIBS th_reportwriter th_output th_data th_testsupport LABEL db TIMEOUT 240)
th_add_test(tst_qt_recordlist SOURCES tst_qt_recordlist.cpp LIBS th_querytool LABEL ui
    TIMEOUT 180)
