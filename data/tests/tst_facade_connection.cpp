// The connection facade: alias files, the quick server check, connection-string reading,
// transactions, the engine version and the one database error.

#include "data/tests/FacadeTestSupport.h"
#include "platform/sql/TransactionScope.h"

#include <QTcpServer>

using namespace facadetest;
using testsupport::TestDatabase;

// Exercises the connection layer from its plain parsers up to a live embedded database. The alias,
// parsing and quick-check tests work on ini files in temporary folders, on strings and on loopback
// sockets, so they touch no database. The tests that need an engine share the one database in
// m_db, built before the first test, and open their own Connected on it. Rows that one of them
// commits stay for the rest of the run, which is why the inserts use a different option code per
// test.
class TestFacadeConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void aliasResolution_data();
    void aliasResolution();
    void aliasMissingEverywhere();

    void connectionString_data();
    void connectionString();
    void quickCheckReachesListeningPort();
    void quickCheckClosedPortExplains();
    void quickCheckRunsOnceAfterSuccess();

    void engineVersion_data();
    void engineVersion();
    void findDatabaseIgnoresCase();

    void connectsThroughAliasAndReadsVersion();
    void secondStartTransactionRefused();
    void closingCommitsOpenTransaction();
    void rollbackDiscards();
    void scopeRunsTheUserTransaction();
    void errorEntries_data();
    void errorEntries();

private:
    // Must outlive every Connected built from it; those are locals of the test methods, so they
    // are gone before cleanupTestCase drops the database.
    std::unique_ptr<TestDatabase> m_db;
};

void TestFacadeConnection::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
}

void TestFacadeConnection::cleanupTestCase()
{
    // Qt Test calls this after the last test, so the database goes while the run is still active
    // and not with the test object.
    m_db.reset();
}

// Gives the text of the run-time and the design-time alias file for each row. An empty text means
// the file is not written at all, which differs from a file without the alias.
void TestFacadeConnection::aliasResolution_data()
{
    QTest::addColumn<QString>("runTime");
    QTest::addColumn<QString>("designTime");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("devart");

    // The flag for the driver is read from a section of its own under the same alias name. The
    // rows show that "t" and "1" count as true and "False" as false; with no such section the flag
    // is false.
    QTest::newRow("run time only") << "[Aliases]\nYvqKrq=srv:/db/a.fdb\n[DevartDriver]\nYvqKrq=t\n"
                                   << ""
                                   << "srv:/db/a.fdb" << true;
    QTest::newRow("design time only, its own flag")
        << ""
        << "[Aliases]\nYvqKrq=dev:/db/b.fdb\n[DevartDriver]\nYvqKrq=1\n"
        << "dev:/db/b.fdb" << true;
    // The key is in lower case here while the lookup asks for "YvqKrq", so the run-time file can
    // only win if names are matched without regard to case.
    QTest::newRow("run time wins") << "[Aliases]\nyvqkrq=srv:/db/a.fdb\n"
                                   << "[Aliases]\nYvqKrq=dev:/db/b.fdb\n"
                                   << "srv:/db/a.fdb" << false;
    QTest::newRow("flag false") << "[Aliases]\nYvqKrq=/db/a.fdb\n[DevartDriver]\nYvqKrq=False\n"
                                << ""
                                << "/db/a.fdb" << false;
}

void TestFacadeConnection::aliasResolution()
{
    QFETCH(QString, runTime);
    QFETCH(QString, designTime);
    QFETCH(QString, expected);
    QFETCH(bool, devart);
    ProgramFolder folder;
    QTemporaryDir bds;
    // Set in every row, even when no design-time file is written. A value inherited from the
    // machine could otherwise point to a real alias file and supply an answer of its own.
    folder.environment.setVariable(QStringLiteral("BDSBIN"), bds.path());
    if (!runTime.isEmpty())
        ProgramFolder::write(folder.runTimeFile(), runTime);
    if (!designTime.isEmpty())
        ProgramFolder::write(bds.filePath(QStringLiteral("_Aliases.ini")), designTime);

    // Starts as the opposite of the expected value, so the call has to write the flag in both
    // directions. For "flag false" it goes in as true and must come back false.
    bool flag = !devart;
    QCOMPARE(RunTimeConnectionString(QStringLiteral("YvqKrq"), flag), expected);
    QCOMPARE(flag, devart);
    TStringList names;
    Session.GetAliasNames(names);
    // In "run time wins" both files hold the alias, spelled in different case, and the merged list
    // must still show it once.
    QCOMPARE(names.Count(), 1);
    QVERIFY(Session.IsAlias(QStringLiteral("YVQKRQ")));
}

