# Tests of this group.
th_add_test(tst_utilities_propercase SOURCES tst_utilities_propercase.cpp LIBS th_controls_core LABEL unit TIMEOUT 60)
th_add_test(tst_utilities_crypto SOURCES tst_utilities_crypto.cpp LIBS th_controls_core LABEL unit TIMEOUT 60)
th_add_test(tst_utilities_regex SOURCES tst_utilities_regex.cpp LIBS th_controls_core LABEL unit TIMEOUT 60)
th_add_test(tst_utilities_libutils SOURCES tst_utilities_libutils.cpp LIBS th_controls_core Qt6::Network LABEL unit TIMEOUT 60)
th_add_test(tst_utilities_singleinstance SOURCES tst_utilities_singleinstance.cpp LIBS th_controls LABEL ui TIMEOUT 60)
th_add_test(tst_utilities_http SOURCES tst_utilities_http.cpp HttpTestServer.cpp
    LIBS th_controls_core Qt6::Network OpenSSL::Crypto LABEL unit TIMEOUT 120)
th_add_test(tst_utilities_images SOURCES tst_utilities_images.cpp LIBS th_controls LABEL ui TIMEOUT 60)
