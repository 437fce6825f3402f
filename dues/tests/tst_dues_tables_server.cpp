// The financial tables with two workstations on a Firebird server: keys handed out at the same
// time never collide, and a batch that one workstation closes while another saves into it ends
// with one of the two refused.

#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>
#include <exception>
#include <memory>
#include <thread>

using testsupport::TestDatabase;

namespace {

using ServerParams = std::vector<fb::Value>;

// Runs one statement in a transaction of its own and returns the count that execute reported,
// which the batch race compares with 1. When execute throws, commit is never reached and the
// exception goes on to the caller.
std::int64_t exec(fb::Attachment &a, const QString &sql, const ServerParams &params = {})
{
    fb::Transaction t(a);
    const std::int64_t n = a.execute(t, sql, params);
    t.commit();
    return n;
}

// Reads a key from a selectable procedure. The name is pasted into the text because SQL cannot
// bind an identifier as a parameter, so callers pass literals only.
int next(fb::Attachment &a, const char *procedure)
{
    fb::Transaction t(a);
    return a.queryValue(t, QStringLiteral("SELECT NEXT_VALUE FROM %1").arg(procedure)).toInt();
}

// Steps a generator directly. RDB$DATABASE holds exactly one row, so GEN_ID is evaluated once per
// call; a step of 1 counts up and -1 counts down. Generators stand outside transaction control, so
// the number stays used although nothing is committed here.
int generator(fb::Attachment &a, const char *name, int step)
{
    fb::Transaction t(a);
    return a
        .queryValue(t,
                    QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(name).arg(step))
        .toInt();
}

} // namespace

class TestDuesTablesServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Must stay ahead of the batch race, since Qt Test runs slots in declaration order and the
    // checks here count whole tables. The race commits one saved row per isolation level, which
    // would turn the expected 120 transactions into 122.
    void concurrentKeysNeverCollide();
    void insertAndCloseOfOneBatchNeverBothSucceed();
};

void TestDuesTablesServer::initTestCase()
{
    QString why;
    // On failure the macro returns with m_db still null; Qt Test then runs none of the tests,
    // which would dereference it.
    QVERIFY2(testsupport::testServerConfigured(&why), qPrintable(why));
    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::OnServer);
    fb::Attachment a = m_db->attach();
    // Keys 1 and 2 are fixed because the workstations use their station number as member key.
    exec(a, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME) VALUES (1, 'ONE')"));
    exec(a, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME) VALUES (2, 'TWO')"));
}

void TestDuesTablesServer::cleanupTestCase()
{
    // The attachments are locals of the test functions, so they are gone by now. After a failed
    // setup the pointer is null and reset does nothing.
    m_db.reset();
}

