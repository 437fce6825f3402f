/*
 * Finds a report template, loads it into a new report and sends a report to a PDF file, the screen
 * or a printer. Callers open the report first and bind their parameters before printing it.
 */
#include "dues/yearend/YearEndReports.h"

#include "dues/yearend/TaxSummary.h"
#include "framework/core/PrinterRouting.h"
#include "platform/core/Exception.h"
#include "shell/MAIN.h"
#include "framework/core/ReportServices.h"

#include <QDir>
#include <QFile>

namespace yearend {

QString StandardReportFolder()
{
    // The path is empty until a main window exists.
    return MainForm ? MainForm->StandardReportPath : QString();
}

std::shared_ptr<IReportPackReport> OpenYearEndReport(const QString &TemplateName,
                                                     const TYearEndReportOutput &Output)
{
    const QString folder = Output.Folder.isEmpty() ? StandardReportFolder() : Output.Folder;
    // With no folder at all the bare name is tried, relative to the current directory.
    const QString file = folder.isEmpty() ? TemplateName : QDir(folder).filePath(TemplateName);
    if (!QFile::exists(file))
        throw Exception(taxsummary_messages::SCannotLocate + file);
    std::shared_ptr<IReportPackReport> report = ReportPackEngine().CreateReport();
    report->NewTemplate();
    report->SetTemplateFileName(file);
    report->LoadTemplate();
    return report;
}

void ShowYearEndReport(IReportPackReport &Report, const TYearEndReportOutput &Output,
                       const QString &DefaultDevice)
{
    const QString device = Output.Device.isEmpty() ? DefaultDevice : Output.Device;
    // PDF output returns before the printer routing, so it does not depend on a printer being
    // chosen.
    if (device.compare(QLatin1String("PDF"), Qt::CaseInsensitive) == 0) {
        Report.SetDeviceType(QStringLiteral("PDF"));
        Report.SetTextFileName(Output.File);
        Report.Print();
        return;
    }
    if (!SelectRoutedPrinter(zbv_printer_jobs::Reports, false))
        return;
    Report.SetPrinterName(ReportPrinting().CurrentPrinterName());
    // Only "Printer" asks; "Screen" goes straight to the preview.
    Report.SetShowPrintDialog(device.compare(QLatin1String("Printer"), Qt::CaseInsensitive) == 0);
    Report.SetDeviceType(device);
    Report.Print();
}

} // namespace yearend
