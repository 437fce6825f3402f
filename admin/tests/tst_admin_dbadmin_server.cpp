// The administration tools against the Firebird server on this machine: connected users show
// how they reached the server and one is logged off, and a backup through the server's service
// manager restores into a new database, with the login passed in the tools' environment only.

#include "admin/core/FBManagerTools.h"
#include "admin/core/MonitorQueries.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

namespace tst_admin_dbadmin_server {

std::int64_t attachmentIdOf(fb::Attachment &attachment)
{
    fb::Transaction transaction(attachment);
    return attachment.attachmentId(transaction);
}

} // namespace tst_admin_dbadmin_server

using namespace tst_admin_dbadmin_server;

class AdminDbAdminServerTest : public QObject
{
    Q_OBJECT

private slots:
    void connectedUsersOverTheNetwork();
    void backupAndRestoreThroughTheServiceManager();
};

void AdminDbAdminServerTest::connectedUsersOverTheNetwork()
{
    // A missing server is a failure, never a skip.
    testsupport::TestDatabase db(testsupport::TestDatabase::Where::OnServer);
    fb::Attachment mine = db.attach();
    fb::Attachment other = db.attach();
    admin::MonitorQueries queries(mine);
    queries.AfterLogOff = nullptr;
    const std::vector<admin::ConnectedUser> users = queries.users();
    const std::int64_t otherId = attachmentIdOf(other);
    const auto found = std::find_if(users.begin(), users.end(), [otherId](const auto &user) {
        return user.connectionId == otherId;
    });
    QVERIFY(found != users.end());
    QCOMPARE(found->loginName, monitor_messages::SExternal);
    QVERIFY(found->protocol.startsWith(QStringLiteral("TCP")));
    // The engine adds the client's port to its address.
    QVERIFY(found->address.startsWith(QStringLiteral("127.0.0.1")));
    QCOMPARE(admin::OtherConnections(mine).size(), std::size_t(1));

    QCOMPARE(queries.logOffUser(otherId), 1);
    QVERIFY(!other.isConnected());
    QVERIFY(mine.isConnected());
}

void AdminDbAdminServerTest::backupAndRestoreThroughTheServiceManager()
{
    testsupport::TestDatabase db(testsupport::TestDatabase::Where::OnServer);
    const fb::ConnectionParams &params = db.params();
    QVERIFY(!admin::HostServiceManager(params.database).isEmpty());
    const admin::FirebirdTools tools = admin::FindFirebirdTools(false, QString());
    QVERIFY(tools.found());
    const QString serverDir = qEnvironmentVariable("TH_TEST_SERVER_DIR");
    const QString stem = QFileInfo(admin::SplitDatabaseName(params.database).path).baseName();
    const QString backup = serverDir + QStringLiteral("/%1.fbk").arg(stem);
    const QString restored = admin::SplitDatabaseName(params.database).server +
                             QStringLiteral(":%1/%2-copy.fdb").arg(serverDir, stem);

    admin::ToolResult result = admin::RunFirebirdTool(
        tools.gbak, admin::BackupArguments(params.database, backup), params.user, params.password);
    QVERIFY2(result.succeeded(), qPrintable(result.output));
    QVERIFY(result.output.contains(QStringLiteral("finishing")));
    result = admin::RunFirebirdTool(tools.gbak, admin::RestoreArguments(backup, restored),
                                    params.user, params.password);
    QVERIFY2(result.succeeded(), qPrintable(result.output));

    fb::ConnectionParams copyParams = params;
    copyParams.database = restored;
    fb::Attachment copy;
    copy.attach(copyParams);
    {
        fb::Transaction transaction(copy);
        QVERIFY(copy.queryValue(transaction, QStringLiteral("select count(*) from rdb$relations"))
                    .toInt64() > 0);
    }
    copy.dropDatabase();
    QFile::remove(backup);

    // A wrong password is refused by the server and comes back as a failure.
    result = admin::RunFirebirdTool(tools.gbak, admin::BackupArguments(params.database, backup),
                                    params.user, params.password + QStringLiteral("x"));
    QVERIFY(!result.succeeded());
}

QTEST_GUILESS_MAIN(AdminDbAdminServerTest)
#include "tst_admin_dbadmin_server.moc"
