# Report text measured with the real fonts, and the start-up install.
list(APPEND REPORTWRITER_SOURCES
    kzwFontMeasure.cpp
    ReportWriterInstall.cpp
)
list(APPEND REPORTWRITER_DEPENDS th_reportwriter_core)
