# The page frame, the preview on screen, printer and PDF (compared with stored pages through
# poppler's tools), and the preview's tool bar.
th_add_test(tst_rw_preview SOURCES tst_rw_preview.cpp LIBS th_reportwriter th_output LABEL ui
    TIMEOUT 120)
