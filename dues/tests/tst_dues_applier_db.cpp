// The payment applier on a real database: its decision rules member by member, history and
// paid-thru writes, the edition's activity code, commits, a failure inside a member, and the
// void that takes the applier's work back.

#include "dues/engine/PaymentApplier.h"
#include "dues/tests/ApplierTestSupport.h"
#include "platform/fb/Error.h"
#include "testsupport/TestDatabase.h"

#include <QRandomGenerator>
#include <QtTest>
#include <functional>
#include <map>
#include <stdexcept>

using appliertest::at;
using dues::ApplySelection;
using dues::KrqPaymentApplier;
using testsupport::TestDatabase;

// Writes members, charges and payments, runs the payment applier over them and compares what the
// tables then hold, mostly as strings with ':' between fields and ';' between rows. Most tests
// share the database made in initTestCase, so they select by member, batch or key; the random
// tests add databases of their own. applier() makes a new instance on each call, so the counters
// and m_log speak of the latest one. A void is a plain UPDATE of MEMBER_TRANSACTION, and the
// database itself then takes the settlements back. The fixed cases pin single rules, while the
// random ones check sums and compare with a database where the voided payments were not made.
class DuesApplierDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decisions_data();
    void decisions();
    void historyRowsAndRepeat();
    void auditRowOfATransactionIsUpdated_data();
    void auditRowOfATransactionIsUpdated();
    void paidThruSetBackIsKeptAndLogged();
    void voidedActivityBecomesX();
    void noAtTheQuestionWritesNothing();
    void illegalBatchId();
    void commitsEvery500Members();
    void failureLeavesNoneOfTheMembersWrites();
    void voidUndoesSettlements();
    void voidAfterTheChargeWasSettledElsewhere();
    void invariantsOverRandomMembers();
    void voidsOverRandomSequences();

private:
    // The returned pointer stays owned by m_applier and is valid until the next call.
    KrqPaymentApplier *applier(dues::ApplyPaymentsRules rules);
    // Declared ahead of the attachment, the row helper and the applier because members are
    // destroyed in reverse order: the database has to outlive what uses it.
    std::unique_ptr<TestDatabase> m_db;
    fb::Attachment m_a;
    std::unique_ptr<appliertest::Rows> m_rows;
    std::unique_ptr<KrqPaymentApplier> m_applier;
    // Messages of the current applier, emptied whenever a new one is made.
    QStringList m_log;
};

void DuesApplierDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_a = m_db->attach();
    m_rows = std::make_unique<appliertest::Rows>(m_a);
    m_rows->chargeTypes();
    // decisions() gives this status to one member, so that an "All" run filtered by it does not
    // reach the members of other tests.
    m_rows->exec(QStringLiteral("UPDATE OR INSERT INTO MEMBER_STATUS_CODE (MEMBER_STATUS_CODE, "
                                "DESCRIPTION) VALUES ('Z', 'Test') MATCHING (MEMBER_STATUS_CODE)"));
}

KrqPaymentApplier *DuesApplierDbTest::applier(dues::ApplyPaymentsRules rules)
{
    // Without this, messages of an earlier run could satisfy a check on the current one.
    m_log.clear();
    // Destroys the previous applier, so a pointer obtained from an earlier call must not be used
    // after this.
    m_applier = std::make_unique<KrqPaymentApplier>(m_a, std::move(rules));
    m_applier->Log = [this](const QString &s) { m_log << s; };
    return m_applier.get();
}

// A run over a single member, with the period fixed to January 2024 so that it does not hang on
// today's date.
static dues::ApplyPaymentsSelection applierOneMember(int member)
{
    dues::ApplyPaymentsSelection s;
    s.Which = ApplySelection::OneMember;
    s.MemberTableID = member;
    s.BatchPeriod = TDateTime::fromDate(QDate(2024, 1, 31));
    return s;
}

void DuesApplierDbTest::decisions_data()
{
    // charges: amount[/flag], in their paying order; payment: its credit ('-' none, an "All" run
    // over the balance); rules: switches turned from the edition's defaults; expected charges:
    // amount:applied:flag:paid-by (P the payment, S the in-memory payment -2, - none), ordered
    // by key; then the payment's credit and APPLIED, and the member's balance after.
    QTest::addColumn<QString>("charges");
    QTest::addColumn<QString>("payment");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("credit");
    QTest::addColumn<QString>("balanceAfter");

    // The 50 settles the first charge and leaves a credit of 0. With short payment allowed the
    // applier still goes on to the 20, which takes the credit and the balance to -20.
    QTest::newRow("exact match") << "50;20"
                                 << "50"
                                 << "50"
                                 << ""
                                 << "50:T:0:P;20:T:0:P"
                                 << "-20:T"
                                 << "-20";
    // With short payment off the same payment stops at a credit of 0, and the 20 stays open.
    QTest::newRow("exact match, short pay off") << "50;20"
                                                << "50"
                                                << "50"
                                                << "noshort"
                                                << "50:T:0:P;20:F:0:-"
                                                << "0:T"
                                                << "0";
    // Flag 1024 together with the partial switch lets the charge be split: a settled part of 30
    // and an open remainder of 20. Short payment is still on in this row, so a split takes
    // precedence over paying the charge short.
    QTest::newRow("30 of a partly payable 50") << "50/1024"
                                               << "30"
                                               << "30"
                                               << "partial"
                                               << "20:F:132102:-;30:T:132096:P"
                                               << "0:T"
                                               << "0";
    // The charge is settled in full although 20 is lacking, and the payment carries the lack: 30 -
    // 50 = -20.
    QTest::newRow("short pay with <") << "50"
                                      << "30"
                                      << "30"
                                      << ""
                                      << "50:T:0:P"
                                      << "-20:T"
                                      << "-20";
    // Neither a short payment nor a split is open to the applier, so charge, credit and balance
    // stay as they were.
    QTest::newRow("short pay without <") << "50"
                                         << "30"
                                         << "30"
                                         << "noshort"
                                         << "50:F:0:-"
                                         << "30:F"
                                         << "30";
    // 30 - 20 leaves 10 of credit, and a payment with credit left keeps APPLIED 'F'.
    QTest::newRow("overpay with >") << "20"
                                    << "30"
                                    << "30"
                                    << "noshort"
                                    << "20:T:0:P"
                                    << "10:F"
                                    << "10";
    // 30 cannot cover the 50, and with this switch the charge behind it is not tried.
    QTest::newRow("first applicable only") << "50;20"
                                           << "30"
                                           << "30"
                                           << "noshort,firstonly"
                                           << "50:F:0:-;20:F:0:-"
                                           << "30:F"
                                           << "30";
    // Without that switch the 50 is passed over and the 20 behind it is paid.
    QTest::newRow("not first only") << "50;20"
                                    << "30"
                                    << "30"
                                    << "noshort"
                                    << "50:F:0:-;20:T:0:P"
                                    << "10:F"
                                    << "10";
    // By default a negative charge is left open and the payment untouched.
    QTest::newRow("negative charge skipped") << "-10"
                                             << "30"
                                             << "30"
                                             << ""
                                             << "-10:F:0:-"
                                             << "30:F"
                                             << "30";
    // Paying a charge of -10 adds to the credit: 30 - (-10) = 40.
    QTest::newRow("negative charge paid") << "-10"
                                          << "30"
                                          << "30"
                                          << "negative"
                                          << "-10:T:0:P"
                                          << "40:F"
                                          << "40";
    QTest::newRow("zero charge skipped") << "0"
                                         << "30"
                                         << "30"
                                         << ""
                                         << "0:F:0:-"
                                         << "30:F"
                                         << "30";
    // The charge is marked as paid by the payment although the credit does not move.
    QTest::newRow("zero charge paid") << "0"
                                      << "30"
                                      << "30"
                                      << "zero"
                                      << "0:T:0:P"
                                      << "30:F"
                                      << "30";
    // There is no payment row: the balance of 40 pays 25 and 15 and ends at 0. The credit column
    // stays empty because decisions() has no payment to compare it with.
    QTest::newRow("credit balance pays through -2") << "25;15"
                                                    << "-"
                                                    << "40"
                                                    << "addpositive"
                                                    << "25:T:0:S;15:T:0:S"
                                                    << ""
                                                    << "0";
}

