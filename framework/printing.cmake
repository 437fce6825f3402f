# Sources of this group: append to FRAMEWORK_CORE_SOURCES (widget-free, in core/) and
# FRAMEWORK_SOURCES (widgets); extra libraries to FRAMEWORK_CORE_DEPENDS / FRAMEWORK_DEPENDS.
# Grid export, record picker, date picker, printing helpers and the quick address label; the
# report launcher's rules, the interfaces of the report engines the tools fill in, the paper
# settings helper and the ready-made report data views.
list(APPEND FRAMEWORK_CORE_SOURCES
    core/GridExport.cpp core/GridExport.h
    core/PrintingRules.cpp core/PrintingRules.h
    core/PrinterRouting.h
    core/zbvReportEngine.cpp core/zbvReportEngine.h
    core/ReportLauncherRules.cpp core/ReportLauncherRules.h
    core/ReportServices.cpp core/ReportServices.h
    core/zbvPrinterHelper.cpp core/zbvPrinterHelper.h
    core/ReportDataView.cpp core/ReportDataView.h
)
list(APPEND FRAMEWORK_SOURCES
    ExportDlg.cpp ExportDlg.h
    GetMeAGenericDatasetRecord.cpp GetMeAGenericDatasetRecord.h
    GetMeADate.cpp GetMeADate.h
    ReportPrinter.cpp ReportPrinter.h
    GenutilPrinting.cpp GenutilPrinting.h
    Qcklabel.cpp Qcklabel.h
)
