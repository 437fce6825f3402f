# The demo office as the README describes it for dispatch: its dispatch-ready member, opened in
# the member window, passes the real dispatch checks and shows her registration.
th_add_test(tst_disp_demo_db SOURCES tst_disp_demo_db.cpp
    LIBS th_members th_testsupport LABEL db TIMEOUT 300)
