// Two workstations on a Firebird server charge the same division and quarter at once: each
// member is charged once. Workstation A has charged and not yet committed when B starts its
// call (the barrier), so B's transaction cannot see A's charges and meets A's filing keys; B
// either waits for A and fails on the duplicate key, or sees A's committed charges and skips
// them, depending on when A commits.

#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

using testsupport::TestDatabase;

namespace {

const QString raceQuarterly = QStringLiteral(
    "SELECT CHARGECOUNT FROM CREATE_DIVISION_QUARTERLY_DUES('4', '2025-03-31', '2025-03-01')");
constexpr int raceMembers = 40;

} // namespace

class DuesYearEndServerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(testsupport::testServerConfigured(&why), qPrintable(why));
        m_db = std::make_unique<TestDatabase>(TestDatabase::Where::OnServer);
        fb::Attachment a = m_db->attach();
        fb::Transaction t(a);
        for (int i = 1; i <= raceMembers; ++i)
            a.execute(t,
                      QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, "
                                     "MEMBER_DIVISION_CODE, MEMBER_STATUS_CODE, DUES_AMOUNT) "
                                     "VALUES (?, 'M', '4', 'A', 30)"),
                      {i});
        t.commit();
    }

    void cleanupTestCase() { m_db.reset(); }

    void sameQuarterFromTwoWorkstationsChargesOnce_data()
    {
        QTest::addColumn<bool>("wait");
        QTest::newRow("B waits for A") << true;
        QTest::newRow("B does not wait") << false;
    }

    void sameQuarterFromTwoWorkstationsChargesOnce()
    {
        QFETCH(bool, wait);
        fb::Attachment a = m_db->attach();
        fb::Attachment b = m_db->attach();
        {
            fb::Transaction clean(a);
            a.execute(clean, QStringLiteral("DELETE FROM CHARGE"));
            clean.commit();
        }
        fb::Transaction ta(a);
        QCOMPARE(a.queryValue(ta, raceQuarterly).toInt(), raceMembers);
        fb::TransactionOptions options;
        options.wait = wait;
        fb::Transaction tb(b, options);
        std::atomic<int> bCount{-1};
        std::atomic<bool> bFailed{false};
        std::thread workstationB([&] {
            try {
                bCount = b.queryValue(tb, raceQuarterly).toInt();
                tb.commit();
            } catch (const std::exception &) {
                bFailed = true;
                tb.rollback();
            }
        });
        ta.commit();
        workstationB.join();
        QVERIFY(bFailed || bCount == 0);
        fb::Transaction check(a);
        QCOMPARE(a.queryValue(check, QStringLiteral("SELECT COUNT(*) FROM CHARGE")).toInt(),
                 raceMembers);
        QCOMPARE(a.queryValue(check, QStringLiteral("SELECT COUNT(DISTINCT MEMBER_TABLE_ID) FROM "
                                                    "CHARGE"))
                     .toInt(),
                 raceMembers);
        QCOMPARE(a.queryValue(check, raceQuarterly).toInt(), 0);
    }
};

QTEST_MAIN(DuesYearEndServerTest)
#include "tst_dues_yearend_server.moc"
