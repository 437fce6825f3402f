// The batch entry dialog on a real embedded database, with offscreen widgets: how a typed entry
// finds its member within the batch's division, the pick among several matches, refused
// members and the division override (audited), the default amounts Space enters, and what
// Enter records or refuses (no amounts, no open permit charge, a batch closed meanwhile).

#include "dues/tests/TxSearchTestSupport.h"

#include "data/core/NoBDE.h"
#include "dues/batches/BatchEntry.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Mask.h"
#include "platform/ui/StdCtrls.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QTest>

using namespace dues;
using namespace batchentry_messages;

// Runs the dialog and its plain rules against one fixture database that initTestCase fills once.
// Nothing is rolled back between cases, and Qt Test runs the slots in declaration order, so rows
// written by one case are still there for the next. Cases that need exact counts therefore add a
// member, and sometimes a batch, of their own. The dialog comes from open() and text is typed
// through enterMember(); the results are then read from its labels, from GoodMTID() and from the
// tables.
class DuesBatchEntryDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void headerChecks_data();
    void headerChecks();
    void layoutAndTicksByBatch();
    void entryFindsMemberInBatchDivision_data();
    void entryFindsMemberInBatchDivision();
    void severalMatchesPickAmongActiveOnes();
    void refusedMembersAndTheDivisionOverride();
    void spaceEntersTheDefaultAmounts();
    void enterRecordsOrRefusesTheLine();
    void closedMeanwhileWritesNothing();
    void screenshot();

private:
    // An fvox of 0 means the member has no such number, and NULL is stored for it.
    int addMember(const QString &last, const QString &id, const QString &division,
                  const QString &status = QStringLiteral("A"), int fvox = 0);
    int addCheckOffBatch(const QString &code, const QString &division, const QString &employer);
    std::unique_ptr<TBatchEditForm> open(int batch);
    /// Types the entry as a user does and validates it as leaving the box does.
    static bool enterMember(TBatchEditForm &dialog, const QString &entry);
    int rows(const QString &table, int member);

    txtest::Fixture m_fx;
    // Both counters are raised before use, so the first member gets key 2001 and the first batch
    // key 801. Keys rise in the order of the calls.
    int m_nextMember = 2000;
    int m_nextBatch = 800;
    int m_batch1 = 0, m_batch7 = 0;
    int m_jones = 0, m_fox = 0, m_smithA = 0, m_smithB = 0, m_smithI = 0, m_stone = 0, m_otto = 0;
    int m_lone = 0;
};

int DuesBatchEntryDbTest::addMember(const QString &last, const QString &id, const QString &division,
                                    const QString &status, int fvox)
{
    // The mixed-case name is derived from the capitals: "JONES" becomes "J" + "ones". LAST_NAME is
    // not inserted, yet later cases read it in capitals, so the database itself has to supply it.
    const int key = ++m_nextMember;
    const QString mixed = last.left(1) + last.mid(1).toLower();
    // Members start off check-off ('F') and without an employer. enterRecordsOrRefusesTheLine
    // counts one activity row for each of these two changes, so other starting values here would
    // break its count of 2.
    m_fx.exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME_MIXED, "
                             "FIRST_NAME_MIXED, MI, MEMBER_DIVISION_CODE, MEMBER_STATUS_CODE, "
                             "FVOX_MEMBER_ID, DUES_CHECK_OFF, EMPLOYER_CODE) VALUES (?, ?, ?, "
                             "'Ann', 'B', ?, ?, ?, 'F', NULL)"),
              {key, id, mixed, division, status, fvox ? fb::Value(fvox) : fb::Value()});
    return key;
}

int DuesBatchEntryDbTest::addCheckOffBatch(const QString &code, const QString &division,
                                           const QString &employer)
{
    const int key = ++m_nextBatch;
    // The batch starts open (RECONCILED 'F'), which closedMeanwhileWritesNothing later flips to
    // 'T'. The key is bound a second time as DEPOSIT_NUMBER, giving each batch its own number.
    m_fx.exec(QStringLiteral(
                  "INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, BATCH_CODE, "
                  "BATCH_TYPE_CODE, RECONCILED, BATCH_OWNER, BATCH_DATE, BATCH_PERIOD, "
                  "DIVISION_CODE, EMPLOYER_CODE, WORK_PERIOD_BEGIN, WORK_PERIOD_END, "
                  "PAYMENT_RECEIVED_DATE, CHECK_AMOUNT, DEPOSIT_NUMBER) VALUES (?, ?, "
                  "'DUES CHECK-OFF', 'F', 'BOB', '2025-06-18', '2025-06-30', ?, ?, '2025-05-01', "
                  "'2025-05-31', '2025-06-17', 500, ?)"),
              {key, code, division, employer, key});
    return key;
}

