# Sources of this group: append to FRAMEWORK_CORE_SOURCES (widget-free, in core/) and
# FRAMEWORK_SOURCES (widgets); extra libraries to FRAMEWORK_CORE_DEPENDS / FRAMEWORK_DEPENDS.
# Grid export, record picker, date picker, printing helpers and the quick address label.
list(APPEND FRAMEWORK_CORE_SOURCES
    core/GridExport.cpp core/GridExport.h
    core/GenutilPrinting.cpp core/GenutilPrinting.h
    core/zbvPrinter.h
    core/zbvReportEngine.cpp core/zbvReportEngine.h
)
list(APPEND FRAMEWORK_SOURCES
    ExportDlg.cpp ExportDlg.h
    GetMeAGenericDatasetRecord.cpp GetMeAGenericDatasetRecord.h
    GetMeADate.cpp GetMeADate.h
    ReportPrinter.cpp ReportPrinter.h
    GenutilPrinting.cpp GenutilPrinting.h
    Qcklabel.cpp Qcklabel.h
)
