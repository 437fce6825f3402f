# Tests of the communications framework: message model, gateways, adapters and the service.
th_add_test(tst_comms_model SOURCES tst_comms_model.cpp
    LIBS th_comms_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_comms_gateway SOURCES tst_comms_gateway.cpp FakeGateway.cpp FakeGateway.h
    LIBS th_comms_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_comms_adapters SOURCES tst_comms_adapters.cpp
    LIBS th_comms_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_comms_service SOURCES tst_comms_service.cpp FakeGateway.cpp FakeGateway.h
    SmtpTestServer.cpp SmtpTestServer.h
    ../../controls/tests/HttpTestServer.cpp ../../controls/tests/HttpTestServer.h
    LIBS th_comms th_testsupport Qt6::Network LABEL db TIMEOUT 120)
th_add_test(tst_comms_json SOURCES tst_comms_json.cpp
    LIBS th_comms_core th_testsupport LABEL unit TIMEOUT 60)
# Late-bound JSON objects, the ENDPOINT look-up and the JSON record set.
th_add_test(tst_comms_dispatch SOURCES tst_comms_dispatch.cpp
    LIBS th_comms_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_comms_endpoint SOURCES tst_comms_endpoint.cpp
    LIBS th_comms_core th_testsupport LABEL db TIMEOUT 120)
th_add_test(tst_comms_jsondataset SOURCES tst_comms_jsondataset.cpp
    LIBS th_comms_core th_testsupport LABEL db TIMEOUT 120)
# Bulk sends to slow local services through the program's runner: the window's thread keeps
# turning, and Cancel leaves the log whole.
th_add_test(tst_comms_offthread SOURCES tst_comms_offthread.cpp SmtpTestServer.cpp SmtpTestServer.h
    ../../controls/tests/HttpTestServer.cpp ../../controls/tests/HttpTestServer.h
    LIBS th_comms th_testsupport Qt6::Network LABEL db TIMEOUT 120)
