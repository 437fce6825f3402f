// The adjustment charge dialogs on a real embedded database, driven as a user drives them: the
// sign of a typed debit or credit, the code-11 limit of some roles, the OK checks keeping the
// dialog open, the dues waiver written whole or not at all, and the year-end check-off
// adjustment's proposal, creation and edit (the first of two, with a note stored as typed).

#include "dues/tests/TxSearchTestSupport.h"

#include "controls/zbvSpinButton.h"
#include "dues/engine/AdjustmentRules.h"
#include "dues/engine/CreateNewCharge.h"
#include "dues/engine/CreateNewDCKOCharge.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QTest>

using namespace dues;
using namespace dues::adjust_messages;
using txtest::whenShown;

// Queues a lambda with whenShown before the call that opens a modal dialog, since that call
// returns only after the lambda has clicked OK or Cancel, and then reads the stored rows back as
// one '|'-joined string. okChecksInOrder needs no dialog and calls CheckChargeEntry directly. The
// tests share one database through m_fx, so those that open a dialog add a member of their own and
// look only at rows belonging to it. init resets the date, prompts, statement hook and role before
// each test; cleanup fails a test that met an unexpected prompt or left an expected one unasked.
class DuesAdjustDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void okChecksInOrder_data();
    void okChecksInOrder();
    void debitOrCreditCharge_data();
    void debitOrCreditCharge();
    void failedCheckKeepsTheDialogOpen();
    void someRolesSeeOnlyCode11();
    void waiverWritesBothRows();
    void waiverFailureWritesNeither();
    void yearEndProposalCountsOnlyTheYear();
    void yearEndEditsTheFirstOfTwo();

private:
    /// A check-off payment of `amount` dues whose pay period ends on `periodEnd`.
    void addCheckOffPayment(int member, const QDate &periodEnd, const char *amount);
    // Writes an unapplied dues charge with its note, `yearEnd` as its paid-thru date and `flag` as
    // its control flag, and returns the charge's key.
    int addAdjustment(int member, const QDate &yearEnd, const char *amount, int flag,
                      const QString &note);

    // Opened in initTestCase and closed in cleanupTestCase, so rows written by earlier tests are
    // still there in later ones.
    txtest::Fixture m_fx;
    // Raised before each use, so the first helper row gets 70001 and no two helper calls share a
    // key.
    int m_nextKey = 70000;
};

void DuesAdjustDbTest::initTestCase()
{
    m_fx.setUp();
    // Three active charge types and a retired one, whatever the schema brings.
    m_fx.exec(QStringLiteral("UPDATE CHARGE_TYPE SET ACTIVE_CHARGE = 'F'"));
    // UPDATE OR INSERT with MATCHING reuses a row the schema already has for the code, and so
    // turns back on what the statement above switched off. Code 9 stays inactive, which lets
    // debitOrCreditCharge show that the dialog leaves such types out.
    for (const auto &[code, description, active] :
         {std::tuple{"A", "Dues", "T"}, std::tuple{"11", "Miscellaneous", "T"},
          std::tuple{"5", "Late Fee", "T"}, std::tuple{"9", "Retired", "F"}})
        m_fx.exec(QStringLiteral("UPDATE OR INSERT INTO CHARGE_TYPE (CHARGE_CODE, DESCRIPTION, "
                                 "ACTIVE_CHARGE) VALUES (?, ?, ?) MATCHING (CHARGE_CODE)"),
                  {QString::fromLatin1(code), QString::fromLatin1(description),
                   QString::fromLatin1(active)});
}

void DuesAdjustDbTest::cleanupTestCase()
{
    m_fx.tearDown();
}

void DuesAdjustDbTest::init()
{
    // The tests expect 2025-06-18 as the preset charge date and 2024 as the year-end year; a
    // change here has to be carried into them.
    m_fx.setToday(QDate(2025, 6, 18));
    m_fx.prompts.clear();
    // waiverFailureWritesNeither installs a hook that holds a reference to its own local counter,
    // so it must be gone before another test runs a statement.
    m_fx.module->BeforeServiceStatement = nullptr;
    // someRolesSeeOnlyCode11 sets a role that would otherwise limit the codes offered in the tests
    // after it.
    m_fx.module->DatabaseYvq->SetCurrentRole(QString());
}

