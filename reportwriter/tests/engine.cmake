# Report layout, report files, the engine over rows in memory, text tokens and totals.
foreach(name layout files engine tokens)
    th_add_test(tst_rw_${name} SOURCES tst_rw_${name}.cpp LIBS th_reportwriter_core LABEL unit
        TIMEOUT 60)
endforeach()
# Report text measured with the real fonts.
th_add_test(tst_rw_fontmeasure SOURCES tst_rw_fontmeasure.cpp LIBS th_reportwriter LABEL ui
    TIMEOUT 60)
