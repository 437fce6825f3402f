# The layout designer's page: its controls and the design surface with its selection, mouse
# editing, placement, clipboard and property edits.
list(APPEND REPORTWRITER_SOURCES
    kzwLayoutControls.cpp
    kzwLayout.cpp
)
