// Two workstations draw numbers at once from a code whose small ranges run out one after the
// other: every number is handed out once, and only exhausted ranges are closed.

#include "framework/core/zbvNumberGenerator.h"
#include "framework/tests/NumGenTestSupport.h"
#include "platform/sql/SQLConnection.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>
#include <thread>

using namespace numgentest;
using testsupport::TestDatabase;

// Tests the generator under real concurrency: two threads, each with its own connection, draw from
// the same code on a server database.
class TestNumGenServer : public QObject
{
    Q_OBJECT

private slots:
    void twoWorkstationsAcrossRangeEnds();
};

void TestNumGenServer::twoWorkstationsAcrossRangeEnds()
{
    TestDatabase db(TestDatabase::Where::OnServer);
    fb::Attachment admin = db.attach();
    addCode(admin, QStringLiteral("SV"));
    // 12 ranges of 25 hold 300 numbers for 280 draws. The draws cross many range ends, and 20
    // numbers are to spare.
    constexpr int Ranges = 12, Block = 25, PerStation = 140;
    // Range 3, for example, covers 3000 to 3024, so a number shows which range it came from.
    for (int r = 1; r <= Ranges; ++r)
        addRange(admin, QStringLiteral("SV"), range(r, r * 1000, r * 1000 + Block - 1, 1));

    // Each thread writes only to its own index, and the main thread reads after both joins, so no
    // lock is needed.
    QStringList drawn[2];
    QString failure[2];
    const auto station = [&](int index) {
        try {
            TSQLConnection connection;
            connection.SetLoginPrompt(false);
            connection.Params().SetValues(QStringLiteral("Database"), db.params().database);
            connection.Params().SetValues(QStringLiteral("User_Name"), db.params().user);
            connection.Params().SetValues(QStringLiteral("Password"), db.params().password);
            connection.Open();
            for (int i = 0; i < PerStation; ++i)
                drawn[index] << numgen::GetNext(connection, QStringLiteral("SV"), false);
            connection.Close();
        } catch (const Exception &e) {
            // An exception leaving a thread function would end the program, so the message is kept
            // and checked after the joins.
            failure[index] = e.Message();
        }
    };
    std::thread a(station, 0), b(station, 1);
    a.join();
    b.join();
    QVERIFY2(failure[0].isEmpty(), qPrintable(failure[0]));
    QVERIFY2(failure[1].isEmpty(), qPrintable(failure[1]));

    const QStringList all = drawn[0] + drawn[1];
    QCOMPARE(all.size(), 2 * PerStation);
    // The set drops duplicates, so equal sizes mean that no number was drawn twice.
    QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), all.size());
    // Each number lies inside its range's block.
    for (const QString &n : all) {
        const int v = n.toInt();
        QVERIFY2(v % 1000 < Block && v / 1000 >= 1 && v / 1000 <= Ranges, qPrintable(n));
    }
    // Ranges are used in order: every closed range is one whose numbers ran out.
    fb::Transaction t(admin);
    const auto closed = admin.queryColumn(
        t, QStringLiteral("SELECT RANGE_ID FROM GENERATOR_RANGE WHERE GENERATOR_CODE = 'SV' AND "
                          "ACTIVE_RANGE = 'F' ORDER BY RANGE_ID"));
    for (const fb::Value &rangeId : closed) {
        const auto left = admin.queryValue(
            t,
            QStringLiteral("SELECT GEN_ID(G_SV_%1, 0) FROM RDB$DATABASE").arg(rangeId.toInt64()));
        // A closed range must have reached its last number, 3024 for range 3. The generator may
        // stand higher, as a draw that finds the range used up still advances it.
        QVERIFY(left.toInt64() >= rangeId.toInt64() * 1000 + Block - 1);
    }
}

QTEST_GUILESS_MAIN(TestNumGenServer)
#include "tst_utilities_numgen_server.moc"
