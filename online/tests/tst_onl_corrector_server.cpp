// Address verification on a Firebird server while another workstation draws keys from the
// audit's generator: every key is drawn once, and the generator never goes back.

#include "AuditKeyRace.h"

#include "data/tests/FacadeTestSupport.h"

#include <QtTest>
#include <algorithm>
#include <set>

// Uses a database on a Firebird server, where attachments really compete for the generator.
class OnlineCorrectorServerTest : public QObject
{
    Q_OBJECT

private slots:
    void auditKeysWhileAnotherWorkstationDraws();
};

void OnlineCorrectorServerTest::auditKeysWhileAnotherWorkstationDraws()
{
    testsupport::TestDatabase db(testsupport::TestDatabase::Where::OnServer);
    facadetest::Connected connection(db);
    fb::Attachment admin = db.attach();
    {
        // The restart is committed in a block of its own, so it is in force before any key is
        // drawn.
        fb::Transaction t(admin);
        admin.executeImmediate(
            t, QStringLiteral("ALTER SEQUENCE TRANSACTION_TABLE_ID RESTART WITH 3000"));
        t.commit();
    }

    // Collects the keys of both workstations over all rounds; insert() reports false in second
    // when a key is already there.
    std::set<qint64> keys;
    qint64 highest = 3000;
    // Members 701 to 703 each take one audit key beside eleven foreign draws, so three rounds give
    // 36 different keys.
    for (int member = 1; member <= 3; ++member) {
        const auditrace::Outcome o =
            auditrace::verifyWhileAnotherDraws(db, *connection.database, 700 + member, 11);
        QCOMPARE(o.othersKeys.size(), size_t(11));
        QVERIFY2(keys.insert(o.auditKey).second, "an audit key was given twice");
        for (qint64 k : o.othersKeys)
            QVERIFY2(keys.insert(k).second, "a drawn key was given twice");
        // The audit key must lie above all keys of the earlier rounds, whose largest is the last
        // element of the ordered set.
        QVERIFY(o.auditKey > highest);
        highest = std::max(highest, *keys.rbegin());
        QVERIFY2(o.generatorAfter >= highest, "the generator went back");
    }

    // Every key holds one workstation's rows, and the next key drawn anywhere is a new one.
    fb::Transaction t(admin);
    // One transaction row per key, 36 in all, shows that no draw was lost or written twice.
    QCOMPARE(admin
                 .queryValue(t, QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE "
                                               "TRANSACTION_TABLE_ID > 3000"))
                 .toInt64(),
             qint64(keys.size()));
    QCOMPARE(
        admin
            .queryValue(t, QStringLiteral("SELECT COUNT(DISTINCT MEMBER_TABLE_ID) FROM "
                                          "MEMBER_TRANSACTION WHERE TRANSACTION_TABLE_ID = 3001"))
            .toInt64(),
        qint64(1));
    // A step of 1 really draws a key, as the next workstation would.
    const qint64 next =
        admin
            .queryValue(t,
                        QStringLiteral("SELECT GEN_ID(TRANSACTION_TABLE_ID, 1) FROM RDB$DATABASE"))
            .toInt64();
    QVERIFY(next > highest);
    t.commit();
}

QTEST_GUILESS_MAIN(OnlineCorrectorServerTest)
#include "tst_onl_corrector_server.moc"
