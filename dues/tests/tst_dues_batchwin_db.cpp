// The batch window on a real embedded database, as the user sees it: the empty list, the
// display limit's boundary, the open-only and my-batches preferences, the multi-selection
// across the scroll timer, the selection dialog changing the list, the reopen rule of the
// edition and the batch search with a quote in the name.

#include "dues/tests/TxSearchTestSupport.h"

#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "dues/batches/BatchNGo.h"
#include "dues/batches/BatchSelection.h"
#include "dues/engine/PaymentStore.h"
#include "framework/Formutil.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/Field.h"
#include "platform/ui/StdCtrls.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStackedWidget>
#include <QTest>

using namespace dues;
using namespace dues::batchwin_messages;
using txtest::whenShown;

// Shows the batch window on a real database and checks its list, buttons, selection and dialogs
// after user actions or changed preferences. showWindow creates the form with fixed rights and
// keeps it in m_form, and cleanup destroys it after each test or data row. The batches are not
// removed, and Qt runs the slots in the order they are declared, so the order matters: the first
// test needs an empty table, and later ones look for the LIMIT and SHUT batches that earlier ones
// added. Modal dialogs are operated by callbacks registered with whenShown before the click that
// opens them.
class DuesBatchWinDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    // Has to stay first, because it expects a database without batches and no test removes the
    // ones it adds.
    void emptyListEnablesOnlyNewBatch();
    void registeredForTheBatchesCommand();
    // Leaves the open batch LIMIT behind, which openOnlyDropsClosedBatch and
    // selectionDialogChangesTheList expect to find.
    void displayLimitBoundary();
    // Leaves the closed batch SHUT behind for selectionDialogChangesTheList.
    void openOnlyDropsClosedBatch();
    void myBatchesOnlyKeepsToTheUser();
    void multiSelectSurvivesScrollTimer();
    void selectionDialogChangesTheList();
    void reopenOnlyInCreationMonth_data();
    void reopenOnlyInCreationMonth();
    void searchFindsNameWithQuote();
    void followsPaymentsPostedElsewhere();
    /// Saves a picture of the window to TH_BATCHWIN_SHOT when that is set (for a person to look
    /// at under xvfb-run); nothing otherwise.
    void screenshotWhenAsked();

private:
    /// A batch with its USER_TRANSACTION_BATCH link to `linkedUser` (none when empty).
    int addBatch(const QString &code, const QString &owner = QStringLiteral("BOB"),
                 const QString &reconciled = QStringLiteral("F"),
                 const QDate &period = QDate(2025, 6, 30),
                 const QString &linkedUser = QStringLiteral("BOB"));
    TBatchNGoForm *showWindow();
    QStringList listedBatchCodes(TBatchNGoForm *form);

    txtest::Fixture m_fx;
    TzbvNoFormOptions m_options;
    // Raised before use, so ids start at 701. It runs on through the tests because their batches
    // stay in the table.
    int m_nextBatch = 700;
    int m_member = 0;
    TBatchNGoForm *m_form = nullptr;
};

void DuesBatchWinDbTest::initTestCase()
{
    m_fx.setUp();
    m_options.setObjectName(QStringLiteral("Options"));
    options::CreateCatalogueOptions(m_options);
    // The program keeps a pointer to this member, so cleanupTestCase has to take it back before
    // the object goes.
    SetMainOptions(&m_options);
    InstallBatchNGoForm();
    m_member = m_fx.addMember(QStringLiteral("SMITH"));
}

void DuesBatchWinDbTest::cleanupTestCase()
{
    SetMainOptions(nullptr);
    m_fx.tearDown();
}

void DuesBatchWinDbTest::init()
{
    m_fx.prompts.clear();
}

void DuesBatchWinDbTest::cleanup()
{
    // Deleted before the checks, since a failing check returns at once and would leave the window
    // open for the next test.
    delete m_form;
    m_form = nullptr;
    // Destroying the window must also clear the global pointer, or other code would find a form
    // that no longer exists.
    QCOMPARE(BatchNGoForm, nullptr);
    QVERIFY2(m_fx.prompts.unexpectedCount() == 0, qPrintable(m_fx.prompts.unexpectedReport()));
    QCOMPARE(m_fx.prompts.pendingCount(), 0);
}

