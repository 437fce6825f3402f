# Tests of this group.
th_add_test(tst_filer_importexport SOURCES tst_filer_importexport.cpp LIBS th_controls_core LABEL unit)
th_add_test(tst_filer_converter SOURCES tst_filer_converter.cpp LIBS th_controls_core LABEL unit)
th_add_test(tst_filer_printgrid SOURCES tst_filer_printgrid.cpp LIBS th_controls LABEL ui)
