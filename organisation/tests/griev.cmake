# Grievance rules on a real database: numbering between two workstations, deadlines, events from
# the contract's procedure, deleting all or nothing, set-up rows in use, the summary's filters.
th_add_test(tst_org_griev_rules_db SOURCES tst_org_griev_rules_db.cpp
    LIBS th_organisation_core th_testsupport LABEL db TIMEOUT 300)
# The grievance windows: set-up per contract or "*", all-or-nothing saves, codes in use kept;
# numbering with events, typed YES for deleting, duplicate participants, deadlines recalculated.
th_add_test(tst_org_griev_windows SOURCES tst_org_griev_windows.cpp
    LIBS th_organisation th_schema th_reportwriter th_testsupport LABEL ui TIMEOUT 300)
