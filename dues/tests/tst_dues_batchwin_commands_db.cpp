// The batch window's commands on a real embedded database: closing a check-off batch only
// when it balances, the post report question, the single-selection rule of the close, the
// count in the delete question, a new batch through the entry dialog, and a move refused when
// the target batch was closed meanwhile.

#include "dues/tests/BatchWindowTestSupport.h"

#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "dues/batches/BatchEntry.h"
#include "dues/batches/BatchNGo.h"
#include "dues/batches/BatchOps.h"
#include "dues/batches/BatchReports.h"
#include "framework/Formutil.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/dataset/Field.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTest>

using namespace dues;
namespace bomsg = batchops::messages;
using txtest::whenShown;

// Presses the batch window's buttons against a real database and checks the rows and captions that
// the click leaves behind. A test inserts its own batches, opens the window through showWindow,
// selects a row and queues the expected prompts before it clicks, because the command asks its
// questions while Click is still running. The window is held in m_form, which selectBatch uses and
// cleanup deletes. Reports are not printed but collected in m_reports. Batches stay in the
// database from one test to the next, so addBatch hands out a new id each time.
class DuesBatchWinCommandsDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void checkOffClosesOnlyWhenBalanced_data();
    void checkOffClosesOnlyWhenBalanced();
    void postReportQuestion_data();
    void postReportQuestion();
    void twoSelectedGiveMultipleError();
    void deleteQuestionNamesCount();
    void newBatchThroughDialogBecomesDefault();
    void moveRefusedIntoBatchClosedMeanwhile();

private:
    int addBatch(const QString &code, const QString &type = QStringLiteral("PAYMENTS"),
                 const QString &checkAmount = QStringLiteral("0"));
    TBatchNGoForm *showWindow();
    /// Makes the batch the current and only selected row.
    void selectBatch(int batch);
    QString reconciled(int batch);

    txtest::Fixture m_fx;
    TzbvNoFormOptions m_options;
    // Raised before use, so the first batch is 901. It is not reset between tests, because the
    // earlier rows are still in the table.
    int m_nextBatch = 900;
    int m_member = 0;
    TBatchNGoForm *m_form = nullptr;
    // Entries have the form "report:batch", written by the service that initTestCase puts in
    // place.
    QStringList m_reports;
};

void DuesBatchWinCommandsDbTest::initTestCase()
{
    m_fx.setUp();
    batchwintest::installBatchWindow(m_options);
    m_member = m_fx.addMember(QStringLiteral("SMITH"));
    BatchReportServices reports;
    // Takes the place of the real report run, so a test can see which report was asked for and for
    // which batch. The lambda holds this, which is why cleanupTestCase replaces the services
    // again.
    reports.RunBatchReport = [this](const QString &Report, int Batch) {
        m_reports << Report + QLatin1Char(':') + QString::number(Batch);
    };
    SetBatchReportServices(reports);
}

void DuesBatchWinCommandsDbTest::cleanupTestCase()
{
    // Drops the lambda that points at this object, then the pointer to m_options, before either
    // can outlive the test class.
    SetBatchReportServices({});
    SetMainOptions(nullptr);
    m_fx.tearDown();
}

void DuesBatchWinCommandsDbTest::init()
{
    // Answers and reports left over from a test that failed half way must not count in the next
    // one.
    m_fx.prompts.clear();
    m_reports.clear();
}

void DuesBatchWinCommandsDbTest::cleanup()
{
    // The window goes first because a failing QVERIFY2 returns at once, and the window would then
    // stay alive into the next test.
    delete m_form;
    m_form = nullptr;
    QVERIFY2(m_fx.prompts.unexpectedCount() == 0, qPrintable(m_fx.prompts.unexpectedReport()));
    // A prompt that was queued but never shown is a failure too, so each expectMessage also proves
    // that its question was asked.
    QCOMPARE(m_fx.prompts.pendingCount(), 0);
}

int DuesBatchWinCommandsDbTest::addBatch(const QString &code, const QString &type,
                                         const QString &checkAmount)
{
    const int id = ++m_nextBatch;
    batchwintest::insertBatch(m_fx, id, code, type, checkAmount);
    return id;
}

TBatchNGoForm *DuesBatchWinCommandsDbTest::showWindow()
{
    m_form = batchwintest::showBatchWindow();
    return m_form;
}

void DuesBatchWinCommandsDbTest::selectBatch(int batch)
{
    // A failure here returns from this helper and not from the calling test, which carries on but
    // is already marked as failed.
    QVERIFY(batchwintest::selectBatch(m_form, batch));
}

QString DuesBatchWinCommandsDbTest::reconciled(int batch)
{
    return m_fx.value(QStringLiteral("SELECT RECONCILED FROM TRANSACTION_BATCH WHERE "
                                     "TRANSACTION_BATCH_TABLE_ID = ?"),
                      {batch});
}