int DuesBatchWinDbTest::addBatch(const QString &code, const QString &owner,
                                 const QString &reconciled, const QDate &period,
                                 const QString &linkedUser)
{
    const int id = ++m_nextBatch;
    // Type and batch date are fixed to PAYMENTS and 2 June 2025, and the selection dialog test
    // counts on that date. The id also serves as the deposit number, which makes it different for
    // each batch.
    m_fx.exec(QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, "
                             "BATCH_CODE, BATCH_TYPE_CODE, RECONCILED, BATCH_OWNER, BATCH_DATE, "
                             "BATCH_PERIOD, DEPOSIT_NUMBER) VALUES (?, ?, 'PAYMENTS', ?, ?, "
                             "'2025-06-02 09:00', ?, ?)"),
              {id, code, reconciled, owner, QDateTime(period, QTime(0, 0)), id});
    // The link row is separate from the BATCH_OWNER column, so a test can set owner and linked
    // user independently, or leave the link out.
    if (!linkedUser.isEmpty())
        m_fx.exec(QStringLiteral("INSERT INTO USER_TRANSACTION_BATCH "
                                 "(TRANSACTION_BATCH_TABLE_ID, RDB$USER) VALUES (?, ?)"),
                  {id, linkedUser});
    return id;
}

TBatchNGoForm *DuesBatchWinDbTest::showWindow()
{
    // Created without an owner, so nothing but cleanup deletes it.
    m_form = TForm::Create<TBatchNGoForm>(nullptr);
    // A fixed size keeps the grid rows large and visible enough for the mouse clicks and the
    // screenshot.
    m_form->resize(1100, 700);
    // The preferences of a user with every right: only open batches, only the user's, no
    // date restriction.
    mainoption::TPermissionRecord &record = m_form->PermissionRecord();
    record.MyBatchesOnlyPermission = record.OpenBatchesOnlyPermission = true;
    record.BatchDateRestriction = false;
    m_form->RefreshPeriodSettings();
    m_form->Show();
    // QVERIFY returns without a value, which does not compile in a function that returns a
    // pointer, so it sits in a lambda of its own. A failure marks the test as failed, but the form
    // is still returned.
    [&] { QVERIFY(QTest::qWaitForWindowExposed(m_form)); }();
    return m_form;
}

QStringList DuesBatchWinDbTest::listedBatchCodes(TBatchNGoForm *form)
{
    QStringList codes;
    TDataSet *list = form->BatchSDS;
    // Record numbers start at 1, so the loop runs up to and including RecordCount.
    for (int row = 1; row <= list->RecordCount(); ++row)
        list->WithRecord(
            row, [&] { codes << list->FieldByName(QStringLiteral("BATCH_CODE"))->AsString(); });
    return codes;
}

void DuesBatchWinDbTest::emptyListEnablesOnlyNewBatch()
{
    TBatchNGoForm *form = showWindow();
    // The global pointer has to name the window just shown. cleanup checks the other half, that it
    // is cleared again.
    QCOMPARE(BatchNGoForm, form);
    QCOMPARE(form->windowTitle(), SEditionCaption);
    QVERIFY(form->BatchSDS->IsEmpty());
    QCOMPARE(int(form->TransMode), int(tmNone));
    QCOMPARE(form->TransactionPageControl->currentWidget(), form->BlankSheet);
    QVERIFY(form->NewBatchBtn->isEnabled());
    // The button's object name is passed as the failure text, because the loop would otherwise not
    // show which one was enabled.
    for (TButton *button : {form->EditBatchBtn, form->FindBatchBtn, form->JournalBtn,
                            form->DeleteBatchBtn, form->ReconcileBtn, form->InsertTransBtn,
                            form->EditTransBtn, form->FindTransBtn, form->MoveTransBtn})
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    // With both preferences on, the memo has one line for each, the open batches first.
    QCOMPARE(form->BatchSelectionMemo->Lines(), QStringList({SOpenBatchesOnly, SMyBatchesOnly}));
}

