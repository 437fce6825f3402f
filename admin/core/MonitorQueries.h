#pragma once

// What the connected-users window reads and does: the engine's monitoring tables joined with the
// program's session table, and the statements that log users off or end their statements. The
// monitoring tables show a snapshot taken when a transaction starts, so every call here runs in
// a transaction of its own and ends it.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace fb {
class Attachment;
}

/// Who watches: users see who is on, administrators may log them off, the database
/// administrator also sees statements and the login history.
enum TzbvMonitorMode { mmUser, mmAdmin, mmSystem };

namespace monitor_sql {
// Parameters are positional: the statements run on the client layer directly.
// The session table keeps the attachment under ATTACHMENT_ID and the program's user under
// LOCAL_USER_NAME (its registration procedure writes them).
inline const QString SActiveUsers =
    QStringLiteral("SELECT MA.MON$ATTACHMENT_ID, US.LOCAL_USER_NAME, MA.MON$TIMESTAMP, "
                   "MA.MON$STATE, MA.MON$USER, MA.MON$REMOTE_PROTOCOL, MA.MON$REMOTE_ADDRESS\n"
                   "from MON$ATTACHMENTS MA\n"
                   "Left Outer Join ZBV_USER_SESSION US\n"
                   "On US.ATTACHMENT_ID=MA.MON$ATTACHMENT_ID\n"
                   // The engine's own workers (cache writer, garbage collector) are no users.
                   "Where MA.MON$SYSTEM_FLAG = 0\n"
                   "Order by US.LOCAL_USER_NAME,MA.MON$USER");
inline const QString SStatements =
    QStringLiteral("Select MS.MON$SQL_TEXT, MS.MON$STATE, MS.MON$TIMESTAMP, "
                   "MS.MON$ATTACHMENT_ID, MS.MON$STATEMENT_ID\n"
                   "from MON$STATEMENTS MS\n"
                   "Where Mon$Attachment_ID=?\n"
                   "Order by Mon$Statement_ID");
inline const QString SLoginHistory =
    QStringLiteral("SELECT US.LOCAL_USER_NAME, US.LOGIN_TIME, US.ATTACHMENT_ID\n"
                   "from ZBV_USER_SESSION US\n"
                   "Order by LOGIN_TIME desc");
inline const QString SLogOffUser =
    QStringLiteral("Delete from MON$ATTACHMENTS\nwhere MON$ATTACHMENT_ID=?");
inline const QString SLogOffAllUsers =
    QStringLiteral("Delete from MON$ATTACHMENTS\nwhere MON$USER <> 'SYSDBA'");
inline const QString STerminateQuery =
    QStringLiteral("Delete from MON$STATEMENTS MS\nwhere MS.MON$STATEMENT_ID=?");
inline const QString STerminateAllQueries =
    QStringLiteral("Delete from MON$STATEMENTS MS\nwhere MS.MON$ATTACHMENT_ID=?");
inline const QString SEngineVersion = QStringLiteral(
    "SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') as version from rdb$database");
} // namespace monitor_sql

namespace monitor_messages {
inline const QString SExternal = QStringLiteral("EXTERNAL");
inline const QString SLogOffUser = QStringLiteral("Log off this user");
inline const QString SLogOffAllUsers = QStringLiteral("Log off all users");
inline const QString SThisQuery = QStringLiteral("this query operation");
inline const QString SAllQueries = QStringLiteral("all query operations");
} // namespace monitor_messages

namespace admin {

struct ConnectedUser
{
    std::int64_t connectionId = 0;
    /// The program's user of the session, or "EXTERNAL" for a connection without one.
    QString loginName;
    QDateTime connectedAt;
    bool active = false;
    QString fbUser;
    QString protocol;
    QString address;
};

struct MonitoredStatement
{
    QString sql;
    int state = 0;
    QDateTime timestamp;
    std::int64_t attachmentId = 0;
    std::int64_t statementId = 0;
};

struct LoginHistoryEntry
{
    QString loginName;
    QDateTime connectTime;
    std::int64_t connectionId = 0;
};

/// Which parts of the window a mode shows.
struct MonitorModeView
{
    /// "Log off User", "Log off All Users", the FB User, Connection ID, Protocol and Address
    /// columns and the splitter.
    bool adminControls = false;
    /// The statements panel and the "Login History" page.
    bool systemControls = false;
};
MonitorModeView ViewForMode(TzbvMonitorMode mode);
/// mmSystem for SYSDBA (any letter case), else mmUser.
TzbvMonitorMode ModeForUser(const QString &userName);

/// The engine's major version from its version text ("3.0.11" gives 3; 0 when unreadable).
int MajorEngineVersion(const QString &versionText);
/// True from Firebird 3 on.
bool IsFirebirdVersionGreaterThan3(fb::Attachment &attachment);

/// The monitoring reads and actions over one attachment (not owned; must outlive this).
/// Engine errors (a user without the right to end others' attachments, ...) pass on as fb::Error.
class MonitorQueries
{
public:
    explicit MonitorQueries(fb::Attachment &attachment);

    std::vector<ConnectedUser> users();
    /// The statements of one connection; only those running (MON$STATE >= 1) when activeOnly.
    std::vector<MonitoredStatement> statements(std::int64_t connectionId, bool activeOnly);
    std::vector<LoginHistoryEntry> loginHistory();

    /// Each returns the rows the engine removed.
    std::int64_t logOffUser(std::int64_t connectionId);
    std::int64_t logOffAllUsers();
    std::int64_t terminateQuery(std::int64_t statementId);
    std::int64_t terminateAllQueries(std::int64_t connectionId);

    /// Runs after logging users off, before the lists are read again: the engine ends the
    /// attachments in the background. Waits a second by default; tests put in nothing.
    std::function<void()> AfterLogOff;

private:
    std::int64_t run(const QString &sql, const std::vector<std::int64_t> &ids);

    fb::Attachment &m_attachment;
};

} // namespace admin
