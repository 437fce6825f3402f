find_package(OpenSSL 3 REQUIRED)
# Address verification against a fake address and district service on 127.0.0.1: the client's
# requests and failures, the corrector's write-back, audit rows and district look-ups.
th_add_test(tst_onl_client SOURCES tst_onl_client.cpp ${CMAKE_SOURCE_DIR}/controls/tests/HttpTestServer.cpp
    LIBS th_online_core th_testsupport Qt6::Network OpenSSL::Crypto LABEL db TIMEOUT 300)
th_add_test(tst_onl_corrector SOURCES tst_onl_corrector.cpp ${CMAKE_SOURCE_DIR}/controls/tests/HttpTestServer.cpp
    LIBS th_online th_online_core th_testsupport Qt6::Network OpenSSL::Crypto LABEL db TIMEOUT 300)
th_add_test(tst_onl_reload SOURCES tst_onl_reload.cpp
    LIBS th_online th_online_core th_testsupport LABEL ui TIMEOUT 300)
th_add_test(tst_onl_corrector_server SOURCES tst_onl_corrector_server.cpp
    LIBS th_online_core th_testsupport LABEL server TIMEOUT 300)
