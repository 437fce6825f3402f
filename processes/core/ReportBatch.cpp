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
    if (!QFileInfo::exists(fileName))
        return entries;
    TIniFile ini(fileName);
    const int count = ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("Count"), 0);
    for (int i = 1; i <= count; ++i) {
        const QString section = QStringLiteral("Report%1").arg(i);
        ReportBatchEntry e;
        e.Name = ini.ReadString(section, QStringLiteral("Name"), QString()).trimmed();
        if (e.Name.isEmpty() || (knownReport && !knownReport(e.Name)))
            throw Exception(report_batch_messages::SUnknownReports);
        e.Copies = ini.ReadInteger(section, QStringLiteral("Copies"), 1);
        e.ArchiveFileName = ini.ReadString(section, QStringLiteral("ArchiveFileName"), QString());
        e.TextFileName = ini.ReadString(section, QStringLiteral("TextFileName"), QString());
        e.PrinterName = ini.ReadString(section, QStringLiteral("PrinterName"), QString());
        entries.push_back(e);
    }
    return entries;
}

QString ReportBatchPath(const QString &customReportDirectory, const QString &batchFile)
{
    QString folder = customReportDirectory;
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder + batchFile;
}

ReportBatchRun::ReportBatchRun(fb::Attachment &attachment, IReportManagerService &service)
    : m_db(attachment), m_service(service)
{
}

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
