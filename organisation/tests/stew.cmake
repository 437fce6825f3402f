# Stewards, representatives and gifts on a real database: months owed, the month chooser's rows,
# paid-to dates moved in bulk, active stewards on a date, jurisdiction assignment, gift stock.
th_add_test(tst_org_stew_db SOURCES tst_org_stew_db.cpp
    LIBS th_organisation_core th_testsupport LABEL db TIMEOUT 180)
# The steward window: months owed for a target month, the month chooser, adding a steward, the
# bulk paid-to update and the active filter.
th_add_test(tst_org_stew_windows SOURCES tst_org_stew_windows.cpp
    LIBS th_organisation th_testsupport LABEL ui TIMEOUT 180)
