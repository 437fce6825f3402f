# Tests of this group.
th_add_test(tst_views_sortkeys SOURCES tst_views_sortkeys.cpp
    LIBS th_controls_core th_testsupport LABEL unit TIMEOUT 60)
th_add_test(tst_views_listview SOURCES tst_views_listview.cpp
    LIBS th_controls th_data th_testsupport LABEL db TIMEOUT 180)
th_add_test(tst_views_treeview SOURCES tst_views_treeview.cpp
    LIBS th_controls th_data th_testsupport LABEL db TIMEOUT 180)
