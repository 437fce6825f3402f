#pragma once

// Report batches without widgets: the batch file a definition names, the report manager's
// batch services the run needs (installed by the report windows, a double in tests), and the
// run itself with its schedule move.

#include "platform/core/TDateTime.h"

#include <QString>

#include <functional>
#include <vector>

namespace fb {
class Attachment;
}

namespace processes {

namespace report_batch_messages {
inline const QString SCaption = QStringLiteral("Report Batches");
inline const QString SEditCaption = QStringLiteral("Edit Report Batch");
inline const QString SRunCaption = QStringLiteral("Run");
inline const QString SBrowseTitle = QStringLiteral("Load Report Batch File");
inline const QString SBrowseFilter = QStringLiteral("Report Batch Files (*.srb)|*.srb");
inline const QString SPauseCaption = QStringLiteral("Pause On Run");
inline const QString SPauseHint =
    QStringLiteral("Check to stop at report form to allow change in report questions");
inline const QString SUnknownReports =
    QStringLiteral("Report batch file is in incorrect format or has unknown reports.");
inline const QString SNoReportManager = QStringLiteral("The report manager is not available.");
} // namespace report_batch_messages

/// One report of a batch file.
struct ReportBatchEntry
{
    QString Name;
    int Copies = 1;
    QString ArchiveFileName;
    QString TextFileName;
    QString PrinterName;
};

/// Reads a batch file: "[MAIN]" "Count" and one section "Report<n>" (n from 1) per report
/// (sections and keys in any case). A missing file is an empty batch; a section without a name
/// is skipped; a count or copies that is no whole number, a missing section or a name
/// `knownReport` refuses raises SUnknownReports.
std::vector<ReportBatchEntry>
ReadReportBatchFile(const QString &fileName,
                    const std::function<bool(const QString &)> &knownReport);
/// The same into `entries`, which keeps the reports read before a refusal.
void ReadReportBatchFile(const QString &fileName,
                         const std::function<bool(const QString &)> &knownReport,
                         std::vector<ReportBatchEntry> &entries);

/// The folder option and the definition's file name joined; a folder ending in a separator
/// ('/' or '\') gets no second one.
QString ReportBatchPath(const QString &customReportDirectory, const QString &batchFile);

/// The report manager as a batch run uses it.
class IReportBatchManager
{
public:
    virtual ~IReportBatchManager();
    /// Replaces the manager's selected reports by the file's (LoadBatchFromFile).
    virtual void LoadBatchFromFile(const QString &FileName) = 0;
    /// Reports in the loaded batch.
    virtual int BatchCount() const = 0;
    /// Prints every report of the batch with its copies and printer (the batch's "Print").
    virtual void PrintBatch() = 0;
    /// Shows the manager so the user can answer the reports' questions and print.
    virtual void Show() = 0;
};

/// Finds or makes the report manager.
class IReportManagerService
{
public:
    virtual ~IReportManagerService();
    /// The open manager, or a new hidden one (`createdHere` set) that FreeManager ends.
    virtual IReportBatchManager *OpenManager(bool &createdHere) = 0;
    virtual void FreeManager(IReportBatchManager *manager) = 0;
};

/// The installed service; nullptr until the report windows install theirs.
IReportManagerService *ReportManagerService();
/// Installs `service` (not owned); nullptr removes it.
void SetReportManagerService(IReportManagerService *service);

/// Runs one AUTO_REPORT definition: loads its batch into the report manager, prints it (or
/// shows the manager when PAUSE_ON_RUN is "T") and moves NEXT_RUN_DATE on. A failed load
/// leaves the schedule as it is and passes the error on.
class ReportBatchRun
{
public:
    ReportBatchRun(fb::Attachment &attachment, IReportManagerService &service);

    /// True when the manager was shown for the user to print.
    bool Run(const QString &code);

    /// The option CustomReportDirectory.
    QString CustomReportDirectory;
    /// Today; the clock's date when unset.
    std::function<TDateTime()> Today;
    /// The file the last run loaded.
    QString LastFile;

private:
    fb::Attachment &m_db;
    IReportManagerService &m_service;
};

} // namespace processes
