# The stored query component: query files (names, saved text, date orders, refused files) and
# the run of a query on the database (column set-up, statements that only read).
th_add_test(tst_rw_briskquery SOURCES tst_rw_briskquery.cpp LIBS th_reportwriter_core
    LABEL unit TIMEOUT 60)
th_add_test(tst_rw_briskquery_db SOURCES tst_rw_briskquery_db.cpp
    LIBS th_reportwriter_core th_data th_testsupport LABEL db TIMEOUT 180)
