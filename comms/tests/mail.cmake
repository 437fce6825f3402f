# Tests of the mail component and the e-mail forms.
th_add_test(tst_mail_component SOURCES tst_mail_component.cpp MimeTestSupport.cpp
    MimeTestSupport.h LIBS th_comms th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_mail_forms SOURCES tst_mail_forms.cpp MimeTestSupport.cpp MimeTestSupport.h
    SmtpTestServer.cpp SmtpTestServer.h LIBS th_comms th_testsupport LABEL ui TIMEOUT 120)
th_add_test(tst_mail_options SOURCES tst_mail_options.cpp
    LIBS th_comms th_testsupport LABEL db TIMEOUT 120)

# Only the MIME reading helper sees GMime's headers; its library is linked, its definitions are
# kept away from the other test units.
set_source_files_properties(MimeTestSupport.cpp PROPERTIES
    SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON
    INCLUDE_DIRECTORIES "${GMIME_INCLUDE_DIRS}"
    COMPILE_OPTIONS "${GMIME_CFLAGS_OTHER}")
function(_th_comms_tests_link_gmime)
    foreach(target th_tests_comms tst_mail_component tst_mail_forms)
        if(TARGET ${target})
            target_link_libraries(${target} PRIVATE $<LINK_ONLY:PkgConfig::GMIME>)
        endif()
    endforeach()
endfunction()
cmake_language(DEFER CALL _th_comms_tests_link_gmime)
