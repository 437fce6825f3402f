# The tool's kit: utilities, the messages window, the base form and controls, and the data
# model bound to the database.
th_add_test(tst_qt_util SOURCES tst_qt_util.cpp LIBS th_querytool_core LABEL unit TIMEOUT 60)
