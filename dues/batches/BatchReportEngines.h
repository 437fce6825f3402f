#pragma once

// The batch window's reports: the transaction list (journal and post report) and the void list
// are the report writer's stored reports, opened in the report wizard for the "Reports" printer
// and restricted to the batch or the dates; the labels of a batch are a layout template of the
// report pack in the standard report folder.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

namespace dues {

/// The label template used when the option "MemberLabelReport" names none of the layout
/// engine's.
inline const QString SBatchLabelTemplate = QStringLiteral("BatchLabels.rtm");

/// One run of a layout template.
struct BatchReportJob
{
    /// The layout template's file name (".rtm").
    QString ReportName;
    /// The folder of the templates, ending with a separator.
    QString ReportFolder;
    /// Parameter name and value, as the template declares them (dates as ISO text).
    QList<QPair<QString, QString>> Parameters;
    /// "Screen" (preview), "Printer" or "PDF" (into OutputFile).
    QString Device = QStringLiteral("Screen");
    QString OutputFile;
};

/// Loads the layout template, binds the parameters and prints; raises the engine's errors (a
/// file that is no layout template among them).
void PrintBatchReport(const BatchReportJob &Job);

/// Fills the batch window's report slots. Called once at start-up.
void InstallBatchReports();

} // namespace dues
