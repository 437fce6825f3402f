# Query model: vocabulary and quoting, keyword table and tokenizer, schema and query steps,
# data-model files.
foreach(name vocabulary tokenizer schema files)
    th_add_test(tst_qt_${name} SOURCES tst_qt_${name}.cpp LIBS th_querytool_core LABEL unit
        TIMEOUT 60)
endforeach()
# The designer's values grid and diagram arithmetic.
th_add_test(tst_qt_designer SOURCES tst_qt_designer.cpp LIBS th_querytool_core LABEL unit
    TIMEOUT 60)
