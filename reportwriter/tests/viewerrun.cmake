# The report wizard's runs over an embedded database: the statement on a worker with Cancel.
th_add_test(tst_rw_viewerrun_db SOURCES tst_rw_viewerrun_db.cpp
    LIBS th_reportwriter th_data th_testsupport LABEL db TIMEOUT 240)
