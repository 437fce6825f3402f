// The batch operations on a real embedded database: the guarded close with the check-off
// balance, reopening by period, deleting with its refusals and audit, moving transactions,
// batch names, statistics, the insert, and a seeded property test over random sequences of
// batch work.

#include "dues/tests/BatchOpsTestSupport.h"

#include "controls/zbvDBPeriodSpin.h"
#include "dues/batches/BatchNew.h"
#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QRandomGenerator>
#include <QTimer>
#include <QtTest>
#include <map>

using namespace batchops;
using testsupport::TestDatabase;

// All tests share one database, one member and the two database sessions below, and nothing is
// rolled back between tests, so rows pile up from test to test. Names that a test counts or looks
// up, such as ONCE or TAKEN, must therefore stay distinct from those of other tests.
class DuesBatchOpsDbTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared, with initTestCase before the first and
    // cleanupTestCase after the last. A slot ending in _data is not a test itself: it fills the
    // table whose rows the slot of the same name then runs on, one by one.
    void initTestCase();
    void cleanupTestCase();
    void closeChecksTheCheckOffBalance_data();
    void closeChecksTheCheckOffBalance();
    void closeTwiceFindsTheBatchNotOpen();
    void reopenOnlyInTheCreationMonth_data();
    void reopenOnlyInTheCreationMonth();
    void uniqueNameCountsUpWithinThePeriod();
    void nameInUseByTheOwnersOpenBatches();
    void defaultBatchName_data();
    void defaultBatchName();
    void batchDetailsSumAFixture();
    void deleteRemovesTheBatchAndAuditsIt();
    void deleteRefusals_data();
    void deleteRefusals();
    void moveRechecksBothBatches();
    void insertWritesPortAndDivision();
    void randomBatchWorkKeepsClosedBatchesIntact_data();
    void randomBatchWorkKeepsClosedBatchesIntact();
    void newBatchDialogEnablesOk();
    void newBatchDialogForcesAUniqueName();
    void newBatchDialogRefusesANameInUse();
    void employerPick_data();
    void employerPick();

private:
    // Installed as the global prompt service for the whole run, so messages raised by the dialogs
    // are checked against a script instead of waiting for a user.
    ScriptedPromptService m_prompts;
    // Declared before the connection and the attachment, so it is destroyed after them.
    std::unique_ptr<TestDatabase> m_db;
    // The session that the operations under test work through.
    std::unique_ptr<TSQLConnection> m_connection;
    // A second session, used through m_rows to prepare data and to read results. Firebird shows a
    // session only what others have committed, so a check made here also proves that the operation
    // committed its work.
    fb::Attachment m_admin;
    std::unique_ptr<batchtest::Rows> m_rows;
    // The member that the payments and charges of the tests are booked to; no test depends on who
    // it is.
    int m_member = 0;
};

void DuesBatchOpsDbTest::initTestCase()
{
    // Comes before any test so that no form can reach a real message box, which would block the
    // run.
    SetPromptService(&m_prompts);
    m_db = std::make_unique<TestDatabase>();
    m_connection = batchtest::connectTo(*m_db);
    m_admin = m_db->attach();
    m_rows = std::make_unique<batchtest::Rows>(m_admin);
    m_member = m_rows->addMember();
}

void DuesBatchOpsDbTest::cleanupTestCase()
{
    // Rows works on m_admin, so it has to go before that attachment is detached.
    m_rows.reset();
    m_admin.detach();
    m_connection.reset();
    // The service is a member of this object, so the global pointer must be cleared before the
    // object is destroyed.
    SetPromptService(nullptr);
}

// The rows show the rule: a check-off batch closes only if its check equals the sum of its
// payments to the cent, and other types close whatever the check says. 10.00 + 15.50 is 25.50, so
// a check of 25.50 closes and 25.49 does not.
void DuesBatchOpsDbTest::closeChecksTheCheckOffBalance_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("payments");
    QTest::addColumn<QString>("check");
    QTest::addColumn<bool>("closes");
    const QString dco = batchops::SCheckOffBatchType;
    QTest::newRow("check-off, no payments, check 0.00") << dco << QStringList() << "0.00" << true;
    QTest::newRow("check-off, no payments, check 0.01") << dco << QStringList() << "0.01" << false;
    // An empty string here means a batch without a check amount. It counts as zero, so it balances
    // a batch without payments.
    QTest::newRow("check-off, no payments, no check") << dco << QStringList() << "" << true;
    QTest::newRow("check-off balanced") << dco << QStringList{"10.00", "15.50"} << "25.50" << true;
    QTest::newRow("check-off a cent short")
        << dco << QStringList{"10.00", "15.50"} << "25.49" << false;
    QTest::newRow("payments batch ignores the check")
        << QStringLiteral("PAYMENTS") << QStringList{"10.00"} << "99.00" << true;
}

void DuesBatchOpsDbTest::closeChecksTheCheckOffBalance()
{
    QFETCH(QString, type);
    QFETCH(QStringList, payments);
    QFETCH(QString, check);
    QFETCH(bool, closes);
    const int batch = m_rows->addBatch(QStringLiteral("CLOSE"), type, QDate(2025, 6, 30), check);
    for (const QString &amount : payments)
        m_rows->addPayment(batch, m_member, amount);

    // The time of day is given too, since the stored closing moment is compared down to the minute
    // below.
    const TDateTime now = TDateTime::fromDateTime(QDate(2025, 6, 18), QTime(11, 30));
    const CloseOutcome outcome = CloseBatch(*m_connection, batch, now);

    QCOMPARE(outcome.Result, closes ? CloseResult::Closed : CloseResult::NotBalanced);
    QCOMPARE(m_rows->isClosed(batch), closes);
    // COALESCE turns a missing closing date into an empty string, so the same query serves the
    // rows that close and those that don't.
    const QString closedAt = m_rows->value(
        QStringLiteral("SELECT COALESCE(CAST(RECONCILE_DATE AS VARCHAR(30)), '') FROM "
                       "TRANSACTION_BATCH WHERE TRANSACTION_BATCH_TABLE_ID = ?"),
        {batch});
    // One comparison covers both directions: a closed batch must carry the time passed in, and a
    // refused one must not have been stamped with it.
    QCOMPARE(closedAt.startsWith(QLatin1String("2025-06-18 11:30")), closes);
    // A refused close has to end its transaction just as a successful one does, or the next
    // operation on the shared connection would start inside it.
    QVERIFY(!m_connection->InTransaction());
}

