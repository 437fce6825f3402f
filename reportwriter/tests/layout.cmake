# The layout designer: its controls, the design surface (sections, loading and saving), mouse
# and key editing, placement and edits, and seeded random edit sequences.
foreach(name designcontrols designsurface designedit designplace)
    th_add_test(tst_rw_${name} SOURCES tst_rw_${name}.cpp LIBS th_reportwriter LABEL ui
        TIMEOUT 120)
endforeach()