void DuesApplierDbTest::decisions()
{
    QFETCH(QString, charges);
    QFETCH(QString, payment);
    QFETCH(QString, balance);
    QFETCH(QString, rules);
    QFETCH(QString, expected);
    QFETCH(QString, credit);
    QFETCH(QString, balanceAfter);

    auto r = KrqPaymentApplier::DefaultRules();
    const QStringList switches = rules.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // These five rules are set either way, so the results do not hang on the edition's defaults
    // for them. "noshort" is the one word that turns its rule off; the others turn theirs on.
    r.ShortForChargeOK = !switches.contains(QStringLiteral("noshort"));
    r.PartialChargeOK = switches.contains(QStringLiteral("partial"));
    r.FirstApplicableChargeOnly = switches.contains(QStringLiteral("firstonly"));
    r.PayNegativeCharges = switches.contains(QStringLiteral("negative"));
    r.AllowZeroCharges = switches.contains(QStringLiteral("zero"));
    // The row that pays from the balance needs both rules changed together.
    if (switches.contains(QStringLiteral("addpositive"))) {
        r.AddPositiveCredits = true;
        r.NoCredit = false;
    }

    appliertest::Rows &rows = *m_rows;
    // The balance given in the row already includes the payment's credit; nothing is added to it
    // later.
    const int member = rows.member(Decimal::fromString(balance));
    const int batch = rows.batch();
    // Each charge gets the next day as its charge date, which makes the order in the data the
    // paying order.
    int day = 1;
    for (const QString &c : charges.split(QLatin1Char(';'))) {
        const QStringList parts = c.split(QLatin1Char('/'));
        rows.charge(member, QStringLiteral("MD"), Decimal::fromString(parts[0]),
                    parts.size() > 1 ? parts[1].toInt() : 0, at(2024, 1, 31), at(2024, 1, day++));
    }
    // Zero means that no payment was written, and chooses the "All" run and the -2 checks further
    // down.
    int key = 0;
    if (payment != QStringLiteral("-"))
        key = rows.payment(member, batch, Decimal::fromString(payment));

    dues::ApplyPaymentsSelection selection = applierOneMember(member);
    if (key == 0) {
        // An "All" run kept to this member by its status.
        selection.Which = ApplySelection::All;
        rows.exec(QStringLiteral("UPDATE MEMBER SET MEMBER_STATUS_CODE = 'Z' WHERE "
                                 "MEMBER_TABLE_ID = ?"),
                  {member});
        r.MemberStatusList = QStringList{QStringLiteral("Z")};
    }
    // The rules are passed by copy, so `r` can be used again for the second run.
    QVERIFY(applier(r)->Run(selection));

    // Sorted by charge date, so the rows come back in paying order. A split part follows its
    // remainder, which keeps the key of the original charge.
    QString got = rows.rows(QStringLiteral("SELECT CHARGE_AMOUNT, APPLIED, CONTROL_FLAG, "
                                           "PAYMENT_TABLE_ID FROM CHARGE WHERE MEMBER_TABLE_ID = ? "
                                           "ORDER BY CHARGE_DATE, CHARGE_TABLE_ID"),
                            {member});
    if (key != 0)
        got.replace(QStringLiteral(":%1").arg(key), QStringLiteral(":P"));
    // An amount stands first in its row, with no ':' before it, so one such as -20 is not caught
    // by this.
    got.replace(QStringLiteral(":-2"), QStringLiteral(":S"));
    QCOMPARE(got, expected);
    if (key != 0)
        QCOMPARE(rows.rows(QStringLiteral("SELECT CREDIT_AMOUNT, APPLIED FROM PAYMENT WHERE "
                                          "PAYMENT_TABLE_ID = ?"),
                           {key}),
                 credit);
    QCOMPARE(Decimal::fromString(rows.value(
                 QStringLiteral("SELECT CREDIT_BALANCE FROM MEMBER WHERE MEMBER_TABLE_ID = ?"),
                 {member})),
             Decimal::fromString(balanceAfter));
    // A split part names its charge as master.
    QCOMPARE(rows.value(QStringLiteral("SELECT COUNT(*) FROM CHARGE P WHERE P.MEMBER_TABLE_ID = ? "
                                       "AND P.CONTROL_FLAG = 132096 AND NOT EXISTS (SELECT * "
                                       "FROM CHARGE M WHERE M.CHARGE_TABLE_ID = "
                                       "P.MASTER_CHARGE_TABLE_ID AND M.CONTROL_FLAG = 132102)"),
                        {member}),
             QStringLiteral("0"));
    // Just one data row comes here. The audit query does not name a member, so a second row of
    // this kind would also find this one's entry under -2.
    if (key == 0) {
        // The in-memory payment leaves its audit row under transaction -2.
        QCOMPARE(rows.rows(QStringLiteral("SELECT OLD_VALUE, NEW_VALUE FROM AUTO_AUDIT WHERE "
                                          "TRANSACTION_TABLE_ID = -2 AND TABLE_NAME = 'MEMBER'")),
                 QStringLiteral("40:0"));
        QCOMPARE(m_applier->Counters().CreditsDone, 1);
    }
    // A second run changes nothing.
    const QString before = rows.rows(QStringLiteral("SELECT CHARGE_AMOUNT, APPLIED, "
                                                    "PAYMENT_TABLE_ID FROM CHARGE WHERE "
                                                    "MEMBER_TABLE_ID = ? ORDER BY 1, 2"),
                                     {member});
    // The run from the balance is not repeated; with a real payment the amounts, marks and payment
    // keys must come out the same.
    if (key != 0) {
        QVERIFY(applier(r)->Run(selection));
        QCOMPARE(rows.rows(QStringLiteral("SELECT CHARGE_AMOUNT, APPLIED, PAYMENT_TABLE_ID FROM "
                                          "CHARGE WHERE MEMBER_TABLE_ID = ? ORDER BY 1, 2"),
                           {member}),
                 before);
    }
}

void DuesApplierDbTest::historyRowsAndRepeat()
{
    appliertest::Rows &rows = *m_rows;
    // A balance of 120 covers the two payments of 60 made below.
    const int member = rows.member(Decimal(120));
    const int batch = rows.batch();
    // A count of 3 with a paid-thru date at the end of March covers January, February and March,
    // which gives the three history rows expected.
    rows.charge(member, QStringLiteral("HD"), Decimal(60), 0, at(2024, 3, 31), at(2024, 1, 1), 3);
    const int first = rows.payment(member, batch, Decimal(60));
    QVERIFY(applier(KrqPaymentApplier::DefaultRules())->Run(applierOneMember(member)));
    const QString history = QStringLiteral("SELECT EXTRACT(MONTH FROM HISTORY_DATE), FIELD_CODE, "
                                           "PARAMETER_STRING FROM MEMBER_HISTORY WHERE "
                                           "MEMBER_TABLE_ID = ? ORDER BY HISTORY_DATE");
    QCOMPARE(rows.rows(history, {member}), QStringLiteral("1:PAID:CK;2:PAID:CK;3:PAID:CK"));
    QCOMPARE(m_applier->Counters().HistoryDone, 3);
    // The same months paid again are marked.
    rows.charge(member, QStringLiteral("HD"), Decimal(60), 0, at(2024, 3, 31), at(2024, 1, 2), 3);
    rows.payment(member, batch, Decimal(60), at(2024, 1, 6));
    QVERIFY(applier(KrqPaymentApplier::DefaultRules())->Run(applierOneMember(member)));
    // Still three rows, not six: the second payment changes the existing ones from CK to D.
    QCOMPARE(rows.rows(history, {member}), QStringLiteral("1:PAID:D;2:PAID:D;3:PAID:D"));
    Q_UNUSED(first);
    // A count type with a history field cannot step periods: the run stops, the member unchanged.
    rows.exec(
        QStringLiteral("UPDATE CHARGE_TYPE SET FIELD_CODE_2 = 'CNT' WHERE CHARGE_CODE = 'FE'"));
    // Member, fee and payment stay in place for both runs below; only the charge type's setting
    // differs between them.
    const int other = rows.member(Decimal(10));
    const int fee = rows.charge(other, QStringLiteral("FE"), Decimal(10));
    rows.payment(other, batch, Decimal(10));
    QVERIFY_THROWS_EXCEPTION(
        Exception, applier(KrqPaymentApplier::DefaultRules())->Run(applierOneMember(other)));
    // Put back for the run below and for later tests, which share this database.
    rows.exec(
        QStringLiteral("UPDATE CHARGE_TYPE SET FIELD_CODE_2 = NULL WHERE CHARGE_CODE = 'FE'"));
    // The charge must still be open, or the run after this would have nothing to show.
    QCOMPARE(
        rows.value(QStringLiteral("SELECT APPLIED FROM CHARGE WHERE CHARGE_TABLE_ID = ?"), {fee}),
        QStringLiteral("F"));
    // Without a history field and with a count type: paid, no history, no paid-thru write.
    QVERIFY(applier(KrqPaymentApplier::DefaultRules())->Run(applierOneMember(other)));
    QCOMPARE(
        rows.value(QStringLiteral("SELECT APPLIED FROM CHARGE WHERE CHARGE_TABLE_ID = ?"), {fee}),
        QStringLiteral("T"));
    // These counters belong to the last run alone, because applier() made a new instance for it.
    QCOMPARE(m_applier->Counters().PaidthruDone, 0);
    QCOMPARE(m_applier->Counters().HistoryDone, 0);
}

