# Tests of SMTP submission and direct delivery. The server tests start smtp_test_server.py
# (python3-aiosmtpd) on 127.0.0.1 and skip when it is not installed.
th_add_test(tst_smtp_batches SOURCES tst_smtp_batches.cpp
    LIBS th_comms th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_smtp_submission SOURCES tst_smtp_submission.cpp SmtpTestServer.cpp SmtpTestServer.h
    LIBS th_comms th_testsupport LABEL unit TIMEOUT 120)
th_add_test(tst_smtp_direct SOURCES tst_smtp_direct.cpp SmtpTestServer.cpp SmtpTestServer.h
    LIBS th_comms th_testsupport LABEL unit TIMEOUT 120)
