// The batch window's rules without widgets: the transaction page by count, the button states,
// the selection text, the selection dialog's choices and the statements, whose typed values
// always travel as parameters.

#include "dues/batches/BatchWindowRules.h"

#include <QTest>

using namespace dues;
using namespace dues::batchwin_messages;
using mainoption::TPermissionRecord;

// Feeds plain values to the batch window's rule functions and compares the button flags, captions,
// memo lines, options and SQL they return. The slots share no fields: each builds its own state or
// record, so they can run in any order. Where a slot has a partner ending in _data, Qt Test calls
// the partner first and then runs the slot once per row, with QFETCH reading the columns by name.
// Several slots change one state or record step by step, so their later checks depend on what
// earlier steps left in it.
class DuesBatchWinTest : public QObject
{
    Q_OBJECT

private slots:
    void transModeByCount_data();
    void transModeByCount();
    void emptyListEnablesOnlyNewBatch();
    void closeOpenButtonFollowsPeriod_data();
    void closeOpenButtonFollowsPeriod();
    void selectionMemoOrder();
    void selectionChoicesWriteRecordAndOptions();
    void dateRangeValidation_data();
    void dateRangeValidation();
    void typedValuesAreParameters();
    void editionDateRangeDefaultsToCurrentMonth();
};

// The rows are judged against a limit of 3, which is set in the test body and not here. The first
// row pairs an empty list with a count of 5 to show that the list flag wins over the count.
void DuesBatchWinTest::transModeByCount_data()
{
    QTest::addColumn<bool>("listEmpty");
    QTest::addColumn<int>("count");
    // The mode travels as an int, so the enum needs no metatype registration to serve as a test
    // column.
    QTest::addColumn<int>("mode");
    QTest::newRow("empty list") << true << 5 << int(tmNone);
    QTest::newRow("empty batch") << false << 0 << int(tmNone);
    QTest::newRow("one") << false << 1 << int(tmNormal);
    // The limit is inclusive: 3 of 3 is still tmNormal, and 4 is the first count to give tmLarge.
    QTest::newRow("exactly the limit") << false << 3 << int(tmNormal);
    QTest::newRow("one more") << false << 4 << int(tmLarge);
    QTest::newRow("display lifted") << false << 5000 << int(tmLarge);
}

void DuesBatchWinTest::transModeByCount()
{
    QFETCH(bool, listEmpty);
    QFETCH(int, count);
    QFETCH(int, mode);
    QCOMPARE(int(TransModeFor(listEmpty, count, 3)), mode);
    // Uses no row data, so it repeats with each row. The 5000 that is tmLarge under a limit of 3
    // becomes tmNormal when the limit is UnlimitedTransactionDisplay.
    QCOMPARE(int(TransModeFor(false, 5000, UnlimitedTransactionDisplay)), int(tmNormal));
}

void DuesBatchWinTest::emptyListEnablesOnlyNewBatch()
{
    TBatchWindowState state;
    state.ListOpen = true;
    state.ListEmpty = true;
    const TBatchButtonStates s = BaseButtonStates(state);
    QVERIFY(s.NewBatch);
    // A flag that is on ends the test at once, and the failure message does not say which one it
    // was.
    for (bool other : {s.FindBatch, s.EditBatch, s.BatchDetails, s.Journal, s.TransList, s.LabelEnv,
                       s.FindTrans, s.MoveTrans, s.DeleteBatch, s.Reconcile, s.InsertTrans,
                       s.RepeatInsert, s.AddPerson, s.EditTrans})
        QVERIFY(!other);

    // An open batch with a listed transaction: everything but nothing hidden is on.
    state.ListEmpty = false;
    // Reconciled is text, "F" for an open batch and "T" for a closed one, and it selects the
    // captions as well as the flags. ListOpen is still true from the first step.
    state.Reconciled = QStringLiteral("F");
    state.Mode = tmNormal;
    state.TransListEmpty = false;
    const TBatchButtonStates open = BaseButtonStates(state);
    QVERIFY(open.MoveTrans && open.DeleteBatch && open.Reconcile && open.InsertTrans &&
            open.EditTrans);
    QCOMPARE(open.ReconcileCaption, SCloseBatch);
    QCOMPARE(open.EditTransCaption, SEditTrans);
    // A large batch lists nothing to edit or move.
    state.Mode = tmLarge;
    state.TransListEmpty = true;
    const TBatchButtonStates large = BaseButtonStates(state);
    QVERIFY(!large.EditTrans && !large.MoveTrans && large.InsertTrans);
}

// The first open period is 2025-06-30 in the test body. May 31 lies before it and disables the
// button, June 30 equals it and enables it, and a batch without a period cannot be reopened.
void DuesBatchWinTest::closeOpenButtonFollowsPeriod_data()
{
    QTest::addColumn<QDate>("period");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("last month") << QDate(2025, 5, 31) << false;
    QTest::newRow("this month") << QDate(2025, 6, 30) << true;
    QTest::newRow("later") << QDate(2025, 7, 31) << true;
    QTest::newRow("no period") << QDate() << false;
}

