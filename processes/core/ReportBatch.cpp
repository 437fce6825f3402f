/*
 * Reads report batch files and runs saved report batches. The reader turns the numbered sections
 * of an ini file into entries and raises an exception at the first damaged or unknown one. A run
 * looks up its definition, has the report manager load the batch file, then shows or prints it,
 * and lastly moves the definition's next run date. The installed manager service is a bare pointer
 * that is not owned here and stays null until one is set.
 */
#include "processes/core/ReportBatch.h"

#include "platform/core/Exception.h"
#include "platform/core/IniFile.h"
#include "platform/core/SysUtils.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "processes/core/MailingExport.h"
#include "processes/core/ProcessRunner.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace processes {

namespace {

IReportManagerService *reportManagerService = nullptr;

} // namespace

IReportBatchManager::~IReportBatchManager() = default;
IReportManagerService::~IReportManagerService() = default;

IReportManagerService *ReportManagerService()
{
    return reportManagerService;
}

void SetReportManagerService(IReportManagerService *service)
{
    reportManagerService = service;
}

std::vector<ReportBatchEntry>
ReadReportBatchFile(const QString &fileName,
                    const std::function<bool(const QString &)> &knownReport)
{
    std::vector<ReportBatchEntry> entries;
    ReadReportBatchFile(fileName, knownReport, entries);
    return entries;
}

// Entries read before a refusal stay in the caller's list, so a caller that catches the exception
// still has them; the overload that returns the list loses them.
void ReadReportBatchFile(const QString &fileName,
                         const std::function<bool(const QString &)> &knownReport,
                         std::vector<ReportBatchEntry> &entries)
{
    entries.clear();
    // A missing file gives an empty list, not an error.
    if (!QFileInfo::exists(fileName))
        return;
    const auto refuse = [] { throw Exception(report_batch_messages::SUnknownReports); };
    TIniFile ini(fileName);
    // The file comes from outside: a count or a number of copies that is no number, or a
    // report section the count promises but the file lacks, is a damaged file.
    bool ok = true;
    const QString countText =
        ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("Count"), QStringLiteral("0"))
            .trimmed();
    const int count = countText.toInt(&ok);
    if (!ok || count < 0)
        refuse();
    // Sections are numbered from 1: a count of 2 reads Report1 and Report2, and further sections
    // are ignored.
    for (int i = 1; i <= count; ++i) {
        const QString section = QStringLiteral("Report%1").arg(i);
        if (!ini.SectionExists(section))
            refuse();
        ReportBatchEntry e;
        e.Name = ini.ReadString(section, QStringLiteral("Name"), QString()).trimmed();
        // A section without a name is skipped, as the report manager writes none.
        if (e.Name.isEmpty())
            continue;
        // An empty check function accepts any report name.
        if (knownReport && !knownReport(e.Name))
            refuse();
        const QString copies =
            ini.ReadString(section, QStringLiteral("Copies"), QStringLiteral("1")).trimmed();
        e.Copies = copies.toInt(&ok);
        // A missing entry gives 1 copy and 0 is accepted, but 65536 is refused.
        if (!ok || e.Copies < 0 || e.Copies > 0xFFFF)
            refuse();
        e.ArchiveFileName = ini.ReadString(section, QStringLiteral("ArchiveFileName"), QString());
        e.TextFileName = ini.ReadString(section, QStringLiteral("TextFileName"), QString());
        e.PrinterName = ini.ReadString(section, QStringLiteral("PrinterName"), QString());
        entries.push_back(e);
    }
}

QString ReportBatchPath(const QString &customReportDirectory, const QString &batchFile)
{
    QString folder = customReportDirectory;
    // Either kind of slash counts as an ending, so "reports" and "a.ini" give "reports/a.ini",
    // while "reports\" gets no second separator.
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder + batchFile;
}

ReportBatchRun::ReportBatchRun(fb::Attachment &attachment, IReportManagerService &service)
    : m_db(attachment), m_service(service)
{
}

// Returns true when the batch was left open for the user and false when it was printed. The date
// moves in both cases, but only after the manager's calls return, so an exception from them leaves
// the schedule as it was.
bool ReportBatchRun::Run(const QString &code)
{
    QString batchFile;
    bool pause = false;
    {
        fb::Transaction t(m_db);
        fb::Statement q(m_db, t,
                        QStringLiteral("SELECT BATCH_FILE, PAUSE_ON_RUN FROM AUTO_REPORT WHERE "
                                       "AUTO_REPORT_CODE = ?"));
        q.setValues({code});
        fb::ResultSet r = q.openCursor();
        if (!r.fetchNext())
            throw Exception(process_messages::SRecordMissing);
        // Trailing blanks are cut so that a padded "T" still compares equal; a null pause flag
        // means print at once.
        batchFile = r.isNull(0) ? QString() : fb::trimTrailingBlanks(r.asString(0));
        pause = !r.isNull(1) && fb::trimTrailingBlanks(r.asString(1)) == QLatin1String("T");
    }
    LastFile = ReportBatchPath(CustomReportDirectory, batchFile);

    bool createdHere = false;
    IReportBatchManager *manager = m_service.OpenManager(createdHere);
    if (!manager)
        throw Exception(report_batch_messages::SNoReportManager);
    // A manager made here and not handed to the user goes away however the run ends.
    bool keep = false;
    const auto freeManager = qScopeGuard([&] {
        if (createdHere && !keep)
            m_service.FreeManager(manager);
    });
    manager->LoadBatchFromFile(LastFile);
    if (pause) {
        // Set before the call, so the guard does not free the manager even if showing it raises an
        // exception.
        keep = true;
        manager->Show();
    } else {
        manager->PrintBatch();
    }
    const TDateTime today = Today ? Today() : Date();
    AdvanceDefinitionSchedule(m_db, QStringLiteral("AUTO_REPORT"),
                              QStringLiteral("AUTO_REPORT_CODE"), code,
                              QStringLiteral("NEXT_RUN_DATE"), today);
    return pause;
}

} // namespace processes
