# Tests of this group.
th_add_test(tst_periods_model SOURCES tst_periods_model.cpp LIBS th_controls LABEL unit)
th_add_test(tst_periods_hooks SOURCES tst_periods_hooks.cpp LIBS th_controls LABEL unit)
th_add_test(tst_periods_spin SOURCES tst_periods_spin.cpp LIBS th_controls LABEL ui)
th_add_test(tst_periods_phone SOURCES tst_periods_phone.cpp LIBS th_controls LABEL ui)
th_add_test(tst_periods_windowhooks SOURCES tst_periods_windowhooks.cpp LIBS th_controls LABEL ui)