// Opens a database whose alias is in neither file and checks that the error tells the user which
// file to edit and which line to add.
void TestFacadeConnection::aliasMissingEverywhere()
{
    ProgramFolder folder;
    QTemporaryDir bds;
    folder.environment.setVariable(QStringLiteral("BDSBIN"), bds.path());
    // The run-time file exists and has an Aliases section, so the failure comes from the missing
    // name and not from a missing file.
    ProgramFolder::write(folder.runTimeFile(), QStringLiteral("[Aliases]\nOther=/db/x.fdb\n"));
    QCOMPARE(RunTimeIniFileName(), folder.runTimeFile());

    TDatabase db;
    db.SetAliasName(QStringLiteral("YvqKrq"));
    try {
        db.Open();
        // QFAIL records the failure and leaves the method, so a call that wrongly succeeds is not
        // mistaken for the expected exception.
        QFAIL("no alias error");
    } catch (const EAliasError &e) {
        // The text is compared whole, with its CR LF breaks. The file named is the run-time one,
        // although the design-time folder is searched as well.
        QCOMPARE(e.Message(),
                 QStringLiteral("Unable to determine the database connection string\r\n"
                                "Please add a the following to the \"Aliases\" section "
                                "of your \"%1\" file:\r\nYvqKrq=<path to your firebird "
                                "database>")
                     .arg(folder.runTimeFile()));
        QCOMPARE(e.AliasName(), QStringLiteral("YvqKrq"));
    }
    QVERIFY(!db.Connected());
}

// Lists the forms a connection string can take. Host and port are compared for remote rows only,
// so their values in the local rows merely fill the columns.
void TestFacadeConnection::connectionString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    QTest::newRow("host and port") << "dbhost/3051:D:\\data\\union.fdb" << true << "dbhost" << 3051;
    // The digits 3051 stand in the file name. Only what follows a slash directly after the host
    // may be read as a port, so the default 3050 remains.
    QTest::newRow("305 in the path is no port")
        << "dbhost:D:\\data\\union3051x.fdb" << true << "dbhost" << 3050;
    // A single letter before the colon is a drive. "dbhost:union" further down has a longer name
    // there and is read as a host, even though no path follows.
    QTest::newRow("drive letter is local") << "D:\\data\\union.fdb" << false << "" << 3050;
    QTest::newRow("unix path is local") << "/var/db/union.fdb" << false << "" << 3050;
    QTest::newRow("host and unix path")
        << "127.0.0.1:/var/db/union.fdb" << true << "127.0.0.1" << 3050;
    // A service name after the slash is no number; the expected port is the default 3050.
    QTest::newRow("service name") << "dbhost/gds_db:/var/db/u.fdb" << true << "dbhost" << 3050;
    // The brackets keep the colons of the address apart from the one before the path, and they are
    // not part of the host returned.
    QTest::newRow("ipv6 with port") << "[::1]/3052:/var/db/u.fdb" << true << "::1" << 3052;
    QTest::newRow("url form") << "inet://dbhost:3055//var/db/u.fdb" << true << "dbhost" << 3055;
    QTest::newRow("url without port") << "inet://dbhost/u.fdb" << true << "dbhost" << 3050;
    // The pipe form names a server but is not reached over TCP, so it must not count as remote:
    // there is no port to check.
    QTest::newRow("named pipe") << "\\\\dbhost\\D:\\u.fdb" << false << "" << 3050;
    QTest::newRow("alias on server") << "dbhost:union" << true << "dbhost" << 3050;
}

void TestFacadeConnection::connectionString()
{
    QFETCH(QString, text);
    QFETCH(bool, remote);
    QFETCH(QString, host);
    QFETCH(int, port);
    const TServerAddress a = ParseConnectionString(text);
    QCOMPARE(a.Remote, remote);
    if (remote) {
        QCOMPARE(a.Host, host);
        QCOMPARE(a.Port, port);
    }
}