void DuesApplierDbTest::auditRowOfATransactionIsUpdated_data()
{
    QTest::addColumn<bool>("twoPayments");
    QTest::addColumn<QString>("restricted");
    QTest::addColumn<QString>("expected");
    // Field name, old value, new value. In each variant the balance goes from 30 over 10 to 0, so
    // one row has to read 30:0; a row for each change would give 30:10 and 10:0.
    const QString credit = QStringLiteral("CREDIT_BALANCE:30:0");
    // Rows come back ordered by field name, which puts CREDIT_BALANCE first.
    const QString both = credit + QStringLiteral(";RESTRICTED_CREDIT_BALANCE:30:0");
    QTest::newRow("a later run") << false << "F" << credit;
    QTest::newRow("a later run, restricted") << false << "T" << both;
    QTest::newRow("two payments of one transaction") << true << "F" << credit;
    QTest::newRow("two payments of one transaction, restricted") << true << "T" << both;
}

void DuesApplierDbTest::auditRowOfATransactionIsUpdated()
{
    // The balance's audit row of a transaction is written once: a later change through the same
    // transaction, in a later run or by its next payment in the same run, updates its new value.
    QFETCH(bool, twoPayments);
    QFETCH(QString, restricted);
    QFETCH(QString, expected);
    appliertest::Rows &rows = *m_rows;
    const int member = rows.member(Decimal(30));
    // Set for unrestricted payments too: those variants expect no audit row for this field, so
    // such a payment must leave it alone.
    rows.exec(QStringLiteral("UPDATE MEMBER SET RESTRICTED_CREDIT_BALANCE = 30 WHERE "
                             "MEMBER_TABLE_ID = ?"),
              {member});
    const int batch = rows.batch();
    rows.charge(member, QStringLiteral("MD"), Decimal(20));
    // The returned key names both the payment and its transaction. The amount is 30 for two runs,
    // or 20 with another 10 written below.
    const int transaction = rows.payment(member, batch, Decimal(twoPayments ? 20 : 30),
                                         at(2024, 1, 5), QString(), {}, restricted);
    dues::ApplyPaymentsRules rules = KrqPaymentApplier::DefaultRules();
    // With short payment on, the payment of 20 would go on and settle the 10 as well, as in the
    // "exact match" case, and leave nothing for the second payment.
    rules.ShortForChargeOK = false;
    if (twoPayments) {
        rows.charge(member, QStringLiteral("MD"), Decimal(10), 0, at(2024, 2, 29), at(2024, 2, 1));
        // Written by hand because this payment has to hang on the transaction that exists already,
        // under a key of its own.
        rows.exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, "
                                 "PAYMENT_TYPE_CODE, PAYMENT_AMOUNT, CREDIT_AMOUNT, APPLIED, "
                                 "RESTRICTED) VALUES (?, ?, 'CK', 10, 10, 'F', ?)"),
                  {rows.key(), transaction, restricted});
    } else {
        // This run uses 20 of the 30. The charge added after it takes the remaining 10 in the run
        // below, through the same transaction.
        QVERIFY(applier(rules)->Run(applierOneMember(member)));
        rows.charge(member, QStringLiteral("MD"), Decimal(10), 0, at(2024, 2, 29), at(2024, 2, 1));
    }
    QVERIFY(applier(rules)->Run(applierOneMember(member)));
    QCOMPARE(rows.rows(QStringLiteral("SELECT FIELD_NAME, OLD_VALUE, NEW_VALUE FROM AUTO_AUDIT "
                                      "WHERE TRANSACTION_TABLE_ID = ? ORDER BY FIELD_NAME"),
                       {transaction}),
             expected);
    // Both charges must be settled, which shows that the single audit row covers two changes.
    QCOMPARE(rows.value(QStringLiteral("SELECT COUNT(*) FROM CHARGE WHERE MEMBER_TABLE_ID = ? AND "
                                       "APPLIED = 'T'"),
                        {member}),
             QStringLiteral("2"));
}

void DuesApplierDbTest::paidThruSetBackIsKeptAndLogged()
{
    appliertest::Rows &rows = *m_rows;
    const int member = rows.member(Decimal(20));
    const int batch = rows.batch();
    // The date on record, end of June, lies after the end of February that the charge below pays
    // to.
    rows.paymentDate(member, QStringLiteral("MD"), at(2024, 6, 30));
    rows.charge(member, QStringLiteral("MD"), Decimal(20), 0, at(2024, 2, 29));
    const int key = rows.payment(member, batch, Decimal(20));
    QVERIFY(applier(KrqPaymentApplier::DefaultRules())->Run(applierOneMember(member)));
    // The earlier month wins: February is stored together with the key of the payment that set it.
    QCOMPARE(rows.rows(QStringLiteral("SELECT EXTRACT(MONTH FROM PAID_THRU_DATE), "
                                      "PAYMENT_TABLE_ID FROM MEMBER_PAYMENT_DATE WHERE "
                                      "MEMBER_TABLE_ID = ?"),
                       {member}),
             QStringLiteral("2:%1").arg(key));
    QCOMPARE(m_applier->Counters().PaidthruDone, 1);
    // The log has to hold the exact message, with the old date before the new one.
    QVERIFY(m_log.contains(dues::applier_messages::PaidThruSetBack(
        member, QStringLiteral("MD"), QDate(2024, 6, 30), QDate(2024, 2, 29))));
}

void DuesApplierDbTest::voidedActivityBecomesX()
{
    appliertest::Rows &rows = *m_rows;
    const int member = rows.member(Decimal(30));
    const int batch = rows.batch();
    // Nothing to pay, yet the code changes.
    const int key = rows.payment(member, batch, Decimal(30), at(2024, 1, 5), QStringLiteral("V"));
    QVERIFY(applier(KrqPaymentApplier::DefaultRules())->Run(applierOneMember(member)));
    // The payment's key is also the key of its transaction, so it can be used here directly.
    QCOMPARE(rows.value(QStringLiteral("SELECT ACTIVITY_CODE FROM MEMBER_TRANSACTION WHERE "
                                       "TRANSACTION_TABLE_ID = ?"),
                        {key}),
             QStringLiteral("X"));
}

void DuesApplierDbTest::noAtTheQuestionWritesNothing()
{
    appliertest::Rows &rows = *m_rows;
    const int member = rows.member(Decimal(30));
    const int batch = rows.batch();
    const int charge = rows.charge(member, QStringLiteral("MD"), Decimal(30));
    rows.payment(member, batch, Decimal(30));
    auto *a = applier(KrqPaymentApplier::DefaultRules());
    // A value of -1 left in place would show that the question was not asked at all.
    int asked = -1;
    // Refuses the run after noting the count it was asked about, which is 1 for this batch with
    // one member and one payment.
    a->Confirm = [&](int count) {
        asked = count;
        return false;
    };
    dues::ApplyPaymentsSelection s;
    s.TargetBatchID = QString::number(batch);
    // A refusal makes Run return false; it does not throw.
    QVERIFY(!a->Run(s));
    QCOMPARE(asked, 1);
    QCOMPARE(rows.value(QStringLiteral("SELECT APPLIED FROM CHARGE WHERE CHARGE_TABLE_ID = ?"),
                        {charge}),
             QStringLiteral("F"));
}

void DuesApplierDbTest::illegalBatchId()
{
    dues::ApplyPaymentsSelection s;
    // Digits followed by a letter: the id must be refused as a whole, not read as 12.
    s.TargetBatchID = QStringLiteral("12x");
    // The macro checks the exception's type and that it comes at all. The second run below is
    // there to read its message.
    QVERIFY_THROWS_EXCEPTION(Exception, applier(KrqPaymentApplier::DefaultRules())->Run(s));
    try {
        applier(KrqPaymentApplier::DefaultRules())->Run(s);
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), dues::applier_messages::SIllegalBatchId);
    }
}