void DuesBatchOpsDbTest::closeTwiceFindsTheBatchNotOpen()
{
    const int batch = m_rows->addBatch(QStringLiteral("TWICE"));
    const TDateTime now = TDateTime::fromDate(QDate(2025, 6, 18));
    QCOMPARE(CloseBatch(*m_connection, batch, now).Result, CloseResult::Closed);
    // A second close is told apart from a failed balance: the batch is reported as not open. An id
    // without a batch gets the same answer on the next line.
    QCOMPARE(CloseBatch(*m_connection, batch, now).Result, CloseResult::NotOpen);
    QCOMPARE(CloseBatch(*m_connection, 999999, now).Result, CloseResult::NotOpen);
    // The argument is the number of selected batches. Only exactly one gives an empty string,
    // which means there is no error.
    QCOMPARE(CloseSelectionError(0), messages::SNoBatchSelected);
    QCOMPARE(CloseSelectionError(1), QString());
    QCOMPARE(CloseSelectionError(2), messages::SMultipleBatchesSelected);
}

// Periods are written as the last day of their month. The rows vary the period and the current
// date to find the edge: 30 June is still open on 30 June, while 31 May is already closed on 1
// June, a day later.
void DuesBatchOpsDbTest::reopenOnlyInTheCreationMonth_data()
{
    QTest::addColumn<QDate>("period");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("result");
    QTest::newRow("made this month")
        << QDate(2025, 6, 30) << QDate(2025, 6, 18) << int(ReopenResult::Reopened);
    QTest::newRow("on the last day")
        << QDate(2025, 6, 30) << QDate(2025, 6, 30) << int(ReopenResult::Reopened);
    QTest::newRow("made last month")
        << QDate(2025, 5, 31) << QDate(2025, 6, 1) << int(ReopenResult::ClosedPeriod);
    // Same month, other year: comparing month numbers alone would wrongly let this one through.
    QTest::newRow("made last year")
        << QDate(2024, 6, 30) << QDate(2025, 6, 18) << int(ReopenResult::ClosedPeriod);
}

void DuesBatchOpsDbTest::reopenOnlyInTheCreationMonth()
{
    QFETCH(QDate, period);
    QFETCH(QDate, today);
    QFETCH(int, result);
    // The last argument makes the batch closed from the start, so the test doesn't depend on
    // CloseBatch.
    const int batch = m_rows->addBatch(QStringLiteral("REOPEN"), QStringLiteral("PAYMENTS"), period,
                                       {}, QStringLiteral("T"));
    // The first open period follows from the current date and is handed to both calls below. With
    // today at 18 June 2025, a June batch reopens and one of 31 May is refused.
    const QDate firstOpen = EditionFirstOpenPeriod(today);
    // The separate period check has to agree with what ReopenBatch decides from the same two
    // dates.
    QCOMPARE(IsClosedPeriod(period, firstOpen), result != int(ReopenResult::Reopened));

    QCOMPARE(int(ReopenBatch(*m_connection, batch, firstOpen)), result);
    QCOMPARE(m_rows->isClosed(batch), result != int(ReopenResult::Reopened));
    if (result == int(ReopenResult::Reopened)) {
        // Reopening must also clear the closing date, not only the closed flag.
        QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_BATCH WHERE "
                                              "TRANSACTION_BATCH_TABLE_ID = ? AND RECONCILE_DATE "
                                              "IS NULL"),
                               {batch}),
                 QStringLiteral("1"));
        // The batch is open by now, so a repeated call reports that there is nothing to reopen
        // rather than a closed period.
        QCOMPARE(int(ReopenBatch(*m_connection, batch, firstOpen)), int(ReopenResult::NotClosed));
    }
    // This message writes the year with four digits, unlike the one about a changed batch name,
    // which shows 03/25.
    QCOMPARE(ClosedPeriodMessage(QDate(2025, 5, 31)),
             QStringLiteral("This batch cannot be edited.  The reporting period for this batch "
                            "(05/2025) has been closed."));
}

// The proposal is the name itself if it is free in the period, otherwise the name with the first
// free number. X and X_1 are taken in March 2025, so X becomes X_2.
void DuesBatchOpsDbTest::uniqueNameCountsUpWithinThePeriod()
{
    const QDate period(2025, 3, 31);
    m_rows->addBatch(QStringLiteral("X"), QStringLiteral("PAYMENTS"), period);
    m_rows->addBatch(QStringLiteral("X_1"), QStringLiteral("PAYMENTS"), period);
    m_rows->addBatch(QStringLiteral("Y"), QStringLiteral("PAYMENTS"), QDate(2025, 2, 28));
    QCOMPARE(ProposeUniqueBatchName(*m_connection, QStringLiteral("X"), period),
             QStringLiteral("X_2"));
    // Another period's batch does not count, and a quote in the name is only a character.
    QCOMPARE(ProposeUniqueBatchName(*m_connection, QStringLiteral("Y"), period),
             QStringLiteral("Y"));
    // The name also ends in two dashes, which start a comment in SQL, so it would break a
    // statement that it was pasted into.
    QCOMPARE(ProposeUniqueBatchName(*m_connection, QStringLiteral("O'X\" --"), period),
             QStringLiteral("O'X\" --"));
    QCOMPARE(NameChangedMessage(QStringLiteral("X"), period, QStringLiteral("X_2")),
             QStringLiteral("Batch X already exists in period 03/25. Batch Name is being changed "
                            "to X_2."));
}