void DuesBatchWinDbTest::registeredForTheBatchesCommand()
{
    // The type is looked up by its name as text, so renaming the class without changing its
    // registration shows up here.
    const TFormType type = FindFormType(QStringLiteral("TBatchNGoForm"));
    QVERIFY(bool(type));
}

void DuesBatchWinDbTest::displayLimitBoundary()
{
    const int batch = addBatch(QStringLiteral("LIMIT"));
    for (int i = 0; i < 3; ++i)
        m_fx.addPayment(m_member, batch, QStringLiteral("L%1").arg(i), 4000 + i);
    TBatchNGoForm *form = showWindow();
    QVERIFY(form->FindBatch(batch, QDate()));
    // Three payments with a limit of 3 are still listed. The fourth goes over it and switches to
    // the large sheet, so the limit itself counts as allowed.
    form->TransactionDisplayLimit = 3;
    QCOMPARE(int(form->DisplayTransactions(true)), int(tmNormal));
    QCOMPARE(form->TransactionPageControl->currentWidget(), form->GridSheet);
    QCOMPARE(form->TransSDS->RecordCount(), 3);
    QCOMPARE(form->TransSDS->FieldByName(QStringLiteral("FullName"))->AsString(),
             QStringLiteral("SMITH, ANN"));
    QVERIFY(form->EditTransBtn->isEnabled() && form->MoveTransBtn->isEnabled());

    m_fx.addPayment(m_member, batch, QStringLiteral("L3"), 4003);
    QCOMPARE(int(form->DisplayTransactions(true)), int(tmLarge));
    QCOMPARE(form->TransactionPageControl->currentWidget(), form->LargeSheet);
    // Over the limit nothing is loaded, rather than the first three payments.
    QVERIFY(form->TransSDS->IsEmpty());

    // "Display " asks first; No leaves the explanation, Yes lifts the limit.
    m_fx.prompts.expectMessage(mrNo, SDisplayQuestion);
    form->DisplayBtn->Click();
    QCOMPARE(int(form->TransMode), int(tmLarge));
    // The same question is queued again for the second click. Yes now loads the 4 payments
    // although the limit is 3.
    m_fx.prompts.expectMessage(mrYes, SDisplayQuestion);
    form->DisplayBtn->Click();
    QCOMPARE(int(form->TransMode), int(tmNormal));
    QCOMPARE(form->TransSDS->RecordCount(), 4);
    // PAYMENT rows go first because they are found through MEMBER_TRANSACTION. In the other order
    // the subquery would return nothing and they would stay behind. The batch itself is kept for
    // later tests.
    m_fx.exec(QStringLiteral("DELETE FROM PAYMENT WHERE TRANSACTION_TABLE_ID IN (SELECT "
                             "TRANSACTION_TABLE_ID FROM MEMBER_TRANSACTION WHERE "
                             "TRANSACTION_BATCH_TABLE_ID = ?)"),
              {batch});
    m_fx.exec(QStringLiteral("DELETE FROM MEMBER_TRANSACTION WHERE TRANSACTION_BATCH_TABLE_ID = ?"),
              {batch});
}

