// The rest of the batch window's commands on a real embedded database: voiding a payment (open
// and closed batch, already voided), changing the employer of a check-off batch (written whole
// or not at all, refusals), the hidden Repeat Insert and the dues activity bridge, the void list
// command, and the batch reports drawn by the report pack.

#include "dues/tests/BatchWindowTestSupport.h"

#include "controls/SelectAllDateRangeDlg.h"
#include "data/core/NoBDE.h"
#include "dues/batches/BatchNGo.h"
#include "dues/batches/BatchNew.h"
#include "dues/batches/BatchOps.h"
#include "dues/batches/BatchReportEngines.h"
#include "dues/batches/BatchReports.h"
#include "dues/batches/DuesActivity.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"
#include "reportwriter/kzwReportPack.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QSplitter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace dues;
using txtest::whenShown;

namespace {
/// Runs `body` on the modal dialog of type T once it shows (the command may process events
/// before it opens the dialog).
template <class T> void whenDialog(const std::function<void(T *)> &body, int triesLeft = 200)
{
    // Looks every 10 ms, at most 201 times with the default, so it gives up after about two
    // seconds. It gives up silently, so a test has to notice by itself that body never ran. Arm it
    // before the command that opens the dialog: that call blocks, and the timer fires inside the
    // dialog's own event loop.
    QTimer::singleShot(10, [body, triesLeft] {
        // The cast gives null when no modal widget is open and also when another type of dialog is
        // on top; both count as one more try.
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget()))
            body(dialog);
        else if (triesLeft > 0)
            whenDialog<T>(body, triesLeft - 1);
    });
}
} // namespace

// All tests share one database and two members, and the batches and payments they add stay there.
// A test therefore makes its own batch, resets the employers it relies on, and compares with a
// state taken beforehand where older rows could matter.
class DuesBatchCmdsDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void voidTransaction_data();
    void voidTransaction();
    void changeEmployer();
    void changeEmployerRefused_data();
    void changeEmployerRefused();
    void changeEmployerFailureWritesNothing();
    void repeatInsertAndDuesActivity();
    void voidsAsksForDates();
    void reportsDrawnByLayoutEngine();
    void layoutsKeptBetweenShowings();
    void screenshot();
    void sharingListWrittenOnOkOnly_data();
    void sharingListWrittenOnOkOnly();

private:
    int addBatch(const QString &code, const QString &type = QStringLiteral("PAYMENTS"),
                 const QString &employer = QString());
    TBatchNGoForm *showWindow();
    // Works on m_form, so showWindow has to come first.
    void selectBatch(int batch);
    /// Answers the employer pick with `code` (Cancel when empty).
    void pickEmployer(const QString &code);
    /// The batch's employer, name and its transactions' employers, and the members' employers.
    QString employerState(int batch);

    txtest::Fixture m_fx;
    TzbvNoFormOptions m_options;
    // addBatch raises this before using it, so the first batch is 901. Tests that need the id
    // inside the batch code read m_nextBatch + 1 just before the call.
    int m_nextBatch = 900;
    int m_first = 0, m_second = 0;
    TBatchNGoForm *m_form = nullptr;
    // Filled by the report services set in initTestCase, which note the request and print nothing.
    QStringList m_reports;
};

void DuesBatchCmdsDbTest::initTestCase()
{
    m_fx.setUp();
    batchwintest::installBatchWindow(m_options);
    m_first = m_fx.addMember(QStringLiteral("SMITH"));
    m_second = m_fx.addMember(QStringLiteral("JONES"));
    m_fx.exec(QStringLiteral("INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE) "
                             "SELECT 'E1', 'ACME', '1' FROM RDB$DATABASE UNION ALL "
                             "SELECT 'E2', 'BOLT WORKS', '1' FROM RDB$DATABASE UNION ALL "
                             "SELECT 'E3', 'CRANE', '1' FROM RDB$DATABASE"));
    // The window's report commands end in these two recorders. A batch report is noted as
    // "name:batch" and a void list as "name|from|to|label", with the dates in ISO form.
    BatchReportServices reports;
    reports.RunBatchReport = [this](const QString &Report, int Batch) {
        m_reports << Report + QLatin1Char(':') + QString::number(Batch);
    };
    reports.RunVoidReport = [this](const QString &Report, const QDate &From, const QDate &To,
                                   const QString &Label) {
        m_reports << QStringList{Report, From.toString(Qt::ISODate), To.toString(Qt::ISODate),
                                 Label}
                         .join(QLatin1Char('|'));
    };
    SetBatchReportServices(reports);
}

