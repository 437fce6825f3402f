# Course requirements, the requirement procedures, Copy Ship and the course import on a real
# database.
th_add_test(tst_disp_courses_db SOURCES tst_disp_courses_db.cpp
    LIBS th_dispatch_core th_testsupport LABEL db TIMEOUT 180)
# The course windows: the dispatch course check and its override note, Add on the requirements
# dialog, the import form's clearing and import.
th_add_test(tst_disp_courses_windows SOURCES tst_disp_courses_windows.cpp
    LIBS th_dispatch th_testsupport LABEL ui TIMEOUT 180)
