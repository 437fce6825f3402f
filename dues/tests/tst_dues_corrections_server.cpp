// Two workstations on a Firebird server correcting one charge amount with the data module's
// guarded statement: whichever order they come in, the second never overwrites the first. It
// meets the first's lock while that is open, and the old amount no longer matches once it has
// committed, so it writes nothing and the user is told.

#include "dues/data/MemberCorrectionsInstall.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QRegularExpression>
#include <QtTest>
#include <memory>

using testsupport::TestDatabase;

namespace {

/// The guarded statement with positional parameters: new amount, charge, old amount.
QString guardedUpdate()
{
    return QString(member_corrections_sql::SUpdateChargeAmount)
        .replace(QRegularExpression(QStringLiteral(":[A-Z_]+")), QStringLiteral("?"));
}

} // namespace

class TestDuesCorrectionsServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void secondWorkstationGetsAConflict_data();
    void secondWorkstationGetsAConflict();
};

void TestDuesCorrectionsServer::initTestCase()
{
    QString why;
    QVERIFY2(testsupport::testServerConfigured(&why), qPrintable(why));
    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::OnServer);
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    a.execute(t, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME) VALUES (1, "
                                "'ONE')"));
    t.commit();
}

void TestDuesCorrectionsServer::cleanupTestCase()
{
    m_db.reset();
}

void TestDuesCorrectionsServer::secondWorkstationGetsAConflict_data()
{
    QTest::addColumn<bool>("snapshot");
    QTest::addColumn<bool>("firstCommitsBefore");
    QTest::newRow("read committed, first still open") << false << false;
    QTest::newRow("read committed, first committed") << false << true;
    QTest::newRow("snapshot, first still open") << true << false;
    QTest::newRow("snapshot, first committed") << true << true;
}

void TestDuesCorrectionsServer::secondWorkstationGetsAConflict()
{
    QFETCH(bool, snapshot);
    QFETCH(bool, firstCommitsBefore);
    static int charge = 0;
    ++charge;
    fb::Attachment first = m_db->attach();
    fb::Attachment second = m_db->attach();
    {
        fb::Transaction t(first);
        first.execute(t,
                      QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                                     "CHARGE_CODE, CHARGE_AMOUNT, CHARGE_ORIGIN) VALUES (?, 1, "
                                     "'A', -45, 'L')"),
                      {charge});
        t.commit();
    }
    fb::TransactionOptions options;
    options.isolation = snapshot ? fb::TransactionOptions::Isolation::Snapshot
                                 : fb::TransactionOptions::Isolation::ReadCommitted;
    // Both show -45; the second has begun its correction before the first commits.
    fb::Transaction secondTx(second, options);
    fb::Transaction firstTx(first, options);
    QCOMPARE(first.execute(firstTx, guardedUpdate(),
                           {QStringLiteral("-50"), charge, QStringLiteral("-45")}),
             std::int64_t(1));
    if (firstCommitsBefore)
        firstTx.commit();
    std::int64_t written = -1;
    try {
        written = second.execute(secondTx, guardedUpdate(),
                                 {QStringLiteral("-60"), charge, QStringLiteral("-45")});
    } catch (const fb::Error &e) {
        QVERIFY2(e.isLockConflict() || e.Message().contains(QLatin1String("conflict")),
                 qPrintable(e.Message()));
    }
    QVERIFY2(written <= 0, "the second workstation overwrote the first");
    secondTx.rollback();
    if (!firstCommitsBefore)
        firstTx.commit();
    // Tried again with a fresh read of the old amount, it would go through; with the stale
    // one it writes nothing.
    fb::Transaction retry(second);
    QCOMPARE(second.execute(retry, guardedUpdate(),
                            {QStringLiteral("-60"), charge, QStringLiteral("-45")}),
             std::int64_t(0));
    QCOMPARE(second
                 .queryValue(retry,
                             QStringLiteral("SELECT '' || CHARGE_AMOUNT FROM CHARGE WHERE "
                                            "CHARGE_TABLE_ID = ?"),
                             {charge})
                 .toString(),
             QStringLiteral("-50.00"));
    retry.commit();
}

QTEST_MAIN(TestDuesCorrectionsServer)
#include "tst_dues_corrections_server.moc"
