# Tests of the REST clients and gateways against a local HTTP server that records each request.
th_add_test(tst_comms_gw_rest SOURCES tst_comms_gw_rest.cpp
    ../../controls/tests/HttpTestServer.cpp ../../controls/tests/HttpTestServer.h
    LIBS th_comms_core th_testsupport Qt6::Network LABEL unit TIMEOUT 120)
th_add_test(tst_comms_gw_sms SOURCES tst_comms_gw_sms.cpp
    ../../controls/tests/HttpTestServer.cpp ../../controls/tests/HttpTestServer.h
    LIBS th_comms_core th_testsupport Qt6::Network LABEL unit TIMEOUT 120)
th_add_test(tst_comms_gw_mail SOURCES tst_comms_gw_mail.cpp SmtpTestServer.cpp SmtpTestServer.h
    LIBS th_comms th_testsupport LABEL unit TIMEOUT 120)
th_add_test(tst_comms_transmission SOURCES tst_comms_transmission.cpp
    LIBS th_comms th_testsupport LABEL ui TIMEOUT 120)
th_add_test(tst_comms_gw_plivo SOURCES tst_comms_gw_plivo.cpp
    ../../controls/tests/HttpTestServer.cpp ../../controls/tests/HttpTestServer.h
    LIBS th_comms_core th_testsupport Qt6::Network LABEL unit TIMEOUT 120)
th_add_test(tst_comms_channelform SOURCES tst_comms_channelform.cpp FakeGateway.cpp FakeGateway.h
    LIBS th_comms th_testsupport LABEL db TIMEOUT 120)
th_add_test(tst_comms_contactsync SOURCES tst_comms_contactsync.cpp
    ../../controls/tests/HttpTestServer.cpp ../../controls/tests/HttpTestServer.h
    LIBS th_comms th_testsupport Qt6::Network LABEL db TIMEOUT 120)
th_add_test(tst_comms_sms SOURCES tst_comms_sms.cpp
    ../../controls/tests/HttpTestServer.cpp ../../controls/tests/HttpTestServer.h
    LIBS th_comms th_testsupport Qt6::Network LABEL db TIMEOUT 120)
