#include "dues/batches/BatchReportEngines.h"

#include "dues/batches/BatchReports.h"
#include "shell/LayoutReportEngine.h"
#include "shell/MAIN.h"
#include "shell/core/ReportServices.h"

#include <QFileInfo>

namespace dues {

namespace {

QString batchReportFolder()
{
    return MainForm ? MainForm->StandardReportPath : QString();
}

void previewBatchReport(const QString &ReportName, const QList<QPair<QString, QString>> &Params)
{
    BatchReportJob job;
    job.ReportName = ReportName;
    job.ReportFolder = batchReportFolder();
    job.Parameters = Params;
    PrintBatchReport(job);
}

} // namespace

QString BatchReportTemplate(const QString &ReportName)
{
    const QFileInfo file(ReportName);
    return file.path() == QLatin1String(".")
               ? file.completeBaseName() + QStringLiteral(".rtm")
               : file.path() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".rtm");
}

void PrintBatchReport(const BatchReportJob &Job)
{
    auto report = ReportPackEngine().CreateReport();
    report->NewTemplate();
    const QString layout = BatchReportTemplate(Job.ReportName);
    report->SetTemplateFileName(QFileInfo(layout).isAbsolute() ? layout
                                                               : Job.ReportFolder + layout);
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
    InstallLayoutReportEngine();
    BatchReportServices services;
    services.RunBatchReport = [](const QString &ReportName, int BatchTableID) {
        previewBatchReport(ReportName, {{QStringLiteral("TRANSACTION_BATCH_TABLE_ID"),
                                         QString::number(BatchTableID)}});
    };
    services.RunBatchLabels = [](const QString &LabelReport, int BatchTableID) {
        // A label template of the label wizard cannot be drawn here: the layout's own sheet.
        const QString name = LabelReport.endsWith(QStringLiteral(".rtm"), Qt::CaseInsensitive)
                                 ? LabelReport
                                 : SBatchLabelTemplate;
        previewBatchReport(
            name, {{QStringLiteral("TRANSACTION_BATCH_TABLE_ID"), QString::number(BatchTableID)}});
    };
    services.RunVoidReport = [](const QString &ReportName, const QDate &From, const QDate &To,
                                const QString &DateLabel) {
        previewBatchReport(ReportName, {{QStringLiteral("FROM_DATE"), From.toString(Qt::ISODate)},
                                        {QStringLiteral("TO_DATE"), To.toString(Qt::ISODate)},
                                        {QStringLiteral("DATELABEL"), DateLabel}});
    };
    SetBatchReportServices(services);
}

} // namespace dues