void DuesAdjustDbTest::cleanup()
{
    QVERIFY2(m_fx.prompts.unexpectedCount() == 0, qPrintable(m_fx.prompts.unexpectedReport()));
    QCOMPARE(m_fx.prompts.pendingCount(), 0);
}

void DuesAdjustDbTest::addCheckOffPayment(int member, const QDate &periodEnd, const char *amount)
{
    // One number serves as the key of the transaction, the payment and the charge, which is what
    // links the three rows.
    const int key = ++m_nextKey;
    m_fx.exec(QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                             "MEMBER_TABLE_ID, TRANSACTION_BATCH_TABLE_ID, ADJUSTMENT_CODE, "
                             "MEMBER_DIVISION_CODE) VALUES (?, ?, 0, 'P', '1')"),
              {key, member});
    // A credit of 0 with APPLIED 'T' makes this a payment already spent in full, on the charge
    // written next.
    m_fx.exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, "
                             "PAYMENT_TYPE_CODE, PAYMENT_AMOUNT, CREDIT_AMOUNT, APPLIED, "
                             "PAY_PERIOD_END) VALUES (?, ?, 'DCKO', ?, 0, 'T', ?)"),
              {key, key, QString::fromLatin1(amount), QDateTime(periodEnd, QTime(0, 0))});
    // The dues charge this payment settled. Its PAYMENT_TABLE_ID is set, which is how
    // yearEndProposalCountsOnlyTheYear tells it from the new adjustment.
    m_fx.exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                             "CHARGE_AMOUNT, APPLIED, PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, "
                             "CHARGE_SUBCODE, CHARGE_ORIGIN) VALUES (?, ?, 'A', ?, 'T', ?, ?, "
                             "'1', 'L')"),
              {key, member, QString::fromLatin1(amount), key, key});
}

int DuesAdjustDbTest::addAdjustment(int member, const QDate &yearEnd, const char *amount, int flag,
                                    const QString &note)
{
    const int key = ++m_nextKey;
    // APPLIED 'F' and no payment key: an adjustment still open, which the year-end dialog finds
    // and offers for editing.
    m_fx.exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                             "CHARGE_AMOUNT, APPLIED, CONTROL_FLAG, PAID_THRU_DATE, "
                             "CHARGE_SUBCODE, CHARGE_ORIGIN) VALUES (?, ?, 'A', ?, 'F', ?, ?, "
                             "'1', 'L')"),
              {key, member, QString::fromLatin1(amount), flag, QDateTime(yearEnd, QTime(0, 0))});
    m_fx.exec(
        QStringLiteral("INSERT INTO CHARGE_NOTE (CHARGE_TABLE_ID, CHARGE_NOTE) VALUES (?, ?)"),
        {key, note});
    return key;
}

// ------------------------------------------------------------------ OK checks

void DuesAdjustDbTest::okChecksInOrder_data()
{
    QTest::addColumn<bool>("waiver");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("paidTo");
    QTest::addColumn<bool>("chargeDate");
    QTest::addColumn<QString>("message");
    // The amount text after the check. It equals what was typed except for a waiver's empty
    // amount, which becomes 0.
    QTest::addColumn<QString>("shownAmount");
    // Everything is missing here and the amount is what gets reported, so the amount check comes
    // first.
    QTest::newRow("empty amount") << false << ""
                                  << "" << false << false << SAmountRequired << "";
    // The commas are not simply dropped to read 1234: the text is refused and handed back as
    // typed.
    QTest::newRow("commas anywhere are no amount")
        << false << "12,3,4"
        << "11" << true << true << SAmountRequired << "12,3,4";
    QTest::newRow("zero amount") << false << "0.00"
                                 << "11" << true << true << SAmountRequired << "0.00";
    // The charge date is missing too, yet the charge code is reported, so the code is checked
    // before the date.
    QTest::newRow("waiver's empty amount is 0")
        << true << ""
        << "" << false << false << SChargeCodeRequired << "0";
    QTest::newRow("no charge") << false << "5"
                               << "" << true << true << SChargeCodeRequired << "5";
    // Code A outside a waiver is the case that needs a paid-to date. The next two rows leave the
    // date out as well and get as far as the charge date check.
    QTest::newRow("dues need paid-to") << false << "5"
                                       << "A" << false << true << SPaidDatesRequired << "5";
    QTest::newRow("waiver needs no paid-to") << true << "5"
                                             << "A" << false << false << SChargeDateRequired << "5";
    QTest::newRow("other codes need no paid-to")
        << false << "5"
        << "11" << false << false << SChargeDateRequired << "5";
    // An empty message means that the entry passes.
    QTest::newRow("complete") << false << "5"
                              << "A" << true << true << QString() << "5";
}

