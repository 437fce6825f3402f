# The report viewer the main window makes: opens, designs, shows, prints and exports stored
# reports and opens stored queries in the query tool's designer.
list(APPEND REPORTWRITER_SOURCES
    zorvviewer.cpp
)
