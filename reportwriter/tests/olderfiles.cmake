# Report files of earlier versions: refusals, both formats read in full, filters and a seeded
# mutation run.
th_add_test(tst_rw_olderfiles SOURCES tst_rw_olderfiles.cpp LIBS th_reportwriter_core LABEL unit
    TIMEOUT 120)
