# The designer's windows: the section wizard and editor, and the Page Designer.
foreach(name sectiondialogs designwindow)
    th_add_test(tst_rw_${name} SOURCES tst_rw_${name}.cpp LIBS th_reportwriter LABEL ui
        TIMEOUT 120)
endforeach()
# The report window over an embedded demo database.
th_add_test(tst_rw_reportdialog_db SOURCES tst_rw_reportdialog_db.cpp
    LIBS th_reportwriter th_data th_testsupport LABEL db TIMEOUT 240)
# The designer on ".rtm" reports over an embedded demo database: a shipped report gains a field
# and prints it, a report on "Member Notes Data", a ready-made set that cannot be read.
th_add_test(tst_rw_packdesigner_db SOURCES tst_rw_packdesigner_db.cpp
    LIBS th_reportwriter th_data th_testsupport LABEL db TIMEOUT 240)
