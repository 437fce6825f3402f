#pragma once

// The full count of a search's rows, run on a connection and a thread of its own so that the
// search form shows its first page without waiting for it.

#include "platform/dataset/Params.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>

class QThread;
class TDatabase;
class TLiteQuery;
namespace fb {
class Attachment;
}

namespace framework {

/// Counts a search's rows: `select count(*)` over its statement with its parameters, on a
/// connection of its own to the database `source` is attached to (same login and settings),
/// attached at the first count and kept for the next ones.
///
/// Made on the window thread, handed to the worker that calls run() (handTo); the connection
/// and the query come back to the maker's thread when run() ends, and are freed there. cancel()
/// from any thread stops the statement the engine runs for run().
class TSearchCountRun
{
public:
    explicit TSearchCountRun(TDatabase &source);
    ~TSearchCountRun();
    TSearchCountRun(const TSearchCountRun &) = delete;
    TSearchCountRun &operator=(const TSearchCountRun &) = delete;

    /// Whether this counts beside `source`'s connection (same database and login).
    bool CountsBeside(TDatabase &source) const;
    /// The statement the next run() counts; a new count, neither cancelled nor counted.
    void SetStatement(const QString &sql, const TParams &params);
    void handTo(QThread *worker);
    /// Attaches when not attached yet and counts, in a read-committed transaction that ends with
    /// the count. Raises what fails; once cancelled, whatever it raises means only that.
    void run();
    void cancel();
    bool cancelled() const { return m_cancelled.load(); }
    /// The rows counted; -1 until run() has counted them.
    int count() const { return m_count; }

private:
    void checkCancelled() const;

    QThread *m_home = nullptr;
    QString m_sourceKey;
    std::unique_ptr<TLiteQuery> m_query;
    TDatabase *m_connection = nullptr;
    int m_count = -1;
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    /// The attachment run() works on, for cancel(); guarded by m_mutex.
    fb::Attachment *m_running = nullptr;
};

/// Counts searches one after another on worker threads: start() cancels the count under way, and
/// counted() tells only the last count started, unless cancel() came after it. A count that ended
/// well leaves its connection for the next one. Its destructor cancels and waits for every count
/// still running. Lives on the window thread.
class TSearchCounter : public QObject
{
    Q_OBJECT

public:
    explicit TSearchCounter(QObject *parent = nullptr);
    ~TSearchCounter() override;

    /// Counts `sql` with `params` beside `source`'s connection, starting once the events queued
    /// now (the paint of the page the search shows) are done, so that the count does not
    /// compete with them.
    void start(TDatabase &source, const QString &sql, const TParams &params);
    /// Stops the count under way or waiting to start; nothing is told of it.
    void cancel();
    /// A count asked for and neither told nor cancelled yet.
    bool busy() const { return m_waiting || m_current != nullptr; }
    /// Starts a waiting count at once, and waits until no count runs any more (tests, and the
    /// destructor).
    void waitForAll();

signals:
    /// The count of the last search started.
    void counted(int count);
    /// That count failed (not when cancelled); the form then says nothing of the number.
    void failed(const QString &message);

private:
    struct Job;
    void launch();
    void finished(quint64 serial);

    /// The count start() asked for, until it is launched.
    bool m_waiting = false;
    QPointer<TDatabase> m_waitingSource;
    QString m_waitingSql;
    TParams m_waitingParams;

    std::list<std::unique_ptr<Job>> m_jobs;
    Job *m_current = nullptr;
    /// The connection of the last count that ended well, idle.
    std::unique_ptr<TSearchCountRun> m_idle;
    quint64 m_serial = 0;
};

} // namespace framework