void DuesAdjustDbTest::okChecksInOrder()
{
    QFETCH(bool, waiver);
    QFETCH(QString, amount);
    QFETCH(QString, code);
    QFETCH(bool, paidTo);
    QFETCH(bool, chargeDate);
    QFETCH(QString, message);
    QFETCH(QString, shownAmount);
    TChargeEntry entry;
    entry.IsWaiver = waiver;
    entry.AmountText = amount;
    entry.ChargeCode = code;
    // Gives the display form, such as "Dues (A)", or an empty text when no code is chosen.
    entry.ChargeText = code.isEmpty() ? QString() : QStringLiteral("Dues (") + code + u')';
    // 1900-01-09 is a set date that must still count as missing: the row "dues need paid-to"
    // expects SPaidDatesRequired for it.
    if (paidTo)
        entry.PaidTo = QDate(2025, 6, 30);
    else
        entry.PaidTo = QDate(1900, 1, 9);
    // Otherwise ChargeDate keeps its default, which the check has to report as missing.
    if (chargeDate)
        entry.ChargeDate = QDate(2025, 6, 18);
    const TChargeEntryCheck check = CheckChargeEntry(entry);
    QCOMPARE(check.Message, message);
    QCOMPARE(check.AmountText, shownAmount);
}

// ------------------------------------------------------------------ debit or credit

void DuesAdjustDbTest::debitOrCreditCharge_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("yearEnd");
    QTest::addColumn<QString>("stored");
    // The stored sign is the reverse of the typed one: 25 becomes -25.00, money owed, and -25.00
    // becomes 25.00. The fields are amount, applied, control flag, code, subcode, paid-thru date
    // and note.
    QTest::newRow("debit is owed") << "25" << false << "-25.00|F|0|11|1|2025-06-30|desk";
    QTest::newRow("negative typed is a credit")
        << "-25.00" << false << "25.00|F|0|11|1|2025-06-30|desk";
    // Ticking AdjustmentCB stores control flag 3; without the tick the flag is 0 or null, which
    // the query below reads alike.
    QTest::newRow("year-end mark") << "10.50" << true << "-10.50|F|3|11|1|2025-06-30|desk";
}

void DuesAdjustDbTest::debitOrCreditCharge()
{
    QFETCH(QString, typed);
    QFETCH(bool, yearEnd);
    QFETCH(QString, stored);
    const int member = m_fx.addMember(QStringLiteral("DEBIT"));
    whenShown([&] {
        TCreateNewChargeDlg *dialog = CreateNewChargeDlg;
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->HintLabel->Caption(), SDebitHint);
        // The retired code 9 is left out. The order is not that of plain text, which would put 11
        // before 5.
        QCOMPARE(dialog->ChargeCodes(), QStringList({"A", "5", "11"}));
        QCOMPARE(dialog->ChargeDateEdit->Date().toDate(), QDate(2025, 6, 18));
        dialog->SelectChargeCode(QStringLiteral("11"));
        // Typed key by key, so the minus sign has to get past whatever input handling the edit
        // has.
        QTest::keyClicks(dialog->ChargeAmountEdit, typed);
        QTest::keyClicks(dialog->ChargeNoteEdit, QStringLiteral("desk"));
        dialog->PaidToDTP->SetDate(TDateTime::fromDateTime(QDate(2025, 6, 30), QTime()));
        dialog->AdjustmentCB->SetChecked(yearEnd);
        dialog->bbOK->Click();
    });
    // The second argument comes back as CHARGE_SUBCODE in the stored row.
    QVERIFY(MakeMeANewDebitCharge(member, QStringLiteral("1")));
    // The global pointer has to be empty once the call returns, as the lambdas reach the open
    // dialog through it.
    QVERIFY(!CreateNewChargeDlg);
    // The inner join makes the note part of the check: with no CHARGE_NOTE row there would be no
    // result to compare.
    QCOMPARE(m_fx.value(QStringLiteral(
                            "SELECT C.CHARGE_AMOUNT || '|' || C.APPLIED || '|' || "
                            "COALESCE(C.CONTROL_FLAG, 0) || '|' || C.CHARGE_CODE || '|' || "
                            "C.CHARGE_SUBCODE || '|' || CAST(CAST(C.PAID_THRU_DATE AS DATE) AS "
                            "VARCHAR(10)) || '|' || N.CHARGE_NOTE FROM CHARGE C JOIN CHARGE_NOTE "
                            "N ON N.CHARGE_TABLE_ID = C.CHARGE_TABLE_ID WHERE C.MEMBER_TABLE_ID "
                            "= ?"),
                        {member}),
             stored);
}

