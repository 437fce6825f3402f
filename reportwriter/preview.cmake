# The page frame, the preview that draws a run's pages on screen, printer and PDF, and its
# tool bar.
list(APPEND REPORTWRITER_SOURCES
    kzwFrame.cpp
    kzwPreview.cpp
    kzwPreviewToolbar.cpp
)
list(APPEND REPORTWRITER_DEPENDS th_querytool)