void DuesBatchCmdsDbTest::cleanupTestCase()
{
    // The recorders hold a pointer to this test object, so they are taken out before it goes away.
    SetBatchReportServices({});
    SetMainOptions(nullptr);
    m_fx.tearDown();
}

void DuesBatchCmdsDbTest::init()
{
    m_fx.prompts.clear();
    m_reports.clear();
}

void DuesBatchCmdsDbTest::cleanup()
{
    // The window goes before the checks, because a failed check returns at once and would leave it
    // open for the next test.
    delete m_form;
    m_form = nullptr;
    QVERIFY2(m_fx.prompts.unexpectedCount() == 0, qPrintable(m_fx.prompts.unexpectedReport()));
    // An expected prompt that never came is an error too, so a command that skips its question
    // fails here even if its result is right.
    QCOMPARE(m_fx.prompts.pendingCount(), 0);
}

int DuesBatchCmdsDbTest::addBatch(const QString &code, const QString &type, const QString &employer)
{
    const int id = ++m_nextBatch;
    batchwintest::insertBatch(m_fx, id, code, type, QStringLiteral("0"), employer);
    return id;
}

TBatchNGoForm *DuesBatchCmdsDbTest::showWindow()
{
    // Only the latest window is remembered and deleted by cleanup; a test that shows a second one
    // must delete the first itself.
    m_form = batchwintest::showBatchWindow();
    return m_form;
}

void DuesBatchCmdsDbTest::selectBatch(int batch)
{
    QVERIFY(batchwintest::selectBatch(m_form, batch));
}

void DuesBatchCmdsDbTest::pickEmployer(const QString &code)
{
    // This only arms the answer. It must be called before the command is triggered, since the pick
    // is modal and blocks the caller until a button is clicked.
    whenShown([code] {
        auto *dialog = qobject_cast<TSelectEmployerDlg *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (code.isEmpty()) {
            dialog->CancelBtn->Click();
            return;
        }
        TComboBox *box = dialog->EmployerLookupCombo;
        // The entry is matched by its stored employer code, so the text the combo shows does not
        // matter.
        for (int i = 0; i < box->count(); ++i)
            if (box->ItemValue(i).toString() == code)
                box->SetItemIndex(i);
        dialog->OKBtn->Click();
    });
}

QString DuesBatchCmdsDbTest::employerState(int batch)
{
    // Gives one text to compare before and after, such as "E2|DCO:  BOLT WORKS
    // 06/02/2025|E2,E2|E2,E3": batch employer, batch code, employers of the transactions,
    // employers of the two members. The parameters follow the question marks, so the members come
    // before the batch.
    return m_fx.value(QStringLiteral("SELECT B.EMPLOYER_CODE || '|' || B.BATCH_CODE || '|' || "
                                     "(SELECT LIST(T.EMPLOYER_CODE) FROM MEMBER_TRANSACTION T "
                                     "WHERE T.TRANSACTION_BATCH_TABLE_ID = B.TRANSACTION_BATCH_"
                                     "TABLE_ID) || '|' || (SELECT LIST(M.EMPLOYER_CODE) FROM "
                                     "MEMBER M WHERE M.MEMBER_TABLE_ID IN (?, ?)) FROM "
                                     "TRANSACTION_BATCH B WHERE B.TRANSACTION_BATCH_TABLE_ID = ?"),
                      {m_first, m_second, batch});
}

// ---- Void Trans

