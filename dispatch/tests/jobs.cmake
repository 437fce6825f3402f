# Registration, job requests, dispatch, port relief and the vessel look-up on a real database:
# expiry, the dialogs' checks, rating levels, the job-order rule, the watches and the database
# rule that takes them, the vessel filter.
th_add_test(tst_disp_jobs_db SOURCES tst_disp_jobs_db.cpp
    LIBS th_dispatch_core th_data th_testsupport LABEL db TIMEOUT 180)
# The Available Jobs list, availability, the report e-mail's temporary PDF, the watch chooser, a
# full port relief request and the registration dialog's checks, driven through the widgets.
th_add_test(tst_disp_jobs_dialogs SOURCES tst_disp_jobs_dialogs.cpp
    LIBS th_dispatch th_shell th_reportwriter th_testsupport LABEL ui TIMEOUT 180)
