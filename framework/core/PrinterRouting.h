#pragma once

// Per-job-type printer routing as the framework uses it. The printing subsystem owns the real
// routing (the main window's PrinterControl) and derives from this class; the framework only
// asks it to make a job's printer current and reads the job's routing record.

#include <QString>

class TField;

/// The job types of the routing, byte for byte.
namespace zbv_printer_jobs {
inline const QString IndividualReceipts = QStringLiteral("Individual Receipts");
inline const QString Reports = QStringLiteral("Reports");
inline const QString IndividualLabels = QStringLiteral("Individual Labels");
inline const QString BatchLabels = QStringLiteral("Batch Labels");
inline const QString Checks = QStringLiteral("Checks");
inline const QString BatchReceipts = QStringLiteral("Batch Receipts");
inline const QString FormLetters = QStringLiteral("Form Letters");
inline const QString ScreenPrints = QStringLiteral("Screen Prints");
inline const QString PDF = QStringLiteral("PDF");
/// "Batch Reports 1" to "Batch Reports 9": the printers report batches may name.
inline constexpr int BatchReportsCount = 9;
inline QString BatchReports(int Number)
{
    return QStringLiteral("Batch Reports ") + QString::number(Number);
}
} // namespace zbv_printer_jobs

/// Names of the routing record's fields that the framework reads.
namespace zbv_printer_fields {
inline const QString Orientation = QStringLiteral("Orientation");
inline const QString Left = QStringLiteral("Left");
inline const QString Top = QStringLiteral("Top");
} // namespace zbv_printer_fields

/// Printer routing per job type.
class TzbvPrinter
{
public:
    virtual ~TzbvPrinter();

    /// Makes the printer routed for the job type the program's current printer; true when it
    /// could. May ask the user to retry while a job prints and raise the silent abort; raises
    /// for an unknown job type and, with AbortOnNoPrinters, when no printer is installed.
    virtual bool SetCurrentPrinter(const QString &JobType, bool AbortOnNoPrinters) = 0;
    /// The field of the job's routing record, or nullptr when the job type has no record (or
    /// the record no such field). The field stays valid until the routing changes.
    virtual TField *FieldByName(const QString &JobType, const QString &FieldName) = 0;
    /// The current printer's duplex setting: 1 simplex, 2 vertical, 3 horizontal.
    virtual int GetDuplexMode() = 0;
};