void DuesBatchCmdsDbTest::voidTransaction_data()
{
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("alreadyVoided");
    QTest::addColumn<QString>("question");
    QTest::newRow("open batch") << false << false
                                << QStringLiteral("has not been marked as reconciled");
    // A posted payment is corrected by its void; the batch's money rows stay as closed.
    QTest::newRow("closed batch") << true << false
                                  << QStringLiteral("This will void the payment dated");
    // Here the text belongs to a plain message, not to a question: the command stops without
    // asking for a confirmation or a comment.
    QTest::newRow("already voided")
        << false << true << QStringLiteral("This payment has already been voided.");
}

void DuesBatchCmdsDbTest::voidTransaction()
{
    QFETCH(bool, closed);
    QFETCH(bool, alreadyVoided);
    QFETCH(QString, question);
    // The code and the payment's values are built from the batch id so that the data rows do not
    // collide: batch 901 gives "VOID 901", "V901" and 8901.
    const int batch = addBatch(QStringLiteral("VOID ") + QString::number(m_nextBatch + 1));
    const int trans =
        m_fx.addPayment(m_first, batch, QStringLiteral("V") + QString::number(batch), 8000 + batch);
    // Both states are written straight to the database before the window opens, so the window
    // finds them when it loads.
    if (alreadyVoided)
        m_fx.exec(QStringLiteral("UPDATE MEMBER_TRANSACTION SET VOIDED = 'T' WHERE "
                                 "TRANSACTION_TABLE_ID = ?"),
                  {trans});
    if (closed)
        m_fx.exec(QStringLiteral("UPDATE TRANSACTION_BATCH SET RECONCILED = 'T' WHERE "
                                 "TRANSACTION_BATCH_TABLE_ID = ?"),
                  {batch});
    showWindow();
    selectBatch(batch);
    // The command works on the window's current transaction, so the payment must be loaded before
    // the button is clicked.
    QVERIFY(m_form->TransSDS->Active() && !m_form->TransSDS->IsEmpty());

    // The answers are queued in the order the command asks: confirmation, comment, closing
    // message. They have to be in place before the click.
    if (alreadyVoided) {
        m_fx.prompts.expectMessage(mrOk, question);
    } else {
        m_fx.prompts.expectMessage(mrYes, question);
        m_fx.prompts.expectInput(QStringLiteral("keyed twice"));
        m_fx.prompts.expectMessage(mrOk, QStringLiteral("Transaction has been voided"));
    }
    m_form->VoidTransBtn->Click();

    // The text joins the void flag and the adjustment code. A fresh void must give "TV"; the
    // payment marked beforehand had only its flag changed, so its code P has to stay and the
    // result is "TP".
    QCOMPARE(m_fx.value(QStringLiteral("SELECT VOIDED || ADJUSTMENT_CODE FROM MEMBER_TRANSACTION "
                                       "WHERE TRANSACTION_TABLE_ID = ?"),
                        {trans}),
             alreadyVoided ? QStringLiteral("TP") : QStringLiteral("TV"));
    // A void leaves its comment and date in PAYMENT_OTHER. A refused void must leave no such row.
    QCOMPARE(m_fx.value(QStringLiteral("SELECT COUNT(*) FROM PAYMENT_OTHER WHERE "
                                       "TRANSACTION_TABLE_ID = ? AND VOID_ADJUST_COMMENT = "
                                       "'keyed twice' AND DATE_VOID_ADJUST IS NOT NULL"),
                        {trans}),
             alreadyVoided ? QStringLiteral("0") : QStringLiteral("1"));
    // The batch keeps its state and its total.
    QCOMPARE(
        m_fx.value(QStringLiteral("SELECT B.RECONCILED || ':' || SUM(P.PAYMENT_AMOUNT) FROM "
                                  "TRANSACTION_BATCH B JOIN MEMBER_TRANSACTION T ON "
                                  "T.TRANSACTION_BATCH_TABLE_ID = B.TRANSACTION_BATCH_TABLE_ID "
                                  "JOIN PAYMENT P ON P.TRANSACTION_TABLE_ID = "
                                  "T.TRANSACTION_TABLE_ID WHERE B.TRANSACTION_BATCH_TABLE_ID "
                                  "= ? GROUP BY B.RECONCILED"),
                   {batch}),
        (closed ? QStringLiteral("T") : QStringLiteral("F")) + QStringLiteral(":50.00"));
    // The open list must show the new state without the test loading it again.
    if (!alreadyVoided)
        QCOMPARE(m_form->TransSDS->FieldByName(QStringLiteral("VOIDED"))->AsString(),
                 QStringLiteral("T"));
}