// Passes when the check returns without throwing, since QuickServerCheck reports failure by
// exception only here. The port is picked by the system, which keeps parallel runs from colliding.
void TestFacadeConnection::quickCheckReachesListeningPort()
{
    // Nothing accepts the connection. The system completes the TCP handshake for a listening
    // socket by itself, so a connect succeeds without an event loop on this side.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QuickServerCheck(QStringLiteral("127.0.0.1"), server.serverPort(), QStringLiteral("x"));
}

void TestFacadeConnection::quickCheckClosedPortExplains()
{
    // The probe lives in an inner block to obtain a port number that was free a moment ago.
    // Leaving the block closes it, so nothing listens there when the check runs.
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    const QString connection = QStringLiteral("127.0.0.1/%1:/db/u.fdb").arg(port);
    try {
        QuickServerCheck(QStringLiteral("127.0.0.1"), port, connection);
        QFAIL("closed port reached");
    } catch (const EServerCheckError &e) {
        // This message separates its lines with a lone CR, unlike the alias error with CR LF. The
        // first arg fills %1 with the port, the second then fills %2 with the full connection
        // string.
        const QString tail =
            QStringLiteral("\rCould not connect to the database server at: '127.0.0.1' "
                           "on port %1.\rPlease verify no firewalls are blocking this "
                           "connection and the server is available on the network via "
                           "TCP/IP.\r(Admin info: connection string = '%2'.)")
                .arg(port)
                .arg(connection);
        // Only the end is fixed, because the reason in front comes from the system and varies with
        // platform and language.
        QVERIFY2(e.Message().endsWith(tail), qPrintable(e.Message()));
        QVERIFY(e.Message().size() > tail.size()); // the network's own reason comes first
    }
}

namespace {
/// Closes the listening port once the check has reached it, so the attach that follows fails
/// at once instead of waiting on a port that speaks no Firebird.
class CountingDatabase : public TDatabase
{
public:
    // Not owned. It must be set before Open, because the hook below uses it without a test for
    // null.
    QTcpServer *server = nullptr;
    int checks = 0;

protected:
    void AFterQuickConnectionCheck() override
    {
        ++checks;
        server->close();
    }
};
} // namespace

// The first Open resolves the alias, reaches the port and runs the hook, which closes the port so
// that the attach fails. The check still counts as done, and a second Open must not raise the
// count.
void TestFacadeConnection::quickCheckRunsOnceAfterSuccess()
{
    // Declared before the database, so it is destroyed after it and the pointer held there stays
    // valid throughout.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    ProgramFolder folder;
    // The port differs from run to run, so the alias file has to be written after listen has
    // chosen it.
    ProgramFolder::write(
        folder.runTimeFile(),
        QStringLiteral("[Aliases]\nA=127.0.0.1/%1:/nowhere/u.fdb\n").arg(server.serverPort()));
    CountingDatabase db;
    db.server = &server;
    db.SetAliasName(QStringLiteral("A"));
    QVERIFY_THROWS_EXCEPTION(Exception, db.Open());
    QCOMPARE(db.checks, 1);
    // The mark belongs to the check and not to the connection: it stays set although the attach
    // failed.
    QVERIFY(db.BasicConnectionCheckDone());
    QVERIFY_THROWS_EXCEPTION(Exception, db.Open());
    QCOMPARE(db.checks, 1);
}

// The parts of the version are joined as digits, not weighted: "3.0.10" gives 3010, where weights
// of 100, 10 and 1 would give 310. Text that is empty or does not start with a number falls back
// to 150.
void TestFacadeConnection::engineVersion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("version");
    QTest::newRow("2.5.9") << "2.5.9" << 259;
    QTest::newRow("3.0.10") << "3.0.10" << 3010;
    QTest::newRow("empty") << "" << 150;
    QTest::newRow("garbage") << "WI-V3" << 150;
}

void TestFacadeConnection::engineVersion()
{
    QFETCH(QString, text);
    QFETCH(int, version);
    QCOMPARE(ParseEngineVersion(text), version);
}

void TestFacadeConnection::findDatabaseIgnoresCase()
{
    // Neither database is opened. Giving it a name is enough for the session to find it, and two
    // of them make the lookup choose.
    TDatabase a, b;
    a.SetDatabaseName(QStringLiteral("Other"));
    b.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    QCOMPARE(Session.FindDatabase(QStringLiteral("TALLYHALL32Q")), &b);
    QCOMPARE(Sessions.FindSession(QStringLiteral("whatever")), &Session);
    // The beginning of a registered name is not a match; the whole name has to agree.
    QVERIFY(!Session.FindDatabase(QStringLiteral("Tallyhall")));
    {
        // A destroyed database must leave the session's list, or a later lookup would hand out a
        // dangling pointer. The inner block ends its life between the two lookups.
        TDatabase gone;
        gone.SetDatabaseName(QStringLiteral("Gone"));
        QVERIFY(Session.FindDatabase(QStringLiteral("gone")));
    }
    QVERIFY(!Session.FindDatabase(QStringLiteral("gone")));
}

