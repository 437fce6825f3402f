# Course requirements, the requirement procedures, Copy Ship and the course import on a real
# database.
th_add_test(tst_disp_courses_db SOURCES tst_disp_courses_db.cpp
    LIBS th_dispatch_core th_testsupport LABEL db TIMEOUT 180)
