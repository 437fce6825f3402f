# Query model: vocabulary and quoting, keyword table and tokenizer, schema and query steps,
# data-model files.
foreach(name vocabulary tokenizer schema files)
    th_add_test(tst_qt_${name} SOURCES tst_qt_${name}.cpp LIBS th_querytool_core LABEL unit
        TIMEOUT 60)
endforeach()