void TestFacadeConnection::connectsThroughAliasAndReadsVersion()
{
    int notified = 0;
    // Adds one for each open event and nothing for other events. The lambda captures a local by
    // reference, so it has to be removed again before this method ends.
    Session.OnDBNotify = [&](TDatabaseEvent event, void *) { notified += event == dbOpen; };
    Connected c(*m_db);
    // Session is shared by all tests here. A handler left in place would write to a dead local on
    // the next open.
    Session.OnDBNotify = nullptr;
    QVERIFY(c.database->Connected());
    QCOMPARE(notified, 1);
    // The parameters are filled in by opening: the dialect and the path that the alias led to.
    QCOMPARE(c.database->Params().Values(QStringLiteral("SQLDialect")), QStringLiteral("3"));
    QCOMPARE(c.database->Params().Values(QStringLiteral("Database")), m_db->params().database);
    QVERIFY2(c.database->FBVersion() >= 3000, qPrintable(QString::number(c.database->FBVersion())));
    // An embedded path needs no server check.
    QVERIFY(!c.database->BasicConnectionCheckDone());
    // The floating-point columns are read when first asked for: DOUBLE PRECISION is listed,
    // an exact NUMERIC is not.
    const TStringList &floats = c.database->FloatFields();
    QVERIFY(floats.IndexOf(QStringLiteral("PERCENTAGE")) >= 0);
    QVERIFY(floats.IndexOf(QStringLiteral("GROSS")) < 0);

    TStringList tables;
    // The session finds the open database by name in any case, here all lower.
    Session.GetTableNames(QStringLiteral("tallyhall32q"), QString(), false, false, tables);
    QVERIFY(tables.IndexOf(QStringLiteral("MEMBER")) >= 0);
    // The list still holds the tables of the call before. An unknown database must empty it and
    // not raise.
    Session.GetTableNames(QStringLiteral("unknown"), QString(), false, false, tables);
    QCOMPARE(tables.Count(), 0);
}

// A transaction cannot be nested. The refusal must leave the first one open, so that it can still
// be rolled back and a new one started afterwards.
void TestFacadeConnection::secondStartTransactionRefused()
{
    Connected c(*m_db);
    c.database->StartTransaction();
    QVERIFY(c.database->InTransaction());
    try {
        c.database->StartTransaction();
        QFAIL("second transaction started");
    } catch (const EDBEngineError &e) {
        // Reaching this catch shows that the refusal has the same exception type as engine errors,
        // with a code that callers can test.
        QCOMPARE(e.Message(), nobde_messages::STransactionInProgress);
        QCOMPARE(int(e.ErrorCode()), 10256);
    }
    c.database->Rollback();
    QVERIFY(!c.database->InTransaction());
    c.database->StartTransaction();
    c.database->Commit();
}

void TestFacadeConnection::closingCommitsOpenTransaction()
{
    Connected c(*m_db);
    c.database->StartTransaction();
    // Runs inside the transaction started above, so the row is not committed yet.
    c.database->ExecuteDirect(
        QStringLiteral("insert into OPTION_VALUE (OPTION_CODE) values ('KEPT')"));
    // There is no Commit before this: Close itself has to commit. Reopening gives a new
    // connection, which can see the row only if it was committed.
    c.database->Close();
    c.database->Open();
    TLiteQuery q;
    q.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    q.SQL().SetText(QStringLiteral("select count(*) from OPTION_VALUE where OPTION_CODE = 'KEPT'"));
    q.Open();
    QCOMPARE(q.Fields()[0]->AsInteger(), 1);
}

