# Stewards, representatives and gifts on a real database: months owed, the month chooser's rows,
# paid-to dates moved in bulk, active stewards on a date, jurisdiction assignment, gift stock.
th_add_test(tst_org_stew_db SOURCES tst_org_stew_db.cpp
    LIBS th_organisation_core th_testsupport LABEL db TIMEOUT 180)