// A payment saved in the payment window showed in the batch window only after it was closed and
// opened again. The window showing the batch now lists it at once, and keeps its row; a window
// showing another batch is left alone.
void DuesBatchWinDbTest::followsPaymentsPostedElsewhere()
{
    const int batch = addBatch(QStringLiteral("FOLLOW"));
    const int other = addBatch(QStringLiteral("ELSEWHERE"));
    const int first = m_fx.addPayment(m_member, batch, QStringLiteral("F1"), 5001);
    TBatchNGoForm *form = showWindow();
    QVERIFY(form->FindBatch(batch, QDate()));
    form->DisplayTransactions(true);
    QCOMPARE(form->TransSDS->RecordCount(), 1);

    // Saves a payment directly through the store, without touching the form, and returns its key.
    // Whatever the window shows afterwards must have come from its own reaction to the save.
    const auto post = [&](int toBatch, const QString &number) {
        PaymentStore store(m_fx.module);
        PaymentDraft draft;
        draft.MemberTableID = m_member;
        draft.BatchTableID = toBatch;
        draft.TransactionNumber = number;
        draft.TransactionDate = draft.EffectiveDate = TDateTime::fromDate(QDate(2025, 6, 18));
        draft.UserCode = QStringLiteral("BOB");
        draft.DivisionCode = QStringLiteral("1");
        return store.Save(draft);
    };
    post(other, QStringLiteral("F2"));
    // The window shows FOLLOW, so a payment for ELSEWHERE must not change its count.
    QCOMPARE(form->TransSDS->RecordCount(), 1);
    const int posted = post(batch, QStringLiteral("F3"));
    // There is no call to DisplayTransactions in between, so the second row can come just from the
    // window following the save.
    QCOMPARE(form->TransSDS->RecordCount(), 2);
    // The grid's model is checked apart from the data set, since the rows could be loaded without
    // the view being told.
    QCOMPARE(form->TransactionGrid->Model()->rowCount(), 2);
    // The reload must leave the user on the payment that was current before, not on the new one.
    QCOMPARE(form->TransSDS->FieldByName(QStringLiteral("TRANSACTION_TABLE_ID"))->AsInteger(),
             first);
    QVERIFY(form->TransSDS->Locate(QStringLiteral("TRANSACTION_TABLE_ID"), Variant(posted)));

    // Removes both payments by key, from PAYMENT before MEMBER_TRANSACTION, the same order as in
    // the deletion by batch below.
    for (const int key : {first, posted})
        for (const char *table : {"PAYMENT", "MEMBER_TRANSACTION"})
            m_fx.exec(QStringLiteral("DELETE FROM %1 WHERE TRANSACTION_TABLE_ID = ?")
                          .arg(QLatin1String(table)),
                      {key});
    // The key of the payment posted to the other batch was not kept, so it is deleted by its
    // batch.
    m_fx.exec(QStringLiteral("DELETE FROM PAYMENT WHERE TRANSACTION_TABLE_ID IN (SELECT "
                             "TRANSACTION_TABLE_ID FROM MEMBER_TRANSACTION WHERE "
                             "TRANSACTION_BATCH_TABLE_ID = ?)"),
              {other});
    m_fx.exec(QStringLiteral("DELETE FROM MEMBER_TRANSACTION WHERE TRANSACTION_BATCH_TABLE_ID = ?"),
              {other});
}

void DuesBatchWinDbTest::openOnlyDropsClosedBatch()
{
    addBatch(QStringLiteral("SHUT"), QStringLiteral("BOB"), QStringLiteral("T"));
    TBatchNGoForm *form = showWindow();
    QVERIFY(!listedBatchCodes(form).contains(QStringLiteral("SHUT")));
    // Changing the preference does not reload the list by itself. ResetBatches has to follow
    // before the list is read.
    form->PermissionRecord().OpenBatchesOnlyPreference = false;
    form->ResetBatches();
    QVERIFY(listedBatchCodes(form).contains(QStringLiteral("SHUT")));
    form->PermissionRecord().OpenBatchesOnlyPreference = true;
    form->ResetBatches();
    QVERIFY(!listedBatchCodes(form).contains(QStringLiteral("SHUT")));
    // LIMIT comes from displayLimitBoundary. It shows that the filter drops closed batches and not
    // the whole list.
    QVERIFY(listedBatchCodes(form).contains(QStringLiteral("LIMIT")));
}

