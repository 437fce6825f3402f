#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class QThread;
class TDatabase;
class TQuery;
namespace fb {
class Attachment;
}

namespace kqbpreview_messages {
inline const QString SOnlySelect =
    QStringLiteral("Error: Only a SELECT statement can run as a query");
} // namespace kqbpreview_messages

namespace querytool {

/// One run of the query window's preview: the statement opened and its rows counted on a
/// connection of its own, so that the work can go to a worker thread while the window thread
/// keeps its main connection and its events.
///
/// Made on the window thread, which then hands it to a worker thread (handTo) that calls run();
/// the connection and the query belong to the worker while it runs (the parts a query makes as
/// it opens belong to the thread that opens it) and come back to the maker's thread when run()
/// ends. cancel() from any thread while run() goes; takeResult() back on the maker's thread once
/// run() has returned. The result owns its connection (a child of the query), which detaches
/// when the result goes.
class PreviewRun
{
public:
    /// For a connection to the database `source` is attached to, with its login and settings.
    /// `sql` is the statement as the user sees it.
    PreviewRun(TDatabase &source, const QString &sql);
    ~PreviewRun();
    PreviewRun(const PreviewRun &) = delete;
    PreviewRun &operator=(const PreviewRun &) = delete;

    /// Gives the connection and the query to `worker`, the thread that will call run().
    void handTo(QThread *worker);
    /// run() reads every row, and counts what it read, instead of counting on the server: for
    /// a caller that then walks all of them on its own thread (a report). Set before run().
    void setReadAll(bool readAll) { m_readAll = readAll; }
    /// Attaches, refuses a statement the engine does not call a SELECT (SOnlySelect), opens it
    /// in a read-only transaction and counts its rows on the server (or reads them all). Raises
    /// what fails; once cancelled, whatever it raises means only that (see cancelled()).
    void run();
    /// Stops run(): the engine stops the statement it is running, and run() starts no further
    /// step. Safe to call again (a later call stops a statement that began after the first).
    void cancel();
    bool cancelled() const { return m_cancelled.load(); }

    /// The rows counted by run().
    int recordCount() const { return m_count; }
    /// The open result after a run that neither failed nor was cancelled (nullptr otherwise).
    std::unique_ptr<TQuery> takeResult();

private:
    void checkCancelled() const;

    QThread *m_home = nullptr;
    std::unique_ptr<TQuery> m_result;
    TDatabase *m_connection = nullptr;
    QString m_sql;
    int m_count = 0;
    bool m_done = false;
    bool m_readAll = false;
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    /// The attachment run() works on, for cancel(); guarded by m_mutex.
    fb::Attachment *m_running = nullptr;
};

} // namespace querytool