// ---- Change Employer on DCO Batch

void DuesBatchCmdsDbTest::changeEmployer()
{
    // The batch code carries the employer's name and a date. The command has to replace the name
    // and keep the date, as the expected state below shows.
    const int batch = addBatch(QStringLiteral("DCO:  ACME 06/02/2025"),
                               QStringLiteral("DUES CHECK-OFF"), QStringLiteral("E1"));
    const int a = m_fx.addPayment(m_first, batch, QStringLiteral("CE1"), 8101);
    const int b = m_fx.addPayment(m_second, batch, QStringLiteral("CE2"), 8102);
    m_fx.exec(QStringLiteral("UPDATE MEMBER_TRANSACTION SET EMPLOYER_CODE = 'E1' WHERE "
                             "TRANSACTION_TABLE_ID IN (?, ?)"),
              {a, b});
    // The first member is placed with E1, the batch's old employer, and the second with E3. The
    // first parameter belongs to the IIF, which is why m_first is passed twice.
    m_fx.exec(QStringLiteral("UPDATE MEMBER SET EMPLOYER_CODE = IIF(MEMBER_TABLE_ID = ?, 'E1', "
                             "'E3') WHERE MEMBER_TABLE_ID IN (?, ?)"),
              {m_first, m_first, m_second});
    showWindow();
    selectBatch(batch);

    // The pick and both prompts are prepared before the trigger, which runs the command through to
    // its end.
    pickEmployer(QStringLiteral("E2"));
    m_fx.prompts.expectMessage(mrYes, QStringLiteral("potentially member's current employement to "
                                                     "reflect employer: BOLT WORKS, Continue?"));
    m_fx.prompts.expectMessage(mrOk, QStringLiteral("Employer Change completed."));
    m_form->ChangeEmployeronDCOBatch1->trigger();

    // Only the member who was with the old employer moves, through an employer activity.
    QCOMPARE(employerState(batch), QStringLiteral("E2|DCO:  BOLT WORKS 06/02/2025|E2,E2|E2,E3"));
    QCOMPARE(m_fx.value(QStringLiteral("SELECT PRIOR_VALUE || '>' || NEW_VALUE || ' ' || "
                                       "ACTIVITY_DETAIL FROM MEMBER_ACTIVITY WHERE "
                                       "MEMBER_TABLE_ID = ? AND FIELD_NAME = 'EMPLOYER_CODE'"),
                        {m_first}),
             QStringLiteral("E1>E2 Change from ACME to BOLT WORKS"));
    // The window must stay on the same batch after the change and show its new code.
    QCOMPARE(m_form->CurrentBatchID(), batch);
    QCOMPARE(m_form->BatchSDS->FieldByName(QStringLiteral("BATCH_CODE"))->AsString(),
             QStringLiteral("DCO:  BOLT WORKS 06/02/2025"));
}

void DuesBatchCmdsDbTest::changeEmployerRefused_data()
{
    QTest::addColumn<QString>("pick");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("message");
    // mrNone in the answer column means that no question may come up: picking the batch's own
    // employer is refused before the confirmation.
    QTest::newRow("same employer") << QStringLiteral("E1") << false << int(mrNone)
                                   << QStringLiteral("Employer selected is the same as the "
                                                     "existing employer (ACME), please try again");
    QTest::newRow("No at the question") << QStringLiteral("E2") << false << int(mrNo) << QString();
    // An empty pick makes pickEmployer press Cancel, and the command then has to end without any
    // message.
    QTest::newRow("pick cancelled") << QString() << false << int(mrNone) << QString();
    // The closed state is reported only after the question has been answered with Yes, so this row
    // expects two prompts.
    QTest::newRow("closed batch") << QStringLiteral("E2") << true << int(mrYes)
                                  << QStringLiteral("is closed");
}

