# Tests of this group.
th_add_test(tst_shepherds_family SOURCES tst_shepherds_family.cpp
    LIBS th_controls th_data th_testsupport LABEL unit)
th_add_test(tst_shepherds_guard SOURCES tst_shepherds_guard.cpp
    LIBS th_controls th_data th_testsupport LABEL db TIMEOUT 180)
th_add_test(tst_shepherds_guard_server STANDALONE SOURCES tst_shepherds_guard.cpp
    LIBS th_controls th_data th_testsupport LABEL server TIMEOUT 180)
target_compile_definitions(tst_shepherds_guard_server PRIVATE TH_GUARD_ON_SERVER)
th_add_test(tst_shepherds_exceptions SOURCES tst_shepherds_exceptions.cpp
    LIBS th_controls th_data th_testsupport LABEL unit)
