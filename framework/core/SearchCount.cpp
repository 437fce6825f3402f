#include "framework/core/SearchCount.h"

#include "data/core/NoBDE.h"
#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Cancel.h"

#include <QThread>
#include <QTimer>

#include <algorithm>

namespace framework {

namespace {

/// The connection's name in Session: datasets find their connection by name, and the count's
/// must not be taken for the program's.
QString countConnectionName(const TDatabase &source)
{
    static std::atomic<int> serial{0};
    return source.DatabaseName() + QStringLiteral("~count") + QString::number(++serial);
}

/// The database and login a connection made beside `source` attaches with.
QString sourceKey(TDatabase &source)
{
    const fb::ConnectionParams &used = source.Attachment().params();
    return used.database + u'\n' + used.user + u'\n' + used.role;
}

} // namespace

TSearchCountRun::TSearchCountRun(TDatabase &source)
    : m_home(QThread::currentThread()), m_sourceKey(sourceKey(source)),
      m_query(std::make_unique<TLiteQuery>())
{
    m_connection = new TDatabase(m_query.get());
    m_connection->setObjectName(QStringLiteral("SearchCountConnection"));
    m_connection->SetDatabaseName(countConnectionName(source));
    TStringList &connectionParams = m_connection->Params();
    connectionParams.Assign(source.Params());
    // The login the source really attached with: a login dialog may have handed its
    // credentials to the attachment without leaving them in the parameters.
    const fb::ConnectionParams &used = source.Attachment().params();
    connectionParams.SetValues(QStringLiteral("Database"), used.database);
    connectionParams.SetValues(QStringLiteral("User_Name"), used.user);
    connectionParams.SetValues(QStringLiteral("Password"), used.password);
    connectionParams.SetValues(QStringLiteral("RoleName"), used.role);
    connectionParams.SetValues(QStringLiteral("SQLDialect"), QString::number(used.dialect));
    connectionParams.SetValues(QStringLiteral("ServerCharSet"), used.charset);
    // The source has just reached its server.
    m_connection->SetQuickConnectCheck(false);
    m_connection->SetUseDevartDriver(source.UseDevartDriver());
    m_query->SetSQLConnection(m_connection);
    m_query->SetCheckQuoteProblem(false);
}

bool TSearchCountRun::CountsBeside(TDatabase &source) const
{
    return m_sourceKey == sourceKey(source);
}

void TSearchCountRun::SetStatement(const QString &sql, const TParams &params)
{
    m_query->SQL().SetText(nobde_sql::SCountQuery.arg(sql));
    m_query->Params().AssignValues(params);
    m_count = -1;
    m_cancelled.store(false);
}

TSearchCountRun::~TSearchCountRun() = default;

void TSearchCountRun::handTo(QThread *worker)
{
    m_query->moveToThread(worker);
}

void TSearchCountRun::checkCancelled() const
{
    if (m_cancelled.load())
        throw EAbort();
}

void TSearchCountRun::run()
{
    // Whatever happens, the objects go home: they are used and freed there (freeing them here
    // would change the program's list of connections from this thread).
    const auto forget = [this] {
        {
            const std::lock_guard lock(m_mutex);
            m_running = nullptr;
        }
        if (m_query->Active())
            m_query->Close();
        m_query->moveToThread(m_home);
    };
    try {
        checkCancelled();
        if (!m_connection->Connected())
            m_connection->Open();
        {
            const std::lock_guard lock(m_mutex);
            m_running = &m_connection->Attachment();
        }
        checkCancelled();
        m_query->Open();
        const int counted = m_query->Fields()[0]->AsInteger();
        checkCancelled();
        m_count = counted;
    } catch (...) {
        forget();
        throw;
    }
    forget();
}

void TSearchCountRun::cancel()
{
    m_cancelled.store(true);
    const std::lock_guard lock(m_mutex);
    if (m_running)
        fb::cancelOperation(*m_running);
}

// ---------------------------------------------------------------- TSearchCounter

struct TSearchCounter::Job
{
    quint64 serial = 0;
    std::unique_ptr<TSearchCountRun> run;
    std::unique_ptr<QThread> thread;
    QString error;
};

TSearchCounter::TSearchCounter(QObject *parent) : QObject(parent) {}

TSearchCounter::~TSearchCounter()
{
    cancel();
    waitForAll();
    m_idle.reset();
}

void TSearchCounter::start(TDatabase &source, const QString &sql, const TParams &params)
{
    cancel();
    m_waiting = true;
    m_waitingSource = &source;
    m_waitingSql = sql;
    m_waitingParams.Assign(params);
    const quint64 serial = m_serial;
    QTimer::singleShot(0, this, [this, serial] {
        if (m_waiting && serial == m_serial)
            launch();
    });
}

void TSearchCounter::launch()
{
    m_waiting = false;
    TDatabase *sourcePointer = m_waitingSource.data();
    if (!sourcePointer)
        return;
    TDatabase &source = *sourcePointer;
    const QString sql = m_waitingSql;
    const TParams &params = m_waitingParams;
    auto job = std::make_unique<Job>();
    Job *raw = job.get();
    job->serial = ++m_serial;
    if (m_idle && m_idle->CountsBeside(source))
        job->run = std::move(m_idle);
    else
        job->run = std::make_unique<TSearchCountRun>(source);
    m_idle.reset();
    job->run->SetStatement(sql, params);
    job->thread.reset(QThread::create([raw] {
        try {
            raw->run->run();
        } catch (const Exception &e) {
            raw->error = e.Message();
        } catch (const std::exception &e) {
            raw->error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            raw->error = QStringLiteral("?");
        }
    }));
    job->thread->setObjectName(QStringLiteral("SearchCount"));
    job->run->handTo(job->thread.get());
    connect(job->thread.get(), &QThread::finished, this,
            [this, serial = job->serial] { finished(serial); });
    m_current = raw;
    m_jobs.push_back(std::move(job));
    raw->thread->start();
}

void TSearchCounter::cancel()
{
    // A waiting count's timer finds the serial moved on.
    if (m_waiting)
        ++m_serial;
    m_waiting = false;
    if (m_current)
        m_current->run->cancel();
    m_current = nullptr;
}

void TSearchCounter::waitForAll()
{
    if (m_waiting)
        launch();
    for (const auto &job : m_jobs)
        job->thread->wait();
    // Told and freed here, as the finished signals would have.
    while (!m_jobs.empty())
        finished(m_jobs.front()->serial);
}

void TSearchCounter::finished(quint64 serial)
{
    // A job waitForAll() has already told of is no longer listed.
    const auto it = std::find_if(m_jobs.begin(), m_jobs.end(),
                                 [serial](const auto &held) { return held->serial == serial; });
    if (it == m_jobs.end())
        return;
    // Taken out of the list first: a slot may start the next count.
    std::unique_ptr<Job> done = std::move(*it);
    m_jobs.erase(it);
    done->thread->wait();
    // A count stopped halfway or failed may leave its connection in any state: it goes.
    const bool endedWell = done->run->count() >= 0 && !done->run->cancelled();
    const bool current = done.get() == m_current;
    if (current)
        m_current = nullptr;
    const int count = done->run->count();
    if (endedWell)
        m_idle = std::move(done->run);
    if (!current)
        return;
    if (endedWell)
        emit counted(count);
    else
        emit failed(done->error);
}

} // namespace framework