// The fourth argument of BatchNameInUse tells a new batch from an edited one, and the fifth is the
// name before editing. For a new batch, one open batch with that name and owner is enough to
// refuse; another owner's batch or a closed one does not count. The test relies on addBatch making
// BOB the owner by default.
void DuesBatchOpsDbTest::nameInUseByTheOwnersOpenBatches()
{
    m_rows->addBatch(QStringLiteral("ONCE"));
    m_rows->addBatch(QStringLiteral("TWICE-NAMED"));
    m_rows->addBatch(QStringLiteral("TWICE-NAMED"));
    m_rows->addBatch(QStringLiteral("SHUT"), QStringLiteral("PAYMENTS"), QDate(2025, 6, 30), {},
                     QStringLiteral("T"));
    TSQLConnection &c = *m_connection;
    const QString bob = QStringLiteral("BOB");
    QVERIFY(BatchNameInUse(c, QStringLiteral("ONCE"), bob, true, {}));
    QVERIFY(!BatchNameInUse(c, QStringLiteral("ONCE"), QStringLiteral("ANN"), true, {}));
    QVERIFY(!BatchNameInUse(c, QStringLiteral("SHUT"), bob, true, {}));
    // Renaming an edited batch to one other open batch's name is accepted, to two refused.
    QVERIFY(!BatchNameInUse(c, QStringLiteral("ONCE"), bob, false, QStringLiteral("OLD")));
    // Two open batches carry this name, which is over the limit of one that the line above still
    // accepts.
    QVERIFY(BatchNameInUse(c, QStringLiteral("TWICE-NAMED"), bob, false, QStringLiteral("OLD")));
    // An edited batch keeping its name is never refused.
    QVERIFY(!BatchNameInUse(c, QStringLiteral("TWICE-NAMED"), bob, false,
                            QStringLiteral("TWICE-NAMED")));
}

// Two codes are patterns that are filled in with the user's name and a date or period; a text such
// as DESK is taken as it stands. None and an empty code give no name, unless the batch is made
// automatically and so has nobody to type one.
void DuesBatchOpsDbTest::defaultBatchName_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("autoCreate");
    QTest::addColumn<QString>("name");
    QTest::newRow("name and date") << "Name+Date" << false << "BOB 06/18/2025";
    QTest::newRow("name and period") << "Name+Period" << false << "BOB 06/2025";
    QTest::newRow("literal") << "DESK" << false << "DESK";
    QTest::newRow("none") << "None" << false << "";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("none, made automatically") << "None" << true << "Payment Batch 06/18/2025";
    QTest::newRow("empty, made automatically") << "" << true << "Payment Batch 06/18/2025";
}

void DuesBatchOpsDbTest::defaultBatchName()
{
    QFETCH(QString, code);
    QFETCH(bool, autoCreate);
    QFETCH(QString, name);
    // The period arrives as finished text and is inserted as given, while the date is formatted by
    // the function itself.
    QCOMPARE(DefaultBatchName(code, QStringLiteral("BOB"), QDate(2025, 6, 18),
                              QStringLiteral("06/2025"), autoCreate),
             name);
}

// The first batch holds four transactions, but the one for 1000.00 with 8192 in its last argument
// is left out of every figure. That leaves three transactions, two of them with payments, and a
// total of 100.25 + 50.00 = 150.25.
void DuesBatchOpsDbTest::batchDetailsSumAFixture()
{
    const int first = m_rows->addBatch(QStringLiteral("DETAILS-1"));
    const int second = m_rows->addBatch(QStringLiteral("DETAILS-2"));
    // The number returned is used as a payment id here and as a transaction id in other tests, so
    // addPayment has to give both rows the same id.
    const int a = m_rows->addPayment(first, m_member, QStringLiteral("100.25"));
    // The F marks this payment as not applied, so it is the one counted under UnappliedPayments.
    // Its amount still belongs to the payment total.
    m_rows->addPayment(first, m_member, QStringLiteral("50.00"), QStringLiteral("F"));
    m_rows->addPayment(first, m_member, QStringLiteral("1000.00"), QStringLiteral("T"), 8192);
    m_rows->addPayment(second, m_member, QStringLiteral("1234.50"));
    m_rows->exec(QStringLiteral("UPDATE PAYMENT SET CREDIT_AMOUNT = -2.25 WHERE "
                                "PAYMENT_TABLE_ID = ?"),
                 {a});
    // Hours and gross come from this table, joined to the batch through the payment.
    m_rows->exec(QStringLiteral("INSERT INTO WORKING_FEE (PAYMENT_TABLE_ID, GROSS, HOURS) VALUES "
                                "(?, 4000.10, 160.5)"),
                 {a});
    // A transaction without a payment counts as a transaction only.
    m_rows->exec(QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                                "MEMBER_TABLE_ID, TRANSACTION_BATCH_TABLE_ID, VOIDED) VALUES "
                                "(8001, ?, ?, 'F')"),
                 {m_member, first});

    const BatchDetails one = GetBatchDetails(*m_connection, {first});
    QCOMPARE(one.Transactions, 3);
    QCOMPARE(one.AppliedPayments, 1);
    QCOMPARE(one.UnappliedPayments, 1);
    QCOMPARE(one.PaymentTotal, Currency::fromString(QStringLiteral("150.25")));
    QCOMPARE(one.Credit, Currency::fromString(QStringLiteral("-2.25")));
    QCOMPARE(one.Gross, Currency::fromString(QStringLiteral("4000.10")));
    QCOMPARE(one.Hours, 160.5);
    // The text shows one payment count, the sum of applied and unapplied (1 + 1). Money gets a
    // thousands separator, and a negative credit has its sign before the dollar sign.
    QCOMPARE(FormatBatchDetails(one, 1, QStringLiteral("DETAILS-1")),
             QStringLiteral("Details for Batch: \"DETAILS-1\"\r\n\r\nTransactions:  3\r\n\r\n"
                            "Payments:  2\r\n\r\nHours:  160.5\r\nGross:  $4,000.10\r\n\r\n"
                            "Unapplied Payments:  1\r\nApplied Payments:  1\r\n\r\n"
                            "Total Payment Amount:  $150.25\r\nCredit (Short):  -$2.25"));

    // The second batch adds one transaction and 1234.50, so the sums are 3 + 1 = 4 and 150.25 +
    // 1234.50 = 1384.75.
    const BatchDetails both = GetBatchDetails(*m_connection, {first, second});
    QCOMPARE(both.Transactions, 4);
    QCOMPARE(both.PaymentTotal, Currency::fromString(QStringLiteral("1384.75")));
    // With more than one batch the heading names none of them, so the name can be left empty.
    QVERIFY(FormatBatchDetails(both, 2, {})
                .startsWith(
                    QLatin1String("Details for Multiple Batches:\r\n\r\nTransactions:  4\r\n")));
    // An empty selection must give zeros instead of failing.
    const BatchDetails none = GetBatchDetails(*m_connection, {});
    QCOMPARE(none.Transactions, 0);
    QCOMPARE(none.PaymentTotal, Currency());
}