void DuesBatchEntryDbTest::initTestCase()
{
    // This has to come first: the inserts below and the audit setup both go through what the
    // fixture creates here.
    m_fx.setUp();
    // The main window sets the hidden audit up at its first show.
    m_fx.module->SetupHiddenAudit();
    m_fx.exec(QStringLiteral("INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE) "
                             "VALUES ('E1', 'ACME SHIPPING', '1')"));
    m_fx.exec(QStringLiteral("INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE) "
                             "VALUES ('40', 'HALL FORTY', '1')"));
    // The two shared batches differ in division, 1 against 7, and that decides which label, mask
    // and members the dialog works with.
    m_batch1 = addCheckOffBatch(QStringLiteral("DCO:  ACME 06/18/2025"), QStringLiteral("1"),
                                QStringLiteral("E1"));
    m_batch7 = addCheckOffBatch(QStringLiteral("DCO:  GROUP 06/18/2025"), QStringLiteral("7"),
                                QStringLiteral("E1"));
    m_jones =
        addMember(QStringLiteral("JONES"), QStringLiteral("444-55-9876"), QStringLiteral("1"));
    // The number 12345 is what the five-digit entry in the division 7 batch looks for.
    m_fox = addMember(QStringLiteral("FOX"), QStringLiteral("901-22-3333"), QStringLiteral("7"),
                      QStringLiteral("A"), 12345);
    // Two active SMITHs and an inactive one: a search by name must offer the first two and leave
    // out the third.
    m_smithA =
        addMember(QStringLiteral("SMITH"), QStringLiteral("111-22-1111"), QStringLiteral("1"));
    m_smithB =
        addMember(QStringLiteral("SMITH"), QStringLiteral("111-22-2222"), QStringLiteral("1"));
    m_smithI = addMember(QStringLiteral("SMITH"), QStringLiteral("111-22-3333"),
                         QStringLiteral("1"), QStringLiteral("I"));
    // One active LONE and two inactive ones share the last four digits 4321.
    m_lone = addMember(QStringLiteral("LONE"), QStringLiteral("121-21-4321"), QStringLiteral("1"));
    addMember(QStringLiteral("LONE"), QStringLiteral("131-31-4321"), QStringLiteral("1"),
              QStringLiteral("I"));
    addMember(QStringLiteral("LONER"), QStringLiteral("141-41-4321"), QStringLiteral("1"),
              QStringLiteral("R"));
    // Status S in the batch's own division, so that the status alone is the reason for refusing
    // him.
    m_stone = addMember(QStringLiteral("STONE"), QStringLiteral("555-66-7777"), QStringLiteral("1"),
                        QStringLiteral("S"));
    // Active but in division 7, so in a division 1 batch the mismatch is the sole obstacle and the
    // override can be tried.
    m_otto = addMember(QStringLiteral("OTTO"), QStringLiteral("666-77-8888"), QStringLiteral("7"));
}

void DuesBatchEntryDbTest::cleanupTestCase()
{
    m_fx.tearDown();
}

void DuesBatchEntryDbTest::init()
{
    // Qt Test calls this before every case and every data row. Without it, prompts left from one
    // row would be counted in the next. The database is left as it is.
    m_fx.prompts.clear();
}

// Returns null when the batch row is not found, so callers check the pointer before using it. The
// dialog is set up but not shown, which matters for how visibility can be tested.
std::unique_ptr<TBatchEditForm> DuesBatchEntryDbTest::open(int batch)
{
    auto dialog = std::make_unique<TBatchEditForm>(nullptr, m_fx.module);
    const auto row = BatchEntryStore(m_fx.module).Batch(batch);
    if (!row)
        return nullptr;
    dialog->Setup(*row, false, {});
    return dialog;
}

bool DuesBatchEntryDbTest::enterMember(TBatchEditForm &dialog, const QString &entry)
{
    // Emptied first so that the keys are not added to text left from an earlier entry. Real key
    // clicks are used so that the mask and the dialog's key handling take part.
    dialog.MemberSearchEdit->SetText(QString());
    QTest::keyClicks(dialog.MemberSearchEdit, entry);
    // A complete ID was validated as it was typed, and a refused one cleared.
    if (dialog.MemberSearchEdit->Text().isEmpty())
        return false;
    // With -1 the search goes by the text in the box; a real key, as in ValidateMember(m_otto),
    // looks up that member directly.
    return dialog.ValidateMember(-1);
}