void DuesBatchCmdsDbTest::changeEmployerRefused()
{
    QFETCH(QString, pick);
    QFETCH(bool, closed);
    QFETCH(int, answer);
    QFETCH(QString, message);
    const int batch = addBatch(QStringLiteral("DCO:  ACME 06/03/2025"),
                               QStringLiteral("DUES CHECK-OFF"), QStringLiteral("E1"));
    m_fx.addPayment(m_first, batch, QStringLiteral("CR") + QString::number(batch), 8200 + batch);
    // changeEmployer moves this member to E2, so the old employer is set again. Only a member who
    // is still with E1 could be moved by mistake.
    m_fx.exec(QStringLiteral("UPDATE MEMBER SET EMPLOYER_CODE = 'E1' WHERE MEMBER_TABLE_ID = ?"),
              {m_first});
    if (closed)
        m_fx.exec(QStringLiteral("UPDATE TRANSACTION_BATCH SET RECONCILED = 'T' WHERE "
                                 "TRANSACTION_BATCH_TABLE_ID = ?"),
                  {batch});
    const QString before = employerState(batch);
    showWindow();
    selectBatch(batch);
    pickEmployer(pick);
    // The question is queued before the message, in the order in which the command shows them.
    if (answer != mrNone)
        m_fx.prompts.expectMessage(TModalResult(answer), QStringLiteral("Continue?"));
    if (!message.isEmpty())
        m_fx.prompts.expectMessage(mrOk, message);
    m_form->ChangeEmployeronDCOBatch1->trigger();
    QCOMPARE(employerState(batch), before);
}

