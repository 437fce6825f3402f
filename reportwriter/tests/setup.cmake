# The page and label setup dialogs and the label stock file.
th_add_test(tst_rw_setup SOURCES tst_rw_setup.cpp LIBS th_reportwriter LABEL ui TIMEOUT 60)
