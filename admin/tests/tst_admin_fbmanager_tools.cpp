// gbak and gfix on a real database: a backup restored into a new file keeps the rows, shut down
// and back online shows in the monitoring table, failing tools come back as failures with their
// message, and the check for other connections names them.

#include "admin/core/FBManagerTools.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_admin_fbmanager_tools {

// Runs the real gbak and gfix on a test database and checks the outcome through separate
// connections. initTestCase() finds the tools and commits three rows, which the backup slot later
// counts in the restored copy. runTool() passes the user and password apart from the argument
// list, and count() reads a single number. The slots share one database, so the one that shuts it
// down must bring it back online before the next ones attach.
admin::ToolResult runTool(const QString &program, const QStringList &arguments,
                          const fb::ConnectionParams &params)
{
    return admin::RunFirebirdTool(program, arguments, params.user, params.password);
}

// The transaction is new on each call. That matters for the MON$ tables, whose contents Firebird
// freezes for a transaction at its first read, so a reused one would go on showing the old state.
std::int64_t count(fb::Attachment &attachment, const QString &sql)
{
    fb::Transaction transaction(attachment);
    return attachment.queryValue(transaction, sql).toInt64();
}

} // namespace tst_admin_fbmanager_tools

using namespace tst_admin_fbmanager_tools;

class AdminFBManagerToolsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void backupThenRestoreKeepsRows();
    void shutDownAndOnline();
    void failingToolsReportTheirMessage_data();
    void failingToolsReportTheirMessage();
    void otherConnectionsAreNamed();

private:
    testsupport::TestDatabase m_db;
    QTemporaryDir m_dir;
    admin::FirebirdTools m_tools;
    QString m_database;
};

void AdminFBManagerToolsTest::initTestCase()
{
    m_tools = admin::FindFirebirdTools(false, QString());
    // A failure here makes Qt Test skip the remaining slots, so none of them runs with an empty
    // tool path.
    QVERIFY2(m_tools.found(), "gbak and gfix must be installed");
    m_database = m_db.params().database;
    fb::Attachment attachment = m_db.attach();
    fb::Transaction transaction(attachment);
    for (int id = 1; id <= 3; ++id)
        attachment.execute(transaction,
                           QStringLiteral("insert into ZBV_USER_SESSION (ATTACHMENT_ID, "
                                          "LOCAL_USER_NAME) values (?, ?)"),
                           {id, QStringLiteral("USER %1").arg(id)});
    // gbak works over a connection of its own and would not see these rows uncommitted.
    transaction.commit();
}

void AdminFBManagerToolsTest::backupThenRestoreKeepsRows()
{
    const QString backup = m_dir.filePath(QStringLiteral("UNION_1.fbk"));
    const admin::ToolResult made =
        runTool(m_tools.gbak, admin::BackupArguments(m_database, backup), m_db.params());
    QVERIFY2(made.succeeded(), qPrintable(made.output));
    QVERIFY(QFile::exists(backup));
    // gbak prints this line in verbose mode, so finding it shows both that the arguments ask for
    // progress and that the output is captured.
    QVERIFY(made.output.contains(QStringLiteral("closing file, committing, and finishing")));

    const QString restored = m_dir.filePath(QStringLiteral("restored.fdb"));
    const admin::ToolResult back =
        runTool(m_tools.gbak, admin::RestoreArguments(backup, restored), m_db.params());
    QVERIFY2(back.succeeded(), qPrintable(back.output));

    // A restore never overwrites an existing database.
    const admin::ToolResult again =
        runTool(m_tools.gbak, admin::RestoreArguments(backup, restored), m_db.params());
    QVERIFY(!again.succeeded());

    fb::ConnectionParams params = m_db.params();
    params.database = restored;
    fb::Attachment copy;
    copy.attach(params);
    QCOMPARE(count(copy, QStringLiteral("select count(*) from ZBV_USER_SESSION")), 3);
    fb::Attachment original = m_db.attach();
    // The count above covers one table's rows; this one covers the structure, empty tables
    // included.
    QCOMPARE(count(copy, QStringLiteral("select count(*) from rdb$relations")),
             count(original, QStringLiteral("select count(*) from rdb$relations")));
}

void AdminFBManagerToolsTest::shutDownAndOnline()
{
    // Attaches anew for each reading and lets go on return, so no connection of the test stays
    // open while gfix runs. MON$SHUTDOWN_MODE is 0 for online and 1 for multi-user shutdown, in
    // which SYSDBA and the owner may still attach.
    const auto shutdownMode = [this] {
        fb::Attachment attachment = m_db.attach();
        return count(attachment, QStringLiteral("select MON$SHUTDOWN_MODE from MON$DATABASE"));
    };
    const auto gfix = [this](admin::GfixCommand command) {
        // Version 3011 selects the forms with a mode word, "-shut multi" and "-online normal". The
        // database name goes last, after the switches.
        return runTool(m_tools.gfix, admin::GfixSwitches(command, 3011) << m_database,
                       m_db.params());
    };
    admin::ToolResult result = gfix(admin::GfixCommand::ShutDown);
    QVERIFY2(result.succeeded(), qPrintable(result.output));
    QCOMPARE(shutdownMode(), 1);
    result = gfix(admin::GfixCommand::Restart);
    QVERIFY2(result.succeeded(), qPrintable(result.output));
    QCOMPARE(shutdownMode(), 0);
}

void AdminFBManagerToolsTest::failingToolsReportTheirMessage_data()
{
    QTest::addColumn<bool>("missingTool");
    // Tells a tool that could not be launched from one that ran and then failed; neither may count
    // as succeeded.
    QTest::addColumn<bool>("started");
    QTest::newRow("database that is not there") << false << true;
    QTest::newRow("tool that is not there") << true << false;
}

void AdminFBManagerToolsTest::failingToolsReportTheirMessage()
{
    QFETCH(bool, missingTool);
    QFETCH(bool, started);
    const QString program = missingTool ? m_dir.filePath(QStringLiteral("no-gfix")) : m_tools.gfix;
    const admin::ToolResult result =
        runTool(program, {QStringLiteral("-sweep"), m_dir.filePath(QStringLiteral("none.fdb"))},
                m_db.params());
    QVERIFY(!result.succeeded());
    QCOMPARE(result.started, started);
    QVERIFY2(!result.output.isEmpty(), "the reason reaches the user");
    // gfix names the file it could not open. A tool that was not launched cannot do so, and there
    // any non-empty reason will do.
    if (started)
        QVERIFY2(result.output.contains(QStringLiteral("none.fdb")), qPrintable(result.output));
}

void AdminFBManagerToolsTest::otherConnectionsAreNamed()
{
    fb::Attachment own = m_db.attach();
    // The asking connection must not list itself. An empty result also needs the earlier slots to
    // have closed theirs.
    QVERIFY(admin::OtherConnections(own).empty());
    fb::ConnectionParams clerk = m_db.params();
    // The user name alone changes, so this login uses the same password as the test's own.
    clerk.user = QStringLiteral("TEMPWORKER");
    fb::Attachment other;
    other.attach(clerk);
    const std::vector<admin::OtherConnection> found = admin::OtherConnections(own);
    QCOMPARE(found.size(), std::size_t(1));
    QCOMPARE(found.front().userName, QStringLiteral("TEMPWORKER"));
}

QTEST_GUILESS_MAIN(AdminFBManagerToolsTest)
#include "tst_admin_fbmanager_tools.moc"