int DuesBatchEntryDbTest::rows(const QString &table, int member)
{
    // A table name cannot be bound as a parameter, so it is put into the text and must be a fixed
    // name of a table with a MEMBER_TABLE_ID column. The member key is bound.
    return m_fx
        .value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE MEMBER_TABLE_ID = ?").arg(table),
               {member})
        .toInt();
}

// ------------------------------------------------------------------------------- plain rules

void DuesBatchEntryDbTest::headerChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("division");
    QTest::addColumn<QString>("employer");
    QTest::addColumn<QString>("check");
    QTest::addColumn<bool>("newBatch");
    // An empty error means that the header is accepted; asks tells whether the user must first
    // confirm a check amount of zero.
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("asks");

    const QString dco = SCheckOffType;
    // The rows for missing fields leave out one value at a time and keep the rest valid, so the
    // expected message can come from that field alone.
    QTest::newRow("no name") << "" << dco << "1"
                             << "E1"
                             << "10" << true << SBatchNameRequired << false;
    QTest::newRow("no division") << "X" << dco << ""
                                 << "E1"
                                 << "10" << true << SDivisionRequired << false;
    QTest::newRow("no employer") << "X" << dco << "1"
                                 << ""
                                 << "10" << true << SEmployerRequired << false;
    QTest::newRow("division 4 needs none") << "X" << dco << "4"
                                           << ""
                                           << "10" << true << "" << false;
    // This row and the next differ in newBatch alone: a zero check is questioned when the batch is
    // created and accepted silently when it is edited.
    QTest::newRow("new at 0.00 asks") << "X" << dco << "1"
                                      << "E1"
                                      << "0" << true << "" << true;
    QTest::newRow("edit at 0.00 does not") << "X" << dco << "1"
                                           << "E1"
                                           << "0" << false << "" << false;
    // Division and employer are empty and the check is zero on a new batch, yet nothing is
    // reported or asked, because those rules belong to the check-off type.
    QTest::newRow("other type checks the name only") << "X"
                                                     << "PAYMENTS"
                                                     << ""
                                                     << ""
                                                     << "0" << true << "" << false;
}

void DuesBatchEntryDbTest::headerChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, division);
    QFETCH(QString, employer);
    QFETCH(QString, check);
    QFETCH(bool, newBatch);
    QFETCH(QString, error);
    QFETCH(bool, asks);
    const BatchHeaderCheck result =
        CheckBatchHeader({name, type, division, employer, Currency::fromString(check), newBatch});
    QCOMPARE(result.Error, error);
    QCOMPARE(result.AskZeroCheckAmount, asks);
}

void DuesBatchEntryDbTest::layoutAndTicksByBatch()
{
    // The layout follows from three flags alone, so it is tested without a dialog or a database.
    const BatchEntryLayout newDco = LayoutFor(true, true, false);
    QVERIFY(newDco.CheckDetailsShown && !newDco.QuickEntryShown && newDco.CancelShown);
    QCOMPARE(newDco.OkCaption, QStringLiteral("OK"));
    const BatchEntryLayout storedDco = LayoutFor(true, false, true);
    QVERIFY(storedDco.QuickEntryShown && storedDco.CheckDetailsLocked && !storedDco.DefaultShown);
    QCOMPARE(storedDco.OkCaption, QStringLiteral("Close"));
    QVERIFY(LayoutFor(false, false, false).DefaultShown);

    // Starting from the ticked pair 1 and E1, changing the division to 2, or the employer to 40 or
    // 41, is enough to clear the tick.
    QVERIFY(UpdateEmployerStartsTicked(QStringLiteral("1"), QStringLiteral("E1")));
    QVERIFY(!UpdateEmployerStartsTicked(QStringLiteral("2"), QStringLiteral("E1")));
    QVERIFY(!UpdateEmployerStartsTicked(QStringLiteral("1"), QStringLiteral("40")));
    QVERIFY(!UpdateEmployerStartsTicked(QStringLiteral("1"), QStringLiteral("41")));

    // A note blinks the same way every time: off 500 ms, on 750 ms, off for good.
    int count = 0;
    // The step function advances count itself. An interval of 0 ends the sequence, and count must
    // be back at 0 then, or the next note would start in the middle. The second round proves that
    // it starts over.
    for (int round = 0; round < 2; ++round) {
        NoteFlashStep s = NextNoteFlashStep(count);
        QVERIFY(!s.Coloured);
        QCOMPARE(s.NextInterval, 500);
        s = NextNoteFlashStep(count);
        QVERIFY(s.Coloured);
        QCOMPARE(s.NextInterval, 750);
        s = NextNoteFlashStep(count);
        QVERIFY(!s.Coloured);
        QCOMPARE(s.NextInterval, 0);
        QCOMPARE(count, 0);
    }
}

