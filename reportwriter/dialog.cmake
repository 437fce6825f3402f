# The layout designer's windows (the floating Page Designer, the section wizard and editor) and
# the report window with its Query, Layout, SQL and Preview tabs.
list(APPEND REPORTWRITER_SOURCES
    frmKzwSection.cpp
    frmKzwDesign.cpp
    kzwReportDialog.cpp
)
