// The connected-users reads and actions on a real database: a registered session shows its
// user and another program's connection "EXTERNAL", logging everyone off leaves the SYSDBA
// connections, one user is logged off by id, and the statements list filters idle statements.

#include "admin/core/MonitorQueries.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>
#include <algorithm>

namespace tst_admin_monitor {

// Checks the monitoring queries against live connections: a slot attaches under chosen user names,
// then looks for those connections by id in the lists that come back. init() makes a new SYSDBA
// connection and query object before each slot, so no slot depends on what another logged off.
// idOf() asks a connection for its own id. find() returns a pointer into the caller's list, or
// null when the id is absent, and that pointer is good only while the list lives.
const admin::ConnectedUser *find(const std::vector<admin::ConnectedUser> &users, std::int64_t id)
{
    const auto it = std::find_if(users.begin(), users.end(), [id](const admin::ConnectedUser &u) {
        return u.connectionId == id;
    });
    return it == users.end() ? nullptr : &*it;
}

std::int64_t idOf(fb::Attachment &attachment)
{
    fb::Transaction transaction(attachment);
    return attachment.attachmentId(transaction);
}

} // namespace tst_admin_monitor

using namespace tst_admin_monitor;

class AdminMonitorTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void modes_data();
    void modes();
    void usersShowSessionOrExternal();
    void logOffAllKeepsSysdba();
    void logOffOneUser();
    void statementsActiveOnly();

private:
    fb::Attachment attachAs(const QString &user);

    // The order counts: members are destroyed in reverse, so the queries go first, then their
    // connection, then the database.
    testsupport::TestDatabase m_db;
    fb::Attachment m_admin;
    std::unique_ptr<admin::MonitorQueries> m_queries;
};

// Changes the user name alone, so each login uses the test database's password. The caller owns
// the connection, which closes when its variable goes out of scope.
fb::Attachment AdminMonitorTest::attachAs(const QString &user)
{
    fb::ConnectionParams params = m_db.params();
    params.user = user;
    fb::Attachment attachment;
    attachment.attach(params);
    return attachment;
}

void AdminMonitorTest::init()
{
    // The old query object was built on the old connection, so it is dropped before that
    // connection is replaced.
    m_queries.reset();
    m_admin = attachAs(QStringLiteral("SYSDBA"));
    m_queries = std::make_unique<admin::MonitorQueries>(m_admin);
    // Cleared so that logging users off here runs no follow-up callback.
    m_queries->AfterLogOff = nullptr;
}

void AdminMonitorTest::modes_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("adminControls");
    QTest::addColumn<bool>("systemControls");
    QTest::newRow("database administrator") << "sysdba" << true << true;
    QTest::newRow("office user") << "MARY" << false << false;
}

void AdminMonitorTest::modes()
{
    QFETCH(QString, user);
    QFETCH(bool, adminControls);
    QFETCH(bool, systemControls);
    const admin::MonitorModeView view = admin::ViewForMode(admin::ModeForUser(user));
    QCOMPARE(view.adminControls, adminControls);
    QCOMPARE(view.systemControls, systemControls);
    // The mode between the two rows: it has the administrator's controls but not the system ones.
    // Neither user name in the rows leads to it.
    QVERIFY(admin::ViewForMode(mmAdmin).adminControls);
    QVERIFY(!admin::ViewForMode(mmAdmin).systemControls);
    QVERIFY(admin::IsFirebirdVersionGreaterThan3(m_admin));
    QCOMPARE(admin::MajorEngineVersion(QStringLiteral("2.5.9")), 2);
}

