/*
 * Reads the engine's monitoring tables and the program's session table into plain structs, and
 * ends attachments or statements by deleting their monitoring rows. Each list read opens a
 * read-only snapshot transaction, walks its cursor in an inner block and commits afterwards. The
 * log-off and terminate calls share run(), which binds the ids, executes and commits in a
 * transaction of its own. The two log-off calls then run the AfterLogOff hook, giving the engine
 * time before the caller reads the lists again.
 */
#include "admin/core/MonitorQueries.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QEventLoop>
#include <QTimer>

namespace admin {

namespace {

/// A fresh transaction per read: the monitoring tables are a snapshot of its start.
fb::TransactionOptions snapshotRead()
{
    fb::TransactionOptions options;
    options.isolation = fb::TransactionOptions::Isolation::Snapshot;
    options.readOnly = true;
    return options;
}

// NULL becomes an empty string. Trimming matters because the engine pads fixed-width CHAR columns
// with blanks.
QString trimmed(const fb::Row &row, int column)
{
    return row.isNull(column) ? QString() : row.asString(column).trimmed();
}

QDateTime timestamp(const fb::Row &row, int column)
{
    return row.isNull(column) ? QDateTime() : row.asDateTime(column);
}

void waitOneSecond()
{
    // Window messages keep flowing while the engine ends the attachments.
    QEventLoop loop;
    // The timer is armed before exec() blocks, so the local loop ends by itself after 1000 ms.
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// mmSystem turns on both flags, so it shows what mmAdmin shows and more; mmUser leaves both off.
MonitorModeView ViewForMode(TzbvMonitorMode mode)
{
    MonitorModeView view;
    view.adminControls = mode == mmAdmin || mode == mmSystem;
    view.systemControls = mode == mmSystem;
    return view;
}

// " sysdba " gives mmSystem. This mapping never yields mmAdmin, so a caller that wants that mode
// has to choose it itself.
TzbvMonitorMode ModeForUser(const QString &userName)
{
    return userName.trimmed().compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) == 0 ? mmSystem
                                                                                         : mmUser;
}

// Takes the text before the first dot. toInt() gives 0 for empty or non-numeric text, which then
// compares as older than 3.
int MajorEngineVersion(const QString &versionText)
{
    return versionText.trimmed().section(QLatin1Char('.'), 0, 0).toInt();
}

bool IsFirebirdVersionGreaterThan3(fb::Attachment &attachment)
{
    fb::Transaction transaction(attachment, snapshotRead());
    const QString version =
        attachment.queryValue(transaction, monitor_sql::SEngineVersion).toString();
    transaction.commit();
    return MajorEngineVersion(version) >= 3;
}

MonitorQueries::MonitorQueries(fb::Attachment &attachment)
    : AfterLogOff(waitOneSecond), m_attachment(attachment)
{
}

std::vector<ConnectedUser> MonitorQueries::users()
{
    std::vector<ConnectedUser> result;
    fb::Transaction transaction(m_attachment, snapshotRead());
    {
        // The inner block ends the cursor and the statement before the commit, so neither outlives
        // its transaction.
        fb::Statement statement(m_attachment, transaction, monitor_sql::SActiveUsers);
        fb::ResultSet rows = statement.openCursor();
        while (rows.fetchNext()) {
            ConnectedUser user;
            user.connectionId = rows.asInt64(0);
            // The left join leaves this column NULL for an attachment that has no session row.
            user.loginName = rows.isNull(1) ? monitor_messages::SExternal : trimmed(rows, 1);
            user.connectedAt = timestamp(rows, 2);
            // MON$STATE is 1 for an active attachment and 0 for an idle one; NULL counts as idle.
            user.active = !rows.isNull(3) && rows.asInt(3) == 1;
            user.fbUser = trimmed(rows, 4);
            user.protocol = trimmed(rows, 5);
            user.address = trimmed(rows, 6);
            result.push_back(user);
        }
    }
    transaction.commit();
    return result;
}

std::vector<MonitoredStatement> MonitorQueries::statements(std::int64_t connectionId,
                                                           bool activeOnly)
{
    std::vector<MonitoredStatement> result;
    fb::Transaction transaction(m_attachment, snapshotRead());
    {
        fb::Statement statement(m_attachment, transaction, monitor_sql::SStatements);
        statement.setValues({fb::Value(static_cast<long long>(connectionId))});
        fb::ResultSet rows = statement.openCursor();
        while (rows.fetchNext()) {
            MonitoredStatement entry;
            entry.sql = rows.isNull(0) ? QString() : rows.asString(0);
            entry.state = rows.isNull(1) ? 0 : rows.asInt(1);
            entry.timestamp = timestamp(rows, 2);
            entry.attachmentId = rows.asInt64(3);
            entry.statementId = rows.asInt64(4);
            // The filter runs here and not in the query: an idle statement has state 0, and a NULL
            // state was read as 0 too, so both drop out when activeOnly is set.
            if (!activeOnly || entry.state >= 1)
                result.push_back(entry);
        }
    }
    transaction.commit();
    return result;
}

std::vector<LoginHistoryEntry> MonitorQueries::loginHistory()
{
    std::vector<LoginHistoryEntry> result;
    fb::Transaction transaction(m_attachment, snapshotRead());
    {
        fb::Statement statement(m_attachment, transaction, monitor_sql::SLoginHistory);
        fb::ResultSet rows = statement.openCursor();
        while (rows.fetchNext())
            result.push_back({trimmed(rows, 0), timestamp(rows, 1), rows.asInt64(2)});
    }
    transaction.commit();
    return result;
}

// The ids fill the query's "?" marks in order, so their count must match. An error from execute()
// skips the commit and passes to the caller.
std::int64_t MonitorQueries::run(const QString &sql, const std::vector<std::int64_t> &ids)
{
    std::vector<fb::Value> params;
    for (std::int64_t id : ids)
        params.emplace_back(static_cast<long long>(id));
    fb::Transaction transaction(m_attachment);
    const std::int64_t affected = m_attachment.execute(transaction, sql, params);
    transaction.commit();
    return affected;
}

// run() has committed by the time the hook is called, so the wait covers the engine's own work
// after the delete.
std::int64_t MonitorQueries::logOffUser(std::int64_t connectionId)
{
    const std::int64_t removed = run(monitor_sql::SLogOffUser, {connectionId});
    if (AfterLogOff)
        AfterLogOff();
    return removed;
}

// The query spares attachments whose engine user is SYSDBA, so a watcher connected as that user
// keeps its own connection.
std::int64_t MonitorQueries::logOffAllUsers()
{
    const std::int64_t removed = run(monitor_sql::SLogOffAllUsers, {});
    if (AfterLogOff)
        AfterLogOff();
    return removed;
}

std::int64_t MonitorQueries::terminateQuery(std::int64_t statementId)
{
    return run(monitor_sql::STerminateQuery, {statementId});
}

// Takes a connection id, where terminateQuery takes a statement id; both are 64-bit integers, so
// the compiler will not notice a mix-up. The attachment itself stays connected.
std::int64_t MonitorQueries::terminateAllQueries(std::int64_t connectionId)
{
    return run(monitor_sql::STerminateAllQueries, {connectionId});
}

} // namespace admin