void DuesBatchWinDbTest::myBatchesOnlyKeepsToTheUser()
{
    // Linked to ALICE only: another user's batch, even though BOB owns nothing of it.
    addBatch(QStringLiteral("ALICE'S"), QStringLiteral("ALICE"), QStringLiteral("F"),
             QDate(2025, 6, 30), QStringLiteral("ALICE"));
    TBatchNGoForm *form = showWindow();
    QVERIFY(!listedBatchCodes(form).contains(QStringLiteral("ALICE'S")));
    form->PermissionRecord().MyBatchesOnlyPreference = false;
    form->ResetBatches();
    QVERIFY(listedBatchCodes(form).contains(QStringLiteral("ALICE'S")));
    // A MEM batch never shows.
    addBatch(QStringLiteral("HIDDEN MEM"));
    // addBatch writes PAYMENTS as the type, so it is changed afterwards. The batch is open and the
    // my-batches filter is off at this point, which leaves the type as the reason for hiding it.
    m_fx.exec(QStringLiteral(
        "UPDATE TRANSACTION_BATCH SET BATCH_TYPE_CODE = 'MEM' WHERE BATCH_CODE = 'HIDDEN MEM'"));
    form->ResetBatches();
    QVERIFY(!listedBatchCodes(form).contains(QStringLiteral("HIDDEN MEM")));
}

void DuesBatchWinDbTest::multiSelectSurvivesScrollTimer()
{
    addBatch(QStringLiteral("FIRST"));
    addBatch(QStringLiteral("SECOND"));
    TBatchNGoForm *form = showWindow();
    QVERIFY(form->BatchSDS->RecordCount() >= 2);
    QItemSelectionModel *selection = form->BatchGRD->selectionModel();
    // Takes the column shown 10 pixels from the left edge. A hidden or scrolled-out column would
    // give an empty rectangle and the click would miss the row.
    const int column = form->BatchGRD->horizontalHeader()->logicalIndexAt(10);
    const auto rowRect = [form, column](int row) {
        return form->BatchGRD->visualRect(form->BatchGRD->model()->index(row, column));
    };
    QTest::mouseClick(form->BatchGRD->viewport(), Qt::LeftButton, Qt::NoModifier,
                      rowRect(0).center());
    QCOMPARE(selection->selectedRows().size(), 1);
    // Shift extends the selection from the row clicked before, so rows 0 and 1 are both selected.
    QTest::mouseClick(form->BatchGRD->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      rowRect(1).center());
    QCOMPARE(selection->selectedRows().size(), 2);
    // The click has started the delay, and its handler is then called directly so that the test
    // need not wait for it.
    QVERIFY(form->BatchBDSScrollDelay->isActive());
    form->BatchBDSScrollDelayTimer();
    // The handler follows the current row, but it must not reduce the selection to that row.
    QCOMPARE(selection->selectedRows().size(), 2);
    QCOMPARE(form->SelectedBatchIDs().size(), 2);

    // A plain click leaves only that row selected, and the timer keeps it so.
    QTest::mouseClick(form->BatchGRD->viewport(), Qt::LeftButton, Qt::NoModifier,
                      rowRect(0).center());
    form->BatchBDSScrollDelayTimer();
    QCOMPARE(selection->selectedRows().size(), 1);
    QCOMPARE(form->SelectedBatchIDs(), QList<int>({form->CurrentBatchID()}));
}