void DuesApplierDbTest::commitsEvery500Members()
{
    appliertest::Rows &rows = *m_rows;
    const int batch = rows.batch(at(2023, 5, 31));
    {
        // 1,000 members with one payment each, written in one go.
        fb::Transaction t(m_a);
        // The three statements are prepared once and executed with new values for each member, all
        // in one transaction.
        fb::Statement mt(m_a, t,
                         QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                                        "MEMBER_TABLE_ID, TRANSACTION_BATCH_TABLE_ID, "
                                        "TRANSACTION_DATE) VALUES (?, ?, ?, ?)"));
        fb::Statement p(m_a, t,
                        QStringLiteral("INSERT INTO PAYMENT (PAYMENT_TABLE_ID, "
                                       "TRANSACTION_TABLE_ID, PAYMENT_AMOUNT, CREDIT_AMOUNT, "
                                       "APPLIED) VALUES (?, ?, 5, 5, 'F')"));
        fb::Statement m(m_a, t,
                        QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, CREDIT_BALANCE) "
                                       "VALUES (?, 5)"));
        for (int i = 0; i < 1000; ++i) {
            // These ids stay below 700000, where applierStateSQL starts to read, so the members do
            // not show up in the random test on the same database.
            const int id = 500000 + i;
            // Member, then transaction, then payment, so that a row does not refer to one that is
            // not there yet.
            m.setValues({id});
            m.execute();
            mt.setValues({id, id, batch, at(2023, 5, 1)});
            mt.execute();
            p.setValues({id, id});
            p.execute();
        }
        // Needed before the run: the applier commits transactions of its own, and Firebird does
        // not show them uncommitted rows of another.
        t.commit();
    }
    auto *a = applier(KrqPaymentApplier::DefaultRules());
    QList<int> commits;
    // Notes the position reported with each commit, in order.
    a->OnCommit = [&](int position) { commits << position; };
    dues::ApplyPaymentsSelection s;
    s.TargetBatchID = QString::number(batch);
    QVERIFY(a->Run(s));
    // One commit after 500 members, one after 1,000, and a last one at the end of the run,
    // reported as one past the last member.
    QCOMPARE(commits, (QList<int>{500, 1000, 1001}));
    // None of these members has a charge, so a member is counted even when there is nothing to
    // settle.
    QCOMPARE(a->Counters().Members, 1000);
}

void DuesApplierDbTest::failureLeavesNoneOfTheMembersWrites()
{
    appliertest::Rows &rows = *m_rows;
    const int batch = rows.batch(at(2022, 1, 31));
    // Two members with the same rows: a charge of 20, a charge of 30 and a payment of 50 that
    // covers both exactly.
    int members[2];
    int charges[2][2];
    for (int i = 0; i < 2; ++i) {
        members[i] = rows.member(Decimal(50));
        charges[i][0] = rows.charge(members[i], QStringLiteral("MD"), Decimal(20));
        charges[i][1] = rows.charge(members[i], QStringLiteral("HD"), Decimal(30), 0,
                                    at(2024, 1, 31), at(2024, 1, 2));
        rows.payment(members[i], batch, Decimal(50));
    }
    auto *a = applier(KrqPaymentApplier::DefaultRules());
    // The second member fails after its first charge was written.
    int charged = 0;
    // Called with the name of the statement about to run. Each member updates two charges, so the
    // first two counts belong to the first member and the fourth is the second member's second
    // charge. Statements with other names do not raise the counter.
    a->BeforeStatement = [&](const char *what) {
        if (QByteArray(what) == "ChargeEditQuery" && ++charged == 4)
            throw Exception(QStringLiteral("injected"));
    };
    dues::ApplyPaymentsSelection s;
    s.TargetBatchID = QString::number(batch);
    // The exception leaves Run and reaches the caller. Far fewer than 500 members have passed, and
    // still the first member's work has to be kept.
    QVERIFY_THROWS_EXCEPTION(Exception, a->Run(s));
    // For each charge: whether it is applied, the number of history rows of its member, and the
    // credit left on the member's payment.
    const QString state = QStringLiteral("SELECT C.APPLIED, (SELECT COUNT(*) FROM MEMBER_HISTORY H "
                                         "WHERE H.MEMBER_TABLE_ID = C.MEMBER_TABLE_ID), "
                                         "(SELECT P.CREDIT_AMOUNT FROM PAYMENT P JOIN "
                                         "MEMBER_TRANSACTION T ON T.TRANSACTION_TABLE_ID = "
                                         "P.TRANSACTION_TABLE_ID WHERE T.MEMBER_TABLE_ID = "
                                         "C.MEMBER_TABLE_ID) FROM CHARGE C WHERE "
                                         "C.CHARGE_TABLE_ID IN (?, ?) ORDER BY C.CHARGE_TABLE_ID");
    // The first member is committed, the second has none of its writes.
    QCOMPARE(rows.rows(state, {charges[0][0], charges[0][1]}), QStringLiteral("T:1:0;T:1:0"));
    // Both charges open, no history and the full 50 of credit: the charge of 20 had been updated
    // before the failure, and that is gone as well.
    QCOMPARE(rows.rows(state, {charges[1][0], charges[1][1]}), QStringLiteral("F:0:50;F:0:50"));
    // The audit rows are written in the same transaction as the settlements, so they must be gone
    // too.
    QCOMPARE(rows.value(QStringLiteral("SELECT COUNT(*) FROM AUTO_AUDIT A JOIN MEMBER_TRANSACTION "
                                       "T ON T.TRANSACTION_TABLE_ID = A.TRANSACTION_TABLE_ID "
                                       "WHERE T.MEMBER_TABLE_ID = ?"),
                        {members[1]}),
             QStringLiteral("0"));
}

void DuesApplierDbTest::voidUndoesSettlements()
{
    appliertest::Rows &rows = *m_rows;
    const int member = rows.member(Decimal(80));
    const int batch = rows.batch();
    // Gives the member a paid-thru row with a known date, which the void has to bring back.
    rows.paymentDate(member, QStringLiteral("MD"), at(2023, 12, 31));
    rows.charge(member, QStringLiteral("MD"), Decimal(20), 0, at(2024, 1, 31));
    rows.charge(member, QStringLiteral("MD"), Decimal(50), 1024, at(2024, 2, 29), at(2024, 1, 2));
    // Puts charges, balance and paid-thru row into one string, so that the states before and after
    // can be compared whole. Charges of a voided transaction are left out, because the split part
    // stays in the table after the void.
    const QString state = QStringLiteral(
        "SELECT (SELECT LIST(CHARGE_AMOUNT || '/' || APPLIED || '/' || COALESCE(PAYMENT_TABLE_ID, "
        "0) "
        "|| '/' || CONTROL_FLAG, ' ') FROM (SELECT * FROM CHARGE C WHERE MEMBER_TABLE_ID = "
        "M.MEMBER_TABLE_ID AND NOT EXISTS (SELECT * FROM MEMBER_TRANSACTION T WHERE "
        "T.TRANSACTION_TABLE_ID = C.TRANSACTION_TABLE_ID AND T.VOIDED = 'T') "
        "ORDER BY CHARGE_TABLE_ID)), M.CREDIT_BALANCE, D.PAID_THRU_DATE, "
        "D.PAYMENT_TABLE_ID, D.PAID_AMOUNT FROM MEMBER M JOIN MEMBER_PAYMENT_DATE D ON "
        "D.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID WHERE M.MEMBER_TABLE_ID = ?");
    // Taken before the payment exists: this is the state the void must return to, with a balance
    // of 80.
    const QString before = rows.rows(state, {member});
    const int key = rows.payment(member, batch, Decimal(40));
    // Adds the payment's 40 to the balance, which stands at 120 when the applier starts.
    rows.exec(QStringLiteral("UPDATE MEMBER SET CREDIT_BALANCE = CREDIT_BALANCE + 40 WHERE "
                             "MEMBER_TABLE_ID = ?"),
              {member});
    auto r = KrqPaymentApplier::DefaultRules();
    r.PartialChargeOK = true;
    QVERIFY(applier(r)->Run(applierOneMember(member)));
    // 20 paid in full, 20 of 50 in part.
    QCOMPARE(rows.value(QStringLiteral("SELECT COUNT(*) FROM CHARGE WHERE MEMBER_TABLE_ID = ?"),
                        {member}),
             QStringLiteral("3"));
    // Makes sure that the run changed something; otherwise the comparison after the void would
    // prove nothing.
    QVERIFY(rows.rows(state, {member}) != before);
    // The void's statement.
    rows.exec(QStringLiteral("UPDATE MEMBER_TRANSACTION SET VOIDED = 'T', ADJUSTMENT_CODE = 'V' "
                             "WHERE TRANSACTION_TABLE_ID = ?"),
              {key});
    // The UPDATE above is the one statement the test sends, so the triggers have restored the
    // charges, the balance and the paid-thru row.
    QCOMPARE(rows.rows(state, {member}), before);
    // The voided payment does not get its 40 back as credit: it ends at 0 and applied, so a later
    // run has nothing to spend from it.
    QCOMPARE(rows.rows(QStringLiteral("SELECT CREDIT_AMOUNT, APPLIED FROM PAYMENT WHERE "
                                      "PAYMENT_TABLE_ID = ?"),
                       {key}),
             QStringLiteral("0:T"));
    // Nothing is deleted: the part stays, a row of the voided payment.
    QCOMPARE(rows.rows(QStringLiteral("SELECT CHARGE_AMOUNT, PAYMENT_TABLE_ID FROM CHARGE WHERE "
                                      "MEMBER_TABLE_ID = ? AND CONTROL_FLAG = 132096"),
                       {member}),
             QStringLiteral("20:%1").arg(key));
}

