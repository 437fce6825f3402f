# SQL generation: statements per dialect, filter conditions, parameter definitions, query
# checks and run-time parameters.
foreach(name sqlgen sqlfilter sqlparams sqlchecks)
    th_add_test(tst_qt_${name} SOURCES tst_qt_${name}.cpp LIBS th_querytool_core LABEL unit
        TIMEOUT 60)
endforeach()
th_add_test(tst_qt_sqlrun SOURCES tst_qt_sqlrun.cpp
    LIBS th_querytool_core th_data th_testsupport LABEL db TIMEOUT 180)