void DuesBatchWinDbTest::selectionDialogChangesTheList()
{
    TBatchNGoForm *form = showWindow();
    // Confirms that SHUT is hidden at the start, so its appearance later is the work of the
    // dialog.
    QVERIFY(!listedBatchCodes(form).contains(QStringLiteral("SHUT")));
    // The batches are dated 2 June 2025, the month of the fixture's today.
    bool openBoxEnabled = false;
    // The callback stores what it sees in openBoxEnabled, which is checked after the click. A
    // failing QVERIFY inside would leave just the callback, with the dialog still open.
    whenShown([form, &openBoxEnabled] {
        TBatchSelectionDlg *dialog = form->FBatchSelectionDlg;
        openBoxEnabled = dialog->cbShowOnlyOpenBatches->isEnabled();
        dialog->cbShowOnlyOpenBatches->SetChecked(false);
        dialog->rbCurrentMonthDates->SetChecked(true);
        dialog->OKBtn->Click();
    });
    form->ModifyButton->Click();
    QVERIFY(openBoxEnabled);
    QVERIFY(listedBatchCodes(form).contains(QStringLiteral("SHUT")));
    QVERIFY(listedBatchCodes(form).contains(QStringLiteral("LIMIT")));
    // The line about open batches is gone, and the date choice has added a line after the
    // remaining one.
    QCOMPARE(form->BatchSelectionMemo->Lines(), QStringList({SMyBatchesOnly, SCurrentMonthLine}));

    // Dates that leave the batches out; an empty To date is refused first.
    bool stayedOpen = false;
    // The first OK is refused because the To date is empty, so the dialog stays open. The second
    // OK, with both dates given, closes it and lets the outer click return.
    whenShown([this, form, &stayedOpen] {
        TBatchSelectionDlg *dialog = form->FBatchSelectionDlg;
        dialog->rbCustomDates->SetChecked(true);
        dialog->FromDateEdit->SetText(QStringLiteral("07/01/2025"));
        dialog->ToDateEdit->SetText(QString());
        // Queued before OK is pressed, since the message appears during that click.
        m_fx.prompts.expectMessage(mrOk, SInvalidDates);
        dialog->OKBtn->Click();
        stayedOpen = dialog->isVisible();
        dialog->ToDateEdit->SetText(QStringLiteral("07/31/2025"));
        dialog->OKBtn->Click();
    });
    form->ModifyButton->Click();
    QVERIFY(stayedOpen);
    // The batches are dated 2 June, so the range from 1 July to 31 July holds none of them.
    QVERIFY(form->BatchSDS->IsEmpty());
    // The memo writes dates in the short format of the locale, so the expected text is built the
    // same way instead of being fixed.
    QCOMPARE(form->BatchSelectionMemo->Lines().last(),
             SDatedFrom + QLocale().toString(QDate(2025, 7, 1), QLocale::ShortFormat) + SDatedTo +
                 QLocale().toString(QDate(2025, 7, 31), QLocale::ShortFormat));
    // The dialog's choices must also reach the stored options, not just the list on screen.
    QCOMPARE(GlobalOptionByName(QStringLiteral("UserWantsBatchDates"))->AsString(),
             QStringLiteral("YES"));
    QVERIFY(GlobalOptionByName(QStringLiteral("UserWantsClosedBatches"))->AsBoolean());
}

void DuesBatchWinDbTest::reopenOnlyInCreationMonth_data()
{
    QTest::addColumn<QDate>("period");
    QTest::addColumn<bool>("enabled");
    // The two periods are the last days of neighbouring months, with the fixture's today in June
    // 2025. 31 May is already too old, and 30 June still counts.
    QTest::newRow("made last month") << QDate(2025, 5, 31) << false;
    QTest::newRow("made this month") << QDate(2025, 6, 30) << true;
}

void DuesBatchWinDbTest::reopenOnlyInCreationMonth()
{
    QFETCH(QDate, period);
    QFETCH(bool, enabled);
    const int batch = addBatch(QStringLiteral("CLOSED ") + period.toString(Qt::ISODate),
                               QStringLiteral("BOB"), QStringLiteral("T"), period);
    TBatchNGoForm *form = showWindow();
    // The batch is closed, so it would not be in the list for FindBatch while the open-only
    // preference is on.
    form->PermissionRecord().OpenBatchesOnlyPreference = false;
    form->ResetBatches();
    QVERIFY(form->FindBatch(batch, QDate()));
    // Runs the delayed handler at once, so that the buttons are set for the batch just found
    // before they are checked.
    form->BatchBDSScrollDelayTimer();
    // The caption offers to open the batch in both rows. The month decides just whether the button
    // can be pressed.
    QCOMPARE(form->ReconcileBtn->Caption(), SOpenBatch);
    QCOMPARE(form->ReconcileBtn->isEnabled(), enabled);
    // These buttons stay off even when the batch may be reopened, because the batch is still
    // closed.
    QVERIFY(!form->DeleteBatchBtn->isEnabled());
    QVERIFY(!form->InsertTransBtn->isEnabled());
    QVERIFY(!form->EditTransBtn->isEnabled());
}

