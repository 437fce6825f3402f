#pragma once

// The reports of the year-end windows: layout templates of the standard report folder whose
// filters travel as bound parameters of the template's query. A report is previewed, printed
// (asking for the printer) or written to a PDF file.

#include <QString>
#include <memory>

class IReportPackReport;

/// The templates of the year-end windows.
namespace yearend_reports {
inline const QString SDCOCleanupReport = QStringLiteral("DCO Cleanup.rtm");
inline const QString SBalanceAdjustmentReport = QStringLiteral("Balance Adjustment.rtm");
inline const QString SInactiveBalanceAdjustmentReport =
    QStringLiteral("Inactive Balance Adjustment.rtm");
/// The charges one inactive adjustment wrote, by its charge batch.
inline const QString SInactiveChargesReport = QStringLiteral("Inactive Balance Adjustments.rtm");
} // namespace yearend_reports

/// Where a window's report goes. Tests set Folder, Device "PDF" and File.
struct TYearEndReportOutput
{
    /// The templates' folder; the standard report folder when empty.
    QString Folder;
    /// "Screen", "Printer" or "PDF"; empty: the window's own choice.
    QString Device;
    /// The PDF file for Device "PDF".
    QString File;
};

namespace yearend {

/// Loads the template of Output's folder (or the standard report folder). Raises
/// taxsummary_messages::SCannotLocate with the path when the file is missing.
std::shared_ptr<IReportPackReport> OpenYearEndReport(const QString &TemplateName,
                                                     const TYearEndReportOutput &Output);

/// Prints the report on Output's device, else on DefaultDevice; on screen and printer through
/// the printer routed for "Reports" (nothing when that routing refuses). "Printer" asks for the
/// printer.
void ShowYearEndReport(IReportPackReport &Report, const TYearEndReportOutput &Output,
                       const QString &DefaultDevice);

/// The standard report folder the main window knows (empty without one).
QString StandardReportFolder();

} // namespace yearend
