#pragma once

// The printed output of the batch window: the transaction journal of a batch and the labels of
// its members. The report engines are installed by the reporting side at start-up; while a slot
// is empty the command answers "Feature not enabled". Tests install a recording double.

#include <QString>

#include <functional>

namespace dues {

/// The journal report of the batch window.
inline const QString STransactionListReport = QStringLiteral("TransactionList.kzw");

struct BatchReportServices
{
    /// Opens `ReportName` filtered on the batch's key, in preview with the printer question.
    std::function<void(const QString &ReportName, int BatchTableID)> RunBatchReport;
    /// Prints the labels of the members with a transaction in the batch, with the label report
    /// named by `LabelReport`.
    std::function<void(const QString &LabelReport, int BatchTableID)> RunBatchLabels;
};

BatchReportServices GetBatchReportServices();
void SetBatchReportServices(const BatchReportServices &Services);

} // namespace dues