void DuesApplierDbTest::voidAfterTheChargeWasSettledElsewhere()
{
    appliertest::Rows &rows = *m_rows;
    const int member = rows.member();
    const int batch = rows.batch();
    // Flag 1024 makes the charge of 100 partly payable, which the split below depends on.
    const int charge = rows.charge(member, QStringLiteral("MD"), Decimal(100), 1024);
    auto r = KrqPaymentApplier::DefaultRules();
    r.PartialChargeOK = true;
    // Writes a payment, adds it to the balance, runs the applier and returns the payment's key.
    // The day sets the order in which payments follow one another.
    const auto pay = [&](Decimal amount, int day) {
        const int key = rows.payment(member, batch, amount, at(2024, 1, day));
        rows.exec(QStringLiteral("UPDATE MEMBER SET CREDIT_BALANCE = CREDIT_BALANCE + ? WHERE "
                                 "MEMBER_TABLE_ID = ?"),
                  {amount, member});
        // Throws because QVERIFY's bare return would not compile in a lambda that returns a key.
        if (!applier(r)->Run(applierOneMember(member)))
            throw std::runtime_error("the run did not start");
        return key;
    };
    // CHARGE_BALANCE is negative for a debt, so "-60:10" reads as 60 owed with 10 of credit.
    const QString balance = QStringLiteral("SELECT S.CHARGE_BALANCE, M.CREDIT_BALANCE FROM "
                                           "MEMBER_CHARGE_STATUS S JOIN MEMBER M ON "
                                           "M.MEMBER_TABLE_ID = S.MEMBER_TABLE_ID WHERE "
                                           "S.MEMBER_TABLE_ID = ? AND S.CHARGE_CODE = 'MD'");
    // A pays 60 of the 100 as a split part, B the other 40 and keeps 10.
    const int a = pay(Decimal(60), 5);
    // The open remainder is 100 - 60 = 40, so 50 - 40 leaves the 10 of credit.
    const int b = pay(Decimal(50), 6);
    QCOMPARE(rows.rows(balance, {member}), QStringLiteral("0:10"));
    // Applied rows come first because 'T' sorts after 'F' and the order is descending; rows
    // without a payment would go last.
    const QString charges = QStringLiteral("SELECT CHARGE_AMOUNT, APPLIED, COALESCE("
                                           "PAYMENT_TABLE_ID, 0) FROM CHARGE WHERE "
                                           "MEMBER_TABLE_ID = ? ORDER BY APPLIED DESC, "
                                           "PAYMENT_TABLE_ID NULLS LAST");
    QCOMPARE(rows.rows(charges, {member}), QStringLiteral("60:T:%1;40:T:%2").arg(a).arg(b));

    // A's part can no longer be merged back into the original charge, because B has settled what
    // was left of it.
    rows.exec(QStringLiteral("UPDATE MEMBER_TRANSACTION SET VOIDED = 'T', ADJUSTMENT_CODE = 'V' "
                             "WHERE TRANSACTION_TABLE_ID = ?"),
              {a});
    // 60 owed again as an item of its own; B keeps the 40 it settled and its 10 of credit.
    QCOMPARE(rows.rows(balance, {member}), QStringLiteral("-60:10"));
    // The old part of 60 still names A, and an open row of 60 without a payment is added beside
    // it.
    QCOMPARE(rows.rows(charges, {member}), QStringLiteral("60:T:%1;40:T:%2;60:F:0").arg(a).arg(b));
    QCOMPARE(rows.rows(QStringLiteral("SELECT CREDIT_AMOUNT, APPLIED FROM PAYMENT WHERE "
                                      "PAYMENT_TABLE_ID IN (?, ?) ORDER BY PAYMENT_TABLE_ID"),
                       {a, b}),
             QStringLiteral("0:T;10:F"));
    // The new item takes the original's 1024, so it can be split in its turn.
    QCOMPARE(rows.value(QStringLiteral("SELECT CONTROL_FLAG FROM CHARGE WHERE "
                                       "MEMBER_TABLE_ID = ? AND APPLIED = 'F'"),
                        {member}),
             QStringLiteral("1024"));
    // It names the original charge as its master, although that charge is itself settled.
    QCOMPARE(rows.value(QStringLiteral("SELECT MASTER_CHARGE_TABLE_ID FROM CHARGE WHERE "
                                       "MEMBER_TABLE_ID = ? AND APPLIED = 'F'"),
                        {member}),
             QString::number(charge));
    // The recalculation agrees with the kept status, and the item is paid like any other.
    rows.exec(QStringLiteral("EXECUTE PROCEDURE RECALC_MEMBER_CHARGE_STATUS(?)"), {member});
    // Recalculating from the rows must not change what the triggers kept up to date step by step.
    QCOMPARE(rows.rows(balance, {member}), QStringLiteral("-60:10"));
    // B's 10 and 50 of C pay it; C keeps 10.
    pay(Decimal(60), 7);
    QCOMPARE(rows.rows(balance, {member}), QStringLiteral("0:10"));
}

