# The demo office's clerk reaches the windows its options and rights rows show, and the windows
# of texts and e-mail lists say what the office has not set up. The whole program is linked, so
# the test has an executable of its own (Qt Widgets named: the program is defined after this
# folder, so its widgets are not seen when the precompiled header is chosen).
th_add_test(tst_onl_demo_reach STANDALONE SOURCES tst_onl_demo_reach.cpp
    LIBS th_program th_testsupport Qt6::Widgets LABEL ui TIMEOUT 300)