void DuesBatchWinCommandsDbTest::checkOffClosesOnlyWhenBalanced_data()
{
    QTest::addColumn<QString>("checkAmount");
    QTest::addColumn<bool>("closes");
    // A batch without payments adds up to 0.00, so a check of 0.00 balances and a difference of a
    // single cent must keep the batch open.
    QTest::newRow("no payments, check 0.00") << QStringLiteral("0") << true;
    QTest::newRow("no payments, check 0.01") << QStringLiteral("0.01") << false;
}

void DuesBatchWinCommandsDbTest::checkOffClosesOnlyWhenBalanced()
{
    QFETCH(QString, checkAmount);
    QFETCH(bool, closes);
    // The amount becomes part of the code, giving "DCO 0" or "DCO 0.01". The closing row relies on
    // this, since its expected question names "DCO 0".
    const int batch = addBatch(QStringLiteral("DCO ") + checkAmount,
                               QStringLiteral("DUES CHECK-OFF"), checkAmount);
    showWindow();
    selectBatch(batch);
    if (closes) {
        // The report question comes before the close question. No to the first skips the report
        // without stopping the close, and Yes to the second closes the batch.
        m_fx.prompts.expectMessage(mrNo, bomsg::SPrintPostReport);
        m_fx.prompts.expectMessage(mrYes, QStringLiteral("Close batch: DCO 0."));
    } else {
        // This message is the sole prompt queued, so a report or close question for an unbalanced
        // batch would be reported as unexpected in cleanup.
        m_fx.prompts.expectMessage(mrOk, bomsg::SCheckOffNotBalanced);
    }
    m_form->ReconcileBtn->Click();
    QCOMPARE(reconciled(batch), closes ? QStringLiteral("T") : QStringLiteral("F"));
    QVERIFY(m_reports.isEmpty());
    if (closes)
        QCOMPARE(m_form->ReconcileBtn->Caption(), batchwin_messages::SOpenBatch);
}

void DuesBatchWinCommandsDbTest::postReportQuestion_data()
{
    QTest::addColumn<int>("printAnswer");
    QTest::addColumn<bool>("asksClose");
    QTest::addColumn<bool>("journal");
    // Cancel at the report question ends the whole command, so no close question follows. Yes goes
    // on to the close question, where No still keeps the batch open.
    QTest::newRow("Cancel leaves it open") << int(mrCancel) << false << false;
    QTest::newRow("Yes prints, then No at the close question") << int(mrYes) << true << true;
}

void DuesBatchWinCommandsDbTest::postReportQuestion()
{
    QFETCH(int, printAnswer);
    QFETCH(bool, asksClose);
    QFETCH(bool, journal);
    const int batch = addBatch(QStringLiteral("POST ") + QString::number(printAnswer));
    showWindow();
    selectBatch(batch);
    m_fx.prompts.expectMessage(TModalResult(printAnswer), bomsg::SPrintPostReport);
    // Queued just for the Yes row. If Cancel went on to the close question, cleanup would find an
    // unexpected prompt.
    if (asksClose)
        m_fx.prompts.expectMessage(mrNo, QStringLiteral("You are about to Close batch: POST"));
    m_form->ReconcileBtn->Click();
    QCOMPARE(reconciled(batch), QStringLiteral("F"));
    // The report is run before the close question, so it is recorded although the batch stays
    // open. For batch 904 the list holds the report name followed by ":904".
    QCOMPARE(m_reports,
             journal
                 ? QStringList({STransactionListReport + QLatin1Char(':') + QString::number(batch)})
                 : QStringList());
}

