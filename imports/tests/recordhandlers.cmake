# The common and record-creating field handlers run by the importer on a real database, the
# online-form report output, and the registration numbers of two workstations on a server.
th_add_test(tst_imp_record_handlers SOURCES tst_imp_record_handlers.cpp
    LIBS th_imports th_data th_reportwriter th_testsupport LABEL db TIMEOUT 240)
th_add_test(tst_imp_common_handlers SOURCES tst_imp_common_handlers.cpp
    LIBS th_imports_core LABEL unit TIMEOUT 60)
th_add_test(tst_imp_report_output SOURCES tst_imp_report_output.cpp PdfFormFixture.cpp
    PdfFormFixture.h LIBS th_imports th_data th_testsupport LABEL db TIMEOUT 240)
th_add_test(tst_imp_registration_server SOURCES tst_imp_registration_server.cpp
    LIBS th_imports th_data th_testsupport LABEL server TIMEOUT 180)

# Only the fixture maker sees the PDF toolkit's headers.
set(_imp_test_podofo_flags ${PODOFO_CFLAGS_OTHER})
foreach(_dir IN LISTS PODOFO_INCLUDE_DIRS)
    list(APPEND _imp_test_podofo_flags "-isystem${_dir}")
endforeach()
set_source_files_properties(PdfFormFixture.cpp PROPERTIES
    SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON
    COMPILE_OPTIONS "${_imp_test_podofo_flags}")
function(_th_imports_tests_link_podofo)
    foreach(target th_tests_imports tst_imp_report_output)
        if(TARGET ${target})
            target_link_libraries(${target} PRIVATE $<LINK_ONLY:PkgConfig::PODOFO>)
        endif()
    endforeach()
endfunction()
cmake_language(DEFER CALL _th_imports_tests_link_podofo)