void DuesBatchCmdsDbTest::changeEmployerFailureWritesNothing()
{
    const int batch = addBatch(QStringLiteral("DCO:  CRANE 06/04/2025"),
                               QStringLiteral("DUES CHECK-OFF"), QStringLiteral("E3"));
    const int trans = m_fx.addPayment(m_second, batch, QStringLiteral("CF1"), 8301);
    m_fx.exec(QStringLiteral("UPDATE MEMBER_TRANSACTION SET EMPLOYER_CODE = 'E3' WHERE "
                             "TRANSACTION_TABLE_ID = ?"),
              {trans});
    m_fx.exec(QStringLiteral("UPDATE MEMBER SET EMPLOYER_CODE = 'E3' WHERE MEMBER_TABLE_ID = ?"),
              {m_second});
    const QString before = employerState(batch);
    // Earlier tests leave activities behind, so the count is compared with this one and not with
    // zero.
    const QString activities = m_fx.value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_ACTIVITY"));
    // The last write of the change fails: the batch, the names and the activities written before
    // it are undone with it.
    m_fx.exec(QStringLiteral("CREATE EXCEPTION E_TEST_FAIL 'injected failure'"));
    // The trigger fails only an update that really changes the employer code. IS DISTINCT FROM
    // also sees a change from or to null, which a plain comparison would miss.
    m_fx.exec(QStringLiteral("CREATE TRIGGER TEST_FAIL_EMPLOYER FOR MEMBER_TRANSACTION BEFORE "
                             "UPDATE AS BEGIN IF (NEW.EMPLOYER_CODE IS DISTINCT FROM "
                             "OLD.EMPLOYER_CODE) THEN EXCEPTION E_TEST_FAIL; END"));
    showWindow();
    // The operation is called directly, on the window's own connection, so that its exception
    // arrives here and can be checked.
    QVERIFY_THROWS_EXCEPTION(Exception, batchops::ChangeBatchEmployer(m_form->BatchConnection(),
                                                                      batch, QStringLiteral("E3"),
                                                                      QStringLiteral("E2")));
    // The trigger uses the exception, so it has to be dropped first. Both go before the
    // comparisons, because a failed comparison returns and would leave the trigger in place for
    // later tests.
    m_fx.exec(QStringLiteral("DROP TRIGGER TEST_FAIL_EMPLOYER"));
    m_fx.exec(QStringLiteral("DROP EXCEPTION E_TEST_FAIL"));
    QCOMPARE(employerState(batch), before);
    QCOMPARE(m_fx.value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_ACTIVITY")), activities);
}

// ---- Repeat Insert and the dues activity window

void DuesBatchCmdsDbTest::repeatInsertAndDuesActivity()
{
    const int batch = addBatch(QStringLiteral("REPEAT CLOSED"));
    m_fx.exec(QStringLiteral("UPDATE TRANSACTION_BATCH SET RECONCILED = 'T' WHERE "
                             "TRANSACTION_BATCH_TABLE_ID = ?"),
              {batch});
    showWindow();
    selectBatch(batch);
    // The edition's hidden Repeat Insert is its Insert Trans: a closed batch takes nothing.
    m_fx.prompts.expectMessage(mrOk, QStringLiteral("This batch has been closed"));
    m_form->RepeatInsertBtn->OnClick(m_form->RepeatInsertBtn);

    // The base's commands end in the dues activity window, made once and shown.
    TDuesActivityForm *dues = StartDuesForm(true);
    QVERIFY(dues && dues->isVisible());
    // A second call must return the window that is already there.
    QCOMPARE(StartDuesForm(true), dues);
    QCOMPARE(dues->RepeatBtn->Caption(), QStringLiteral("&Repeat"));
    // The result 0 means that no member was made.
    QCOMPARE(DuesActivityData()->CreateANewMemberWithMemberEnterForm(true, false), 0);
    TDuesActivityForm *hidden = StartDuesForm(false);
    QVERIFY(hidden && !hidden->isVisible());
    // Deleting the window has to clear the global DuesActivityForm as well, or a later
    // StartDuesForm could meet a dangling pointer.
    delete hidden;
    QVERIFY(!DuesActivityForm);
}

// ---- Voids

void DuesBatchCmdsDbTest::voidsAsksForDates()
{
    showWindow();
    bool cancelled = false;
    whenShown([&cancelled] {
        if (auto *dialog =
                qobject_cast<TSelectAllDateRangeDlg *>(QApplication::activeModalWidget())) {
            // Set inside the callback, so the check after the click proves that the dialog really
            // appeared; without it an unopened dialog would pass as a cancelled one.
            cancelled = true;
            // The command needs a range, so the choice of all dates must not be offered.
            QVERIFY(!dialog->rbAllDates->isVisible());
            dialog->BitBtn2->Click();
        }
    });
    m_form->VoidsBtn->Click();
    QVERIFY(cancelled);
    QVERIFY(m_reports.isEmpty());

    whenShown([] {
        if (auto *dialog =
                qobject_cast<TSelectAllDateRangeDlg *>(QApplication::activeModalWidget()))
            dialog->BitBtn1->Click();
    });
    m_form->VoidsBtn->Click();
    // The second dialog is accepted with the dates it opened with, 1 to 18 June 2025. The recorder
    // writes them in ISO form, while the label arrives ready made from the command in
    // month/day/year form.
    QCOMPARE(m_reports, QStringList({STransactionVoidListReport +
                                     QStringLiteral("|2025-06-01|2025-06-18|From 06/01/2025 thru "
                                                    "06/18/2025")}));
}

// ---- the batch reports on the report pack

namespace {
// Counts page objects in the raw file. The pattern wants a character other than s after "/Page",
// so the "/Pages" node of the page tree is not counted. Latin-1 turns each byte into one
// character, which keeps binary parts from upsetting the search. A file that cannot be opened
// gives -1, which no page count can equal.
int pdfPages(const QString &file)
{
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadOnly))
        return -1;
    return int(QString::fromLatin1(pdf.readAll())
                   .count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}
} // namespace

