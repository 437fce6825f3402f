# Staff login to the portal against a local mock of its check address with a clock the test
# moves, and the review of web-submitted changes, both on an embedded database.
th_add_test(tst_onl_weblogin SOURCES tst_onl_weblogin.cpp
    ${CMAKE_SOURCE_DIR}/controls/tests/HttpTestServer.cpp
    LIBS th_online th_online_core th_testsupport Qt6::Network OpenSSL::Crypto LABEL ui TIMEOUT 300)
th_add_test(tst_onl_webmodify SOURCES tst_onl_webmodify.cpp
    LIBS th_online th_online_core th_testsupport LABEL ui TIMEOUT 300)
# The session generator client against a local HTTPS mock, and the web view's address rules.
th_add_test(tst_onl_session SOURCES tst_onl_session.cpp
    ${CMAKE_SOURCE_DIR}/controls/tests/HttpTestServer.cpp
    LIBS th_online_core th_testsupport Qt6::Network OpenSSL::Crypto LABEL unit TIMEOUT 120)
# The member web view loads a mock portal page with the session cookie, in the browser module the
# program loads. An executable of its own, so that the sanitizer allowance it makes for the
# browser engine stays out of the other tests; it skips when the browser cannot start.
th_add_test(tst_onl_webview STANDALONE SOURCES tst_onl_webview.cpp
    ${CMAKE_SOURCE_DIR}/controls/tests/HttpTestServer.cpp
    LIBS th_online_web th_testsupport Qt6::Network OpenSSL::Crypto LABEL ui TIMEOUT 240)
set_property(TEST tst_onl_webview APPEND PROPERTY ENVIRONMENT QTWEBENGINE_DISABLE_SANDBOX=1)
