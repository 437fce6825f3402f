# Tests of this group.
th_add_test(tst_tabs_layout SOURCES tst_tabs_layout.cpp LIBS th_controls_core LABEL unit TIMEOUT 60)
th_add_test(tst_tabs_pagecontrol SOURCES tst_tabs_pagecontrol.cpp LIBS th_controls LABEL ui TIMEOUT 60)
th_add_test(tst_tabs_support SOURCES tst_tabs_support.cpp LIBS th_controls LABEL ui TIMEOUT 60)
# A window to look at (not a test).
add_executable(th_controls_tabs_sample tabs_sample.cpp)
target_compile_options(th_controls_tabs_sample PRIVATE ${TH_WARNINGS})
target_link_libraries(th_controls_tabs_sample PRIVATE th_controls)