void DuesBatchWinTest::closeOpenButtonFollowsPeriod()
{
    QFETCH(QDate, period);
    QFETCH(bool, enabled);
    TBatchWindowState state;
    state.ListOpen = true;
    state.ListEmpty = false;
    state.Reconciled = QStringLiteral("T");
    state.BatchPeriod = period;
    state.FirstOpenPeriod = QDate(2025, 6, 30);
    const TBatchButtonStates s = BaseButtonStates(state);
    QCOMPARE(s.Reconcile, enabled);
    // The captions and the hint are checked for the disabled rows too: they follow the closed
    // state alone, not whether reopening is allowed.
    QCOMPARE(s.ReconcileCaption, SOpenBatch);
    QCOMPARE(s.ReconcileHint, SOpenBatchHint);
    QCOMPARE(s.EditTransCaption, SViewTrans);
    QVERIFY(!s.DeleteBatch && !s.InsertTrans && !s.MoveTrans);
}

void DuesBatchWinTest::selectionMemoOrder()
{
    TPermissionRecord r;
    r.MyBatchesOnlyPreference = true;
    r.OpenBatchesOnlyPreference = true;
    r.UserPeriodPreference = mainoption::prOpen;
    r.BatchDateRestriction = true;
    // The expected order is open batches, own batches, period, dates, whatever order the fields
    // were set in. With prOpen the "06/2025" passed in does not appear; only prWorking, below,
    // appends it.
    QCOMPARE(SelectionMemoLines(r, QStringLiteral("06/2025"), QString(),
                                BatchDateMemoLine(QDate(2025, 6, 1), QDate(2025, 6, 30))),
             QStringList({SOpenBatchesOnly, SMyBatchesOnly, SOpenPeriodsLine,
                          QStringLiteral("Batches dated from: 06/01/2025 to 06/30/2025")}));
    // OpenBatchesOnlyPreference stays true from the first step, so its line is still expected
    // below.
    r.MyBatchesOnlyPreference = false;
    r.UserPeriodPreference = mainoption::prWorking;
    r.BatchDateRestriction = false;
    QCOMPARE(SelectionMemoLines(r, QStringLiteral("06/2025"), QString(), QString()),
             QStringList({SOpenBatchesOnly, SWorkingPeriodLine + QStringLiteral("06/2025")}));
    QCOMPARE(EditionBatchDateMemoLine(QDate(), QDate()), SCurrentMonthLine);
}

void DuesBatchWinTest::selectionChoicesWriteRecordAndOptions()
{
    // Without the rights the preferences stay on whatever the boxes show.
    TPermissionRecord r;
    TBatchSelectionChoice c;
    c.DateBoxChecked = true;
    TBatchSelectionOptions o = ApplyBatchSelection(r, c, true, QDate(), QString());
    // The boxes are at their defaults here. The same defaults switch both preferences off further
    // down, once the permissions are set, so it is the missing right that decides here.
    QVERIFY(r.MyBatchesOnlyPreference && r.OpenBatchesOnlyPreference);
    QVERIFY(!o.UserWantsOthersBatches && !o.UserWantsClosedBatches);
    // The current month: a date restriction with both dates zero.
    QVERIFY(r.BatchDateRestriction);
    QCOMPARE(r.FromBatchDate.value(), 0.0);
    QCOMPARE(o.UserWantsBatchDates, QStringLiteral("YES"));
    QCOMPARE(int(r.UserPeriodPreference), int(mainoption::prAny));
    QCOMPARE(o.UserWantsBatchPeriod, QStringLiteral("Any"));

    // With the rights the boxes decide; no date box means no restriction.
    r.MyBatchesOnlyPermission = r.OpenBatchesOnlyPermission = true;
    // A fresh choice clears the date tick, while the record is kept. The checks below therefore
    // also prove that a restriction left by an earlier call is removed.
    c = TBatchSelectionChoice();
    c.PeriodBoxChecked = true;
    c.Period = QDate(2025, 4, 30);
    // April differs from the working period of June 30, so the period counts as selected and the
    // option stores the text passed last.
    o = ApplyBatchSelection(r, c, false, QDate(2025, 6, 30), QStringLiteral("04/2025"));
    QVERIFY(!r.MyBatchesOnlyPreference && !r.OpenBatchesOnlyPreference && !r.BatchDateRestriction);
    QVERIFY(o.UserWantsOthersBatches && o.UserWantsClosedBatches);
    QCOMPARE(o.UserWantsBatchDates, QStringLiteral("None"));
    QCOMPARE(int(r.UserPeriodPreference), int(mainoption::prSelected));
    QCOMPARE(o.UserWantsBatchPeriod, QStringLiteral("04/2025"));
    // The working period itself is "Working".
    c.Period = QDate(2025, 6, 30);
    o = ApplyBatchSelection(r, c, false, QDate(2025, 6, 30), QStringLiteral("06/2025"));
    QCOMPARE(o.UserWantsBatchPeriod, QStringLiteral("Working"));
}