// ------------------------------------------------------------------------------ member entry

void DuesBatchEntryDbTest::entryFindsMemberInBatchDivision_data()
{
    QTest::addColumn<bool>("affiliateBatch");
    QTest::addColumn<QString>("entry");
    // An empty expected name means that the entry must be refused.
    QTest::addColumn<QString>("expected");

    QTest::newRow("five digits in division 7") << true << "12345"
                                               << "FOX";
    QTest::newRow("name in division 7") << true << "fox"
                                        << "FOX";
    // The # signs stand for the digits the user leaves open, so the match is on the last four
    // alone.
    QTest::newRow("last four") << false << "###-##-9876"
                               << "JONES";
    QTest::newRow("full ID") << false << "444-55-9876"
                             << "JONES";
    QTest::newRow("name in small letters") << false << "jones"
                                           << "JONES";
    // Three division 1 members end in 4321 but one is active, so he is taken without a pick. This
    // relies on slot order: closedMeanwhileWritesNothing later adds another active member ending
    // in 4321.
    QTest::newRow("one active of three last-four matches") << false << "###-##-4321"
                                                           << "LONE";
    // FOX exists and is active, but in division 7. The division 1 batch must report him as not
    // found, both by name and by full ID.
    QTest::newRow("name of another division") << false << "fox"
                                              << "";
    QTest::newRow("ID of another division") << false << "901-22-3333"
                                            << "";
}

void DuesBatchEntryDbTest::entryFindsMemberInBatchDivision()
{
    QFETCH(bool, affiliateBatch);
    QFETCH(QString, entry);
    QFETCH(QString, expected);
    auto dialog = open(affiliateBatch ? m_batch7 : m_batch1);
    QVERIFY(dialog);
    QCOMPARE(dialog->MemberSearchLabel->Caption(), affiliateBatch ? SAffiliateLabel : SSsnLabel);
    QCOMPARE(dialog->MemberSearchEdit->PictureMaskText(),
             affiliateBatch ? SAffiliateMask : SSsnMask);
    bool picked = false;
    // Stands in for the pick dialog, so nothing waits for a user, and records whether a choice was
    // asked for. No row of this table may need one.
    dialog->PickRecord = [&](const QString &, const QString &, TDataSet *) {
        picked = true;
        return false;
    };

    const bool found = enterMember(*dialog, entry);
    QVERIFY(!picked);
    QVERIFY2(m_fx.prompts.unexpectedCount() == 0, qPrintable(m_fx.prompts.unexpectedReport()));
    if (expected.isEmpty()) {
        QVERIFY(!found);
        // The note quotes the entry in capitals and closes the bracket after it: "fox" ends the
        // text with "FOX)".
        QCOMPARE(dialog->MemberIDNoteLabel->Caption(),
                 SNoMatchingMember + entry.toUpper() + QLatin1Char(')'));
        QVERIFY(dialog->MemberSearchEdit->Text().isEmpty());
        return;
    }
    QVERIFY(found);
    // GoodMTID() is the key of the accepted member, or 0 when there is none. Reading the name back
    // through it proves that the right row was taken, not just that some row was.
    const QString name =
        m_fx.value(QStringLiteral("SELECT LAST_NAME FROM MEMBER WHERE MEMBER_TABLE_ID = ?"),
                   {dialog->GoodMTID()});
    QCOMPARE(name, expected);
    // The note shows the name in mixed case while expected is in capitals, so the first letter is
    // what both share.
    QVERIFY(dialog->MemberIDNoteLabel->Caption().startsWith(expected.left(1)));
    // The dialog is not shown, so isVisible() would be false for any of its widgets. isVisibleTo()
    // asks whether the button would appear along with its dialog.
    QVERIFY(dialog->PaymentHistoryBtn->isVisibleTo(dialog.get()));
}

