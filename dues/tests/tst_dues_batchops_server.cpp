// Two workstations on a Firebird server: a payment saved while the batch closes is either in
// the closed total or refused, and a move into a batch closed meanwhile is refused. Each case
// stops one workstation at the point where the other acts (the barrier), with its transaction
// still open, so the interleaving is the same on every run.

#include "dues/tests/BatchOpsTestSupport.h"

#include "platform/fb/Transaction.h"

#include <QtTest>

using namespace batchops;
using testsupport::TestDatabase;

class DuesBatchOpsServerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void paymentSavedBeforeTheCloseIsInTheTotal();
    void paymentSavedWhileTheCloseRunsIsRefused();
    void moveIntoABatchClosedMeanwhileIsRefused();

private:
    /// Workstation A's payment save up to the barrier: the transaction and payment rows are
    /// written (the batch row is locked by the closed-batch check) and not yet committed.
    void startSave(fb::Transaction &t, int batch, int key, const QString &amount);
    QString closedTotal(int batch);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TSQLConnection> m_closer;
    fb::Attachment m_saver;
    std::unique_ptr<batchtest::Rows> m_rows;
    int m_member = 0;
};

void DuesBatchOpsServerTest::initTestCase()
{
    QString why;
    QVERIFY2(testsupport::testServerConfigured(&why), qPrintable(why));
    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::OnServer);
    m_closer = batchtest::connectTo(*m_db);
    m_saver = m_db->attach();
    m_rows = std::make_unique<batchtest::Rows>(m_saver);
    m_member = m_rows->addMember();
}

void DuesBatchOpsServerTest::cleanupTestCase()
{
    m_rows.reset();
    m_saver.detach();
    m_closer.reset();
    m_db.reset();
}

void DuesBatchOpsServerTest::startSave(fb::Transaction &t, int batch, int key,
                                       const QString &amount)
{
    m_saver.execute(t,
                    QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                                   "MEMBER_TABLE_ID, TRANSACTION_BATCH_TABLE_ID, VOIDED) VALUES "
                                   "(?, ?, ?, 'F')"),
                    {key, m_member, batch});
    m_saver.execute(t,
                    QStringLiteral("INSERT INTO PAYMENT (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, "
                                   "PAYMENT_AMOUNT, CREDIT_AMOUNT, APPLIED) VALUES (?, ?, ?, 0, "
                                   "'T')"),
                    {key, key, amount});
}

QString DuesBatchOpsServerTest::closedTotal(int batch)
{
    return m_rows->value(
        QStringLiteral("SELECT RECONCILED || ':' || (SELECT "
                       "COALESCE(SUM(P.PAYMENT_AMOUNT), 0) FROM PAYMENT P JOIN "
                       "MEMBER_TRANSACTION T ON T.TRANSACTION_TABLE_ID = "
                       "P.TRANSACTION_TABLE_ID WHERE "
                       "T.TRANSACTION_BATCH_TABLE_ID = B.TRANSACTION_BATCH_TABLE_ID)"
                       " || ':' || CHECK_AMOUNT FROM TRANSACTION_BATCH B WHERE "
                       "TRANSACTION_BATCH_TABLE_ID = ?"),
        {batch});
}

void DuesBatchOpsServerTest::paymentSavedBeforeTheCloseIsInTheTotal()
{
    const int batch = m_rows->addBatch(QStringLiteral("RACE-1"), batchops::SCheckOffBatchType,
                                       QDate(2025, 6, 30), QStringLiteral("40.00"));
    m_rows->addPayment(batch, m_member, QStringLiteral("15.00"));
    const TDateTime now = TDateTime::fromDate(QDate(2025, 6, 18));
    {
        fb::Transaction save(m_saver);
        startSave(save, batch, 70001, QStringLiteral("25.00"));
        // Barrier: the save holds the batch; the close must not slip past it.
        QCOMPARE(CloseBatch(*m_closer, batch, now).Result, CloseResult::Busy);
        QVERIFY(!m_closer->InTransaction());
        save.commit();
    }
    // The close sees the payment in its total: 15 + 25 = the check's 40.
    const CloseOutcome outcome = CloseBatch(*m_closer, batch, now);
    QCOMPARE(outcome.Result, CloseResult::Closed);
    QCOMPARE(outcome.PaymentTotal, Currency(40));
    QCOMPARE(closedTotal(batch), QStringLiteral("T:40.00:40.00"));
}

void DuesBatchOpsServerTest::paymentSavedWhileTheCloseRunsIsRefused()
{
    const int batch = m_rows->addBatch(QStringLiteral("RACE-2"), batchops::SCheckOffBatchType,
                                       QDate(2025, 6, 30), QStringLiteral("15.00"));
    m_rows->addPayment(batch, m_member, QStringLiteral("15.00"));
    const TDateTime now = TDateTime::fromDate(QDate(2025, 6, 18));

    TTransactionDesc desc;
    m_closer->StartTransaction(desc);
    // The close joins the workstation's open transaction and stops before its commit.
    QCOMPARE(CloseBatch(*m_closer, batch, now).Result, CloseResult::Closed);
    {
        // Barrier: the close holds the batch; the payment must not get in.
        fb::Transaction save(m_saver);
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 startSave(save, batch, 70002, QStringLiteral("5.00")));
    }
    m_closer->Commit(desc);
    QCOMPARE(closedTotal(batch), QStringLiteral("T:15.00:15.00"));
    // Once closed, a later save is refused by the closed-batch check itself.
    fb::Transaction late(m_saver);
    QVERIFY_THROWS_EXCEPTION(std::exception, startSave(late, batch, 70003, QStringLiteral("5.00")));
}

void DuesBatchOpsServerTest::moveIntoABatchClosedMeanwhileIsRefused()
{
    const int from = m_rows->addBatch(QStringLiteral("MOVE-FROM"));
    const int to = m_rows->addBatch(QStringLiteral("MOVE-TO"));
    const int first = m_rows->addPayment(from, m_member, QStringLiteral("3.00"));
    const int second = m_rows->addPayment(from, m_member, QStringLiteral("4.00"));
    auto mover = batchtest::connectTo(*m_db);
    const TDateTime now = TDateTime::fromDate(QDate(2025, 6, 18));

    // The target is being closed (not yet committed) while the move runs: refused.
    TTransactionDesc desc;
    m_closer->StartTransaction(desc);
    QCOMPARE(CloseBatch(*m_closer, to, now).Result, CloseResult::Closed);
    bool moved = true;
    try {
        moved = MoveTransactions(*mover, {first}, from, to);
    } catch (const Exception &e) {
        QVERIFY(e.Message().startsWith(QLatin1String("Problem changing batch name: ")));
        moved = false;
    }
    QVERIFY(!moved);
    m_closer->Commit(desc);

    // Closed and committed before the move: the guard refuses it.
    QVERIFY(!MoveTransactions(*mover, {second}, from, to));
    QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE "
                                          "TRANSACTION_BATCH_TABLE_ID = ?"),
                           {from}),
             QStringLiteral("2"));
}

QTEST_GUILESS_MAIN(DuesBatchOpsServerTest)
#include "tst_dues_batchops_server.moc"