void TestFacadeConnection::rollbackDiscards()
{
    Connected c(*m_db);
    c.database->StartTransaction();
    // Uses its own code, GONE, because KEPT from another test may already be in the table.
    c.database->ExecuteDirect(
        QStringLiteral("insert into OPTION_VALUE (OPTION_CODE) values ('GONE')"));
    c.database->Rollback();
    TLiteQuery q;
    q.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    q.SQL().SetText(QStringLiteral("select count(*) from OPTION_VALUE where OPTION_CODE = 'GONE'"));
    q.Open();
    QCOMPARE(q.Fields()[0]->AsInteger(), 0);
    // Committing with nothing open is the driver's error in the program's form.
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, c.database->Commit());
}

void TestFacadeConnection::scopeRunsTheUserTransaction()
{
    Connected c(*m_db);
    // Builds a fresh query for each call, so no cursor or earlier result carries over between the
    // counts. The query finds its connection by name, not through c.
    auto count = [&](const QString &code) {
        TLiteQuery q;
        q.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        q.SQL().SetText(QStringLiteral("select count(*) from OPTION_VALUE where OPTION_CODE = :C"));
        q.ParamByName(QStringLiteral("C")).SetAsString(code);
        q.Open();
        return q.Fields()[0]->AsInteger();
    };
    {
        TransactionScope scope(*c.database);
        // No transaction was open, so the scope started one and is responsible for ending it.
        QVERIFY(scope.ownsTransaction());
        // The scope's transaction is the user transaction: no second one while it lasts.
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, c.database->StartTransaction());
        c.database->ExecuteDirect(
            QStringLiteral("insert into OPTION_VALUE (OPTION_CODE) values ('SCOPED')"));
    }
    // The block was left without commit, so the scope's destructor rolled back: the transaction is
    // closed and SCOPED is not in the table.
    QVERIFY(!c.database->InTransaction());
    QCOMPARE(count(QStringLiteral("SCOPED")), 0);
    {
        TransactionScope scope(*c.database);
        c.database->ExecuteDirect(
            QStringLiteral("insert into OPTION_VALUE (OPTION_CODE) values ('SCOPED')"));
        // Only this explicit call keeps the row; the destructor that follows must not undo it.
        scope.commit();
    }
    QCOMPARE(count(QStringLiteral("SCOPED")), 1);
    // The user transaction is free again for the program's own StartTransaction.
    c.database->StartTransaction();
    c.database->Rollback();
}

// Pairs a driver message and code with the text shown to the user and the parts of the error
// entry. In the first two rows the entry code is category * 256 + subcode: 38 * 256 + 1 = 9729 and
// 39 * 256 + 52 = 10036. The transaction row does not follow this, with category 17 and code
// 10257.
void TestFacadeConnection::errorEntries_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("subCode");
    QTest::addColumn<int>("native");
    QTest::addColumn<int>("entryCode");
    const QString unique =
        QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"PK_X\" on table \"X\"");
    // The code passed is 0, so the violation is recognised from the words of the message.
    QTest::newRow("key violation")
        << unique << 0 << nobde_messages::SConflictingID << 38 << 1 << 65 << 9729;
    QTest::newRow("login") << "Your user name and password are not defined" << 12
                           << "Your user name and password are not defined" << 39 << 52 << -902
                           << 10036;
    QTest::newRow("transaction") << "boom" << 16 << "boom" << 17 << 0 << 0 << 10257;
    // An unrecognised error keeps its text and gets zeros in every field of its entry.
    QTest::newRow("other") << "other" << 5 << "other" << 0 << 0 << 0 << 0;
}

// Builds the exception directly, with no database, and checks its single entry.
void TestFacadeConnection::errorEntries()
{
    QFETCH(QString, message);
    QFETCH(int, code);
    QFETCH(QString, shown);
    QFETCH(int, category);
    QFETCH(int, subCode);
    QFETCH(int, native);
    QFETCH(int, entryCode);
    const EDBEngineError e(message, code);
    QCOMPARE(e.Message(), shown);
    QCOMPARE(e.ErrorCount(), 1);
    QCOMPARE(int(e.Errors(0).Category), category);
    QCOMPARE(int(e.Errors(0).SubCode), subCode);
    QCOMPARE(int(e.Errors(0).NativeError), native);
    QCOMPARE(int(e.Errors(0).ErrorCode), entryCode);
    // The entry keeps the driver's own text even when the shown message was replaced, as for a key
    // violation, so the constraint name is not lost.
    QCOMPARE(e.Errors(0).Message, message);
}

QTEST_GUILESS_MAIN(TestFacadeConnection)
#include "tst_facade_connection.moc"