void DuesBatchEntryDbTest::severalMatchesPickAmongActiveOnes()
{
    auto dialog = open(m_batch1);
    QVERIFY(dialog);
    QList<int> offered;
    dialog->PickRecord = [&](const QString &caption, const QString &prompt, TDataSet *data) {
        // A wrong caption or prompt cancels the pick, which makes the entry fail and the check
        // below report it.
        if (caption != SMultipleCaption || prompt != SMultiplePrompt)
            return false;
        for (data->First(); !data->Eof(); data->Next())
            offered << data->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger();
        // The loop leaves the data set at its end, so the cursor has to be moved to the wanted row
        // before returning true. The dialog takes the row the cursor stands on.
        data->Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(m_smithB));
        return true;
    };
    QVERIFY(enterMember(*dialog, QStringLiteral("smith")));
    // The order in which the matches are offered is not part of the test. Sorting gives smithA
    // before smithB, as keys rise with each addMember call.
    std::sort(offered.begin(), offered.end());
    QCOMPARE(offered, (QList<int>{m_smithA, m_smithB}));
    QCOMPARE(dialog->GoodMTID(), m_smithB);

    // Cancelling the pick takes nobody.
    dialog->PickRecord = [](const QString &, const QString &, TDataSet *) { return false; };
    QVERIFY(!enterMember(*dialog, QStringLiteral("smith")));
    // SMITH was accepted just before, so 0 also shows that a cancelled pick drops the earlier
    // member instead of keeping him.
    QCOMPARE(dialog->GoodMTID(), 0);
}

void DuesBatchEntryDbTest::refusedMembersAndTheDivisionOverride()
{
    auto dialog = open(m_batch1);
    QVERIFY(dialog);

    QVERIFY(!enterMember(*dialog, QStringLiteral("stone")));
    QCOMPARE(dialog->WarningNoteLabel->Caption(), SStatusRefused);
    // The override is a QAction with a visible flag of its own, so isVisible() works here although
    // the dialog is not shown.
    QVERIFY(!dialog->OverrideDivisionMismatch1->isVisible());
    QVERIFY(dialog->MemberSearchEdit->Text().isEmpty());
    // Calls the handler directly, past the hidden action: a refusal by status must not be lifted
    // by the division override.
    dialog->OverrideDivisionMismatchClick();
    QCOMPARE(dialog->GoodMTID(), 0);

    // Only a search by key reaches a member of another division; the override takes him.
    QVERIFY(!dialog->ValidateMember(m_otto));
    QCOMPARE(dialog->WarningNoteLabel->Caption(), batchentry_messages::SDivisionMismatch);
    QVERIFY(dialog->OverrideDivisionMismatch1->isVisible());
    // Triggering the action takes the same path as the user's choice. The member becomes the
    // accepted one and his full ID is put into the box.
    dialog->OverrideDivisionMismatch1->trigger();
    QCOMPARE(dialog->GoodMTID(), m_otto);
    QCOMPARE(dialog->MemberSearchEdit->Text(), QStringLiteral("666-77-8888"));

    dialog->DuesAmountEdit->SetText(QStringLiteral("30.00"));
    dialog->EnterBtnClick();
    QVERIFY2(m_fx.prompts.unexpectedCount() == 0, qPrintable(m_fx.prompts.unexpectedReport()));
    // The payment belongs to the division 1 batch although the member is in division 7.
    QCOMPARE(m_fx.value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE "
                                       "MEMBER_TABLE_ID = ? AND TRANSACTION_BATCH_TABLE_ID = ?"),
                        {m_otto, m_batch1}),
             QStringLiteral("1"));
    // The audit row is found through the transaction it belongs to. The old value is the member's
    // own division, the new one names the batch and its division: with batch key 801 the text is
    // "7>Batch 801 division 1".
    QCOMPARE(
        m_fx.value(QStringLiteral("SELECT A.OLD_VALUE || '>' || A.NEW_VALUE FROM AUTO_AUDIT A JOIN "
                                  "MEMBER_TRANSACTION MT ON MT.TRANSACTION_TABLE_ID = "
                                  "A.TRANSACTION_TABLE_ID WHERE MT.MEMBER_TABLE_ID = ? AND "
                                  "A.FIELD_NAME = 'DIVISION_OVERRIDE'"),
                   {m_otto}),
        QStringLiteral("7>Batch %1 division 1").arg(m_batch1));

    // A payment of a validated member needs no override and leaves no audit row.
    QVERIFY(enterMember(*dialog, QStringLiteral("444-55-9876")));
    QCOMPARE(dialog->GoodMTID(), m_jones);
}

