# The page store's files: records, texts, links and damaged stores.
th_add_test(tst_rw_store SOURCES tst_rw_store.cpp LIBS th_reportwriter_core LABEL unit TIMEOUT 60)