void DuesAdjustDbTest::failedCheckKeepsTheDialogOpen()
{
    const int member = m_fx.addMember(QStringLiteral("KEEP"));
    // Queued before the click, because the message comes up while the click is being handled.
    m_fx.prompts.expectMessage(mrOk, SAmountRequired);
    bool stillOpen = false;
    whenShown([&] {
        TCreateNewChargeDlg *dialog = CreateNewChargeDlg;
        // Nothing has been typed, so the OK is refused by the amount check.
        dialog->bbOK->Click();
        // The refused OK is answered after the handler; look once the loop ran again.
        QTimer::singleShot(0, dialog, [&stillOpen, dialog] {
            // Both halves matter: a window still visible with a modal result other than mrNone
            // would be about to close.
            stillOpen = dialog->isVisible() && dialog->ModalResult() == mrNone;
            // Ends the modal loop; without it the call below would not return.
            dialog->bbCancel->Click();
        });
    });
    QVERIFY(!MakeMeANewDebitCharge(member, QStringLiteral("1")));
    QVERIFY(stillOpen);
    // The refused OK must not have left a charge behind, and neither must the Cancel.
    QCOMPARE(m_fx.value(QStringLiteral("SELECT COUNT(*) FROM CHARGE WHERE MEMBER_TABLE_ID = ?"),
                        {member}),
             QStringLiteral("0"));
}

void DuesAdjustDbTest::someRolesSeeOnlyCode11()
{
    const int member = m_fx.addMember(QStringLiteral("ROLE"));
    m_fx.module->DatabaseYvq->SetCurrentRole(QStringLiteral("PCF_EDIT"));
    QStringList offered;
    whenShown([&] {
        // Copied out here, since the dialog is gone by the time the list is compared.
        offered = CreateNewChargeDlg->ChargeCodes();
        CreateNewChargeDlg->bbCancel->Click();
    });
    QVERIFY(!MakeMeANewDebitCharge(member, QStringLiteral("1")));
    // A and 5 are active as well, so it is the role that removes them.
    QCOMPARE(offered, QStringList({"11"}));
}

// ------------------------------------------------------------------ waiver

void DuesAdjustDbTest::waiverWritesBothRows()
{
    const int member = m_fx.addMember(QStringLiteral("WAIVER"));
    whenShown([&] {
        TCreateNewChargeDlg *dialog = CreateNewChargeDlg;
        QCOMPARE(dialog->Caption(), SWaiverCaption);
        QCOMPARE(dialog->HintLabel->Caption(), SWaiverHint);
        QCOMPARE(dialog->ChargeCode(), QStringLiteral("A"));
        // The code is preset to A and the choice locked, so a waiver cannot be written against
        // another charge type.
        QVERIFY(!dialog->ChargeLookupCombo->isEnabled());
        QTest::keyClicks(dialog->ChargeAmountEdit, QStringLiteral("100"));
        QTest::keyClicks(dialog->ChargeNoteEdit, QStringLiteral("hardship"));
        // No date was entered: a waiver needs no paid-to, and OK has to pass with the charge date
        // the dialog presets.
        dialog->bbOK->Click();
    });
    QVERIFY(MakeMeAWaiver(member, QStringLiteral("2")));
    // Kept for the charge's comparison below, which shows that the charge points to this very
    // transaction.
    const QString transaction =
        m_fx.value(QStringLiteral("SELECT TRANSACTION_TABLE_ID FROM MEMBER_TRANSACTION WHERE "
                                  "MEMBER_TABLE_ID = ?"),
                   {member});
    // The 2 is the division passed to MakeMeAWaiver and the comment is the typed note. Of the
    // transaction number only its presence is compared.
    QCOMPARE(m_fx.value(QStringLiteral("SELECT TRANSACTION_BATCH_TABLE_ID || '|' || "
                                       "ADJUSTMENT_CODE || '|' || MEMBER_DIVISION_CODE || '|' || "
                                       "DUES_CHECK_OFF || '|' || TRIM(COMMENTS) || '|' || "
                                       "IIF(TRANSACTION_NUMBER > '', 'numbered', 'none') FROM "
                                       "MEMBER_TRANSACTION WHERE MEMBER_TABLE_ID = ?"),
                        {member}),
             QStringLiteral("-99|W|2|F|hardship|numbered"));
    // Unlike a debit, a waiver keeps the typed sign and is stored as applied: 100 becomes 100.00
    // with 'T' and control flag 2.
    QCOMPARE(m_fx.value(QStringLiteral("SELECT CHARGE_CODE || '|' || CHARGE_AMOUNT || '|' || "
                                       "APPLIED || '|' || CONTROL_FLAG || '|' || "
                                       "COALESCE(CAST(CHARGE_PERIOD AS VARCHAR(30)), '-') || '|' "
                                       "|| TRANSACTION_TABLE_ID FROM CHARGE WHERE "
                                       "MEMBER_TABLE_ID = ?"),
                        {member}),
             QStringLiteral("A|100.00|T|2|-|") + transaction);
}