void DuesBatchCmdsDbTest::reportsDrawnByLayoutEngine()
{
    InstallKzwReportPack();
    const int batch = addBatch(QStringLiteral("LONG LIST"));
    // The payments alternate between the two members, 25 each, and are numbered L000 to L049.
    for (int i = 0; i < 50; ++i)
        m_fx.addPayment(i % 2 ? m_first : m_second, batch,
                        QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0')), 9000 + i);
    m_fx.exec(QStringLiteral("INSERT INTO MEMBER_PAYMENT_DATE (MEMBER_TABLE_ID, CHARGE_CODE, "
                             "PAID_THRU_DATE) VALUES (?, 'D', '2025-06-30')"),
              {m_first});
    QTemporaryDir out;
    const QString folder = qEnvironmentVariable("TH_SOURCE_DIR") + QStringLiteral("/dues/reports/");
    // Prints one report of this batch to a PDF named after the report in the temporary folder and
    // returns its page count. Since each report has its own file name, the checks below can tell
    // that a refused report left nothing behind.
    const auto print = [&](const QString &report) {
        BatchReportJob job;
        job.ReportName = report;
        job.ReportFolder = folder;
        job.Parameters = {{QStringLiteral("TRANSACTION_BATCH_TABLE_ID"), QString::number(batch)}};
        job.Device = QStringLiteral("PDF");
        job.OutputFile =
            out.filePath(QFileInfo(report).completeBaseName() + QStringLiteral(".pdf"));
        PrintBatchReport(job);
        return pdfPages(job.OutputFile);
    };
    // 50 labels of one member fit one sheet.
    QCOMPARE(print(SBatchLabelTemplate), 1);
    // The journal and the void list are the report writer's stored reports, not the pack's:
    // they have no data view, so the pack refuses them (their fields are unknown to it) and
    // prints nothing.
    for (const QString &report : {STransactionListReport, STransactionVoidListReport}) {
        // The stored report is there and has no .rtm template beside it, so the refusal below is
        // not caused by a missing report file.
        QVERIFY(QFile::exists(folder + report));
        QVERIFY(
            !QFile::exists(folder + QFileInfo(report).completeBaseName() + QStringLiteral(".rtm")));
        QVERIFY_THROWS_EXCEPTION(Exception, print(report));
        QVERIFY(!QFile::exists(
            out.filePath(QFileInfo(report).completeBaseName() + QStringLiteral(".pdf"))));
    }
}

// ---- grid layouts

void DuesBatchCmdsDbTest::layoutsKeptBetweenShowings()
{
    addBatch(QStringLiteral("LAYOUT"));
    showWindow();
    const QStringList designed = m_form->BatchGRD->Selected();
    const QStringList chosen = designed.mid(0, 3);
    m_form->BatchGRD->SetSelected(chosen);
    // The 40 pixels taken from the upper panel are given to the lower one, so the splitter's total
    // stays the same and it has no reason to spread the sizes anew.
    const int height = m_form->BatchPanel->height() - 40;
    m_form->BatchSplitter->setSizes({height, m_form->BatchSplitter->sizes().value(1) + 40});
    // A splitter may adjust the sizes it is given, for example to respect a minimum. This makes
    // sure the height was accepted before it serves as the expected value.
    QCOMPARE(m_form->BatchPanel->height(), height);
    m_form->Close();
    // The first window is gone before the second is made, so the columns and the height can only
    // come from what was stored.
    delete m_form;
    m_form = nullptr;

    showWindow();
    QCOMPARE(m_form->BatchGRD->Selected(), chosen);
    QCOMPARE(m_form->BatchPanel->height(), height);
    // Put the designed columns back for the other tests.
    m_form->BatchGRD->SetSelected(designed);
    // Closed in the same way as the first window, so that the restored columns are what the next
    // showing finds.
    m_form->Close();
}

void DuesBatchCmdsDbTest::screenshot()
{
    const QString folder = qEnvironmentVariable("TH_SHOT_DIR");
    // The picture is made only on request; without the folder the test is skipped and adds no
    // data.
    if (folder.isEmpty())
        QSKIP("TH_SHOT_DIR not set");
    const int batch = addBatch(QStringLiteral("DCO:  ACME 06/18/2025"),
                               QStringLiteral("DUES CHECK-OFF"), QStringLiteral("E1"));
    // The three payments give the picture one voided row, one ordinary row and one negative amount
    // of -20.
    const int voided = m_fx.addPayment(m_first, batch, QStringLiteral("S1"), 9501);
    m_fx.addPayment(m_second, batch, QStringLiteral("S2"), 9502);
    const int refund = m_fx.addPayment(m_first, batch, QStringLiteral("S3"), 9503);
    m_fx.exec(QStringLiteral("UPDATE MEMBER_TRANSACTION SET VOIDED = 'T' WHERE "
                             "TRANSACTION_TABLE_ID = ?"),
              {voided});
    m_fx.exec(QStringLiteral("UPDATE PAYMENT SET PAYMENT_AMOUNT = -20 WHERE "
                             "TRANSACTION_TABLE_ID = ?"),
              {refund});
    showWindow();
    selectBatch(batch);
    QVERIFY(m_form->VoidTransBtn->isEnabled() && m_form->VoidsBtn->isEnabled());
    QVERIFY(m_form->grab().save(QDir(folder).filePath(QStringLiteral("batchcmds.png"))));
}

// ---- the users a batch is shared with

void DuesBatchCmdsDbTest::sharingListWrittenOnOkOnly_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK writes the list") << true;
    QTest::newRow("Cancel drops it") << false;
}

