# Tests of the communications framework: message model, gateways, adapters and the service.
th_add_test(tst_comms_model SOURCES tst_comms_model.cpp
    LIBS th_comms_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_comms_gateway SOURCES tst_comms_gateway.cpp FakeGateway.cpp FakeGateway.h
    LIBS th_comms_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_comms_adapters SOURCES tst_comms_adapters.cpp
    LIBS th_comms_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_comms_service SOURCES tst_comms_service.cpp FakeGateway.cpp FakeGateway.h
    LIBS th_comms th_testsupport LABEL db TIMEOUT 120)
th_add_test(tst_comms_json SOURCES tst_comms_json.cpp
    LIBS th_comms_core th_testsupport LABEL unit TIMEOUT 60)
