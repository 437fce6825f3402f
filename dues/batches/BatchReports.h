#pragma once

// The printed output of the batch window: the transaction journal of a batch, the list of voided
// payments and the labels of a batch's members. InstallBatchReports fills the slots at start-up
// with the report pack's reports; while a slot is empty the command answers "Feature not
// enabled". Tests install a recording double.

#include <QDate>
#include <QString>

#include <functional>

namespace dues {

/// The journal report of the batch window.
inline const QString STransactionListReport = QStringLiteral("TransactionList.kzw");
/// The void list of the batch window.
inline const QString STransactionVoidListReport = QStringLiteral("TransactionVoidList.kzw");

struct BatchReportServices
{
    /// Opens `ReportName` filtered on the batch's key, in preview with the printer question.
    std::function<void(const QString &ReportName, int BatchTableID)> RunBatchReport;
    /// Prints the labels of the members with a transaction in the batch, with the label report
    /// named by `LabelReport`.
    std::function<void(const QString &LabelReport, int BatchTableID)> RunBatchLabels;
    /// Opens `ReportName` for the payments voided from `From` through `To` (whole days), its
    /// label "DateLabel" set to `DateLabel`, in preview with the printer question.
    std::function<void(const QString &ReportName, const QDate &From, const QDate &To,
                       const QString &DateLabel)>
        RunVoidReport;
};

BatchReportServices GetBatchReportServices();
void SetBatchReportServices(const BatchReportServices &Services);

} // namespace dues
