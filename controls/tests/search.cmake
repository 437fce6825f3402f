# Tests of this group.
th_add_test(tst_search_sql SOURCES tst_search_sql.cpp
    LIBS th_controls th_data th_testsupport LABEL db TIMEOUT 180)
th_add_test(tst_search_filters SOURCES tst_search_filters.cpp
    LIBS th_controls th_data th_testsupport LABEL db TIMEOUT 180)
th_add_test(tst_search_filterform SOURCES tst_search_filterform.cpp
    LIBS th_controls th_data th_testsupport LABEL ui TIMEOUT 180)
