/*
 * Builds the three report callables of the batch window and hands them over through
 * SetBatchReportServices. The batch report and the void list share one path: the main form
 * prepares a stored report, a callback narrows it in the viewer, and the main form shows it.
 * Labels take the other path, a BatchReportJob run by PrintBatchReport on the layout engine. The
 * main form is looked up when a report runs, not when the callables are installed.
 */
#include "dues/batches/BatchReportEngines.h"

#include "dues/batches/BatchReports.h"
#include "platform/core/Exception.h"
#include "shell/CustMAIN.h"
#include "shell/MAIN.h"
#include "shell/core/MainWindowRules.h"
#include "framework/core/ReportServices.h"

#include <QFileInfo>

namespace dues {

namespace {

/// The printer the batch window's reports are routed to.
const QString SReportsPrinter = QStringLiteral("Reports");

// The cast gives null both when there is no main form and when it is of another class; either way
// the caller gets an exception, not a null pointer.
TCustomMainForm *reportMainForm()
{
    auto *main = qobject_cast<TCustomMainForm *>(Application->MainForm());
    if (!main)
        throw Exception(custmain::SFeatureNotEnabled);
    return main;
}

/// Opens a stored report of the standard report folder in the report wizard, lets `Restrict`
/// narrow it, and shows it in preview with the printer question.
template <class Restrict> void previewStoredReport(const QString &ReportName, Restrict restrict)
{
    TCustomMainForm *main = reportMainForm();
    // On false nothing is filtered or shown. The filter has to go in between this call and the
    // display call, while the prepared report waits in the viewer.
    if (!main->InitializeZorvanReport(ReportName, false, false, SReportsPrinter))
        return;
    restrict(*main->ZorvViewerForm);
    main->DisplayOrPrintKZWReport(true, true, false, false, false);
}

} // namespace

void PrintBatchReport(const BatchReportJob &Job)
{
    auto report = ReportPackEngine().CreateReport();
    report->NewTemplate();
    // The folder and name are joined as they stand: "C:/Reports/" and "BatchLabels.rtm" give
    // "C:/Reports/BatchLabels.rtm". An absolute name ignores the folder.
    report->SetTemplateFileName(QFileInfo(Job.ReportName).isAbsolute()
                                    ? Job.ReportName
                                    : Job.ReportFolder + Job.ReportName);
    report->LoadTemplate();
    for (const auto &[name, value] : Job.Parameters)
        report->SetParameter(name, value);
    report->SetDeviceType(Job.Device);
    report->SetTextFileName(Job.OutputFile);
    report->SetShowPrintDialog(true);
    report->Print();
}

void InstallBatchReports()
{
    BatchReportServices services;
    services.RunBatchReport = [](const QString &ReportName, int BatchTableID) {
        previewStoredReport(ReportName, [BatchTableID](IZorvViewer &viewer) {
            viewer.SetFirstQueryFilter(QStringLiteral("Transaction_Batch_Table_ID"),
                                       QString::number(BatchTableID));
        });
    };
    services.RunBatchLabels = [](const QString &LabelReport, int BatchTableID) {
        // A label template of the label wizard cannot be drawn here: the layout's own sheet.
        BatchReportJob job;
        // The extension test ignores case, so "Labels.RTM" is kept; any other name, an empty one
        // included, falls back to the standard template.
        job.ReportName = LabelReport.endsWith(QStringLiteral(".rtm"), Qt::CaseInsensitive)
                             ? LabelReport
                             : SBatchLabelTemplate;
        job.ReportFolder = MainForm ? MainForm->StandardReportPath : QString();
        job.Parameters = {
            {QStringLiteral("TRANSACTION_BATCH_TABLE_ID"), QString::number(BatchTableID)}};
        PrintBatchReport(job);
    };
    services.RunVoidReport = [](const QString &ReportName, const QDate &From, const QDate &To,
                                const QString &DateLabel) {
        // Capturing by reference works because the callback runs before previewStoredReport
        // returns, while the dates and label still exist.
        previewStoredReport(ReportName, [&](IZorvViewer &viewer) {
            const QString format = QStringLiteral("MM/dd/yyyy");
            viewer.SetFirstQueryFilterBetween(QStringLiteral("DATE_VOID_ADJUST"),
                                              From.toString(format), To.toString(format));
            viewer.EditReportLabel(QStringLiteral("DateLabel"), DateLabel);
        });
    };
    SetBatchReportServices(services);
}

} // namespace dues
