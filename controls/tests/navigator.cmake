# Tests of this group.
th_add_test(tst_navigator_states SOURCES tst_navigator_states.cpp
    LIBS th_controls th_data th_testsupport LABEL db TIMEOUT 180)
# A form with the navigator over a grid, for a look at it on screen.
add_executable(th_navigator_sample navigator_sample.cpp)
target_compile_options(th_navigator_sample PRIVATE ${TH_WARNINGS})
target_link_libraries(th_navigator_sample PRIVATE th_controls th_data th_testsupport)