void TestDuesTablesServer::concurrentKeysNeverCollide()
{
    // Each workstation writes batches, transactions with their payments, charges (half of them
    // keyed through the client's generator of the charge key) and activities, each row in a
    // transaction of its own, plus hidden-audit transactions keyed downwards. Each works on a
    // member of its own: two writers of one member's charges conflict on its charge status
    // row, as on any row both change.
    constexpr int rows = 60;
    // Runs on a plain thread, where an escaping exception would terminate the process, so errors
    // are handed back as text. Each thread has its own attachment and its own failure string.
    auto work = [this](int station, QString *failure) {
        try {
            fb::Attachment a = m_db->attach();
            const int batch = next(a, "GENERATE_TRANS_BATCH_TABLE_ID");
            exec(a,
                 QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, "
                                "BATCH_CODE, BATCH_TYPE_CODE, RECONCILED, DEPOSIT_NUMBER) "
                                "VALUES (?, ?, 'PAYMENTS', 'F', ?)"),
                 {batch, QStringLiteral("S%1").arg(station), next(a, "GENERATE_DEPOSIT_NUMBER")});
            for (int i = 0; i < rows; ++i) {
                // The key is fetched before tr opens, in a transaction that has already ended.
                const int t = next(a, "GENERATE_TRANSACTION_TABLE_ID");
                fb::Transaction tr(a);
                a.execute(tr,
                          QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                                         "MEMBER_TABLE_ID, TRANSACTION_BATCH_TABLE_ID, "
                                         "ADJUSTMENT_CODE) VALUES (?, ?, ?, 'P')"),
                          {t, station, batch});
                // The payment takes the transaction's key as its own too, and both rows commit
                // together.
                a.execute(tr,
                          QStringLiteral("INSERT INTO PAYMENT (PAYMENT_TABLE_ID, "
                                         "TRANSACTION_TABLE_ID, PAYMENT_AMOUNT) VALUES (?, ?, 1)"),
                          {t, t});
                tr.commit();
                // Even i steps the generator and odd i asks the procedure, so each station takes
                // 30 charge keys each way, interleaved with the other station's.
                const int c = i % 2 ? next(a, "GENERATE_CHARGE_TABLE_ID")
                                    : generator(a, "CHARGE_TABLE_ID", 1);
                exec(a,
                     QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                                    "CHARGE_CODE, CHARGE_ORIGIN, CHARGE_AMOUNT) "
                                    "VALUES (?, ?, 'A', 'O', 1)"),
                     {c, station});
                // Unlike the charges, activities go to member 1 from both stations, as do the
                // hidden-audit rows below.
                exec(a,
                     QStringLiteral("INSERT INTO MEMBER_ACTIVITY (MEMBER_ACTIVITY_TABLE_ID, "
                                    "MEMBER_TABLE_ID, ACTIVITY_DATE) VALUES (?, 1, "
                                    "CURRENT_TIMESTAMP)"),
                     {next(a, "GENERATE_MEMBER_ACTIVITY_ID")});
                exec(a,
                     QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                                    "MEMBER_TABLE_ID, TRANSACTION_BATCH_TABLE_ID, "
                                    "TRANSACTION_NUMBER) VALUES (?, 1, -1, '-999')"),
                     {generator(a, "TRANSACTION_TABLE_ID_GEN", -1)});
            }
        } catch (const std::exception &e) {
            *failure =
                QStringLiteral("station %1: %2").arg(station).arg(QString::fromUtf8(e.what()));
        }
    };
    QString failureA, failureB;
    std::thread a(work, 1, &failureA);
    std::thread b(work, 2, &failureB);
    // Both threads are joined before any check, because a failing check returns early and
    // destroying a joinable thread terminates the process. The joins also make the failure strings
    // readable here.
    a.join();
    b.join();
    QVERIFY2(failureA.isEmpty(), qPrintable(failureA));
    QVERIFY2(failureB.isEmpty(), qPrintable(failureB));

    fb::Attachment check = m_db->attach();
    // Opened after the joins, so that even a snapshot includes everything both stations committed.
    fb::Transaction t(check);
    auto count = [&](const char *sql) {
        return check.queryValue(t, QString::fromLatin1(sql)).toInt();
    };
    QCOMPARE(count("SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE TRANSACTION_TABLE_ID > 0"),
             2 * rows);
    QCOMPARE(count("SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE TRANSACTION_TABLE_ID < 0"),
             2 * rows);
    QCOMPARE(count("SELECT COUNT(*) FROM PAYMENT"), 2 * rows);
    QCOMPARE(count("SELECT COUNT(*) FROM CHARGE"), 2 * rows);
    QCOMPARE(count("SELECT COUNT(*) FROM MEMBER_ACTIVITY"), 2 * rows);
    QCOMPARE(count("SELECT COUNT(DISTINCT DEPOSIT_NUMBER) FROM TRANSACTION_BATCH"), 2);
    // Sixty charges of 1 for each of two members must sum to -120. No statement in this test
    // writes this table, so the figure depends on the database having counted each concurrent
    // charge.
    QCOMPARE(count("SELECT SUM(CHARGE_BALANCE) FROM MEMBER_CHARGE_STATUS"), -2 * rows);
}

