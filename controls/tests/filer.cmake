# Tests of this group.
th_add_test(tst_filer_importexport SOURCES tst_filer_importexport.cpp LIBS th_controls_core LABEL unit)
th_add_test(tst_filer_converter SOURCES tst_filer_converter.cpp LIBS th_controls_core LABEL unit)
th_add_test(tst_filer_converter_db SOURCES tst_filer_converter_db.cpp
    LIBS th_controls_core th_data_core th_testsupport LABEL db TIMEOUT 120)
th_add_test(tst_filer_printgrid SOURCES tst_filer_printgrid.cpp LIBS th_controls LABEL ui)
th_add_test(tst_filer_progress SOURCES tst_filer_progress.cpp LIBS th_controls LABEL ui)
# A window to look at (not a test).
add_executable(th_controls_filer_sample filer_sample.cpp)
target_compile_options(th_controls_filer_sample PRIVATE ${TH_WARNINGS})
target_link_libraries(th_controls_filer_sample PRIVATE th_controls)
