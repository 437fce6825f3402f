# Page and label settings of the query component, and how query files hold them.
th_add_test(tst_rw_page SOURCES tst_rw_page.cpp LIBS th_reportwriter_core LABEL unit TIMEOUT 60)