void DuesBatchWinCommandsDbTest::twoSelectedGiveMultipleError()
{
    const int first = addBatch(QStringLiteral("PAIR A"));
    const int second = addBatch(QStringLiteral("PAIR B"));
    showWindow();
    QItemSelectionModel *selection = m_form->BatchGRD->selectionModel();
    // Showing the window may already have selected a row, which would make the count below wrong.
    selection->clearSelection();
    // Grid rows count from 0 and record numbers from 1, so grid row 0 is read as record 1.
    for (int row = 0; row < m_form->BatchSDS->RecordCount(); ++row)
        m_form->BatchSDS->WithRecord(row + 1, [&] {
            const int id =
                m_form->BatchSDS->FieldByName(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"))
                    ->AsInteger();
            // Select without a clearing flag adds to what is selected, so the second match does
            // not drop the first.
            if (id == first || id == second)
                selection->select(m_form->BatchGRD->model()->index(row, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        });
    // Makes sure that two batches really are selected, since with one the click would run the
    // ordinary close.
    QCOMPARE(m_form->SelectedBatchIDs().size(), 2);
    m_fx.prompts.expectMessage(mrOk, bomsg::SMultipleBatchesSelected);
    m_form->ReconcileBtn->Click();
    QCOMPARE(reconciled(first), QStringLiteral("F"));
    QCOMPARE(reconciled(second), QStringLiteral("F"));
}

void DuesBatchWinCommandsDbTest::deleteQuestionNamesCount()
{
    const int full = addBatch(QStringLiteral("THREE"));
    // Adds D1 to D3 with the numbers 7001 to 7003, which gives the count of 3 expected in the
    // question.
    for (int i = 1; i <= 3; ++i)
        m_fx.addPayment(m_member, full, QStringLiteral("D") + QString::number(i), 7000 + i);
    const int empty = addBatch(QStringLiteral("EMPTY"));
    showWindow();

    selectBatch(full);
    m_fx.prompts.expectMessage(mrNo, QStringLiteral("contains 3 transaction(s)."));
    m_form->DeleteBatchBtn->Click();
    // Reading 'F' also shows that the row is still there after No.
    QCOMPARE(reconciled(full), QStringLiteral("F"));

    // An empty batch goes without a question.
    selectBatch(empty);
    m_fx.prompts.expectMessage(mrOk, bomsg::SBatchDeleted);
    m_form->DeleteBatchBtn->Click();
    QCOMPARE(m_fx.value(QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_BATCH WHERE "
                                       "TRANSACTION_BATCH_TABLE_ID = ?"),
                        {empty}),
             QStringLiteral("0"));
    // The batch must be gone from the window as well as from the table.
    QVERIFY(!m_form->FindBatch(empty, QDate()));
}

void DuesBatchWinCommandsDbTest::newBatchThroughDialogBecomesDefault()
{
    showWindow();
    bool shown = false;
    // Has to be arranged before the click, because NewBatchBtn->Click does not return until the
    // modal dialog is closed.
    whenShown([&shown] {
        auto *dialog = qobject_cast<TBatchEditForm *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = true;
        dialog->NameEdit->SetText(QStringLiteral("BOB NEW DESK"));
        dialog->OKBtn->Click();
        // If OK was refused the dialog is still open, and without Cancel the click that opened it
        // would never return.
        if (dialog->isVisible())
            dialog->CancelBtn->Click();
    });
    m_form->NewBatchBtn->Click();
    QVERIFY(shown);
    const QString id = m_fx.value(QStringLiteral("SELECT TRANSACTION_BATCH_TABLE_ID FROM "
                                                 "TRANSACTION_BATCH WHERE BATCH_CODE = "
                                                 "'BOB NEW DESK'"));
    QVERIFY(!id.isEmpty());
    // Joins owner, closed flag, month and day into one text: BOB, F, 6-30. A NULL in one of the
    // columns makes the whole text NULL, so a missing value fails as well.
    QCOMPARE(m_fx.value(QStringLiteral("SELECT BATCH_OWNER || RECONCILED || "
                                       "EXTRACT(MONTH FROM BATCH_PERIOD) || '-' || "
                                       "EXTRACT(DAY FROM BATCH_PERIOD) FROM TRANSACTION_BATCH "
                                       "WHERE TRANSACTION_BATCH_TABLE_ID = ?"),
                        {id.toInt()}),
             QStringLiteral("BOBF6-30"));
    // The new batch must be the current row, the single selected row and the remembered last
    // batch.
    QCOMPARE(m_form->CurrentBatchID(), id.toInt());
    QCOMPARE(m_form->SelectedBatchIDs(), QList<int>({id.toInt()}));
    QCOMPARE(LastBatchID, id.toInt());
}

void DuesBatchWinCommandsDbTest::moveRefusedIntoBatchClosedMeanwhile()
{
    const int from = addBatch(QStringLiteral("MOVE FROM"));
    const int to = addBatch(QStringLiteral("MOVE TO"));
    const int trans = m_fx.addPayment(m_member, from, QStringLiteral("M1"), 7101);
    showWindow();
    selectBatch(from);
    // The move needs a loaded transaction to work on, so this is checked before the button is
    // pressed.
    QVERIFY(m_form->TransSDS->Active() && !m_form->TransSDS->IsEmpty());
    QStringList offered;
    // Stands in for the user's choice. It first notes the offered batches, then closes the target,
    // and last places the data set on the target, as the loop has left it at the end.
    m_form->PickRecord = [this, to, &offered](const QString &, const QString &, TDataSet *DataSet) {
        for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
            offered << DataSet->FieldByName(QStringLiteral("BATCH_CODE"))->AsString();
        // Another workstation closes the target while the user picks it.
        m_fx.exec(QStringLiteral("UPDATE TRANSACTION_BATCH SET RECONCILED = 'T' WHERE "
                                 "TRANSACTION_BATCH_TABLE_ID = ?"),
                  {to});
        return DataSet->Locate(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"), Variant(to));
    };
    m_fx.prompts.expectMessage(mrOk, QStringLiteral("Problem changing batch name: "));
    m_form->MoveTransBtn->Click();
    QVERIFY(offered.contains(QStringLiteral("MOVE TO")));
    QVERIFY(!offered.contains(QStringLiteral("MOVE FROM")));
    // The refusal must leave the payment in its source batch, not just show a message.
    QCOMPARE(m_fx.value(QStringLiteral("SELECT TRANSACTION_BATCH_TABLE_ID FROM MEMBER_TRANSACTION "
                                       "WHERE TRANSACTION_TABLE_ID = ?"),
                        {trans}),
             QString::number(from));
}

// The class is declared in this source file, so its moc output has to be included here, after the
// declaration.
QTEST_MAIN(DuesBatchWinCommandsDbTest)
#include "tst_dues_batchwin_commands_db.moc"
