# Political divisions, events and organising events on a real database: officials by level,
# division rosters, event names, target lists (with quotes in values and failures that change
# nothing), occurrences and the attendance view.
th_add_test(tst_org_orgb_db SOURCES tst_org_orgb_db.cpp
    LIBS th_organisation_core th_testsupport LABEL db TIMEOUT 180)
# The division tree and its editors, the event, office and skill editors and the organising
# event editor driven through their windows.
th_add_test(tst_org_orgb_windows SOURCES tst_org_orgb_windows.cpp
    LIBS th_organisation th_testsupport LABEL ui TIMEOUT 300)
