# Tests of this group.
th_add_test(tst_utilities_helpers SOURCES tst_utilities_helpers.cpp
    LIBS th_framework_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_utilities_files SOURCES tst_utilities_files.cpp
    LIBS th_framework_core th_testsupport LABEL unit TIMEOUT 120)
th_add_test(tst_utilities_export SOURCES tst_utilities_export.cpp
    LIBS th_framework_core th_testsupport LABEL unit TIMEOUT 120)
th_add_test(tst_utilities_import SOURCES tst_utilities_import.cpp
    LIBS th_framework_core th_testsupport LABEL db TIMEOUT 180)
th_add_test(tst_utilities_services SOURCES tst_utilities_services.cpp
    LIBS th_framework_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_utilities_contract SOURCES tst_utilities_contract.cpp
    LIBS th_framework th_testsupport LABEL db TIMEOUT 120)
th_add_test(tst_utilities_widgets SOURCES tst_utilities_widgets.cpp
    LIBS th_framework th_testsupport LABEL ui TIMEOUT 120)
th_add_test(tst_utilities_gridexport SOURCES tst_utilities_gridexport.cpp
    LIBS th_framework th_testsupport LABEL ui TIMEOUT 120)
th_add_test(tst_utilities_membertext SOURCES tst_utilities_membertext.cpp
    LIBS th_framework_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_utilities_numgen SOURCES tst_utilities_numgen.cpp
    LIBS th_framework_core th_data_core th_testsupport LABEL db TIMEOUT 120)
th_add_test(tst_utilities_numgen_server SOURCES tst_utilities_numgen_server.cpp
    LIBS th_framework_core th_data_core th_testsupport LABEL server TIMEOUT 300)