void DuesAdjustDbTest::waiverFailureWritesNeither()
{
    const int member = m_fx.addMember(QStringLiteral("HALFWAY"));
    // The transaction is written; the charge that follows fails.
    int statements = 0;
    // Runs before each statement and throws at the second, when the first has already been
    // executed.
    m_fx.module->BeforeServiceStatement = [&statements] {
        if (++statements == 2)
            throw txtest::InjectedFailure();
    };
    whenShown([&] {
        QTest::keyClicks(CreateNewChargeDlg->ChargeAmountEdit, QStringLiteral("100"));
        CreateNewChargeDlg->bbOK->Click();
    });
    QVERIFY_THROWS_EXCEPTION(txtest::InjectedFailure, MakeMeAWaiver(member, QStringLiteral("1")));
    // Exactly two: nothing more was attempted after the failure.
    QCOMPARE(statements, 2);
    // The exception must not leave a transaction open, or the first row would still be pending.
    QVERIFY(!m_fx.module->DatabaseYvq->InTransaction());
    // RDB$DATABASE has exactly one row in Firebird, so both counts come back as a single value.
    QCOMPARE(m_fx.value(QStringLiteral("SELECT (SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE "
                                       "MEMBER_TABLE_ID = ?) || '/' || (SELECT COUNT(*) FROM "
                                       "CHARGE WHERE MEMBER_TABLE_ID = ?) FROM RDB$DATABASE"),
                        {member, member}),
             QStringLiteral("0/0"));
}

// ------------------------------------------------------------------ year-end adjustment

void DuesAdjustDbTest::yearEndProposalCountsOnlyTheYear()
{
    const int member = m_fx.addMember(QStringLiteral("CHECKOFF"));
    addCheckOffPayment(member, QDate(2023, 12, 31), "77.00"); // last year's end: not counted
    // This payment and the next are the ones inside 2024, and 40.00 + 30.25 gives the 70.25
    // proposed. The last day of the year counts; the last day of the year before does not.
    addCheckOffPayment(member, QDate(2024, 3, 31), "40.00");
    addCheckOffPayment(member, QDate(2024, 12, 31), "30.25");
    addCheckOffPayment(member, QDate(2025, 1, 31), "99.00"); // next year
    QString shownNote, noteLabel, olderLabel;
    whenShown([&] {
        TCreateNewDCKOChargeDlg *dialog = CreateNewDCKOChargeDlg;
        QCOMPARE(dialog->YearSpin->Text(), QStringLiteral("2024"));
        QCOMPARE(dialog->ChargeAmountEdit->Text(), QStringLiteral("70.25"));
        QVERIFY(!dialog->ChargeExists);
        shownNote = dialog->ChargeNoteEdit->Text();
        noteLabel = dialog->NoteLabel->Caption();
        // The year before, and back.
        dialog->YearSpinner->OnDownClick(dialog->YearSpinner);
        // The payment left out of 2024 is all that 2023 has.
        QCOMPARE(dialog->ChargeAmountEdit->Text(), QStringLiteral("77.00"));
        olderLabel = dialog->NoteLabel->Caption();
        // OK stores the year on show, so the spinner must be back at 2024 for the 2024-12-31 dates
        // expected below.
        dialog->YearSpinner->OnUpClick(dialog->YearSpinner);
        dialog->bbOK->Click();
    });
    QString action;
    QVERIFY(MakeMeANewDCKOCharge(member, QStringLiteral("1"), action));
    QCOMPARE(action, SChargeActionCreated);
    QCOMPARE(shownNote, QStringLiteral("Year-end DCKO charge for 2024"));
    QCOMPARE(noteLabel, NewAdjustmentNote(2024));
    QCOMPARE(olderLabel, NewAdjustmentNote(2023));
    // PAYMENT_TABLE_ID IS NULL leaves out the four check-off charges, so the new adjustment is the
    // one row read.
    QCOMPARE(m_fx.value(QStringLiteral("SELECT C.CHARGE_AMOUNT || '|' || C.APPLIED || '|' || "
                                       "C.CONTROL_FLAG || '|' || C.CHARGE_SUBCODE || '|' || "
                                       "CAST(CAST(C.PAID_FROM_DATE AS DATE) AS VARCHAR(10)) || "
                                       "'|' || CAST(CAST(C.PAID_THRU_DATE AS DATE) AS "
                                       "VARCHAR(10)) || '|' || N.CHARGE_NOTE FROM CHARGE C JOIN "
                                       "CHARGE_NOTE N ON N.CHARGE_TABLE_ID = C.CHARGE_TABLE_ID "
                                       "WHERE C.MEMBER_TABLE_ID = ? AND C.PAYMENT_TABLE_ID IS "
                                       "NULL"),
                        {member}),
             QStringLiteral("-70.25|F|3|1|2024-12-31|2024-12-31|Year-end DCKO charge for 2024"));
}

