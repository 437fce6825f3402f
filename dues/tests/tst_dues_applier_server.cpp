// Two workstations apply the payments of one batch at the same time on a Firebird server: the
// member lock keeps them apart, every charge is settled once, and the end state is that of one
// run on a twin database.

#include "dues/engine/PaymentApplier.h"
#include "dues/tests/ApplierTestSupport.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>
#include <thread>

using appliertest::at;
using dues::KrqPaymentApplier;
using testsupport::TestDatabase;

// The single run on the twin is the yardstick: both databases get the same rows, so any difference
// in the end state comes from running two appliers at once.
class DuesApplierServerTest : public QObject
{
    Q_OBJECT

private slots:
    void twoRunsAtOnceSettleEachChargeOnce();
};

namespace {

/// 60 members, each with three charges and two payments of the batch.
int applierServerFixture(fb::Attachment &db)
{
    appliertest::Rows rows(db, 100000);
    rows.chargeTypes();
    const int batch = rows.batch();
    // The charges add up to 100 + i % 7 and the payments to 100. For i = 0 they match; for i = 6
    // the charges are 26 + 35 + 45 = 106, so 6 stays uncovered.
    for (int i = 0; i < 60; ++i) {
        const int member = rows.member(Decimal(100));
        rows.paymentDate(member, QStringLiteral("MD"), at(2023, 12, 31));
        rows.charge(member, QStringLiteral("MD"), Decimal(20 + i % 7), 1024, at(2024, 1, 31));
        rows.charge(member, QStringLiteral("HD"), Decimal(35), 0, at(2024, 2, 29), at(2024, 1, 2));
        rows.charge(member, QStringLiteral("MD"), Decimal(45), 1024, at(2024, 3, 31),
                    at(2024, 1, 3));
        rows.payment(member, batch, Decimal(40), at(2024, 1, 5));
        rows.payment(member, batch, Decimal(60), at(2024, 1, 6));
    }
    return batch;
}

// Each row starts with a letter for its table, and sorting on all seven columns lets the two
// results be compared row by row. Charges with the flag 132096 show 0 in place of their own key,
// so a different key there does not count as a difference.
const QString applierServerState = QStringLiteral(
    "SELECT 'C', MEMBER_TABLE_ID, CASE WHEN CONTROL_FLAG = 132096 THEN 0 ELSE CHARGE_TABLE_ID "
    "END, CHARGE_AMOUNT, APPLIED, PAYMENT_TABLE_ID, CONTROL_FLAG FROM CHARGE "
    "UNION ALL SELECT 'P', PAYMENT_TABLE_ID, 0, CREDIT_AMOUNT, APPLIED, 0, 0 FROM PAYMENT "
    "UNION ALL SELECT 'M', MEMBER_TABLE_ID, 0, CREDIT_BALANCE, '', 0, 0 FROM MEMBER "
    "UNION ALL SELECT 'D', MEMBER_TABLE_ID, 0, PAID_AMOUNT, CAST(PAID_THRU_DATE AS VARCHAR(30)), "
    "PAYMENT_TABLE_ID, 0 FROM MEMBER_PAYMENT_DATE "
    "UNION ALL SELECT 'H', MEMBER_TABLE_ID, 0, 0, CAST(HISTORY_DATE AS VARCHAR(30)), 0, 0 FROM "
    "MEMBER_HISTORY ORDER BY 1, 2, 3, 4, 5, 6, 7");

dues::ApplyPaymentsRules applierServerRules()
{
    // The twin's run and both threads take their rules from here; with differing rules the end
    // states could not be compared.
    auto rules = KrqPaymentApplier::DefaultRules();
    rules.PartialChargeOK = true;
    return rules;
}

} // namespace

void DuesApplierServerTest::twoRunsAtOnceSettleEachChargeOnce()
{
    QString why;
    // Without a configured server the test fails with the reason; it is not skipped.
    QVERIFY2(testsupport::testServerConfigured(&why), qPrintable(why));
    TestDatabase server(TestDatabase::Where::OnServer);
    TestDatabase twin;
    fb::Attachment setup = server.attach();
    fb::Attachment twinDb = twin.attach();
    const int batch = applierServerFixture(setup);
    // One selection serves both databases, so the batch must have the same number in each.
    QCOMPARE(applierServerFixture(twinDb), batch);
    dues::ApplyPaymentsSelection selection;
    selection.TargetBatchID = QString::number(batch);
    {
        KrqPaymentApplier once(twinDb, applierServerRules());
        QVERIFY(once.Run(selection));
    }

    // Each thread works on an attachment of its own, and setup is left for reading the result
    // afterwards.
    fb::Attachment first = server.attach();
    fb::Attachment second = server.attach();
    QString errors;
    int members[2] = {0, 0};
    const auto run = [&](fb::Attachment &db, int index) {
        // An exception that leaves a thread's function ends the whole process, so it is caught
        // here and reported after the joins.
        try {
            KrqPaymentApplier applier(db, applierServerRules());
            // Short transactions, so the two runs take turns member by member.
            applier.CommitInterval = 2;
            applier.Run(selection);
            members[index] = applier.Counters().Members;
        } catch (const std::exception &e) {
            errors += QString::fromUtf8(e.what());
        }
    };
    // std::thread copies its arguments; std::ref makes it pass the attachment itself.
    std::thread a(run, std::ref(first), 0);
    std::thread b(run, std::ref(second), 1);
    a.join();
    b.join();
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    // Both runs must count all 60 members, including those the other run reached first.
    QCOMPARE(members[0], 60);
    QCOMPARE(members[1], 60);
    appliertest::Rows serverRows(setup);
    appliertest::Rows twinRows(twinDb);
    QCOMPARE(serverRows.rows(applierServerState), twinRows.rows(applierServerState));
    // Each payment's credit went to exactly what it settled.
    QCOMPARE(serverRows.value(QStringLiteral(
                 "SELECT COUNT(*) FROM PAYMENT P WHERE P.PAYMENT_AMOUNT - P.CREDIT_AMOUNT <> "
                 "COALESCE((SELECT SUM(C.CHARGE_AMOUNT) FROM CHARGE C WHERE C.PAYMENT_TABLE_ID = "
                 "P.PAYMENT_TABLE_ID AND C.APPLIED = 'T'), 0)")),
             QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(DuesApplierServerTest)
#include "tst_dues_applier_server.moc"