void DuesBatchCmdsDbTest::sharingListWrittenOnOkOnly()
{
    QFETCH(bool, ok);
    const int batch = addBatch(QStringLiteral("SHARED ") + QString::number(m_nextBatch + 1));
    m_fx.exec(QStringLiteral("INSERT INTO USER_TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, "
                             "RDB$USER) VALUES (?, 'ANN')"),
              {batch});
    // CARL gets a role and no share in the batch, so he is a user the dialog can offer for adding.
    m_fx.exec(QStringLiteral("GRANT ADM TO CARL"));
    // Reads the stored list, not the dialog's. It is sorted by name, and the padding of the user
    // column is trimmed so that the text can be compared.
    const auto users = [this, batch] {
        return m_fx.value(QStringLiteral("SELECT LIST(TRIM(RDB$USER)) FROM (SELECT RDB$USER FROM "
                                         "USER_TRANSACTION_BATCH WHERE "
                                         "TRANSACTION_BATCH_TABLE_ID = ? ORDER BY 1)"),
                          {batch});
    };
    showWindow();
    selectBatch(batch);
    QStringList listed, offered, afterEdit;
    // The lists are filled by reference from inside the dialog. That works because
    // EditBatchWithDialog returns only after the dialog has been closed by the last click.
    whenDialog<TCustomBatchNewForm>([&](TCustomBatchNewForm *dialog) {
        listed = dialog->SharedUsers();
        for (int i = 0; i < dialog->UserLookupCombo->count(); ++i)
            offered << dialog->UserLookupCombo->ItemValue(i).toString();
        dialog->UserLookupCombo->SetItemIndex(int(offered.indexOf(QStringLiteral("CARL"))));
        dialog->NavInsertBtn->Click();
        // ANN still stands in the first row after CARL was added, so deleting that row leaves CARL
        // alone.
        dialog->wwDBGrid1->selectRow(0); // ANN
        dialog->NavDeleteBtn->Click();
        // Read before either button is clicked: the edited list is the same in both data rows, and
        // only the button decides whether it reaches the database.
        afterEdit = dialog->SharedUsers();
        (ok ? dialog->OKBtn : dialog->CancelBtn)->Click();
    });
    m_form->EditBatchWithDialog(false);
    // The owner is never listed nor offered.
    QCOMPARE(listed, QStringList({QStringLiteral("ANN")}));
    QVERIFY(offered.contains(QStringLiteral("CARL")));
    QVERIFY(!offered.contains(QStringLiteral("BOB")));
    QCOMPARE(afterEdit, QStringList({QStringLiteral("CARL")}));
    // The owner BOB has a stored row that the dialog does not show. OK must replace ANN with CARL
    // and still keep BOB; Cancel must leave ANN and BOB as they were.
    QCOMPARE(users(), ok ? QStringLiteral("BOB,CARL") : QStringLiteral("ANN,BOB"));
}

// The tests open real windows and modal dialogs, so they need the full QApplication that this
// macro sets up.
QTEST_MAIN(DuesBatchCmdsDbTest)
#include "tst_dues_batchcmds_db.moc"
