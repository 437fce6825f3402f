# The online-form windows on a real database with offscreen widgets: the import window with a
# fake retriever and its resolution dialog; the configuration and submissions review windows.
th_add_test(tst_imp_formstack_window SOURCES tst_imp_formstack_window.cpp
    LIBS th_imports th_testsupport LABEL ui TIMEOUT 240)
th_add_test(tst_imp_formstack_review SOURCES tst_imp_formstack_review.cpp
    LIBS th_imports th_testsupport LABEL ui TIMEOUT 240)