void DuesBatchOpsDbTest::deleteRemovesTheBatchAndAuditsIt()
{
    const int empty = m_rows->addBatch(QStringLiteral("EMPTY"));
    QCOMPARE(CountBatchTransactions(*m_connection, empty), 0);
    // Without transactions the question is empty, meaning that the user need not be asked.
    QCOMPARE(DeleteQuestion(0), QString());

    const int full = m_rows->addBatch(QStringLiteral("FULL"));
    for (int i = 0; i < 3; ++i)
        m_rows->addPayment(full, m_member, QStringLiteral("20.00"));
    // An open item of an older transaction that a payment of this batch settled.
    const int other = m_rows->addBatch(QStringLiteral("OTHER"));
    const int elsewhere = m_rows->addPayment(other, m_member, QStringLiteral("1.00"));
    // This payment belongs to the batch that gets deleted, but the charge below, which it settles,
    // belongs to a transaction of OTHER. Deleting the batch must release that charge, not remove
    // it.
    const int payer = m_rows->addPayment(full, m_member, QStringLiteral("5.00"));
    m_rows->exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                                "TRANSACTION_TABLE_ID, PAYMENT_TABLE_ID, CHARGE_CODE, "
                                "CHARGE_AMOUNT, APPLIED, CHARGE_ORIGIN) VALUES (77001, ?, ?, ?, "
                                "'A', 5, 'T', 'O')"),
                 {m_member, elsewhere, payer});
    // Three payments of 20.00 and the one of 5.00. The inserted charge adds no transaction to the
    // batch.
    QCOMPARE(CountBatchTransactions(*m_connection, full), 4);
    QCOMPARE(DeleteQuestion(4), QStringLiteral("You have chosen to delete a batch that contains 4 "
                                               "transaction(s).\rProceed?"));

    DeleteBatch(*m_connection, empty);
    DeleteBatch(*m_connection, full);

    QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_BATCH WHERE "
                                          "TRANSACTION_BATCH_TABLE_ID IN (?, ?)"),
                           {empty, full}),
             QStringLiteral("0"));
    QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE "
                                          "TRANSACTION_BATCH_TABLE_ID = ?"),
                           {full}),
             QStringLiteral("0"));
    // F0 means that the charge still exists, is no longer applied and points to no payment; the 0
    // stands in for null.
    QCOMPARE(m_rows->value(QStringLiteral("SELECT APPLIED || COALESCE(PAYMENT_TABLE_ID, 0) FROM "
                                          "CHARGE WHERE CHARGE_TABLE_ID = 77001")),
             QStringLiteral("F0"));
    // The batch row is gone by now, so its audit is found through the old value of its id. The
    // entries hang on a transaction with a negative id. CURRENT_USER is evaluated in the admin
    // session, so both sessions must be logged in as the same user.
    const QString audit = m_rows->value(
        QStringLiteral("SELECT LIST(A.FIELD_NAME || '=' || COALESCE(A.OLD_VALUE, ''), ';') FROM "
                       "AUTO_AUDIT A JOIN MEMBER_TRANSACTION T ON T.TRANSACTION_TABLE_ID = "
                       "A.TRANSACTION_TABLE_ID WHERE T.TRANSACTION_TABLE_ID < 0 AND "
                       "T.ACTIVITY_CODE = 'CN' AND T.USER_CODE = CURRENT_USER AND "
                       "A.TRANSACTION_TABLE_ID IN (SELECT TRANSACTION_TABLE_ID FROM AUTO_AUDIT "
                       "WHERE FIELD_NAME = 'TRANSACTION_BATCH_TABLE_ID' AND OLD_VALUE = ?)"),
        {QString::number(full)});
    // Each entry is searched for by itself because LIST promises no order. The total is 3 x 20.00
    // + 5.00 = 65.00, and the charges match it because each payment brought its own; the charge of
    // the other batch is not among them.
    for (const char *expected : {"BATCH_CODE=FULL", "TRANSACTION_COUNT=4", "PAYMENT_COUNT=4",
                                 "PAYMENT_TOTAL=65.00", "CHARGE_COUNT=4", "CHARGE_TOTAL=65.00"})
        QVERIFY2(audit.contains(QLatin1String(expected)), qPrintable(audit));
}

// Each row names a state that must block the delete and the error name that has to appear in the
// exception's text.
void DuesBatchOpsDbTest::deleteRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("closed batch") << "closed"
                                  << "E_BATCH_CLOSED";
    QTest::newRow("voided transaction") << "voided"
                                        << "E_BATCH_HAS_VOIDS";
    QTest::newRow("charge settled by another payment") << "settled"
                                                       << "E_BATCH_HAS_SETTLED";
    QTest::newRow("no such batch") << "missing"
                                   << "E_BATCH_NOT_FOUND";
}