void DuesBatchWinDbTest::searchFindsNameWithQuote()
{
    // An apostrophe would end an SQL text literal and two dashes would start a comment, so the
    // name is found only if the search treats it as plain data.
    const QString name = QStringLiteral("DESK O'NEIL \"X\" --");
    const int batch = addBatch(name);
    TBatchNGoForm *form = showWindow();
    int found = 0;
    QString foundName;
    whenShown([&found, &foundName] {
        auto *search = qobject_cast<TzbvBatchSearchForm *>(QApplication::activeModalWidget());
        if (!search)
            return;
        // Types just the end of the name, so the search also has to match text inside a batch code
        // and not only its start.
        QTest::keyClicks(search->BatchNameEdit, QStringLiteral("O'NEIL \"X\" --"));
        search->SearchBtn->Click();
        // The results are copied while the search form is open, and compared after the click that
        // opened it has returned.
        found = search->SearchQuery->RecordCount();
        foundName = search->SearchQuery->FieldByName(QStringLiteral("BATCH_CODE"))->AsString();
        search->OKBtn->Click();
    });
    form->FindBatchBtn->Click();
    QCOMPARE(found, 1);
    QCOMPARE(foundName, name);
    // OK in the search must move the window to the batch and leave it as the single selected row.
    QCOMPARE(form->CurrentBatchID(), batch);
    QCOMPARE(form->SelectedBatchIDs(), QList<int>({batch}));
}

void DuesBatchWinDbTest::screenshotWhenAsked()
{
    const QString path = qEnvironmentVariable("TH_BATCHWIN_SHOT");
    if (path.isEmpty())
        return;
    // The rows made here give the picture some variety: a voided payment, a negative one and a
    // check-off batch with an amount but no payments. As the last slot, this test cannot disturb
    // others with them.
    const int batch = addBatch(QStringLiteral("BOB 06/18/2025"));
    const int jones = m_fx.addMember(QStringLiteral("JONES"), QStringLiteral("MARY"));
    const int voided = m_fx.addPayment(m_member, batch, QStringLiteral("S1"), 5001);
    m_fx.addPayment(jones, batch, QStringLiteral("S2"), 5002);
    const int refund = m_fx.addPayment(jones, batch, QStringLiteral("S3"), 5003);
    m_fx.exec(QStringLiteral("UPDATE MEMBER_TRANSACTION SET VOIDED = 'T' WHERE "
                             "TRANSACTION_TABLE_ID = ?"),
              {voided});
    m_fx.exec(
        QStringLiteral("UPDATE PAYMENT SET PAYMENT_AMOUNT = -25 WHERE TRANSACTION_TABLE_ID = ?"),
        {refund});
    const int dco = addBatch(QStringLiteral("DCO:  HARBOR LINES 06/10/2025"));
    m_fx.exec(QStringLiteral("UPDATE TRANSACTION_BATCH SET BATCH_TYPE_CODE = 'DUES CHECK-OFF', "
                             "CHECK_AMOUNT = 1250 WHERE TRANSACTION_BATCH_TABLE_ID = ?"),
              {dco});
    TBatchNGoForm *form = showWindow();
    form->PermissionRecord().OpenBatchesOnlyPreference = false;
    form->ResetBatches();
    // The preference was changed directly and not through the dialog, so the memo text has to be
    // brought up to date by hand.
    form->PrepareSelectionMemo();
    QVERIFY(form->FindBatch(batch, QDate()));
    form->BatchBDSScrollDelayTimer();
    QVERIFY(form->grab().save(path));
}

QTEST_MAIN(DuesBatchWinDbTest)
#include "tst_dues_batchwin_db.moc"