void DuesBatchEntryDbTest::spaceEntersTheDefaultAmounts()
{
    const int payer =
        addMember(QStringLiteral("PAYER"), QStringLiteral("777-88-9999"), QStringLiteral("9"));
    // A division of its own: the lines recorded by other cases are charges too.
    const int batch =
        addCheckOffBatch(QStringLiteral("DCO:  NINE"), QStringLiteral("9"), QStringLiteral("E1"));
    // GEN_ID raises the generator and returns the new value; adding 10000 keeps these keys apart
    // from those taken from it directly. The charges are already applied ('T'), unlike the open
    // permit charge in the next case.
    const auto charge = [&](const QString &code, const QString &division, const QString &amount,
                            const QString &date) {
        m_fx.exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                                 "CHARGE_CODE, CHARGE_SUBCODE, CHARGE_AMOUNT, CHARGE_DATE, "
                                 "APPLIED) VALUES (10000 + GEN_ID(CHARGE_TABLE_ID, 1), ?, ?, ?, ?, "
                                 "?, 'T')"),
                  {payer, code, division, amount, date});
    };
    // Of the four charges with code A, the last two are ruled out by age and by division. Between
    // 42.50 and 40.00, Space must enter 42.50, the newer and the larger.
    charge(QStringLiteral("A"), QStringLiteral("9"), QStringLiteral("42.50"),
           QStringLiteral("2025-06-10"));
    charge(QStringLiteral("A"), QStringLiteral("9"), QStringLiteral("40.00"),
           QStringLiteral("2025-06-01"));
    // This date is 48 days before the batch date of 2025-06-18 and 40 days before the newest dues
    // charge.
    charge(QStringLiteral("A"), QStringLiteral("9"), QStringLiteral("99.00"),
           QStringLiteral("2025-05-01")); // older than 30 days
    charge(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("77.00"),
           QStringLiteral("2025-06-15")); // another division
    charge(QStringLiteral("2"), QStringLiteral("9"), QStringLiteral("150.00"),
           QStringLiteral("2025-06-12"));

    auto dialog = open(batch);
    QVERIFY(dialog);
    // No member has been entered yet, so the defaults cannot depend on one.
    QTest::keyClick(dialog->DuesAmountEdit, Qt::Key_Space);
    QCOMPARE(dialog->DuesAmountEdit->Text(), QStringLiteral("42.50"));
    QTest::keyClick(dialog->InitFeeAmountEdit, Qt::Key_Space);
    QCOMPARE(dialog->InitFeeAmountEdit->Text(), QStringLiteral("150.00"));
    // No permit charge exists in division 9, and Space then enters 0.00 instead of leaving the box
    // empty.
    QTest::keyClick(dialog->PermitFeeAmountEdit, Qt::Key_Space);
    QCOMPARE(dialog->PermitFeeAmountEdit->Text(), QStringLiteral("0.00"));

    // An amount entered on a line becomes what Space enters next.
    QVERIFY(enterMember(*dialog, QStringLiteral("777-88-9999")));
    dialog->DuesAmountEdit->SetText(QStringLiteral("45.00"));
    // Space filled these two boxes above. They are emptied so that the line carries dues alone and
    // the 150.00 is not recorded as well.
    dialog->InitFeeAmountEdit->SetText(QString());
    dialog->PermitFeeAmountEdit->SetText(QString());
    dialog->EnterBtnClick();
    QTest::keyClick(dialog->DuesAmountEdit, Qt::Key_Space);
    QCOMPARE(dialog->DuesAmountEdit->Text(), QStringLiteral("45.00"));
    QTest::keyClick(dialog->InitFeeAmountEdit, Qt::Key_Space);
    // A box left empty on the recorded line does not replace its default: the fee still comes out
    // as 150.00 while the dues changed from 42.50 to 45.00.
    QCOMPARE(dialog->InitFeeAmountEdit->Text(), QStringLiteral("150.00"));
}