void DuesBatchOpsDbTest::deleteRefusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    // Not const, because the last case replaces it with an id that has no batch. The payment stays
    // in the KEEP batch, so the checks at the end still have a row to look for.
    int batch = m_rows->addBatch(QStringLiteral("KEEP"));
    const int trans = m_rows->addPayment(batch, m_member, QStringLiteral("30.00"));
    if (kind == QLatin1String("closed")) {
        // The flag is set directly in the table, so the refusal is tested without going through
        // CloseBatch.
        m_rows->exec(QStringLiteral("UPDATE TRANSACTION_BATCH SET RECONCILED = 'T' WHERE "
                                    "TRANSACTION_BATCH_TABLE_ID = ?"),
                     {batch});
    } else if (kind == QLatin1String("voided")) {
        m_rows->exec(QStringLiteral("UPDATE MEMBER_TRANSACTION SET VOIDED = 'T' WHERE "
                                    "TRANSACTION_TABLE_ID = ?"),
                     {trans});
    } else if (kind == QLatin1String("settled")) {
        // The reverse of the charge in the successful delete: here the charge belongs to the batch
        // to be deleted and the payment that settled it lies in another batch. Deleting would take
        // away something a remaining payment has paid for.
        const int laterBatch = m_rows->addBatch(QStringLiteral("LATER"));
        const int later = m_rows->addPayment(laterBatch, m_member, QStringLiteral("9.00"));
        m_rows->exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                                    "TRANSACTION_TABLE_ID, PAYMENT_TABLE_ID, CHARGE_CODE, "
                                    "CHARGE_AMOUNT, APPLIED, CHARGE_ORIGIN) VALUES (?, ?, ?, ?, "
                                    "'A', 9, 'T', 'O')"),
                     {trans + 50000, m_member, trans, later});
    } else {
        batch = 424242;
    }
    // Counted before the attempt because earlier tests have left audit rows of their own.
    const QString auditsBefore = m_rows->value(QStringLiteral("SELECT COUNT(*) FROM AUTO_AUDIT"));
    try {
        DeleteBatch(*m_connection, batch);
        // QFAIL leaves the test function here, so the checks after the catch block run only if the
        // delete was refused.
        QFAIL("the delete was not refused");
    } catch (const std::exception &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(error), e.what());
    }
    // The error must not leave the connection in a half-done transaction.
    QVERIFY(!m_connection->InTransaction());
    QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE "
                                          "TRANSACTION_TABLE_ID = ?"),
                           {trans}),
             QStringLiteral("1"));
    // An unchanged count shows that an audit entry written before the refusal, if there was one,
    // was rolled back too.
    QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) FROM AUTO_AUDIT")), auditsBefore);
}

// MoveTransactions takes the ids, the batch they are expected in and the target. It reports a
// refusal as false rather than by an exception, and the refused calls come first so that t1 is
// still in its first batch for each of them.
void DuesBatchOpsDbTest::moveRechecksBothBatches()
{
    const QDate june(2025, 6, 30);
    const int from = m_rows->addBatch(QStringLiteral("FROM"), QStringLiteral("PAYMENTS"), june);
    const int to = m_rows->addBatch(QStringLiteral("TO"), QStringLiteral("PAYMENTS"), june);
    const int closed = m_rows->addBatch(QStringLiteral("SHUT"), QStringLiteral("PAYMENTS"), june,
                                        {}, QStringLiteral("T"));
    const int may =
        m_rows->addBatch(QStringLiteral("MAY"), QStringLiteral("PAYMENTS"), QDate(2025, 5, 31));
    const int t1 = m_rows->addPayment(from, m_member, QStringLiteral("1.00"));
    const int t2 = m_rows->addPayment(from, m_member, QStringLiteral("2.00"));
    // Reads through the admin session, so it sees the batch that was committed, not one still
    // pending on the connection under test.
    const auto batchOf = [this](int trans) {
        return m_rows
            ->value(QStringLiteral("SELECT TRANSACTION_BATCH_TABLE_ID FROM MEMBER_TRANSACTION "
                                   "WHERE TRANSACTION_TABLE_ID = ?"),
                    {trans})
            .toInt();
    };

    // The three refusals starting here concern the target: it is closed, it lies in another
    // period, or it is the batch the transaction is already in.
    QVERIFY(!MoveTransactions(*m_connection, {t1}, from, closed));
    QVERIFY(!MoveTransactions(*m_connection, {t1}, from, may));
    QVERIFY(!MoveTransactions(*m_connection, {t1}, from, from));
    QVERIFY(!MoveTransactions(*m_connection, {t1}, to, from)); // not in `to`
    QCOMPARE(batchOf(t1), from);
    // All or none: the second transaction is no longer in `from`, so the first stays too.
    QVERIFY(!MoveTransactions(*m_connection, {t1, 12345678}, from, to));
    // The first transaction could be moved by itself, as the next call shows, so finding it here
    // means that one bad id stops the whole list.
    QCOMPARE(batchOf(t1), from);

    // The same source, target and first transaction as in the refused call, now with only valid
    // ids.
    QVERIFY(MoveTransactions(*m_connection, {t1, t2}, from, to));
    QCOMPARE(batchOf(t1), to);
    QCOMPARE(batchOf(t2), to);
    QVERIFY(!m_connection->InTransaction());
}

void DuesBatchOpsDbTest::insertWritesPortAndDivision()
{
    NewBatchRow row;
    // The apostrophe would end a string literal in SQL, so the name comes back whole only if it is
    // passed as data.
    row.Code = QStringLiteral("NEW O'BATCH");
    row.TypeCode = QStringLiteral("PAYMENTS");
    row.Owner = QStringLiteral("BOB");
    row.BatchDate = TDateTime::fromDateTime(QDate(2025, 6, 18), QTime(9, 15));
    row.Period = QDate(2025, 6, 30);
    row.PortCode = QStringLiteral("ORF");
    row.DivisionCode = QStringLiteral("1");
    const int id = InsertBatch(*m_connection, row);
    QVERIFY(id > 0);
    // In SQL, joining a null to a string gives null, so a missing port or division would fail the
    // comparison as a whole. Only the check number, which the row leaves unset, is expected to be
    // null and is shown as a dash. The inner cast drops the time of the period.
    QCOMPARE(m_rows->value(QStringLiteral("SELECT BATCH_CODE || '|' || PORT_CODE || '|' || "
                                          "DIVISION_CODE || '|' || RECONCILED || '|' || "
                                          "CAST(CAST(BATCH_PERIOD AS DATE) AS VARCHAR(10)) || '|' "
                                          "|| COALESCE(CHECK_NUMBER, '-') FROM TRANSACTION_BATCH "
                                          "WHERE TRANSACTION_BATCH_TABLE_ID = ?"),
                           {id}),
             QStringLiteral("NEW O'BATCH|ORF|1|F|2025-06-30|-"));
}

// ---------------------------------------------------------------------------------------------
// Property test