void AdminMonitorTest::usersShowSessionOrExternal()
{
    fb::Attachment clerk = attachAs(QStringLiteral("TEMPWORKER"));
    {
        fb::Transaction transaction(m_admin);
        fb::Statement call(m_admin, transaction,
                           QStringLiteral("execute procedure REGISTER_CURRENT_USER(?)"));
        // The session is registered by the SYSDBA connection under the name MARY, so its login
        // name and its Firebird user differ. The clerk's connection registers nothing and must
        // therefore show as external.
        call.setValues({QStringLiteral("MARY")});
        call.execute();
        // Committed before the users are read, so that the registration is visible to the query
        // whichever transaction it uses.
        transaction.commit();
    }
    const std::vector<admin::ConnectedUser> users = m_queries->users();
    const admin::ConnectedUser *mine = find(users, idOf(m_admin));
    const admin::ConnectedUser *external = find(users, idOf(clerk));
    QVERIFY(mine && external);
    QCOMPARE(mine->loginName, QStringLiteral("MARY"));
    QCOMPARE(mine->fbUser, QStringLiteral("SYSDBA"));
    QVERIFY(mine->active); // it runs the monitoring query itself
    QCOMPARE(external->loginName, monitor_messages::SExternal);
    QCOMPARE(external->fbUser, QStringLiteral("TEMPWORKER"));
    QVERIFY(external->connectedAt.isValid());

    const std::vector<admin::LoginHistoryEntry> history = m_queries->loginHistory();
    // Name and connection id must match in the same entry; a MARY from another connection would
    // not do.
    QVERIFY(std::any_of(history.begin(), history.end(), [&](const admin::LoginHistoryEntry &e) {
        return e.loginName == QLatin1String("MARY") && e.connectionId == mine->connectionId;
    }));
}

void AdminMonitorTest::logOffAllKeepsSysdba()
{
    fb::Attachment clerk = attachAs(QStringLiteral("TEMPWORKER"));
    // A second SYSDBA connection shows that sparing goes by user, not just by the connection that
    // gives the order.
    fb::Attachment second = attachAs(QStringLiteral("SYSDBA"));
    // The clerk makes at least one; the exact number is left open.
    QVERIFY(m_queries->logOffAllUsers() >= 1);
    QVERIFY(!clerk.isConnected());
    QVERIFY(second.isConnected());
    QVERIFY(m_admin.isConnected());
    const std::vector<admin::ConnectedUser> users = m_queries->users();
    QVERIFY(find(users, idOf(second)));
    QVERIFY(std::none_of(users.begin(), users.end(), [](const admin::ConnectedUser &u) {
        return u.fbUser == QLatin1String("TEMPWORKER");
    }));
}

void AdminMonitorTest::logOffOneUser()
{
    fb::Attachment first = attachAs(QStringLiteral("TEMPWORKER"));
    // Both connections have the same user, so the log-off has to go by id: one is cut and its twin
    // stays.
    fb::Attachment second = attachAs(QStringLiteral("TEMPWORKER"));
    const std::int64_t id = idOf(first);
    QCOMPARE(m_queries->logOffUser(id), 1);
    QVERIFY(!first.isConnected());
    QVERIFY(second.isConnected());
    // The list is a temporary that is gone after this statement, so the result is tested for null
    // and not kept.
    QVERIFY(!find(m_queries->users(), id));
}

void AdminMonitorTest::statementsActiveOnly()
{
    fb::Attachment clerk = attachAs(QStringLiteral("TEMPWORKER"));
    fb::Transaction transaction(clerk);
    // Prepared but never executed, so it belongs to the connection while staying idle, with state
    // 0. Its odd condition makes it easy to recognise in the list.
    fb::Statement idle(clerk, transaction,
                       QStringLiteral("select 1 from rdb$database where 1 = 0"));
    fb::Statement open(clerk, transaction,
                       QStringLiteral("select rdb$relation_name from "
                                      "rdb$relations"));
    fb::ResultSet cursor = open.openCursor();
    // Fetching one row and leaving the cursor open keeps this statement active while the lists are
    // read.
    QVERIFY(cursor.fetchNext());

    const std::int64_t id = idOf(clerk);
    // The second argument leaves out idle statements: with true just the open cursor's query
    // remains, with false the idle one appears as well.
    const std::vector<admin::MonitoredStatement> active = m_queries->statements(id, true);
    const std::vector<admin::MonitoredStatement> all = m_queries->statements(id, false);
    QCOMPARE(active.size(), std::size_t(1));
    QVERIFY(active.front().sql.contains(QStringLiteral("rdb$relations")));
    QCOMPARE(active.front().attachmentId, id);
    QVERIFY(all.size() > active.size());
    QVERIFY(std::any_of(all.begin(), all.end(), [](const admin::MonitoredStatement &s) {
        return s.state == 0 && s.sql.contains(QStringLiteral("1 = 0"));
    }));
    // The cursor is still open at this point, so the call has a running statement to act on.
    m_queries->terminateAllQueries(id);
}

QTEST_GUILESS_MAIN(AdminMonitorTest)
#include "tst_admin_monitor.moc"