void DuesBatchEntryDbTest::enterRecordsOrRefusesTheLine()
{
    const int member =
        addMember(QStringLiteral("QUINN"), QStringLiteral("321-54-9870"), QStringLiteral("1"));
    auto dialog = open(m_batch1);
    QVERIFY(dialog);
    int refreshed = 0;
    BatchEntryOptions options;
    options.AfterPayment = [&] { ++refreshed; };
    // open() passes no options, so the same batch is set up again to install the callback. This
    // comes before the count is read and before anything is typed.
    dialog->Setup(dialog->Batch(), false, options);
    // The batch already holds a payment from the override case, so the count is compared with this
    // starting value and not with a fixed number.
    const QString countBefore = dialog->PaymentCountLabel->Caption();

    // All amounts zero: nothing is recorded.
    QVERIFY(enterMember(*dialog, QStringLiteral("321-54-9870")));
    dialog->DuesAmountEdit->SetText(QStringLiteral("0.00"));
    dialog->EnterBtnClick();
    QCOMPARE(dialog->WarningNoteLabel->Caption(), SNoAmounts);
    QCOMPARE(rows(QStringLiteral("MEMBER_TRANSACTION"), member), 0);

    // A permit fee without an open permit charge: the error box, nothing recorded, line kept.
    dialog->DuesAmountEdit->SetText(QStringLiteral("25.00"));
    dialog->PermitFeeAmountEdit->SetText(QStringLiteral("10.00"));
    // The expected box and its answer must be registered before Enter is pressed; otherwise the
    // box would count as unexpected.
    m_fx.prompts.expectMessage(mrOk, SNoPermitCharge);
    dialog->EnterBtnClick();
    QVERIFY2(m_fx.prompts.unexpectedCount() == 0, qPrintable(m_fx.prompts.unexpectedReport()));
    QCOMPARE(m_fx.prompts.messageTexts().size(), 1);
    // The dues of 25.00 were valid by themselves, but they are not recorded either: a line goes in
    // whole or not at all.
    QCOMPARE(rows(QStringLiteral("MEMBER_TRANSACTION"), member), 0);
    QCOMPARE(dialog->PermitFeeAmountEdit->Text(), QStringLiteral("10.00"));
    // The member stays accepted after the refusal, so the line can be entered again below without
    // retyping him or the amounts.
    QCOMPARE(dialog->GoodMTID(), member);

    // With an open permit charge the line is one complete check-off payment.
    m_fx.exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                             "CHARGE_SUBCODE, CHARGE_AMOUNT, CHARGE_DATE, APPLIED, "
                             "PAID_THRU_DATE) VALUES (10000 + GEN_ID(CHARGE_TABLE_ID, 1), ?, '4', "
                             "'1', 10, '2025-06-01', 'F', '2025-07-31')"),
              {member});
    dialog->PaymentNoteEdit->SetText(QStringLiteral("May report"));
    dialog->EnterBtnClick();
    QVERIFY2(m_fx.prompts.unexpectedCount() == 0, qPrintable(m_fx.prompts.unexpectedReport()));
    // The kept amounts add up to 25.00 + 10.00 = 35.00 in a single payment. Check-off 'T' and
    // employer E1 come from the batch, since the member had neither. In SQL, joining with a NULL
    // gives NULL, so one missing column would fail the whole comparison.
    QCOMPARE(m_fx.value(
                 QStringLiteral("SELECT P.PAYMENT_AMOUNT || '|' || P.PAYMENT_SOURCE_CODE || '|' || "
                                "P.PAYMENT_TYPE_CODE || '|' || P.RECEIPT_PREFIX || '|' || "
                                "P.PAYMENT_NOTE || '|' || MT.DUES_CHECK_OFF || '|' || "
                                "MT.EMPLOYER_CODE || '|' || MT.MEMBER_DIVISION_CODE FROM "
                                "MEMBER_TRANSACTION MT JOIN PAYMENT P ON P.TRANSACTION_TABLE_ID = "
                                "MT.TRANSACTION_TABLE_ID WHERE MT.MEMBER_TABLE_ID = ? AND "
                                "MT.TRANSACTION_BATCH_TABLE_ID = ?"),
                 {member, m_batch1}),
             QStringLiteral("35.00|DCKO|DCKO|PR|May report|T|E1|1"));
    // The two paid charges are the permit charge inserted above and a dues charge that Enter
    // created itself.
    QCOMPARE(m_fx.value(QStringLiteral("SELECT COUNT(*) FROM CHARGE WHERE MEMBER_TABLE_ID = ? "
                                       "AND PAYMENT_TABLE_ID IS NOT NULL"),
                        {member}),
             QStringLiteral("2"));
    // The member was not on check-off and had no employer: both changes are recorded.
    QCOMPARE(rows(QStringLiteral("MEMBER_ACTIVITY"), member), 2);
    QCOMPARE(dialog->LastPaymentLabel->Caption(), SLastPaymentCreated + "Quinn, Ann B");
    // After a recorded line the dialog must be ready for the next member, with nobody accepted and
    // an empty box.
    QCOMPARE(dialog->GoodMTID(), 0);
    QVERIFY(dialog->MemberSearchEdit->Text().isEmpty());
    // Enter was pressed three times, but the callback ran for the recorded line alone, not for the
    // two refusals.
    QCOMPARE(refreshed, 1);
    QCOMPARE(dialog->PaymentCountLabel->Caption().toInt(), countBefore.toInt() + 1);

    // The next line for the same member warns that the batch has his transaction.
    QVERIFY(enterMember(*dialog, QStringLiteral("321-54-9870")));
    // This is a warning and not a refusal: enterMember() still returned true, so a second payment
    // in the same batch remains possible.
    QCOMPARE(dialog->WarningNoteLabel->Caption(), SAlreadyInBatch);
}