// The dates are checked only when both flags are true; the last two rows turn one flag off each
// and pass with null dates. The lower bound is inclusive: 1900-01-08 fails and 1900-01-09 passes.
void DuesBatchWinTest::dateRangeValidation_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("matter");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty To") << true << true << QDate(2025, 6, 1) << QDate() << false;
    QTest::newRow("before 1900-01-09")
        << true << true << QDate(1900, 1, 8) << QDate(2025, 6, 1) << false;
    QTest::newRow("two dates") << true << true << QDate(1900, 1, 9) << QDate(2025, 6, 1) << true;
    QTest::newRow("box unticked") << false << true << QDate() << QDate() << true;
    QTest::newRow("current month") << true << false << QDate() << QDate() << true;
}

void DuesBatchWinTest::dateRangeValidation()
{
    QFETCH(bool, checked);
    QFETCH(bool, matter);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, valid);
    QCOMPARE(BatchSelectionDatesValid(checked, matter, from, to), valid);
}

void DuesBatchWinTest::typedValuesAreParameters()
{
    // Holds a single quote, a double quote and a comment marker, each of which could change a
    // statement if it were pasted into the text.
    const QString nasty = QStringLiteral("O'NEIL\" -- X");
    TBatchSearchCriteria c;
    c.BatchName = nasty;
    c.Owner = nasty;
    // Not a number, so the search is expected to bind -1 as DEPOSIT_NUMBER instead of passing the
    // text on.
    c.ReportNumber = QStringLiteral("12'");
    c.MyBatchesOnly = true;
    c.User = nasty;
    const TBoundSQL search = BuildBatchSearchSQL(c);
    // Looks for a fragment without quotes, so a value that was escaped and then pasted in would
    // fail as well.
    QVERIFY(!search.text().contains(QStringLiteral("NEIL")));
    QVERIFY(search.Params.contains(qMakePair(QStringLiteral("BATCH_CODE"), QVariant(nasty))));
    QVERIFY(search.Params.contains(qMakePair(QStringLiteral("DEPOSIT_NUMBER"), QVariant(-1))));
    QVERIFY(search.Params.contains(
        qMakePair(QStringLiteral("DoSubQuery"), QVariant(QStringLiteral("T")))));

    TBoundSQL list;
    list.Lines = EditionBatchListSQL();
    // The condition is passed without a table alias; the line expected below has the U. prefix
    // added.
    AddMyBatchesCondition(list, QStringLiteral("(RDB$USER = :ALLOWED_BATCH_USER)"),
                          QStringLiteral("ALLOWED_BATCH_USER"), nasty);
    TPermissionRecord r;
    r.UserPeriodPreference = mainoption::prSelected;
    r.PreferredPeriod = TDateTime::fromDate(QDate(2025, 4, 30));
    AddPeriodCondition(list, r, QDate(), QDate(), QDate());
    // The end day is inclusive: June 30 is bound as July 1 and compared with "<", so a time of day
    // on June 30 still falls inside.
    AddBatchDateRange(list, QDate(2025, 6, 1), QDate(2025, 6, 30));
    // Compares only the last four lines, which ties the test to the order of the calls above but
    // not to the wording of the base statement.
    QCOMPARE(list.Lines.mid(list.Lines.size() - 4),
             QStringList({QStringLiteral("and (U.RDB$USER = :ALLOWED_BATCH_USER)"),
                          QStringLiteral("and (B.Batch_Period = :PREFERRED_PERIOD)"),
                          QStringLiteral("and (B.Batch_Date >= :FROM_BATCH_DATE)"),
                          QStringLiteral("and (B.Batch_Date < :TO_BATCH_DATE)")}));
    QVERIFY(list.Params.contains(
        qMakePair(QStringLiteral("TO_BATCH_DATE"), QVariant(QDate(2025, 7, 1)))));
    QVERIFY(!list.text().contains(QStringLiteral("NEIL")));
}

void DuesBatchWinTest::editionDateRangeDefaultsToCurrentMonth()
{
    QDate from, to;
    // Without a start date the given end, 2025-03-03, is dropped too, and the range becomes the
    // whole month of the third date: 2024-02-10 gives February 1 to 29, a leap year.
    EditionBatchDateRange(QDate(), QDate(2025, 3, 3), QDate(2024, 2, 10), from, to);
    QCOMPARE(from, QDate(2024, 2, 1));
    QCOMPARE(to, QDate(2024, 2, 29));
    // With both dates given they come back unchanged and the third date has no effect.
    EditionBatchDateRange(QDate(2025, 1, 5), QDate(2025, 3, 3), QDate(2024, 2, 10), from, to);
    QCOMPARE(from, QDate(2025, 1, 5));
    QCOMPARE(to, QDate(2025, 3, 3));
}

// Starts a QCoreApplication rather than a GUI application, so the tests run without a display.
QTEST_GUILESS_MAIN(DuesBatchWinTest)
#include "tst_dues_batchwin.moc"
