#include "querytool/core/kqbPreviewRun.h"

#include "controls/core/zbvNoticeEngine.h"
#include "data/core/NoBDE.h"
#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Cancel.h"

#include <QThread>

namespace querytool {

namespace {

/// The connection's name in Session: datasets find their connection by name, and the preview's
/// must not be taken for the program's.
QString previewConnectionName(const TDatabase &source)
{
    static std::atomic<int> serial{0};
    return source.DatabaseName() + QStringLiteral("~preview") + QString::number(++serial);
}

} // namespace

PreviewRun::PreviewRun(TDatabase &source, const QString &sql)
    : m_home(QThread::currentThread()), m_result(std::make_unique<TQuery>()), m_sql(sql)
{
    m_connection = new TDatabase(m_result.get());
    m_connection->setObjectName(QStringLiteral("PreviewConnection"));
    m_connection->SetDatabaseName(previewConnectionName(source));
    TStringList &params = m_connection->Params();
    params.Assign(source.Params());
    // The login the source really attached with: a login dialog may have handed its
    // credentials to the attachment without leaving them in the parameters.
    const fb::ConnectionParams &used = source.Attachment().params();
    params.SetValues(QStringLiteral("Database"), used.database);
    params.SetValues(QStringLiteral("User_Name"), used.user);
    params.SetValues(QStringLiteral("Password"), used.password);
    params.SetValues(QStringLiteral("RoleName"), used.role);
    params.SetValues(QStringLiteral("SQLDialect"), QString::number(used.dialect));
    params.SetValues(QStringLiteral("ServerCharSet"), used.charset);
    // The source has just reached its server.
    m_connection->SetQuickConnectCheck(false);
    m_connection->SetUseDevartDriver(source.UseDevartDriver());
    m_result->SetDatabaseName(m_connection->DatabaseName());
}

void PreviewRun::handTo(QThread *worker)
{
    m_result->moveToThread(worker);
}

PreviewRun::~PreviewRun() = default;

void PreviewRun::checkCancelled() const
{
    if (m_cancelled.load())
        throw EAbort();
}

void PreviewRun::run()
{
    // Whatever happens, the objects go home: they are used and freed there (freeing them
    // here would change the program's list of connections from this thread).
    const auto forget = [this] {
        {
            const std::lock_guard lock(m_mutex);
            m_running = nullptr;
        }
        m_result->moveToThread(m_home);
    };
    try {
        checkCancelled();
        m_connection->Open();
        {
            const std::lock_guard lock(m_mutex);
            m_running = &m_connection->Attachment();
        }
        checkCancelled();
        if (!IsSelectStatement(m_connection, m_sql))
            throw Exception(kqbpreview_messages::SOnlySelect);
        checkCancelled();
        m_result->SQL().SetText(m_sql);
        // Counting by reading leaves every row in memory, so the count needs no second run.
        m_result->SetLegacyRecordCount(m_readAll);
        // Opening reads the first rows: for a sorted statement that is the whole sort.
        m_result->Open();
        checkCancelled();
        // Counted here so that the window never waits for it; the query keeps the count.
        m_count = m_result->RecordCount();
        checkCancelled();
    } catch (...) {
        forget();
        throw;
    }
    forget();
    m_done = true;
}

void PreviewRun::cancel()
{
    m_cancelled.store(true);
    const std::lock_guard lock(m_mutex);
    if (m_running)
        fb::cancelOperation(*m_running);
}

std::unique_ptr<TQuery> PreviewRun::takeResult()
{
    if (!m_done || m_cancelled.load())
        return nullptr;
    return std::move(m_result);
}

} // namespace querytool
