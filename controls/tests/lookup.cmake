# Tests of this group.
th_add_test(tst_lookup_routines SOURCES tst_lookup_routines.cpp
    LIBS th_controls th_data th_testsupport LABEL db TIMEOUT 180)
th_add_test(tst_lookup_layout SOURCES tst_lookup_layout.cpp
    LIBS th_controls th_data th_testsupport LABEL ui TIMEOUT 60)
th_add_test(tst_lookup_widget SOURCES tst_lookup_widget.cpp
    LIBS th_controls th_data th_testsupport LABEL ui TIMEOUT 60)
