// The client layer against a Firebird server: two attachments as two workstations.
// The server comes from TH_TEST_SERVER ("host/port"), TH_TEST_SERVER_USER,
// TH_TEST_SERVER_PASSWORD and TH_TEST_SERVER_DIR (a folder the server can write).

#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QtTest>

using namespace fb;

// QtTest runs initTestCase first, then the tests in declaration order, then cleanupTestCase. They
// share the two attachments and the ACCOUNT table, so each test keeps to its own row: ID 1 in the
// visibility test, ID 2 in the conflict test.
class TestFbServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void otherAttachmentSeesOnlyCommittedRows();
    void concurrentUpdateIsAConflictNotALostUpdate();

private:
    ConnectionParams m_params;
    Attachment m_first;
    Attachment m_second;
};

void TestFbServer::initTestCase()
{
    const QString server = qEnvironmentVariable("TH_TEST_SERVER");
    const QString dir = qEnvironmentVariable("TH_TEST_SERVER_DIR");
    if (server.isEmpty() || dir.isEmpty())
        QFAIL("TH_TEST_SERVER and TH_TEST_SERVER_DIR are not set: start a server with "
              "eval \"$(scripts/firebird-server.sh start)\" (scripts/test.sh does this)");
    // Yields host/port:dir/x.fdb; the directory is a path as the server sees it, not the machine
    // running the test.
    m_params.database = server + QLatin1Char(':') + dir + QStringLiteral("/x.fdb");
    m_params.user = qEnvironmentVariable("TH_TEST_SERVER_USER", QStringLiteral("SYSDBA"));
    m_params.password = qEnvironmentVariable("TH_TEST_SERVER_PASSWORD");

    try {
        m_first.create(m_params);
    } catch (const Error &) {
        // Left over from an earlier run on the same server.
        m_first.attach(m_params);
        m_first.dropDatabase();
        m_first.create(m_params);
    }
    {
        // Firebird puts DDL into effect at commit, so the table is committed before the second
        // attachment opens and the tests use it.
        Transaction ddl(m_first);
        m_first.executeImmediate(ddl, QStringLiteral("create table ACCOUNT (ID integer not null "
                                                     "primary key, BALANCE numeric(18,4))"));
        ddl.commit();
    }
    m_second.attach(m_params);
    Transaction t(m_first);
    QVERIFY(m_first.engineVersion(t).startsWith(QLatin1String("3.")));
    // Asks the server how this connection arrived; TCPv4 shows that the test goes over the network
    // and not through an embedded engine.
    QCOMPARE(m_first
                 .queryValue(t, QStringLiteral("select mon$remote_protocol from "
                                               "mon$attachments where mon$attachment_id = "
                                               "current_connection"))
                 .toString()
                 .trimmed(),
             QStringLiteral("TCPv4"));
}

void TestFbServer::cleanupTestCase()
{
    // Firebird refuses to drop a database that another attachment still uses, so the second one
    // leaves first.
    m_second.detach();
    if (m_first.isAttached())
        m_first.dropDatabase();
}

void TestFbServer::otherAttachmentSeesOnlyCommittedRows()
{
    const QString count = QStringLiteral("select count(*) from ACCOUNT where ID = ?");
    Transaction writer(m_first);
    // Opened before the insert and kept open past the writer's commit, so the count goes from 0 to
    // 1 within one transaction.
    Transaction reader(m_second);
    m_first.execute(writer, QStringLiteral("insert into ACCOUNT (ID, BALANCE) values (?, ?)"),
                    {Value(1), Value(Decimal::fromRaw(100'0000))});
    QCOMPARE(m_second.queryValue(reader, count, {Value(1)}).toInt(), 0);
    writer.commit();
    // Read committed: the same reader transaction sees the row once it is committed.
    QCOMPARE(m_second.queryValue(reader, count, {Value(1)}).toInt(), 1);
}

// Plays through a lost update: late reads 10, early adds 5 and commits 15, then late tries to
// write 10 + 1 = 11. That would erase the 5, so the server must refuse it and the balance must
// stay 15.
void TestFbServer::concurrentUpdateIsAConflictNotALostUpdate()
{
    {
        Transaction t(m_first);
        m_first.execute(t, QStringLiteral("insert into ACCOUNT (ID, BALANCE) values (2, 10)"));
        t.commit();
    }
    TransactionOptions snapshot;
    snapshot.isolation = TransactionOptions::Isolation::Snapshot;
    // The snapshot has to exist before early commits; otherwise late would read 15 and there would
    // be no conflict.
    Transaction late(m_second, snapshot);
    const Decimal seen =
        m_second.queryValue(late, QStringLiteral("select BALANCE from ACCOUNT where ID = 2"))
            .toDecimal();
    QCOMPARE(seen, Decimal::fromRaw(10'0000));

    Transaction early(m_first);
    m_first.execute(early, QStringLiteral("update ACCOUNT set BALANCE = BALANCE + 5 where ID = 2"));
    early.commit();

    try {
        m_second.execute(late, QStringLiteral("update ACCOUNT set BALANCE = ? where ID = 2"),
                         {Value(seen + Decimal(1))});
        QFAIL("the second update overwrote a change it never saw");
    } catch (const Error &e) {
        // SQLSTATE 40001 is a serialization failure. The connection must survive it, since the
        // rollback and the check below use the same attachment.
        QVERIFY2(e.isLockConflict(), qPrintable(e.Message()));
        QCOMPARE(e.sqlState(), QStringLiteral("40001"));
        QVERIFY(e.connectionUsable());
    }
    late.rollback();
    // A new transaction is needed here: late's snapshot would still show 10.
    Transaction check(m_second);
    QCOMPARE(m_second.queryValue(check, QStringLiteral("select BALANCE from ACCOUNT where ID = 2"))
                 .toDecimal(),
             Decimal::fromRaw(15'0000));
}

QTEST_GUILESS_MAIN(TestFbServer)
#include "tst_fb_server.moc"