namespace {

// A charge to be written, with its key fixed in advance so that both databases get the same one.
// `month` is the month of 2024 it pays to.
struct ApplierPlanCharge
{
    int key;
    Decimal amount;
    int flag;
    int month;
};

// A payment to be written. Its key is also used for its transaction, and `day` is its day in
// February 2024.
struct ApplierPlanPayment
{
    int key;
    Decimal amount;
    int day;
};

struct ApplierPlanMember
{
    int key;
    // Credit the member has before any payment of the plan.
    Decimal balance;
    std::vector<ApplierPlanCharge> charges;
    std::vector<ApplierPlanPayment> payments;
};

// Builds the plan in memory, so that the same data can be written to two databases. A fixed seed
// gives the same plan on each run.
std::vector<ApplierPlanMember> applierPlan(quint32 seed, int members)
{
    QRandomGenerator random(seed);
    std::vector<ApplierPlanMember> plan;
    // One counter serves members, charges and payments, so no key is used twice, even across
    // tables.
    int key = 700000;
    for (int m = 0; m < members; ++m) {
        ApplierPlanMember member{key++, Decimal(random.bounded(0, 100)), {}, {}};
        // bounded() leaves out its upper end: one to four charges here, and none to three payments
        // below.
        const int charges = random.bounded(1, 5);
        // Braced initializers are evaluated from left to right, so the random numbers are drawn in
        // the same order with any compiler. About half of the charges get flag 1024 and can be
        // split.
        for (int c = 0; c < charges; ++c)
            member.charges.push_back({key++, Decimal::fromRaw(random.bounded(500, 6000) * 100),
                                      random.bounded(2) ? 1024 : 0, random.bounded(1, 13)});
        const int payments = random.bounded(0, 4);
        // Days rise with the index, so the last payment in the vector is also the latest, which is
        // the one voided or left out later.
        for (int p = 0; p < payments; ++p)
            member.payments.push_back(
                {key++, Decimal::fromRaw(random.bounded(1000, 8000) * 100), p + 1});
        plan.push_back(member);
    }
    return plan;
}

/// Writes the plan; the last payment of each member is left out when `withoutLast` is set.
void applierWritePlan(fb::Attachment &db, const std::vector<ApplierPlanMember> &plan, int batch,
                      bool withoutLast)
{
    appliertest::Rows rows(db);
    for (const ApplierPlanMember &m : plan) {
        // The balance is the opening credit plus the payments really written, so a payment left
        // out is missing from the balance too.
        Decimal total = m.balance;
        // The check for an empty vector keeps the unsigned size from wrapping round to a huge
        // count.
        const size_t count = m.payments.size() - (withoutLast && !m.payments.empty() ? 1 : 0);
        for (size_t i = 0; i < count; ++i)
            total += m.payments[i].amount;
        rows.exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, CREDIT_BALANCE) VALUES "
                                 "(?, ?)"),
                  {m.key, total});
        // A paid-thru row with neither date nor amount, ready for the applier to fill.
        rows.exec(QStringLiteral("INSERT INTO MEMBER_PAYMENT_DATE (MEMBER_TABLE_ID, CHARGE_CODE) "
                                 "VALUES (?, 'MD')"),
                  {m.key});
        // The paid-thru date is the last day of the month, found as the first of the month plus
        // one month less one day: month 2 gives 29 February 2024.
        for (const ApplierPlanCharge &c : m.charges)
            rows.exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                                     "CHARGE_CODE, CHARGE_AMOUNT, CHARGE_QUANTITY, CONTROL_FLAG, "
                                     "PAID_THRU_DATE, CHARGE_DATE, APPLIED, CHARGE_ORIGIN) VALUES "
                                     "(?, ?, 'MD', ?, 1, ?, ?, ?, 'F', 'O')"),
                      {c.key, m.key, c.amount, c.flag,
                       QDateTime(QDate(2024, c.month, 1).addMonths(1).addDays(-1), QTime(0, 0)),
                       at(2024, 1, 1)});
        for (size_t i = 0; i < count; ++i) {
            const ApplierPlanPayment &p = m.payments[i];
            // The transaction takes the payment's key, which lets a void address it by that key.
            rows.exec(QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                                     "MEMBER_TABLE_ID, TRANSACTION_BATCH_TABLE_ID, "
                                     "TRANSACTION_DATE) VALUES (?, ?, ?, ?)"),
                      {p.key, m.key, batch, at(2024, 2, p.day)});
            // The credit starts equal to the full amount, since nothing has been applied yet.
            rows.exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, "
                                     "PAYMENT_AMOUNT, CREDIT_AMOUNT, APPLIED) VALUES "
                                     "(?, ?, ?, ?, 'F')"),
                      {p.key, p.key, p.amount, p.amount});
        }
    }
}

// A snapshot of charges (C), balances (M), paid-thru rows (D) and payments (P), each branch with
// the same eight columns. Keys of split parts are shown as 0 because the run hands them out, and
// they may differ between databases. Rows of voided transactions are left out, as they stay in the
// table after a void but do not exist in the twin. Sorting by every column makes the text
// independent of storage order.
const QString applierStateSQL = QStringLiteral(
    "SELECT 'C', C.MEMBER_TABLE_ID, CASE WHEN C.CONTROL_FLAG = 132096 THEN 0 ELSE "
    "C.CHARGE_TABLE_ID END, C.CHARGE_AMOUNT, C.APPLIED, C.PAYMENT_TABLE_ID, C.CONTROL_FLAG, "
    "C.MASTER_CHARGE_TABLE_ID FROM CHARGE C WHERE C.MEMBER_TABLE_ID >= 700000 AND NOT EXISTS "
    "(SELECT * FROM MEMBER_TRANSACTION T WHERE T.TRANSACTION_TABLE_ID = C.TRANSACTION_TABLE_ID "
    "AND T.VOIDED = 'T') "
    "UNION ALL SELECT 'M', MEMBER_TABLE_ID, 0, CREDIT_BALANCE, '', 0, 0, 0 FROM MEMBER "
    "WHERE MEMBER_TABLE_ID >= 700000 "
    "UNION ALL SELECT 'D', MEMBER_TABLE_ID, 0, PAID_AMOUNT, CAST(PAID_THRU_DATE AS VARCHAR(30)), "
    "PAYMENT_TABLE_ID, 0, 0 FROM MEMBER_PAYMENT_DATE WHERE MEMBER_TABLE_ID >= 700000 "
    "UNION ALL SELECT 'P', PAYMENT_TABLE_ID, 0, CREDIT_AMOUNT, APPLIED, 0, 0, 0 FROM PAYMENT "
    "WHERE PAYMENT_TABLE_ID >= 700000 AND NOT EXISTS (SELECT * FROM MEMBER_TRANSACTION T WHERE "
    "T.TRANSACTION_TABLE_ID = PAYMENT.TRANSACTION_TABLE_ID AND T.VOIDED = 'T') "
    "ORDER BY 1, 2, 3, 4, 5, 6, 7, 8");

} // namespace

