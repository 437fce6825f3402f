# The prepare window's grid parts and sick-dues additions, and automatic charges made one per
# period, on a real database.
th_add_test(tst_processes_prepare_db SOURCES tst_processes_prepare_db.cpp
    LIBS th_processes th_dues th_testsupport LABEL db TIMEOUT 180)