namespace {

/// What a closed batch holds, as the closed-batch rules protect it: its transactions, their
/// payment amounts and their ledger charges.
QString batchOpsSnapshot(batchtest::Rows &rows, int batch)
{
    // Each transaction becomes id:payment:charges/count, so one with id 5, a payment of 20.00 and
    // one matching charge reads 5:20.00:20.00/1. The left join keeps transactions without a
    // payment, the order by id makes two snapshots comparable, and an empty batch gives an empty
    // string. The voided flag is left out because the test also voids transactions of closed
    // batches.
    return rows.value(
        QStringLiteral("SELECT COALESCE(LIST(X.LINE, ';'), '') FROM (SELECT T.TRANSACTION_TABLE_ID "
                       "|| ':' || COALESCE(P.PAYMENT_AMOUNT, 0) || ':' || (SELECT "
                       "COALESCE(SUM(C.CHARGE_AMOUNT), 0) || '/' || COUNT(*) FROM CHARGE C WHERE "
                       "C.TRANSACTION_TABLE_ID = T.TRANSACTION_TABLE_ID AND C.CHARGE_ORIGIN = "
                       "'L') AS LINE FROM MEMBER_TRANSACTION T LEFT JOIN PAYMENT P ON "
                       "P.TRANSACTION_TABLE_ID = T.TRANSACTION_TABLE_ID WHERE "
                       "T.TRANSACTION_BATCH_TABLE_ID = ? ORDER BY T.TRANSACTION_TABLE_ID) X"),
        {batch});
}

} // namespace

void DuesBatchOpsDbTest::randomBatchWorkKeepsClosedBatchesIntact_data()
{
    // Fixed seeds make a failing sequence repeatable; the row name shows which one failed.
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {11u, 2024u, 777777u})
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

// Runs 150 random steps against five batches and keeps a snapshot of each batch it has closed.
// After each step the closed batches must still match their snapshots and the closed check-off
// batches must still balance. Adding, removing or reordering calls to the generator changes the
// whole sequence for a seed, and so can change the counts checked at the end.
void DuesBatchOpsDbTest::randomBatchWorkKeepsClosedBatchesIntact()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    const QDate june(2025, 6, 30);
    const QDate may(2025, 5, 31);
    std::vector<int> batches;
    // About half the batches are check-off batches and a quarter belong to May. The check starts
    // at 0, so a check-off batch closes while it is empty but needs its check settled once it has
    // payments. The code contains the seed, which keeps the batches of one run apart from those of
    // the others.
    const auto newBatch = [&] {
        const bool checkOff = random.bounded(2) == 0;
        const QDate period = random.bounded(4) == 0 ? may : june;
        batches.push_back(
            m_rows->addBatch(QStringLiteral("P%1").arg(seed),
                             checkOff ? batchops::SCheckOffBatchType : QStringLiteral("PAYMENTS"), period,
                             QStringLiteral("0")));
    };
    for (int i = 0; i < 5; ++i)
        newBatch();
    // The batches that should be closed at this moment, each with its content at the time of
    // closing.
    std::map<int, QString> closedSnapshots;
    // Ids stay in this list when their batch is deleted, so later steps must cope with
    // transactions that no longer exist.
    std::vector<int> transactions;
    // Counters of successful work and of refused payments, there to prove at the end that the
    // random steps reached these cases.
    int closes = 0, refusedSaves = 0, moves = 0, deletes = 0;
    const TDateTime now = TDateTime::fromDate(QDate(2025, 6, 18));
    // Needs a list that is not empty. For the batches this holds because a deleted one is replaced
    // at once; for the transactions the callers check first.
    const auto pick = [&](const std::vector<int> &from) {
        return from[size_t(random.bounded(int(from.size())))];
    };

    for (int step = 0; step < 150; ++step) {
        // Drawn for each step, even if the step works on a transaction and ignores it.
        const int batch = pick(batches);
        switch (random.bounded(7)) {
        case 0: { // save a payment
            // Read before the save, so the outcome can be judged either way: a payment must fail
            // if the batch is closed and must succeed if it is open.
            const bool closed = m_rows->isClosed(batch);
            // Whole units from 1 to 199, as the upper bound is excluded, and cents padded to two
            // digits: 12 and 7 give 12.07.
            const QString amount = QStringLiteral("%1.%2")
                                       .arg(random.bounded(1, 200))
                                       .arg(random.bounded(100), 2, 10, QLatin1Char('0'));
            try {
                // If addPayment throws, nothing is appended, so the list holds only payments that
                // were saved.
                transactions.push_back(m_rows->addPayment(batch, m_member, amount));
                QVERIFY2(!closed, "a payment went into a closed batch");
            } catch (const std::exception &) {
                QVERIFY2(closed, "a payment into an open batch was refused");
                ++refusedSaves;
            }
            break;
        }
        case 1: { // move
            if (transactions.empty())
                break;
            const int trans = pick(transactions);
            // MAX turns a missing row into a null and COALESCE turns that into 0. A deleted
            // transaction thus gives batch 0, for which the next query finds no candidates.
            const int from = m_rows
                                 ->value(QStringLiteral("SELECT COALESCE(MAX(TRANSACTION_BATCH_"
                                                        "TABLE_ID), 0) FROM MEMBER_TRANSACTION "
                                                        "WHERE TRANSACTION_TABLE_ID = ?"),
                                         {trans})
                                 .toInt();
            // Mostly a batch of the same period, as the window offers; sometimes any batch.
            const QStringList samePeriod =
                m_rows
                    ->value(QStringLiteral("SELECT COALESCE(LIST(D.TRANSACTION_BATCH_TABLE_ID), "
                                           "'') FROM TRANSACTION_BATCH S JOIN TRANSACTION_BATCH D "
                                           "ON D.BATCH_PERIOD = S.BATCH_PERIOD AND "
                                           "D.TRANSACTION_BATCH_TABLE_ID <> "
                                           "S.TRANSACTION_BATCH_TABLE_ID AND D.BATCH_CODE = "
                                           "S.BATCH_CODE WHERE S.TRANSACTION_BATCH_TABLE_ID = ?"),
                            {from})
                    .split(QLatin1Char(','), Qt::SkipEmptyParts);
            // Three times in four a batch of the same period is used, if there is one. The list is
            // limited to the batches of this run by their code but includes closed ones, so
            // refused moves occur as well and simply aren't counted.
            const int target = random.bounded(4) != 0 && !samePeriod.isEmpty()
                                   ? samePeriod.at(random.bounded(int(samePeriod.size()))).toInt()
                                   : batch;
            if (MoveTransactions(*m_connection, {trans}, from, target))
                ++moves;
            break;
        }
        case 2: // void
            // Written directly to the table and not limited to open batches. Voiding also has a
            // later effect: a batch with a voided transaction can no longer be deleted.
            if (!transactions.empty())
                m_rows->exec(QStringLiteral("UPDATE MEMBER_TRANSACTION SET VOIDED = 'T', "
                                            "ADJUSTMENT_CODE = 'V' WHERE TRANSACTION_TABLE_ID = ? "
                                            "AND COALESCE(VOIDED, 'F') <> 'T'"),
                             {pick(transactions)});
            break;
        case 3: // delete
            // A refusal is a normal result here, since the batch may be closed or hold voided or
            // settled items, so the exception is swallowed. What must not happen is that the
            // delete succeeds for a batch with a snapshot.
            try {
                DeleteBatch(*m_connection, batch);
                QVERIFY2(!closedSnapshots.count(batch), "a closed batch was deleted");
                std::erase(batches, batch);
                // Keeps the number of batches at five, so there is always one to pick.
                newBatch();
                ++deletes;
            } catch (const std::exception &) {
            }
            break;
        case 4: { // settle a check-off batch's check to its total, while open
            // Sets the check to the sum of the payments, voided ones included, just as the query
            // after each step adds them up. The condition on RECONCILED leaves the check of a
            // closed batch alone.
            m_rows->exec(
                QStringLiteral("UPDATE TRANSACTION_BATCH B SET B.CHECK_AMOUNT = (SELECT "
                               "COALESCE(SUM(P.PAYMENT_AMOUNT), 0) FROM PAYMENT P JOIN "
                               "MEMBER_TRANSACTION T ON T.TRANSACTION_TABLE_ID = "
                               "P.TRANSACTION_TABLE_ID WHERE T.TRANSACTION_BATCH_TABLE_ID = "
                               "B.TRANSACTION_BATCH_TABLE_ID) WHERE B.TRANSACTION_BATCH_TABLE_ID = "
                               "? AND B.RECONCILED = 'F'"),
                {batch});
            // Closing follows at once, before another step can change the sum. Without this,
            // check-off batches with payments would hardly ever close.
            [[fallthrough]];
        }
        case 5: { // close
            const CloseOutcome outcome = CloseBatch(*m_connection, batch, now);
            // No other session is working on the batch, so it can't be busy. Not balanced and not
            // open are ordinary results.
            QVERIFY(outcome.Result != CloseResult::Busy);
            if (outcome.Result == CloseResult::Closed) {
                // Taken only on a successful close. A batch that was closed already reports not
                // open, so its first snapshot stays and is not replaced by a later state.
                closedSnapshots[batch] = batchOpsSnapshot(*m_rows, batch);
                ++closes;
            }
            break;
        }
        case 6: // reopen, sometimes in a later month
            // The date is the first open period. With 31 May both periods in use are open; with 31
            // July, one time in three, both May and June are closed and the reopen must be
            // refused. A reopened batch may change again, so its snapshot is dropped.
            if (ReopenBatch(*m_connection, batch,
                            random.bounded(3) == 0 ? QDate(2025, 7, 31) : may) ==
                ReopenResult::Reopened)
                closedSnapshots.erase(batch);
            break;
        }
        // All closed batches are checked, not only the one picked, since a move or delete can also
        // touch a second batch.
        for (const auto &[closed, snapshot] : closedSnapshots) {
            QCOMPARE(batchOpsSnapshot(*m_rows, closed), snapshot);
            QVERIFY(m_rows->isClosed(closed));
        }
        // Counts the closed check-off batches of this run whose check differs from their payments,
        // with a missing check taken as zero. There must be none, whichever steps led here.
        QCOMPARE(
            m_rows->value(
                QStringLiteral(
                    "SELECT COUNT(*) FROM TRANSACTION_BATCH B WHERE B.RECONCILED = 'T' AND "
                    "B.BATCH_TYPE_CODE = ? AND COALESCE(B.CHECK_AMOUNT, 0) <> (SELECT "
                    "COALESCE(SUM(P.PAYMENT_AMOUNT), 0) FROM PAYMENT P JOIN MEMBER_TRANSACTION "
                    "T ON T.TRANSACTION_TABLE_ID = P.TRANSACTION_TABLE_ID WHERE "
                    "T.TRANSACTION_BATCH_TABLE_ID = B.TRANSACTION_BATCH_TABLE_ID) AND "
                    "B.BATCH_CODE = ?"),
                {batchops::SCheckOffBatchType, QStringLiteral("P%1").arg(seed)}),
            QStringLiteral("0"));
        // Checked after each step, refused ones included, so a transaction left open is caught at
        // the step that caused it.
        QVERIFY(!m_connection->InTransaction());
    }
    // The sequence did every kind of work, so the checks above were not vacuous.
    QVERIFY(closes > 0);
    QVERIFY(refusedSaves > 0);
    QVERIFY(moves > 0);
    QVERIFY(deletes > 0);
}

