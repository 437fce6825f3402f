# Class attendance and score lists, the double entry and the score, grade and rank procedures on
# a real database.
th_add_test(tst_disp_edub_lists_db SOURCES tst_disp_edub_lists_db.cpp
    LIBS th_dispatch_core th_testsupport LABEL db TIMEOUT 300)
# The class reports' layouts as positioned items and their page counts.
th_add_test(tst_disp_edub_reports SOURCES tst_disp_edub_reports.cpp
    LIBS th_dispatch_core th_testsupport LABEL unit TIMEOUT 60)
# The attendance, evaluation set-up and evaluation pages of the class form, driven through their
# controls.
th_add_test(tst_disp_edub_windows SOURCES tst_disp_edub_windows.cpp
    LIBS th_dispatch th_testsupport LABEL ui TIMEOUT 300)
# The attendance entry window, session titles, score formats and the last-six ID display.
th_add_test(tst_disp_edub_rules SOURCES tst_disp_edub_rules.cpp
    LIBS th_dispatch_core th_testsupport LABEL unit TIMEOUT 60)
