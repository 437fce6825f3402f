# Staff login to the portal against a local mock of its check address with a clock the test
# moves, and the review of web-submitted changes, both on an embedded database.
th_add_test(tst_onl_weblogin SOURCES tst_onl_weblogin.cpp
    ${CMAKE_SOURCE_DIR}/controls/tests/HttpTestServer.cpp
    LIBS th_online th_online_core th_testsupport Qt6::Network OpenSSL::Crypto LABEL ui TIMEOUT 300)
th_add_test(tst_onl_webmodify SOURCES tst_onl_webmodify.cpp
    LIBS th_online th_online_core th_testsupport LABEL ui TIMEOUT 300)
