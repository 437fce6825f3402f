# Archived reports: codec round trips (checked by another -lh5- reader when one is installed),
# the archive's header, passwords, damaged archives and a seeded mutation run.
th_add_test(tst_rw_archive SOURCES tst_rw_archive.cpp LIBS th_reportwriter_core LABEL unit
    TIMEOUT 120)
