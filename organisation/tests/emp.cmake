# Employer records on a real database: notification dates, delete, code change, merge, contract
# change and web-account credentials, with failures that must leave nothing behind.
th_add_test(tst_org_emp_db SOURCES tst_org_emp_db.cpp
    LIBS th_organisation_core th_testsupport LABEL db TIMEOUT 300)
# The employer form on a real database: loading, delete, merge, the contract wizard, a code
# change and the contacts' web accounts.
th_add_test(tst_org_emp_windows SOURCES tst_org_emp_windows.cpp
    LIBS th_organisation th_testsupport LABEL ui TIMEOUT 300)
# The employer form over the demo office (and its screenshot with TH_SCREENSHOT_DIR).
th_add_test(tst_org_emp_demo SOURCES tst_org_emp_demo.cpp
    LIBS th_organisation th_testsupport LABEL ui TIMEOUT 300)