void DuesAdjustDbTest::yearEndEditsTheFirstOfTwo()
{
    const int member = m_fx.addMember(QStringLiteral("TWICE"));
    // The two differ in amount and note alone, so the key decides which of them the dialog takes.
    const int first = addAdjustment(member, QDate(2024, 12, 31), "-10.00", 4, QStringLiteral("a"));
    const int second = addAdjustment(member, QDate(2024, 12, 31), "-20.00", 4, QStringLiteral("b"));
    m_fx.prompts.expectMessage(mrOk, SMoreThanOneAdjustment);
    // Quotes and a double dash would break or cut short a statement that had the note pasted into
    // its text.
    const QString typedNote = QStringLiteral("O'Brien's \"final\" -- check");
    QString label;
    whenShown([&] {
        TCreateNewDCKOChargeDlg *dialog = CreateNewDCKOChargeDlg;
        QVERIFY(dialog->ChargeExists);
        QCOMPARE(dialog->ExistingChargeTableID, first);
        // The dialog shows the amount without its owed sign: -10.00 appears as 10.00, and the 15
        // entered below is stored as -15.00.
        QCOMPARE(dialog->ChargeAmountEdit->Text(), QStringLiteral("10.00"));
        label = dialog->NoteLabel->Caption();
        dialog->ChargeAmountEdit->SetText(QStringLiteral("15"));
        dialog->ChargeNoteEdit->SetText(typedNote);
        dialog->bbOK->Click();
    });
    QString action;
    QVERIFY(MakeMeANewDCKOCharge(member, QStringLiteral("1"), action));
    QCOMPARE(action, SChargeActionEdited);
    QCOMPARE(label, ExistingAdjustmentNote(2024, Decimal::fromString(QStringLiteral("-10")), true));
    // Checks the wording itself, since the line above only shows that the label agrees with
    // ExistingAdjustmentNote.
    QVERIFY(label.contains(QStringLiteral("but has not been applied")));
    const QString sql = QStringLiteral("SELECT C.CHARGE_AMOUNT || '|' || C.CONTROL_FLAG || '|' || "
                                       "N.CHARGE_NOTE FROM CHARGE C JOIN CHARGE_NOTE N ON "
                                       "N.CHARGE_TABLE_ID = C.CHARGE_TABLE_ID WHERE "
                                       "C.CHARGE_TABLE_ID = ?");
    // The edit also moves the control flag from 4 to 3. The second adjustment keeps its amount,
    // flag and note.
    QCOMPARE(m_fx.value(sql, {first}), QStringLiteral("-15.00|3|") + typedNote);
    QCOMPARE(m_fx.value(sql, {second}), QStringLiteral("-20.00|4|b"));
}

// The dialogs need a full widget application, which this macro sets up. The .moc include after it
// is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(DuesAdjustDbTest)
#include "tst_dues_adjust_db.moc"