// ---------------------------------------------------------------------------------------------
// The new-batch dialog

void DuesBatchOpsDbTest::newBatchDialogEnablesOk()
{
    TBatchNewForm edition;
    // Fills the port and division lists; without rows the Down key below would have nothing to
    // select.
    edition.LoadLookups(*m_connection);
    QVERIFY(!edition.OKBtn->isEnabled());
    // Typed as single keys in lower case, to show that the field itself turns the name into
    // capitals.
    QTest::keyClicks(edition.BatchNameEDT, QStringLiteral("desk"));
    QCOMPARE(edition.BatchNameEDT->Text(), QStringLiteral("DESK"));
    edition.BatchDateDTP->SetDate(TDateTime::fromDate(QDate(2025, 6, 18)));
    // The period is hidden and not required; a port and a division are.
    QVERIFY(!edition.OKBtn->isEnabled());
    // The Down key selects an entry as a user would. OK must stay disabled until the division is
    // chosen too.
    QTest::keyClick(edition.PortLookupCombo, Qt::Key_Down);
    QVERIFY(!edition.OKBtn->isEnabled());
    QTest::keyClick(edition.DivisionLookupCombo, Qt::Key_Down);
    QVERIFY(edition.OKBtn->isEnabled());
    QVERIFY(!edition.PortCode().isEmpty());
    QVERIFY(!edition.DivisionCode().isEmpty());
    // Taking a required value away again must disable OK, so the state has to follow each change
    // and not only the first complete entry.
    edition.BatchNameEDT->SetText(QString());
    QVERIFY(!edition.OKBtn->isEnabled());

    // The base dialog needs a period in place of the port and division.
    TCustomBatchNewForm base;
    base.BatchNameEDT->SetText(QStringLiteral("DESK"));
    base.BatchDateDTP->SetDate(TDateTime::fromDate(QDate(2025, 6, 18)));
    // Emptied explicitly so that the period is the only value missing, whatever the field starts
    // with.
    base.PeriodDTP->SetText(QString());
    QVERIFY(!base.OKBtn->isEnabled());
    base.PeriodDTP->SetDate(TDateTime::fromDate(QDate(2025, 6, 30)));
    QVERIFY(base.OKBtn->isEnabled());
}

