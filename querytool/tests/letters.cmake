# A communication template's recipients' query built from "Edit Communication": with "Create
# notes" ticked the new query carries the member key.
th_add_test(tst_qt_letterquery SOURCES tst_qt_letterquery.cpp
    LIBS th_reportwriter th_output th_testsupport LABEL db TIMEOUT 180)
# The letter windows bring the report engine's font styles, which another test of this group
# declares for itself.
set_source_files_properties(tst_qt_letterquery.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
