# Tests of this group.
th_add_test(tst_scaling_arithmetic SOURCES tst_scaling_arithmetic.cpp LIBS th_controls_core LABEL unit)
th_add_test(tst_scaling_dialogs SOURCES tst_scaling_dialogs.cpp LIBS th_controls LABEL ui)
th_add_test(tst_scaling_grid SOURCES tst_scaling_grid.cpp LIBS th_controls LABEL ui)
# The question dialog on an 800-pixel-high screen: no scroll bar when its rows fit.
th_add_test(tst_scaling_popupfit SOURCES tst_scaling_popupfit.cpp LIBS th_controls LABEL ui)
# A program to look at the prompt and the grid under a display server (not a test).
add_executable(th_controls_scaling_sample scaling_sample.cpp)
target_compile_options(th_controls_scaling_sample PRIVATE ${TH_WARNINGS})
target_link_libraries(th_controls_scaling_sample PRIVATE th_controls)