void DuesApplierDbTest::invariantsOverRandomMembers()
{
    const auto plan = applierPlan(20241214u, 80);
    appliertest::Rows &rows = *m_rows;
    // The batch period keeps this run apart from other tests, and the batch key selects the
    // members of the plan.
    const int batch = rows.batch(at(2021, 2, 28));
    applierWritePlan(m_a, plan, batch, false);
    // A second, separate database that will hold the same plan without each member's last payment.
    TestDatabase twinDb;
    fb::Attachment twin = twinDb.attach();
    appliertest::Rows twinRows(twin);
    twinRows.chargeTypes();
    // Written by hand to give the batch the same key as in the main database, so that the one
    // selection below serves both.
    twinRows.exec(QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, "
                                 "BATCH_PERIOD, RECONCILED) VALUES (?, ?, 'F')"),
                  {batch, at(2021, 2, 28)});
    applierWritePlan(twin, plan, batch, true);

    auto rules = KrqPaymentApplier::DefaultRules();
    // With splitting on and short payment off, a payment too small for a charge either splits it
    // or leaves it open.
    rules.PartialChargeOK = true;
    rules.ShortForChargeOK = false;
    dues::ApplyPaymentsSelection s;
    s.TargetBatchID = QString::number(batch);
    QVERIFY(applier(rules)->Run(s));
    {
        // Built locally, as applier() is tied to the main database and would replace the instance
        // held there.
        KrqPaymentApplier other(twin, rules);
        QVERIFY(other.Run(s));
    }

    // Per payment: what left its credit is exactly what it settled.
    QCOMPARE(rows.value(QStringLiteral(
                 "SELECT COUNT(*) FROM PAYMENT P WHERE P.PAYMENT_TABLE_ID >= 700000 AND "
                 "P.PAYMENT_AMOUNT - P.CREDIT_AMOUNT <> COALESCE((SELECT SUM(C.CHARGE_AMOUNT) "
                 "FROM CHARGE C WHERE C.PAYMENT_TABLE_ID = P.PAYMENT_TABLE_ID AND "
                 "C.APPLIED = 'T'), 0)")),
             QStringLiteral("0"));
    // Splits: remainder plus parts is the original amount, and the code's paid amount rose by
    // the parts; the balance fell by what was settled.
    std::map<int, Decimal> original;
    // Holds the charges of the plan as they were written; parts that a split adds are not in it.
    for (const auto &m : plan)
        for (const auto &c : m.charges)
            original[c.key] = c.amount;
    fb::Transaction t(m_a);
    int splits = 0;
    for (const auto &[key, amount] : original) {
        // A split charge keeps its key and holds the remainder, so this is less than the original
        // amount after a split.
        const Decimal now = m_a.queryValue(t,
                                           QStringLiteral("SELECT CHARGE_AMOUNT FROM CHARGE "
                                                          "WHERE CHARGE_TABLE_ID = ?"),
                                           {key})
                                .toDecimal();
        // The sum of the parts split off this charge, possibly by several payments. A charge of 50
        // with a part of 30 must have 20 left.
        const Decimal parts =
            m_a.queryValue(t,
                           QStringLiteral("SELECT COALESCE(SUM(CHARGE_AMOUNT), 0) FROM CHARGE "
                                          "WHERE MASTER_CHARGE_TABLE_ID = ? AND CONTROL_FLAG = "
                                          "132096"),
                           {key})
                .toDecimal();
        splits += parts.isZero() ? 0 : 1;
        QCOMPARE(now + parts, amount);
    }
    // Without splits the sums above would hold trivially, so a change of the seed or the plan must
    // still produce some.
    QVERIFY2(splits > 3, "the seed makes splits");
    for (const auto &m : plan) {
        // The credit the member ever had: the opening balance plus the payments.
        Decimal created = m.balance;
        for (const auto &p : m.payments)
            created += p.amount;
        const Decimal settled =
            m_a.queryValue(t,
                           QStringLiteral("SELECT COALESCE(SUM(C.CHARGE_AMOUNT), 0) FROM CHARGE "
                                          "C WHERE C.MEMBER_TABLE_ID = ? AND C.APPLIED = 'T'"),
                           {m.key})
                .toDecimal();
        // The balance must have fallen by exactly the sum of the settled charges, parts included.
        QCOMPARE(m_a.queryValue(t,
                                QStringLiteral("SELECT CREDIT_BALANCE FROM MEMBER WHERE "
                                               "MEMBER_TABLE_ID = ?"),
                                {m.key})
                     .toDecimal(),
                 created - settled);
        // Counts split parts alone; a remainder paid off later does not carry this flag.
        const Decimal partsPaid =
            m_a.queryValue(t,
                           QStringLiteral("SELECT COALESCE(SUM(CHARGE_AMOUNT), 0) FROM CHARGE "
                                          "WHERE MEMBER_TABLE_ID = ? AND CONTROL_FLAG = 132096"),
                           {m.key})
                .toDecimal();
        // Part payments raise the paid amount: split parts, and charges a part paid off.
        const Decimal partPayments =
            m_a.queryValue(t,
                           QStringLiteral("SELECT COALESCE(SUM(AMOUNT), 0) FROM "
                                          "APPLIED_PAYMENT_UNDO WHERE MEMBER_TABLE_ID = ? AND "
                                          "KIND = 'S'"),
                           {m.key})
                .toDecimal();
        QVERIFY(partPayments >= partsPaid);
        const fb::Value paidAmount = m_a.queryValue(
            t,
            QStringLiteral("SELECT PAID_AMOUNT FROM MEMBER_PAYMENT_DATE WHERE MEMBER_TABLE_ID = "
                           "? AND CHARGE_CODE = 'MD'"),
            {m.key});
        // PAID_AMOUNT is null for a member without part payments and then counts as zero.
        QCOMPARE(paidAmount.isNull() ? Decimal() : paidAmount.toDecimal(), partPayments);
    }
    // Ends the reading transaction before the applier and the voids change the same tables.
    t.commit();

    // A second run changes nothing, settled charges keep their payment.
    const QString once = rows.rows(applierStateSQL);
    // The same selection again: payments with credit left are looked at once more but must not
    // settle anything new.
    QVERIFY(applier(rules)->Run(s));
    QCOMPARE(rows.rows(applierStateSQL), once);

    // Voiding each member's last payment gives the twin that never had it.
    for (const auto &m : plan)
        if (!m.payments.empty())
            rows.exec(QStringLiteral("UPDATE MEMBER_TRANSACTION SET VOIDED = 'T', "
                                     "ADJUSTMENT_CODE = 'V' WHERE TRANSACTION_TABLE_ID = ?"),
                      {m.payments.back().key});
    // The comparison covers whole rows because just the last payment of each member is voided.
    // Voiding an earlier one can leave an open item of its own, as in
    // voidAfterTheChargeWasSettledElsewhere, which the twin would not have.
    QCOMPARE(rows.rows(applierStateSQL), twinRows.rows(applierStateSQL));
}

namespace {

/// One step of a random sequence of applies and voids; `member` and `payment` are indexes into
/// the sequence's members and payments.
struct VoidStep
{
    // Charge adds an open item, Payment adds credit, Apply runs the applier for the member, and
    // Void voids a payment made earlier in the sequence.
    enum Kind { Charge, Payment, Apply, Void } kind = Charge;
    int member = 0;
    Decimal amount;
    // Control flag of a Charge step.
    int flag = 0;
    // This and shortPay set the applier's rules for an Apply step.
    bool partial = false;
    bool shortPay = false;
    // Set for Payment and Void steps; -1 for the others.
    int payment = -1;
};

// `payments`, `payer` and `voided` run in parallel, one entry for each Payment step.
struct VoidSequence
{
    int members = 0;
    std::vector<VoidStep> steps;
    std::vector<Decimal> payments; // by payment index
    std::vector<int> payer;        // the member of each payment
    // Whether some step voids the payment at all, not when. That lets the replay skip the payment
    // before its void is reached.
    std::vector<bool> voided;
};

// Generates the steps without touching a database, so the same sequence can be run with the voided
// payments and without them.
VoidSequence voidSequence(quint32 seed, int members, int steps)
{
    QRandomGenerator random(seed);
    VoidSequence s;
    s.members = members;
    // Draws an amount from `from` up to but not including `to`; the cast to 64 bits comes before
    // the last multiplication.
    const auto money = [&](int from, int to) {
        return Decimal::fromRaw(qint64(random.bounded(from * 100, to * 100)) * 100);
    };
    for (int i = 0; i < steps; ++i) {
        VoidStep step;
        step.member = int(random.bounded(members));
        // Out of 100: 25 for a charge, 30 for a payment, 30 for a run of the applier and 15 for a
        // void.
        const int dice = int(random.bounded(100));
        if (dice < 25) {
            step.amount = money(20, 90);
            // Four charges in five are partly payable, so that splits are frequent.
            step.flag = random.bounded(100) < 80 ? 1024 : 0;
        } else if (dice < 55) {
            step.kind = VoidStep::Payment;
            step.amount = money(5, 40);
            // Taken before the push, so the size is the index the new payment is about to get.
            step.payment = int(s.payments.size());
            s.payments.push_back(step.amount);
            s.payer.push_back(step.member);
            s.voided.push_back(false);
        } else if (dice < 85) {
            step.kind = VoidStep::Apply;
            step.partial = random.bounded(100) < 80;
            step.shortPay = random.bounded(100) < 25;
        } else {
            // Any payment of the member not voided yet, applied or not.
            std::vector<int> open;
            for (int p = 0; p < int(s.payments.size()); ++p)
                if (s.payer[p] == step.member && !s.voided[p])
                    open.push_back(p);
            // No step is added in this case, so a sequence can be shorter than `steps`. It also
            // keeps bounded() from being called with 0 below.
            if (open.empty())
                continue;
            step.kind = VoidStep::Void;
            step.payment = open[random.bounded(int(open.size()))];
            // Marked at once, so that a later step cannot void the same payment again.
            s.voided[step.payment] = true;
        }
        s.steps.push_back(step);
    }
    return s;
}

/// Runs the sequence on a database; with `withoutVoided` the voided payments are never made.
/// `afterStep` sees the member and payment keys after every step.
void runVoidSequence(fb::Attachment &db, appliertest::Rows &rows, const VoidSequence &s,
                     bool withoutVoided, std::vector<int> &members, std::vector<int> &payments,
                     const std::function<void(const VoidStep &)> &afterStep = {})
{
    const int batch = rows.batch();
    members.clear();
    for (int m = 0; m < s.members; ++m) {
        members.push_back(rows.member());
        // Each member gets a paid-thru row for MD, the one charge code the sequence uses.
        rows.exec(QStringLiteral("INSERT INTO MEMBER_PAYMENT_DATE (MEMBER_TABLE_ID, CHARGE_CODE) "
                                 "VALUES (?, 'MD')"),
                  {members.back()});
    }
    // A key of 0 marks a payment that has not been made. The callback depends on this to skip it.
    payments.assign(s.payments.size(), 0);
    int day = 0;
    for (const VoidStep &step : s.steps) {
        // The day advances for skipped steps too, so the remaining charges and payments keep the
        // same dates in the replay.
        const QDateTime when = at(2024, 1, 1).addDays(++day);
        const int member = members[step.member];
        switch (step.kind) {
        case VoidStep::Charge:
            rows.charge(member, QStringLiteral("MD"), step.amount, step.flag, at(2024, 1, 31),
                        when);
            break;
        case VoidStep::Payment:
            // `continue` here goes on with the loop, not the switch, so afterStep is not called
            // for a skipped step.
            if (withoutVoided && s.voided[step.payment])
                continue;
            // Records the key under the payment's index, where a later Void step looks it up.
            payments[step.payment] = rows.payment(member, batch, step.amount, when);
            rows.exec(QStringLiteral("UPDATE MEMBER SET CREDIT_BALANCE = CREDIT_BALANCE + ? "
                                     "WHERE MEMBER_TABLE_ID = ?"),
                      {step.amount, member});
            break;
        case VoidStep::Apply: {
            // Rules are built anew for each run, so one step's switches do not carry over to the
            // next.
            auto rules = KrqPaymentApplier::DefaultRules();
            rules.PartialChargeOK = step.partial;
            rules.ShortForChargeOK = step.shortPay;
            KrqPaymentApplier run(db, rules);
            // An exception stops the whole sequence; a QVERIFY would only leave this function, and
            // the caller would go on.
            if (!run.Run(applierOneMember(member)))
                throw std::runtime_error("the run did not start");
            break;
        }
        case VoidStep::Void:
            if (withoutVoided)
                continue;
            // The void is this one statement; taking the settlements back is left to the database.
            rows.exec(QStringLiteral("UPDATE MEMBER_TRANSACTION SET VOIDED = 'T', "
                                     "ADJUSTMENT_CODE = 'V' WHERE TRANSACTION_TABLE_ID = ?"),
                      {payments[step.payment]});
            break;
        }
        // The replay passes no callback, so the function object may be empty.
        if (afterStep)
            afterStep(step);
    }
}

/// What a member stands at: owed (the balance rule, as kept), owed as recalculated, credit.
struct VoidStanding
{
    Decimal owed, recalculated, credit;
};

// Reads the three figures by separate queries, so that the kept status can be held against the
// recalculated one.
VoidStanding voidStanding(appliertest::Rows &rows, int member)
{
    // An empty result, from a missing row or a null, counts as zero.
    const auto money = [&](const QString &sql) {
        const QString v = rows.value(sql, {member});
        return v.isEmpty() ? Decimal() : Decimal::fromString(v);
    };
    // The balance is negative for a debt, so it is negated: -60 becomes 60 owed. The order of the
    // three values must match the fields of VoidStanding.
    return {-money(QStringLiteral("SELECT CHARGE_BALANCE FROM MEMBER_CHARGE_STATUS WHERE "
                                  "MEMBER_TABLE_ID = ? AND CHARGE_CODE = 'MD'")),
            -money(QStringLiteral("SELECT CHARGE_BALANCE FROM CALC_MEMBER_CHARGE_STATUS(?, "
                                  "'MD')")),
            money(QStringLiteral("SELECT CREDIT_BALANCE FROM MEMBER WHERE MEMBER_TABLE_ID = ?"))};
}

/// What each payment settled: the open items it applied, and its amount less its credit.
std::map<int, std::pair<Decimal, Decimal>> voidSettled(fb::Attachment &db)
{
    std::map<int, std::pair<Decimal, Decimal>> settled;
    fb::Transaction t(db);
    // The first sum is taken from the charges and the second from the payment itself, so a
    // settlement written on one side only shows up as a difference.
    fb::Statement q(db, t,
                    QStringLiteral("SELECT P.PAYMENT_TABLE_ID, COALESCE((SELECT SUM("
                                   "C.CHARGE_AMOUNT) FROM CHARGE C WHERE C.PAYMENT_TABLE_ID = "
                                   "P.PAYMENT_TABLE_ID AND C.APPLIED = 'T' AND C.CHARGE_ORIGIN = "
                                   "'O'), 0), P.PAYMENT_AMOUNT - P.CREDIT_AMOUNT FROM PAYMENT P"));
    fb::ResultSet r = q.openCursor();
    while (r.fetchNext())
        settled[r.asInt(0)] = {r.asDecimal(1), r.asDecimal(2)};
    return settled;
}

} // namespace