void DuesBatchEntryDbTest::closedMeanwhileWritesNothing()
{
    // A batch of its own, because it ends up closed and the shared one is needed open by the case
    // that follows.
    const int batch =
        addCheckOffBatch(QStringLiteral("DCO:  LATE"), QStringLiteral("1"), QStringLiteral("E1"));
    const int member =
        addMember(QStringLiteral("LATE"), QStringLiteral("987-65-4321"), QStringLiteral("1"));
    auto dialog = open(batch);
    QVERIFY(dialog);
    // The member is accepted while the batch is still open, so the closing can be noticed no
    // earlier than at Enter, from the database and not from the row the dialog was set up with.
    QVERIFY(enterMember(*dialog, QStringLiteral("987-65-4321")));
    dialog->DuesAmountEdit->SetText(QStringLiteral("25.00"));
    // Another workstation closes the batch while the line is typed.
    m_fx.exec(QStringLiteral("UPDATE TRANSACTION_BATCH SET RECONCILED = 'T' WHERE "
                             "TRANSACTION_BATCH_TABLE_ID = ?"),
              {batch});
    m_fx.prompts.expectMessage(mrOk, QStringLiteral("is closed"));
    dialog->EnterBtnClick();
    QVERIFY2(m_fx.prompts.unexpectedCount() == 0, qPrintable(m_fx.prompts.unexpectedReport()));
    // A recorded line would also have added activity rows and a dues charge, as the previous case
    // shows. All three tables are checked so that no partial write goes unnoticed.
    QCOMPARE(rows(QStringLiteral("MEMBER_TRANSACTION"), member), 0);
    QCOMPARE(rows(QStringLiteral("MEMBER_ACTIVITY"), member), 0);
    QCOMPARE(rows(QStringLiteral("CHARGE"), member), 0);
    QVERIFY(m_fx.value(QStringLiteral("SELECT LAST_NAME FROM MEMBER WHERE MEMBER_TABLE_ID = ?"),
                       {member}) == QStringLiteral("LATE"));
    // The refusal must also end the update transaction. One left open could hold its locks and
    // take later writes into it.
    QVERIFY(!m_fx.module->DatabaseYvq->GetUpdateDataBase()->InTransaction());
    QVERIFY(dialog->LastPaymentLabel->Caption().isEmpty() ||
            !dialog->LastPaymentLabel->Caption().contains(QStringLiteral("Late")));
}

void DuesBatchEntryDbTest::screenshot()
{
    // The picture is made on request alone: without the variable the case is skipped and does not
    // fail.
    const QString folder = qEnvironmentVariable("TH_SHOT_DIR");
    if (folder.isEmpty())
        QSKIP("TH_SHOT_DIR not set");
    auto dialog = open(m_batch1);
    QVERIFY(dialog);
    dialog->show();
    QVERIFY(enterMember(*dialog, QStringLiteral("444-55-9876")));
    dialog->DuesAmountEdit->SetText(QStringLiteral("45.00"));
    // No payment is recorded here, so the caption and its colour are set by hand to show the
    // dialog as it looks after one.
    dialog->LastPaymentLabel->SetCaption(SLastPaymentCreated + QStringLiteral("Quinn, Ann B"));
    dialog->LastPaymentLabel->setStyleSheet(QStringLiteral("background-color: lime;"));
    // save() does not create the folder. If it is missing or cannot be written to, the result is
    // false and the case fails.
    QVERIFY(dialog->grab().save(QDir(folder).filePath(QStringLiteral("batchentry.png"))));
}

// Supplies main() with the application object the widgets need. The class is declared in a source
// file, so its generated meta-object code has to be included after it.
QTEST_MAIN(DuesBatchEntryDbTest)
#include "tst_dues_batchentry_db.moc"
