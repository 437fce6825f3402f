#pragma once

// The batch window's reports on the layout engine: the transaction list (journal and post
// report), the void list and the labels of a batch, from the layout templates named after the
// reports ("TransactionList.kzw" is drawn by "TransactionList.rtm") in the standard report
// folder.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

namespace dues {

/// The label template used when the option "MemberLabelReport" names none of the layout
/// engine's.
inline const QString SBatchLabelTemplate = QStringLiteral("BatchLabels.rtm");

/// One run of a batch report.
struct BatchReportJob
{
    /// The report's name ("TransactionList.kzw") or a layout template's (".rtm").
    QString ReportName;
    /// The folder of the templates, ending with a separator.
    QString ReportFolder;
    /// Parameter name and value, as the template declares them (dates as ISO text).
    QList<QPair<QString, QString>> Parameters;
    /// "Screen" (preview), "Printer" or "PDF" (into OutputFile).
    QString Device = QStringLiteral("Screen");
    QString OutputFile;
};

/// The layout template that draws a report: the name with the extension ".rtm".
QString BatchReportTemplate(const QString &ReportName);
/// Loads the template, binds the parameters and prints; raises the engine's errors.
void PrintBatchReport(const BatchReportJob &Job);

/// Fills the batch window's report slots with the layout engine's reports. Called once at
/// start-up.
void InstallBatchReports();

} // namespace dues