void DuesApplierDbTest::voidsOverRandomSequences()
{
    // Three members share 120 steps, so each collects enough charges, payments and voids for them
    // to affect one another.
    const VoidSequence s = voidSequence(20261215u, 3, 120);
    TestDatabase mainDb;
    fb::Attachment db = mainDb.attach();
    appliertest::Rows rows(db);
    rows.chargeTypes();
    std::vector<int> members, payments;
    // Sum of the charges written for each member so far.
    std::vector<Decimal> charged(s.members);
    // Payments voided up to the current step, unlike s.voided, which already knows about later
    // voids.
    std::vector<bool> voided(s.payments.size());
    // What each payment had settled after the previous step.
    std::map<int, std::pair<Decimal, Decimal>> before;
    int chargeRows = 0;
    runVoidSequence(db, rows, s, false, members, payments, [&](const VoidStep &step) {
        // A failed check inside the lambda leaves just the lambda. This stops the remaining steps
        // from reporting the same failure again.
        if (QTest::currentTestFailed())
            return;
        if (step.kind == VoidStep::Charge)
            charged[step.member] += step.amount;
        if (step.kind == VoidStep::Void)
            voided[step.payment] = true;
        const auto settled = voidSettled(db);
        // Skips payments not made yet, whose key is 0, and those already voided.
        for (size_t p = 0; p < payments.size(); ++p) {
            if (payments[p] == 0 || voided[p])
                continue;
            const auto &[items, used] = settled.at(payments[p]);
            // Every payment that stands settled what left its credit, and a void of another
            // payment leaves that as it was.
            QCOMPARE(items, used);
            // Compared with the previous step, so a void that disturbs another payment is caught
            // at the step where it happens.
            if (step.kind == VoidStep::Void && before.count(payments[p]))
                QCOMPARE(used, before[payments[p]].second);
        }
        before = settled;
        // Each member owes what was charged less what the standing payments settled, their
        // credits are the member's credit, and the kept status is what the rows give.
        for (int m = 0; m < s.members; ++m) {
            // Members that the step did not name are checked as well, so an effect on the wrong
            // member is noticed.
            const VoidStanding standing = voidStanding(rows, members[m]);
            QCOMPARE(standing.owed, standing.recalculated);
            Decimal used, credit;
            for (size_t p = 0; p < payments.size(); ++p) {
                if (s.payer[p] != m || payments[p] == 0 || voided[p])
                    continue;
                // Voided payments are not added, so what they had settled must be owed again: 100
                // charged with 60 used leaves 40.
                used += settled.at(payments[p]).second;
                credit += s.payments[p] - settled.at(payments[p]).second;
            }
            QCOMPARE(standing.owed, charged[m] - used);
            QCOMPARE(standing.credit, credit);
        }
        // Nothing is ever deleted.
        const int now = rows.value(QStringLiteral("SELECT COUNT(*) FROM CHARGE")).toInt();
        // The number of charge rows may grow through new charges, splits and reopened items, but
        // must not fall.
        QVERIFY(now >= chargeRows);
        chargeRows = now;
    });
    // The lambda's failures do not end this function by themselves, so it has to stop here before
    // the replay.
    if (QTest::currentTestFailed())
        return;
    // The seed's voids reach parts whose charge another payment had settled since: their
    // amounts are open items of their own, which no step wrote.
    QVERIFY(rows.value(QStringLiteral("SELECT COUNT(*) FROM CHARGE WHERE CHARGE_ORIGIN = 'O' AND "
                                      "CONTROL_FLAG <> 132096 AND MASTER_CHARGE_TABLE_ID IS NOT "
                                      "NULL"))
                .toInt() > 0);

    // The replay that never made the voided payments leaves every member the same balance.
    TestDatabase replayDb;
    fb::Attachment replay = replayDb.attach();
    appliertest::Rows replayRows(replay);
    replayRows.chargeTypes();
    std::vector<int> replayMembers, replayPayments;
    // The same steps with the voided payments left out. Keys may differ between the two databases,
    // so members are matched by index.
    runVoidSequence(replay, replayRows, s, true, replayMembers, replayPayments);
    for (int m = 0; m < s.members; ++m) {
        const VoidStanding voidedRun = voidStanding(rows, members[m]);
        const VoidStanding never = voidStanding(replayRows, replayMembers[m]);
        // Credit less debt is compared, not each alone. Without the voided payments the others may
        // settle different charges, but a settlement lowers credit and debt by the same amount, so
        // the difference depends on charges and payments alone.
        QCOMPARE(voidedRun.credit - voidedRun.owed, never.credit - never.owed);
    }
}

// No widgets are used here, so an application object without a GUI is enough. The .moc include
// after it is needed for the Q_OBJECT class declared in this .cpp file.
QTEST_GUILESS_MAIN(DuesApplierDbTest)
#include "tst_dues_applier_db.moc"
