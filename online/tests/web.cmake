# Web-portal accounts: the rules without windows, the account editor with its activity history
# on an embedded database, and two workstations racing for a user name on a server.
th_add_test(tst_onl_webrules SOURCES tst_onl_webrules.cpp
    LIBS th_online_core LABEL unit TIMEOUT 120)
th_add_test(tst_onl_webeditor SOURCES tst_onl_webeditor.cpp
    LIBS th_online th_online_core th_testsupport LABEL ui TIMEOUT 300)
th_add_test(tst_onl_webaccount_server SOURCES tst_onl_webaccount_server.cpp
    LIBS th_online th_online_core th_testsupport LABEL server TIMEOUT 300)
# The member window's Web page over the demo office (and its screenshot with TH_SCREENSHOT_DIR).
th_add_test(tst_onl_member_web SOURCES tst_onl_member_web.cpp
    LIBS th_online th_members th_organisation th_testsupport LABEL ui TIMEOUT 300)