void TestDuesTablesServer::insertAndCloseOfOneBatchNeverBothSucceed()
{
    // Both attachments are driven from one thread, so statement order alone fixes the
    // interleaving. A conflict has to come back as an error: an endless wait would hang, as the
    // lock holder is this same thread.
    fb::Attachment saver = m_db->attach();
    fb::Attachment closer = m_db->attach();
    // The batch is committed before its id is returned, so transactions begun afterwards on either
    // attachment see it as open.
    auto newBatch = [&]() {
        const int id = next(saver, "GENERATE_TRANS_BATCH_TABLE_ID");
        exec(saver,
             QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, "
                            "BATCH_CODE, BATCH_TYPE_CODE, RECONCILED) VALUES (?, 'RACE', "
                            "'PAYMENTS', 'F')"),
             {id});
        return id;
    };
    const QString insert = QStringLiteral(
        "INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, MEMBER_TABLE_ID, "
        "TRANSACTION_BATCH_TABLE_ID) VALUES (GEN_ID(TRANSACTION_TABLE_ID, 1), 1, ?)");
    // The condition on 'F' makes the row count meaningful: 1 means this statement closed the
    // batch, 0 that it was not open.
    const QString close = QStringLiteral(
        "UPDATE TRANSACTION_BATCH SET RECONCILED = 'T', RECONCILE_DATE = "
        "CURRENT_TIMESTAMP WHERE TRANSACTION_BATCH_TABLE_ID = ? AND RECONCILED = 'F'");
    auto rowsIn = [&](int batch) {
        fb::Transaction t(closer);
        return closer
            .queryValue(t,
                        QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION "
                                       "WHERE TRANSACTION_BATCH_TABLE_ID = ?"),
                        {batch})
            .toInt();
    };

    // Read committed can see the other side's commit between statements, while a snapshot keeps
    // its starting view; the refusal has to hold under both.
    for (const fb::TransactionOptions::Isolation isolation :
         {fb::TransactionOptions::Isolation::ReadCommitted,
          fb::TransactionOptions::Isolation::Snapshot}) {
        fb::TransactionOptions options;
        options.isolation = isolation;

        // The save comes first: the close meets its lock and fails; closed afterwards, the
        // batch holds the saved row.
        {
            const int batch = newBatch();
            fb::Transaction save(saver, options);
            saver.execute(save, insert, {batch});
            fb::Transaction closing(closer, options);
            try {
                closer.execute(closing, close, {batch});
                QFAIL("the close went through while a save into the batch was open");
            } catch (const fb::Error &e) {
                // Only a lock conflict passes; an unrelated error, such as bad SQL, fails the
                // test.
                QVERIFY2(e.isLockConflict(), qPrintable(e.Message()));
            }
            closing.rollback();
            save.commit();
            // The retry runs in a new transaction after the save has committed.
            QCOMPARE(exec(closer, close, {batch}), std::int64_t(1));
            QCOMPARE(rowsIn(batch), 1);
        }
        // The close comes first: the save meets it and fails; tried again after the close, the
        // save is refused because the batch is closed.
        {
            const int batch = newBatch();
            fb::Transaction closing(closer, options);
            QCOMPARE(closer.execute(closing, close, {batch}), std::int64_t(1));
            fb::Transaction save(saver, options);
            try {
                saver.execute(save, insert, {batch});
                QFAIL("a save went into a batch whose close was open");
            } catch (const fb::Error &e) {
                QVERIFY2(e.isLockConflict(), qPrintable(e.Message()));
            }
            save.rollback();
            closing.commit();
            // A new transaction is needed: under Snapshot, one begun before the close committed
            // would still see the batch as open.
            fb::Transaction again(saver, options);
            try {
                saver.execute(again, insert, {batch});
                QFAIL("a save went into a closed batch");
            } catch (const fb::Error &e) {
                // This refusal is recognised by its wording, so changing that message means
                // changing this text.
                QVERIFY2(e.Message().contains(QStringLiteral("is closed")),
                         qPrintable(e.Message()));
            }
            // Neither refused save may leave a row behind.
            QCOMPARE(rowsIn(batch), 0);
        }
    }
}

QTEST_GUILESS_MAIN(TestDuesTablesServer)
#include "tst_dues_tables_server.moc"
