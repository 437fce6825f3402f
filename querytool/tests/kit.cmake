# The tool's kit: utilities, the messages window, the base form and controls, and the data
# model bound to the database.
th_add_test(tst_qt_util SOURCES tst_qt_util.cpp LIBS th_querytool_core LABEL unit TIMEOUT 60)
th_add_test(tst_qt_controls SOURCES tst_qt_controls.cpp LIBS th_querytool LABEL ui TIMEOUT 60)
th_add_test(tst_qt_forms SOURCES tst_qt_forms.cpp LIBS th_querytool LABEL ui TIMEOUT 60)
th_add_test(tst_qt_datamodel SOURCES tst_qt_datamodel.cpp
    LIBS th_querytool th_shell th_testsupport LABEL db TIMEOUT 180)
th_add_test(tst_qt_export SOURCES tst_qt_export.cpp LIBS th_querytool_core LABEL unit TIMEOUT 60)
# The run-time questions and the alias re-mapping dialog.
th_add_test(tst_qt_prompts SOURCES tst_qt_prompts.cpp LIBS th_querytool th_members LABEL ui
    TIMEOUT 60)
# The export dialog and its options.
th_add_test(tst_qt_exportdialog SOURCES tst_qt_exportdialog.cpp LIBS th_querytool LABEL ui
    TIMEOUT 60)
# The query designer's panel, diagram and dialogs.
th_add_test(tst_qt_panel SOURCES tst_qt_panel.cpp LIBS th_querytool LABEL ui TIMEOUT 60)
# The query designer on the demo office's data model.
th_add_test(tst_qt_demodesigner SOURCES tst_qt_demodesigner.cpp
    LIBS th_querytool th_shell th_testsupport LABEL db TIMEOUT 180)
