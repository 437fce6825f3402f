# The e-mail list services against a local HTTPS server.
th_add_test(tst_comms_listproviders SOURCES tst_comms_listproviders.cpp
    ../../controls/tests/HttpTestServer.cpp ../../controls/tests/HttpTestServer.h
    LIBS th_comms th_testsupport Qt6::Network LABEL unit TIMEOUT 120)
th_add_test(tst_comms_emailsync SOURCES tst_comms_emailsync.cpp
    ../../controls/tests/HttpTestServer.cpp ../../controls/tests/HttpTestServer.h
    LIBS th_comms th_testsupport Qt6::Network LABEL db TIMEOUT 300)