void DuesBatchOpsDbTest::newBatchDialogForcesAUniqueName()
{
    const QDate period(2025, 4, 30);
    // With N and N_1 taken in this period, the next free name is N_2.
    m_rows->addBatch(QStringLiteral("N"), QStringLiteral("PAYMENTS"), period);
    m_rows->addBatch(QStringLiteral("N_1"), QStringLiteral("PAYMENTS"), period);
    TCustomBatchNewForm form;
    form.Connection = m_connection.get();
    form.PeriodDTP->SetDate(TDateTime::fromDate(period));
    form.BatchNameEDT->SetText(QStringLiteral("N"));

    // No message is scripted for this call, as none should appear while the option is off.
    form.CheckUniqueName(); // the option is off: the name stays
    QCOMPARE(form.BatchNameEDT->Text(), QStringLiteral("N"));

    form.ForceUniqueName = true;
    // Drops whatever earlier tests left, so the counts below belong to this test alone. The
    // expected message must be set before the call, because it is answered while the call runs.
    m_prompts.clear();
    m_prompts.expectMessage(mrOk, QStringLiteral("Batch N already exists in period 04/25. Batch "
                                                 "Name is being changed to N_2."));
    form.CheckUniqueName();
    QCOMPARE(form.BatchNameEDT->Text(), QStringLiteral("N_2"));
    QCOMPARE(m_prompts.unexpectedCount(), 0);
    // Nothing pending means that the message was really shown; nothing unexpected means that it
    // was the only one.
    QCOMPARE(m_prompts.pendingCount(), 0);
}

void DuesBatchOpsDbTest::newBatchDialogRefusesANameInUse()
{
    m_rows->addBatch(QStringLiteral("TAKEN"));
    TCustomBatchNewForm form;
    form.Connection = m_connection.get();
    // A name is in use only with respect to its owner, so the form has to carry the same owner as
    // the row just added.
    form.BatchOwner = QStringLiteral("BOB");
    form.BatchDateDTP->SetDate(TDateTime::fromDate(QDate(2025, 6, 18)));
    form.PeriodDTP->SetDate(TDateTime::fromDate(QDate(2025, 6, 30)));
    form.BatchNameEDT->SetText(QStringLiteral("TAKEN"));
    // Stands for the user pressing OK, as CloseQuery is called directly and no dialog is running.
    form.SetModalResult(mrOk);
    // The refusal reaches the user through the application's error display.
    m_prompts.clear();
    m_prompts.expectMessage(mrOk, messages::SNameInUse);
    QVERIFY(!form.CloseQuery());
    QCOMPARE(m_prompts.messageTexts().size(), 1);
    // Only the beginning is compared, so the error display may add text after the message.
    QVERIFY(m_prompts.messageTexts().first().startsWith(messages::SNameInUse));
    // The refusal takes back the OK, which keeps the dialog open for another name. That is why the
    // result is set again before the second try.
    QCOMPARE(form.ModalResult(), mrNone);

    // Edited under its own name, the batch is never refused.
    form.NewBatch = false;
    form.OriginalBatchName = QStringLiteral("TAKEN");
    form.SetModalResult(mrOk);
    QVERIFY(form.CloseQuery());
}

void DuesBatchOpsDbTest::employerPick_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

// Code and name go in as the current choice and come back changed only if the dialog ends with OK.
void DuesBatchOpsDbTest::employerPick()
{
    QFETCH(bool, ok);
    // UPDATE OR INSERT lets the second data row run this again without a duplicate key.
    m_rows->exec(QStringLiteral("UPDATE OR INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) "
                                "VALUES ('E40', 'ACME SHIPPING') MATCHING (EMPLOYER_CODE)"));
    m_rows->exec(QStringLiteral("UPDATE OR INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) "
                                "VALUES ('E41', 'BAYSIDE TUGS') MATCHING (EMPLOYER_CODE)"));
    QString code = QStringLiteral("E40");
    QString name = QStringLiteral("ACME SHIPPING");
    // Set inside the callback and checked afterwards. A failed check in the callback leaves only
    // the callback, so this flag is what shows the test that the dialog was found.
    bool answered = false;
    // Acts once the dialog runs: the preselected employer is shown, then another is chosen.
    QTimer::singleShot(0, [&] {
        // The callback is queued before the dialog opens and runs inside its modal loop, since the
        // call that opens it doesn't return until the dialog is closed.
        auto *dialog = qobject_cast<TSelectEmployerDlg *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        answered = true;
        QCOMPARE(dialog->ChosenCode(), QStringLiteral("E40"));
        // One step down must lead from E40 to E41, so no other employer may sort between the two.
        QTest::keyClick(dialog->EmployerLookupCombo, Qt::Key_Down);
        (ok ? dialog->OKBtn : dialog->CancelBtn)->Click();
    });
    QCOMPARE(GetMeAnEmployerCode(code, name, *m_connection), ok);
    QVERIFY(answered);
    // The selection in the dialog had already moved to E41, so on Cancel this shows that the
    // choice is not passed back early.
    QCOMPARE(code, ok ? QStringLiteral("E41") : QStringLiteral("E40"));
    QCOMPARE(name, ok ? QStringLiteral("BAYSIDE TUGS") : QStringLiteral("ACME SHIPPING"));
}

// Supplies main with an application object, which the widgets need. The include after it brings in
// the generated code for the class, needed here because a class with Q_OBJECT is declared in a
// source file and not in a header.
QTEST_MAIN(DuesBatchOpsDbTest)
#include "tst_dues_batchops_db.moc"
