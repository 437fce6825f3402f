# Tests of this group.
th_add_test(tst_periods_model SOURCES tst_periods_model.cpp LIBS th_controls LABEL unit)
th_add_test(tst_periods_hooks SOURCES tst_periods_hooks.cpp LIBS th_controls LABEL unit)
th_add_test(tst_periods_spin SOURCES tst_periods_spin.cpp LIBS th_controls LABEL ui)
th_add_test(tst_periods_phone SOURCES tst_periods_phone.cpp LIBS th_controls LABEL ui)
th_add_test(tst_periods_windowhooks SOURCES tst_periods_windowhooks.cpp LIBS th_controls LABEL ui)
# A program to look at the period, phone and postal edits under a display server (not a test).
add_executable(th_controls_periods_sample periods_sample.cpp)
target_compile_options(th_controls_periods_sample PRIVATE ${TH_WARNINGS})
target_link_libraries(th_controls_periods_sample PRIVATE th_controls)
