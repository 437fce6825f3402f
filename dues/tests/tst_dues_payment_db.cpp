// The payment window on a real embedded database with offscreen widgets: which members may pay
// into which batch, the checks and their messages, the rows a save writes, a paid line set to 0,
// Late Fee twice, all-or-nothing saves and deletes under a failure at any statement, and payments
// of closed batches, the notice memo and where the window opens, and amounts typed by hand: read
// strictly, a refusal told once, Cancel leaving without a word or a save.

#include "data/tests/FacadeTestSupport.h"
#include "data/tests/LoginTestSupport.h"

#include "controls/zbvNoticeMemo.h"
#include "data/core/zbvLoginSettings.h"
#include "dues/data/Data.h"
#include "dues/engine/Payment.h"
#include "dues/tests/DuesTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/StdCtrls.h"
#include "shell/Startup.h"
#include "shell/core/MemberSearchHooks.h"

#include <QMdiArea>
#include <QPointer>
#include <QTableView>
#include <QtTest>

using namespace facadetest;
using namespace paymentform_messages;
using testsupport::TestDatabase;

namespace {

// A type of its own lets QVERIFY_THROWS_EXCEPTION tell the planted failure from a real one, such
// as an EAbort from the checks. It derives from Exception, so handlers for the program's own
// errors catch it too.
struct PayInjectedFailure : Exception
{
    PayInjectedFailure() : Exception(QStringLiteral("injected failure")) {}
};

/// An MDI frame as the main window, for the cases that show the payment window.
class PayFrame
{
public:
    // The form style is set before DoCreate, and the frame becomes the application's main form
    // before it is shown. A payment window shown afterwards then has an MDI client area to open
    // in.
    PayFrame() : m_frame(new TForm())
    {
        m_frame->SetFormStyle(fsMDIForm);
        m_frame->resize(1200, 800);
        m_frame->DoCreate();
        Application->SetMainForm(m_frame.get());
        m_frame->Show();
    }
    // The member is destroyed after this body, so Application is not left pointing at a deleted
    // form. Declare a PayFrame before the payment window shown in it, so that the window is
    // destroyed first.
    ~PayFrame() { Application->SetMainForm(nullptr); }
    TForm &frame() { return *m_frame; }
    QMdiArea *area() { return m_frame->ClientArea(); }

private:
    std::unique_ptr<TForm> m_frame;
};

} // namespace

// Runs the payment window on one database that is set up once. The program works through m_module,
// while the cases seed and check rows through m_admin, an attachment of their own. Firebird shows
// a transaction only what others have committed, so the row checks see what a save really
// committed. Rows stay in the database between cases; cases that need a member add their own and
// look at rows by its id.
class DuesPaymentDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void memberStatus_data();
    void memberStatus();
    void batchDivision_data();
    void batchDivision();
    void checksStopTheSave();
    void saveWritesTheThreeTables();
    void zeroLineDeletesItsRowAndLateFeeTwice();
    void failureMidSaveWritesNothing();
    void failureMidDeleteDeletesNothing();
    void closedBatchPaymentIsReadOnly();
    void noticeMemoShowsEachMemberOnce();
    void windowOpensCentred();
    void amountKeys();
    void typedDuesAmount_data();
    void typedDuesAmount();
    void lastPaymentOfTheDayAndFiguresAsElsewhere();

private:
    // Both helpers go through m_admin and not through the module, so seeding and checking do not
    // add to the statement counts of the failure cases.
    QString value(const QString &sql, const std::vector<fb::Value> &params = {});
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    int addMember(const QString &status, const QString &division = QStringLiteral("1"));
    int addBatch(const QString &type, const QString &division, bool closed = false);
    QString rowCounts(int member);
    TPaymentForm *newForm();
    /// A saved payment of 150.00 dues for a new member: the form stands on it.
    int savedPayment(TPaymentForm *form, int &member);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    fb::Attachment m_admin;
    // Holds the program's registry values for the run, which keeps the machine's own settings out
    // of the cases.
    QTemporaryDir m_registry;
    // Answers prompts from the expectations a case sets with expectMessage. cleanup() fails a case
    // for a prompt that was not announced and for an announced one that did not come.
    ScriptedPromptService m_prompts;
    TLoginSettings m_settings;
    // A plain pointer that cleanupTestCase deletes by hand, while the attachment, the login
    // settings and the prompt service are still in place.
    TDataForm *m_module = nullptr;
    // Raised before use, so the first member is 101. The id also goes into the last name, which
    // keeps names distinct.
    int m_nextMember = 100;
    // An open PAYMENTS batch without a division, shared by the cases. A case that closes a batch
    // has to make its own.
    int m_batch = 0;
};

// The registry directory and the prompt service are redirected before the login, so that nothing
// the login reads or asks gets past them. The attachment comes before the first exec(), which
// needs it.
void DuesPaymentDbTest::initTestCase()
{
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_folder = std::make_unique<ProgramFolder>();
    duesPointLoginAtAsClerkBob(*m_db, *m_folder, m_settings);
    // The schema brings "K" (Check, needs a number) and "DCKO".
    exec(QStringLiteral("INSERT INTO PAYMENT_TYPE (PAYMENT_TYPE_CODE, DESCRIPTION, "
                        "REQUIRES_NUMBER) VALUES ('C', 'Cash', 'F')"));
    m_module = duesLoginAs(QStringLiteral("bob"));
    // A failed check in initTestCase makes QtTest skip the cases, so none runs without a
    // connection.
    QVERIFY(m_module->DatabaseYvq->Connected());
    // The forms are created without being handed a module, so the global has to be set before the
    // first newForm().
    DataForm = m_module;
    m_batch = addBatch(QStringLiteral("PAYMENTS"), QString());
}

// Undoes the setup so that nothing global outlives what it points to: DataForm is cleared before
// the module is deleted, and the prompt service before m_prompts goes with this object.
void DuesPaymentDbTest::cleanupTestCase()
{
    DataForm = nullptr;
    delete m_module;
    m_module = nullptr;
    SetAuthorizedDivisionsLoader({});
    m_admin.detach();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// Some cases compare messageTexts() as a whole, so the record has to start empty.
void DuesPaymentDbTest::init()
{
    m_prompts.clear();
    m_module->BeforeServiceStatement = nullptr;
}

// Runs after failed cases too. A failed check returns early and can leave a transaction open or
// the hook set, and the hook refers to locals of that case. Both are dealt with before the checks
// here, because a failing QVERIFY2 leaves this function at once.
void DuesPaymentDbTest::cleanup()
{
    if (m_module->DatabaseYvq->InTransaction())
        m_module->DatabaseYvq->Rollback();
    m_module->BeforeServiceStatement = nullptr;
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
}

QString DuesPaymentDbTest::value(const QString &sql, const std::vector<fb::Value> &params)
{
    return duesValue(m_admin, sql, params);
}

void DuesPaymentDbTest::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    duesExec(m_admin, sql, params);
}

// Adds a member with dues of 150 and no check-off, and one unpaid dues charge. Money owed is
// stored negative, hence -150. The apostrophe in the name brings out quoting mistakes in SQL text.
// The charge takes the division as its subcode.
int DuesPaymentDbTest::addMember(const QString &status, const QString &division)
{
    const int id = ++m_nextMember;
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, MI, "
                        "MEMBER_DIVISION_CODE, MEMBER_STATUS_CODE, DUES_AMOUNT, DUES_CHECK_OFF) "
                        "VALUES (?, ?, 'ANN', '', ?, ?, 150, 'F')"),
         {id, QStringLiteral("O'HARA%1").arg(id), division, status});
    // A quarter of dues owed, so the member's charge status has a dues line.
    exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                        "CHARGE_AMOUNT, CHARGE_DATE, PAID_THRU_DATE, APPLIED, CHARGE_SUBCODE) "
                        "VALUES (NEXT VALUE FOR CHARGE_TABLE_ID, ?, 'A', -150, DATE '2025-01-01', "
                        "DATE '2025-03-31', 'F', ?)"),
         {id, division});
    return id;
}

int DuesPaymentDbTest::addBatch(const QString &type, const QString &division, bool closed)
{
    // The key comes from the database's generator, so it fits the numbers already given out there.
    const int id =
        value(QStringLiteral("SELECT NEXT_VALUE FROM GENERATE_TRANS_BATCH_TABLE_ID")).toInt();
    // The id is bound twice, for the key and for the code, so batch 12 gets the code B12. A
    // missing division is written as NULL, not as an empty string, and RECONCILED T is what marks
    // a batch closed.
    exec(QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, BATCH_CODE, "
                        "BATCH_TYPE_CODE, DIVISION_CODE, RECONCILED, BATCH_OWNER, BATCH_DATE) "
                        "VALUES (?, 'B' || ?, ?, ?, ?, 'BOB', CURRENT_TIMESTAMP)"),
         {id, id, type, division.isEmpty() ? fb::Value() : fb::Value(division),
          QString(closed ? u'T' : u'F')});
    return id;
}

// Sums up a member as transactions/payments/charge lines of payments: 0/0/0 before a save, 1/1/1
// after one with dues, 1/1/2 with a late fee as well. Owed charges have no PAYMENT_TABLE_ID and
// stay out. RDB$DATABASE has a single row, so one string comes back even when the member has no
// rows. The member is bound once for each placeholder.
QString DuesPaymentDbTest::rowCounts(int member)
{
    return value(
        QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE MEMBER_TABLE_ID = ?) || '/' || "
            "(SELECT COUNT(*) FROM PAYMENT P JOIN MEMBER_TRANSACTION T ON T.TRANSACTION_TABLE_ID "
            "= P.TRANSACTION_TABLE_ID WHERE T.MEMBER_TABLE_ID = ?) || '/' || (SELECT COUNT(*) "
            "FROM CHARGE WHERE MEMBER_TABLE_ID = ? AND PAYMENT_TABLE_ID IS NOT NULL) FROM "
            "RDB$DATABASE"),
        {member, member, member});
}

// The form has no owner, so the caller must delete it; the cases use a unique_ptr or a guard.
TPaymentForm *DuesPaymentDbTest::newForm()
{
    auto *form = TForm::Create<TPaymentForm>(nullptr);
    form->resize(860, 460);
    return form;
}

// Goes through the Save button, so the checks, the write and the reopening of the payment are run
// together. The key alone does not prove a save, since a draft keeps its key after a failed one;
// callers compare rowCounts as well.
int DuesPaymentDbTest::savedPayment(TPaymentForm *form, int &member)
{
    member = addMember(QStringLiteral("A"));
    form->StartNewPayment(member, m_batch);
    form->CheckNumberEdit->SetText(QStringLiteral("1001"));
    form->SetDuesAmount(Currency(150));
    form->SaveBtn->Click();
    return form->Draft() ? form->Draft()->TransactionTableID : 0;
}

// ------------------------------------------------------------------ who may pay where

void DuesPaymentDbTest::memberStatus_data()
{
    // MemberMayPay has its own table of codes in the rules test. One accepted and one refused code
    // are enough here to show that the window acts on the answer.
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("mayPay");
    QTest::newRow("probationary pays") << "P" << true;
    QTest::newRow("suspended is refused") << "S" << false;
}

// StartNewPayment reports a refusal by throwing. The QVERIFY in the try fails the row when a
// suspended member gets through, the one in the catch when a probationary member is turned away. A
// refused start must leave the window read-only, without a payment and with Save disabled.
void DuesPaymentDbTest::memberStatus()
{
    QFETCH(QString, status);
    QFETCH(bool, mayPay);
    const int member = addMember(status);
    std::unique_ptr<TPaymentForm> form(newForm());
    try {
        form->StartNewPayment(member, m_batch);
        QVERIFY(mayPay);
    } catch (const Exception &e) {
        QVERIFY(!mayPay);
        QCOMPARE(e.Message(), SInactiveMember);
    }
    QCOMPARE(form->ReadOnly(), !mayPay);
    QCOMPARE(form->SaveBtn->isEnabled(), mayPay);
    QCOMPARE(form->HasPayment(), mayPay);
    if (mayPay) {
        // For member 101 the caption is O'HARA101, ANN; the empty middle initial adds nothing.
        QCOMPARE(form->MemberNameLabel->Caption(), QStringLiteral("O'HARA%1, ANN").arg(member));
        QVERIFY(!form->Draft()->TransactionNumber.isEmpty());
        QCOMPARE(form->Draft()->AdjustmentCode, QStringLiteral("P"));
        // Type K needs a number, which is why the cases that save fill in a check number first.
        QCOMPARE(form->Draft()->PaymentTypeCode, QStringLiteral("K"));
    }
}

void DuesPaymentDbTest::batchDivision_data()
{
    QTest::addColumn<QString>("batchType");
    QTest::addColumn<QString>("batchDivision");
    QTest::addColumn<bool>("fits");
    QTest::newRow("check-off of division 2 refuses division 1") << "DUES CHECK-OFF"
                                                                << "2" << false;
    QTest::newRow("check-off of division 1") << "DUES CHECK-OFF"
                                             << "1" << true;
    QTest::newRow("other batch types take any division") << "PAYMENTS"
                                                         << "2" << true;
}

// Built like memberStatus, with the batch's division as the reason for a refusal. The member is in
// division 1, the default of addMember.
void DuesPaymentDbTest::batchDivision()
{
    QFETCH(QString, batchType);
    QFETCH(QString, batchDivision);
    QFETCH(bool, fits);
    const int member = addMember(QStringLiteral("A"));
    const int batch = addBatch(batchType, batchDivision);
    std::unique_ptr<TPaymentForm> form(newForm());
    try {
        form->StartNewPayment(member, batch);
        QVERIFY(fits);
    } catch (const Exception &e) {
        QVERIFY(!fits);
        QCOMPARE(e.Message(), SDivisionMismatch);
    }
    QCOMPARE(form->ReadOnly(), !fits);
    // A check-off batch settles the payment type: the draft is marked as check-off and the type
    // lookup is locked.
    if (fits && batchType == QLatin1String("DUES CHECK-OFF")) {
        QCOMPARE(form->Draft()->DuesCheckOff, QStringLiteral("T"));
        QVERIFY(!form->PaymentTypeLookup->isEnabled());
    }
}

// ------------------------------------------------------------------ checks and save

void DuesPaymentDbTest::checksStopTheSave()
{
    const int member = addMember(QStringLiteral("A"));
    std::unique_ptr<TPaymentForm> form(newForm());
    form->StartNewPayment(member, m_batch);
    // Setting the dues also proposes both dates, so the check number is the one thing missing at
    // first.
    form->SetDuesAmount(Currency(150));
    // The check needs a number; the warning names the type and the save stops silently.
    m_prompts.expectMessage(mrOk, QStringLiteral("The payment type \"Check\" requires"));
    // ValidatePayment is called directly, so the EAbort reaches the macro. The announced warning
    // is then the one prompt of this attempt; a further error box would fail the case in
    // cleanup().
    QVERIFY_THROWS_EXCEPTION(EAbort, form->ValidatePayment());
    QCOMPARE(rowCounts(member), QStringLiteral("0/0/0"));
    // Dates cleared by hand: the dates warning, the entries stay.
    form->CheckNumberEdit->SetText(QStringLiteral("1001"));
    // One missing date is enough for the warning. The number had to be filled in first, because
    // its check comes earlier and would hide this one.
    form->DuesPaidThruEdit->SetText(QString());
    m_prompts.expectMessage(mrOk, SDuesNeedDates);
    QVERIFY_THROWS_EXCEPTION(EAbort, form->ValidatePayment());
    QCOMPARE(form->DuesAmountEdit->Text(), QStringLiteral("150.00"));
    QCOMPARE(rowCounts(member), QStringLiteral("0/0/0"));
}

// Reads the rows back as joined strings. In SQL a NULL operand turns the whole concatenation into
// NULL, so a column left unfilled fails the comparison just as a wrong value does.
void DuesPaymentDbTest::saveWritesTheThreeTables()
{
    std::unique_ptr<TPaymentForm> form(newForm());
    int member = 0;
    const int ttid = savedPayment(form.get(), member);
    QVERIFY(ttid > 0);
    QCOMPARE(rowCounts(member), QStringLiteral("1/1/1"));
    QCOMPARE(value(QStringLiteral("SELECT TRANSACTION_BATCH_TABLE_ID || '|' || ADJUSTMENT_CODE "
                                  "|| '|' || ACTIVITY_CODE || '|' || VOIDED || '|' || "
                                  "DUES_CHECK_OFF || '|' || USER_CODE FROM MEMBER_TRANSACTION "
                                  "WHERE TRANSACTION_TABLE_ID = ?"),
                   {ttid}),
             QStringLiteral("%1|P|X|F|F|BOB").arg(m_batch));
    // The expected text starts with ttid because the payment row takes the same number as its
    // transaction. The cases rely on this when they look up payments and charges by ttid.
    QCOMPARE(value(QStringLiteral("SELECT PAYMENT_TABLE_ID || '|' || PAYMENT_AMOUNT || '|' || "
                                  "CREDIT_AMOUNT || '|' || APPLIED || '|' || PAYMENT_TYPE_CODE "
                                  "|| '|' || CHECK_NUMBER FROM PAYMENT WHERE "
                                  "TRANSACTION_TABLE_ID = ?"),
                   {ttid}),
             QStringLiteral("%1|150.00|0.00|T|K|1001").arg(ttid));
    // Paid from the quarter after the owed charge's paid-through date is not known here: no
    // earlier payment, so from the current quarter's first day, one full quarter.
    const QString dates = value(
        QStringLiteral("SELECT CHARGE_AMOUNT || '|' || APPLIED || '|' || CHARGE_SUBCODE || '|' "
                       "|| CHARGE_QUANTITY || '|' || CAST(PAID_FROM_DATE AS DATE) FROM CHARGE "
                       "WHERE PAYMENT_TABLE_ID = ?"),
        {ttid});
    // The expected start moves with the day of the run: on 20 May 2025 it would be 2025-04-01.
    QCOMPARE(dates, QStringLiteral("150.00|T|1|1|") +
                        dues::FirstDayOfQuarter(Date().toDate()).toString(Qt::ISODate));
    // The window reopened the saved payment.
    QCOMPARE(form->Draft()->TransactionTableID, ttid);
    // The reopened draft has to count as an existing payment without open changes, so that a
    // further save updates it and does not add another.
    QVERIFY(form->Draft()->PaymentExists);
    QVERIFY(!form->ChangesMade());
}

// Saves one payment twice: 150.00 dues and a 25.00 late fee first, then the dues set to zero. The
// second save must remove the dues row and keep the payment and the late fee.
void DuesPaymentDbTest::zeroLineDeletesItsRowAndLateFeeTwice()
{
    std::unique_ptr<TPaymentForm> form(newForm());
    int member = 0;
    const int ttid = savedPayment(form.get(), member);
    form->LateFeeBtn->Click();
    form->LateFeeBtn->Click();
    int lateFees = 0;
    for (const dues::PaymentLine &l : form->Draft()->Lines)
        lateFees += l.ChargeCode == QLatin1String("1");
    QCOMPARE(lateFees, 1);
    // The form is not shown in this case, so isVisible() would be false whatever the grid's state.
    // isVisibleTo asks whether the grid would appear along with the form.
    QVERIFY(form->OtherChargesGrid->isVisibleTo(form.get()));
    form->SetLineAmount(QStringLiteral("1"), Currency(25));
    form->SaveBtn->Click();
    QCOMPARE(rowCounts(member), QStringLiteral("1/1/2"));
    // 175.00 is 150.00 dues plus the 25.00 late fee. Joining an empty string turns the number into
    // text with its two decimals.
    QCOMPARE(
        value(QStringLiteral("SELECT PAYMENT_AMOUNT || '' FROM PAYMENT WHERE PAYMENT_TABLE_ID = ?"),
              {ttid}),
        QStringLiteral("175.00"));

    form->SetDuesAmount(Currency());
    form->SaveBtn->Click();
    QCOMPARE(rowCounts(member), QStringLiteral("1/1/1"));
    // The count above would also fit if the wrong row had gone, so the remaining line is checked
    // by code and amount.
    QCOMPARE(value(QStringLiteral("SELECT LIST(CHARGE_CODE || ':' || CHARGE_AMOUNT) FROM CHARGE "
                                  "WHERE PAYMENT_TABLE_ID = ?"),
                   {ttid}),
             QStringLiteral("1:25.00"));
}

// Each pass breaks the save one statement later, so more has to be rolled back: in the fifth, the
// lock, the transaction, the payment and the dues line have already run. A fresh member and form
// start each pass at 0/0/0. The bound must follow the save: with fewer statements the last pass
// would not throw and would fail, with more the later ones would go untested.
void DuesPaymentDbTest::failureMidSaveWritesNothing()
{
    // Statements of a new payment: batch lock, transaction, payment, dues line, late fee line.
    for (int failing = 1; failing <= 5; ++failing) {
        const int member = addMember(QStringLiteral("A"));
        std::unique_ptr<TPaymentForm> form(newForm());
        form->StartNewPayment(member, m_batch);
        form->CheckNumberEdit->SetText(QStringLiteral("1001"));
        form->SetDuesAmount(Currency(150));
        form->AddLateFee();
        form->SetLineAmount(QStringLiteral("1"), Currency(25));
        int count = 0;
        // Called before a statement runs, so a throw at number 3 means that two were carried out.
        // The lambda refers to count and failing and must be taken off before they go out of
        // scope.
        m_module->BeforeServiceStatement = [&] {
            if (++count == failing)
                throw PayInjectedFailure();
        };
        QVERIFY_THROWS_EXCEPTION(PayInjectedFailure, form->ValidatePayment());
        m_module->BeforeServiceStatement = nullptr;
        QCOMPARE(rowCounts(member), QStringLiteral("0/0/0"));
        // The entries stay, and the next save uses the key taken the first time.
        const int key = form->Draft()->TransactionTableID;
        // The draft has a key even when the batch lock was the statement that failed, so it is
        // taken before the first counted statement. The retry must reuse it; 1/1/2 then shows one
        // transaction with both lines.
        QVERIFY(key > 0);
        QVERIFY(form->ChangesMade());
        form->ValidatePayment();
        QCOMPARE(form->Draft()->TransactionTableID, key);
        QCOMPARE(rowCounts(member), QStringLiteral("1/1/2"));
    }
}

// One saved payment serves the four failing passes, because a failed delete must leave it whole
// and still open in the window for the next attempt.
void DuesPaymentDbTest::failureMidDeleteDeletesNothing()
{
    std::unique_ptr<TPaymentForm> form(newForm());
    int member = 0;
    savedPayment(form.get(), member);
    // Statements of the delete: batch lock, the dues line, payment, transaction.
    for (int failing = 1; failing <= 4; ++failing) {
        int count = 0;
        m_module->BeforeServiceStatement = [&] {
            if (++count == failing)
                throw PayInjectedFailure();
        };
        // Just the question is announced here. A failed delete that still reported SDeleted would
        // count as an unexpected prompt and fail in cleanup().
        m_prompts.expectMessage(mrOk, SDeleteQuestion);
        // The handler is called directly and not through a click, so the exception reaches the
        // macro without passing through Qt's signal delivery.
        QVERIFY_THROWS_EXCEPTION(PayInjectedFailure, form->DeleteBtnClick(form->DeleteBtn));
        m_module->BeforeServiceStatement = nullptr;
        QCOMPARE(rowCounts(member), QStringLiteral("1/1/1"));
        QVERIFY(form->HasPayment());
    }
    m_prompts.expectMessage(mrOk, SDeleteQuestion);
    m_prompts.expectMessage(mrOk, SDeleted);
    form->DeleteBtnClick(form->DeleteBtn);
    QCOMPARE(rowCounts(member), QStringLiteral("0/0/0"));
    QVERIFY(form->ReadOnly());
}

void DuesPaymentDbTest::closedBatchPaymentIsReadOnly()
{
    // A batch of its own, because closing m_batch would spoil it for the cases that follow.
    const int batch = addBatch(QStringLiteral("PAYMENTS"), QString());
    std::unique_ptr<TPaymentForm> form(newForm());
    const int member = addMember(QStringLiteral("A"));
    form->StartNewPayment(member, batch);
    form->CheckNumberEdit->SetText(QStringLiteral("1001"));
    form->SetDuesAmount(Currency(150));
    form->SaveBtn->Click();
    const int ttid = form->Draft()->TransactionTableID;
    // The batch is closed through m_admin, behind the window's back, so OpenExistingPayment has to
    // find out the new state for itself.
    exec(QStringLiteral("UPDATE TRANSACTION_BATCH SET RECONCILED = 'T' WHERE "
                        "TRANSACTION_BATCH_TABLE_ID = ?"),
         {batch});

    form->OpenExistingPayment(ttid);
    QVERIFY(form->ReadOnly());
    QVERIFY(!form->SaveBtn->isEnabled());
    QVERIFY(!form->DeleteBtn->isEnabled());
    QVERIFY(form->ReceiptBtn->isEnabled());
    // Delete is refused (void instead) without asking.
    try {
        // No prompt is announced, so a delete question would fail the case in cleanup(). QFAIL
        // covers a delete that goes through without an exception.
        form->DeleteBtnClick(form->DeleteBtn);
        QFAIL("delete of a closed batch's payment went on");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SClosedBatchDelete);
    }
    QCOMPARE(rowCounts(member), QStringLiteral("1/1/1"));
}

// Notices are tied to the member: LastNoticeMTID holds the one they were last shown for. The case
// goes from a new member to the same one again, then to the late fee paid, then to another member,
// and checks pop-ups and memo lines on the way.
void DuesPaymentDbTest::noticeMemoShowsEachMemberOnce()
{
    // Doubled quotes are how SQL writes a quote inside a string, so the stored filter reads
    // MEMBER_STATUS_CODE = 'A'. It holds for active members in general, not just for this one.
    exec(QStringLiteral("INSERT INTO NOTICE_TYPE (NOTICE_GROUP_CODE, NOTICE_CODE, NOTICE_TYPE, "
                        "DISPLAY_TYPE, MESSAGE_TEXT, FILTER_EXPRESSION) VALUES ('M', 'PAYN', 'E', "
                        "'M', 'Active member', 'MEMBER_STATUS_CODE = ''A''')"));
    // A guard, because a failed check returns from the middle of the function and the notice would
    // then turn up for active members in later cases.
    const th::ScopeGuard dropNotice(
        [this] { exec(QStringLiteral("DELETE FROM NOTICE_TYPE WHERE NOTICE_CODE = 'PAYN'")); });
    const int member = addMember(QStringLiteral("A"));
    exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                        "CHARGE_AMOUNT, CHARGE_DATE, APPLIED, CHARGE_SUBCODE) VALUES (NEXT VALUE "
                        "FOR CHARGE_TABLE_ID, ?, '1', -12.50, DATE '2025-01-05', 'F', '1')"),
         {member});
    exec(QStringLiteral("INSERT INTO MEMBER_NOTE (NOTE_TABLE_ID, MEMBER_TABLE_ID, NOTE_DATE, NOTE, "
                        "PRIORITY, HOT) VALUES (?, ?, CURRENT_TIMESTAMP, 'Call before cashing', "
                        "'T', 'T')"),
         {member, member});
    const QString lateFee = SOwesLateFee + QStringLiteral("$12.50");
    std::unique_ptr<TPaymentForm> form(newForm());

    // The hot note and the late fee pop up once; the memo has the notice, the note and the fee.
    m_prompts.expectMessage(mrOk, lateFee);
    form->StartNewPayment(member, m_batch);
    QVERIFY(m_prompts.messageTexts().constLast().contains(QStringLiteral("Call before cashing")));
    const QStringList lines = form->NoticeMemo->Lines();
    QVERIFY2(lines.contains(QStringLiteral("Active member")), qPrintable(lines.join(u'|')));
    // The note is searched as part of a line, so its memo line may hold more text; the late fee
    // must match a line in full.
    QVERIFY2(lines.filter(QStringLiteral("Call before cashing")).size() == 1,
             qPrintable(lines.join(u'|')));
    QCOMPARE(lines.count(lateFee), 1);
    QCOMPARE(form->LastNoticeMTID, member);

    // The same member again (as after a save): no second pop-up, no line twice.
    const qsizetype shown = m_prompts.messageTexts().size();
    form->StartNewPayment(member, m_batch);
    QCOMPARE(m_prompts.messageTexts().size(), shown);
    QCOMPARE(form->NoticeMemo->Lines(), lines);

    // Paying the late fee takes it off the memo when the saved payment is shown again.
    form->CheckNumberEdit->SetText(QStringLiteral("1001"));
    // The member owes this late fee, so its line is already in the draft and AddLateFee is not
    // needed.
    form->SetLineAmount(QStringLiteral("1"),
                        Currency(Decimal::fromString(QStringLiteral("12.50"))));
    form->SaveBtn->Click();
    QCOMPARE(m_prompts.messageTexts().size(), shown);
    QCOMPARE(form->NoticeMemo->Lines().count(lateFee), 0);

    // Another member: the first one's lines go.
    const int other = addMember(QStringLiteral("A"), QStringLiteral("2"));
    form->StartNewPayment(other, m_batch);
    // This member is active too, so the notice stays. Comparing the exact list rules out leftovers
    // of the first member's note and fee.
    QCOMPARE(form->NoticeMemo->Lines(), QStringList{QStringLiteral("Active member")});
    QCOMPARE(form->LastNoticeMTID, other);
}

void DuesPaymentDbTest::windowOpensCentred()
{
    PayFrame frame;
    std::unique_ptr<TPaymentForm> form(newForm());
    form->Show();
    QMdiSubWindow *sub = form->SubWindow();
    QVERIFY(sub);
    // A subwindow's geometry is relative to the viewport of the MDI area, so the middle comes from
    // a rectangle at the origin with the viewport's size. Two pixels of leeway allow for one of
    // rounding in each direction.
    const QPoint middle = QRect(QPoint(), frame.area()->viewport()->size()).center();
    const QPoint centre = sub->geometry().center();
    QVERIFY2((centre - middle).manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2 vs %3,%4")
                                                                      .arg(centre.x())
                                                                      .arg(centre.y())
                                                                      .arg(middle.x())
                                                                      .arg(middle.y())));
}

// Works through key and focus events, and so covers the event handling that SetDuesAmount and
// SetLineAmount go round.
void DuesPaymentDbTest::amountKeys()
{
    PayFrame frame;
    std::unique_ptr<TPaymentForm> form(newForm());
    form->Show();
    // Division 2: the owed late fee is listed but raises no notice.
    const int member = addMember(QStringLiteral("A"), QStringLiteral("2"));
    exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                        "CHARGE_AMOUNT, CHARGE_DATE, APPLIED, CHARGE_SUBCODE) VALUES (NEXT VALUE "
                        "FOR CHARGE_TABLE_ID, ?, '1', -12.50, DATE '2025-01-05', 'F', '2')"),
         {member});
    form->StartNewPayment(member, m_batch);
    // Reads the draft and not the widget. A code without a line gives an empty string, which fails
    // the comparison.
    const auto amount = [&form](const QString &code) {
        for (const dues::PaymentLine &l : form->Draft()->Lines)
            if (l.ChargeCode == code)
                return l.ChargeAmount.toString(2);
        return QString();
    };

    // Space pays the whole balance of the line and is not typed.
    QTest::keyClick(form->DuesAmountEdit, Qt::Key_Space);
    QCOMPARE(amount(QStringLiteral("A")), QStringLiteral("150.00"));
    QCOMPARE(form->DuesAmountEdit->Text(), QStringLiteral("150.00"));
    QCOMPARE(form->TotalPaidEdit->Text(), QStringLiteral("150.00"));
    // Row 0 is the late fee, the one other charge this member owes. Its 12.50 comes on top of the
    // 150.00 dues, which makes 162.50.
    form->OtherChargesGrid->setCurrentIndex(form->OtherChargesGrid->model()->index(0, 0));
    QTest::keyClick(form->OtherChargesGrid, Qt::Key_Space);
    QCOMPARE(amount(QStringLiteral("1")), QStringLiteral("12.50"));
    QCOMPARE(form->TotalPaidEdit->Text(), QStringLiteral("162.50"));

    // An amount is yellow while it has the focus.
    const auto base = [](QWidget *w) { return w->palette().color(QPalette::Base); };
    // The check number is not an amount, so its background serves as the ordinary colour to
    // compare with.
    const QColor window = base(form->CheckNumberEdit);
    // These events are sent by hand, so the colour checks do not depend on which window is active.
    QFocusEvent in(QEvent::FocusIn), out(QEvent::FocusOut);
    QApplication::sendEvent(form->DuesAmountEdit, &in);
    QCOMPARE(base(form->DuesAmountEdit), QColor(Qt::yellow));
    QApplication::sendEvent(form->DuesAmountEdit, &out);
    QCOMPARE(base(form->DuesAmountEdit), window);
    // Entering the grid puts the cursor on the amount.
    QApplication::sendEvent(form->OtherChargesGrid, &in);
    // Column 2 is the amount. The index was set to column 0 above, so the grid has to move it on
    // its own.
    QCOMPARE(form->OtherChargesGrid->currentIndex().column(), 2);
    QCOMPARE(base(form->OtherChargesGrid), QColor(Qt::yellow));
    QApplication::sendEvent(form->OtherChargesGrid, &out);

    // Tab: from the paid-to date into the other charges, from there to the payment type.
    QApplication::setActiveWindow(&frame.frame());
    // Keyboard focus needs an active window, which is why the frame was activated first. The
    // comparison after this line makes sure that the Tab steps start from the right edit.
    form->DuesPaidThruEdit->setFocus();
    QCOMPARE(QApplication::focusWidget(), form->DuesPaidThruEdit);
    QTest::keyClick(form->DuesPaidThruEdit, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->OtherChargesGrid);
    QTest::keyClick(form->OtherChargesGrid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->PaymentTypeLookup);
}

void DuesPaymentDbTest::typedDuesAmount_data()
{
    QTest::addColumn<QString>("typed");
    // The amount taken, or empty when the text is refused.
    QTest::addColumn<QString>("taken");
    QTest::newRow("commas anywhere") << "12,3,4" << "";
    QTest::newRow("letters") << "abc" << "";
    QTest::newRow("a third decimal") << "1,234.567" << "";
    // Dropping the comma would turn a meant 12.50 into 1250.00, so the text is refused instead of
    // guessed at.
    QTest::newRow("decimal comma") << "12,50" << "";
    QTest::newRow("groups of three") << "1,234.50" << "1234.50";
    QTest::newRow("one decimal") << "12.3" << "12.30";
    QTest::newRow("groups and one decimal") << "1,234.5" << "1234.50";
    // Space on a line in credit pays a negative amount; typing one is the same.
    QTest::newRow("negative") << "-5" << "-5.00";
    // The expected cell is 0.00 and not empty, because an empty cell in this column means a
    // refusal, while a blank edit is a valid amount of zero.
    QTest::newRow("blank pays no dues") << "" << "0.00";
}

// Types into the dues edit as a user would: first 150 as a known state, then the row's text. A
// refused text must leave the draft and the shown figures at that state; an accepted one must
// reach the draft, the edit and the total. Each row ends with Cancel while the text is still being
// edited.
void DuesPaymentDbTest::typedDuesAmount()
{
    QFETCH(QString, typed);
    QFETCH(QString, taken);
    PayFrame frame;
    // A QPointer, because the form may be deleted when Cancel closes it. The pointer then turns
    // null and the guard's delete does nothing. The guard is declared after the frame, so the form
    // goes before its frame does.
    QPointer<TPaymentForm> form(newForm());
    form->Show();
    QApplication::setActiveWindow(&frame.frame());
    const th::ScopeGuard drop([&form] { delete form.data(); });
    const int member = addMember(QStringLiteral("A"));
    form->StartNewPayment(member, m_batch);
    form->CloseAfterCompletion = true;
    const auto type = [&form](const QString &text, bool leave) {
        form->DuesAmountEdit->setFocus();
        // Backspace on the selection empties the edit even when there is nothing to type, as in
        // the blank row. Return commits the entry; with leave false the text stays pending.
        form->DuesAmountEdit->selectAll();
        QTest::keyClick(form->DuesAmountEdit, Qt::Key_Backspace);
        QTest::keyClicks(form->DuesAmountEdit, text);
        if (leave)
            QTest::keyClick(form->DuesAmountEdit, Qt::Key_Return);
    };
    const auto shown = [&form] {
        // The figures the user sees, in order: dues, both dates, balance and total. Index 2 is the
        // paid-through date, checked below to be filled, since an unchanged empty date would prove
        // little.
        return QStringList{form->DuesAmountEdit->text(), form->DuesPaidFromEdit->text(),
                           form->DuesPaidThruEdit->text(), form->DuesBalanceEdit->text(),
                           form->TotalPaidEdit->text()};
    };
    const auto stored = [&form] {
        for (const dues::PaymentLine &l : form->Draft()->Lines)
            if (l.ChargeCode == QLatin1String("A"))
                return l.ChargeAmount.toString(2);
        return QString();
    };
    type(QStringLiteral("150"), true);
    QCOMPARE(stored(), QStringLiteral("150.00"));
    const QStringList before = shown();
    QVERIFY(!before.at(2).isEmpty());

    const QString refusal = dues::SNotAnAmount.arg(typed, QStringLiteral("Dues"));
    if (taken.isEmpty()) {
        // Told once; what the window holds and shows stays as it was.
        m_prompts.expectMessage(mrOk, refusal);
        type(typed, true);
        // Comparing the whole list rules out a second telling, as could happen if both Return and
        // a loss of focus had the text checked.
        QCOMPARE(m_prompts.messageTexts(), QStringList{refusal});
        QCOMPARE(stored(), QStringLiteral("150.00"));
        QCOMPARE(shown(), before);
        // Typed again and saved without leaving the edit: told once more, nothing written.
        m_prompts.expectMessage(mrOk, refusal);
        type(typed, false);
        // Save has to look at the pending text itself. No check number was entered, so a save that
        // went past the amount would raise another warning and break the count below.
        form->SaveBtn->Click();
        QCOMPARE(m_prompts.messageTexts().size(), 2);
        QCOMPARE(stored(), QStringLiteral("150.00"));
        QCOMPARE(rowCounts(member), QStringLiteral("0/0/0"));
    } else {
        type(typed, true);
        QCOMPARE(stored(), taken);
        QCOMPARE(form->DuesAmountEdit->text(), taken);
        // No other charge is being paid, so the total equals the dues, also for -5.00.
        QCOMPARE(form->TotalPaidEdit->text(), taken);
        QVERIFY(m_prompts.messageTexts().isEmpty());
    }
    // Cancel with the text still in the edit leaves without a word and without a save.
    const qsizetype told = m_prompts.messageTexts().size();
    type(typed, false);
    // A mouse press and not Click(), because a press can take the focus out of the edit, and
    // Cancel must stay silent in that case too.
    QTest::mouseClick(form->CancelBtn, Qt::LeftButton);
    QCOMPARE(m_prompts.messageTexts().size(), told);
    // Closing may take a turn of the event loop, so the check is retried. A null pointer counts as
    // closed and is tested first, before isVisible() is called on it.
    QTRY_VERIFY(!form || !form->isVisible());
    QCOMPARE(rowCounts(member), QStringLiteral("0/0/0"));
}

void DuesPaymentDbTest::lastPaymentOfTheDayAndFiguresAsElsewhere()
{
    const int member = addMember(QStringLiteral("A"));
    // Two quarters paid in one sitting, the later quarter entered second; then a late fee and
    // this year's dues charged.
    for (const auto &[from, thru] :
         {std::pair{"2025-07-01", "2025-09-30"}, std::pair{"2025-10-01", "2025-12-31"}}) {
        const int key = value(QStringLiteral("SELECT NEXT_VALUE FROM "
                                             "GENERATE_TRANSACTION_TABLE_ID"))
                            .toInt();
        // Both transactions get the same date and time, so the date cannot tell which payment was
        // last; the period it paid for has to.
        exec(QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                            "MEMBER_TABLE_ID, TRANSACTION_BATCH_TABLE_ID, ADJUSTMENT_CODE, "
                            "TRANSACTION_DATE, EFFECTIVE_DATE, VOIDED) VALUES (?, ?, ?, 'P', "
                            "TIMESTAMP '2025-11-20 10:00', DATE '2025-11-20', 'F')"),
             {key, member, m_batch});
        exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, "
                            "PAYMENT_TYPE_CODE, PAYMENT_AMOUNT, APPLIED) VALUES (?, ?, 'C', 150, "
                            "'T')"),
             {key, key});
        // A positive amount, APPLIED T and a PAYMENT_TABLE_ID make this a paid line. The owed
        // charges further down are negative and belong to no payment.
        exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                            "TRANSACTION_TABLE_ID, PAYMENT_TABLE_ID, CHARGE_CODE, CHARGE_AMOUNT, "
                            "CHARGE_DATE, PAID_FROM_DATE, PAID_THRU_DATE, APPLIED, CHARGE_SUBCODE) "
                            "VALUES (NEXT VALUE FOR CHARGE_TABLE_ID, ?, ?, ?, 'A', 150, "
                            "DATE '2025-11-20', CAST(? AS DATE), CAST(? AS DATE), 'T', '1')"),
             {member, key, key, QString::fromLatin1(from), QString::fromLatin1(thru)});
    }
    exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                        "CHARGE_AMOUNT, CHARGE_DATE, APPLIED, CHARGE_SUBCODE) VALUES (NEXT VALUE "
                        "FOR CHARGE_TABLE_ID, ?, '1', -25, CURRENT_DATE, 'F', '1')"),
         {member});
    // Dated on the day of the run, so that it counts as this year's dues in whatever year the case
    // runs.
    exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                        "CHARGE_AMOUNT, CHARGE_DATE, APPLIED, CHARGE_SUBCODE) VALUES (NEXT VALUE "
                        "FOR CHARGE_TABLE_ID, ?, 'A', -180, CURRENT_DATE, 'F', '1')"),
         {member});

    std::unique_ptr<TPaymentForm> form(newForm());
    m_prompts.expectMessage(mrOk, QStringLiteral("Owes Late Fee: $25.00"));
    form->StartNewPayment(member, m_batch);
    // The last payment is the one that paid furthest of that day, and the next period follows it.
    QVERIFY2(form->LastPaymentLabel->Caption().endsWith(QStringLiteral("Paid To: 12/31/2025")),
             qPrintable(form->LastPaymentLabel->Caption()));
    form->SetDuesAmount(Currency(150));
    // The day after 12/31/2025. Had the payment of the earlier quarter been taken as the last one,
    // this would read 10/01/2025.
    QCOMPARE(form->DuesPaidFromEdit->text(), QStringLiteral("01/01/2026"));

    // The late fee owed stands in the grid as any owed balance does.
    QAbstractItemModel *grid = form->OtherChargesGrid->model();
    // Column 0 holds the charge code and column 3 the balance. If no row has code 1, the text
    // stays empty and the comparison fails.
    QString lateFee;
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->index(row, 0).data().toString() == QLatin1String("1"))
            lateFee = grid->index(row, 3).data().toString();
    QCOMPARE(lateFee, QStringLiteral("-25.00"));

    // This year's dues owed and last year's balance read as the member record and the payment
    // history read them.
    const QString status =
        value(QStringLiteral("SELECT YTD_DUES_OWED || '/' || DUES_LY_BALANCE FROM "
                             "GET_MEMBER_CHARGE_STATUS(?)"),
              {member});
    // The -180 charged comes back as a positive amount owed. Last year's balance is not fixed
    // here: its label is compared with whatever the procedure returned, the second part of the
    // status text.
    QCOMPARE(status.section(u'/', 0, 0), QStringLiteral("180.00"));
    QCOMPARE(form->YTDOwedLabel->Caption(), QStringLiteral("YTD Dues Owed: $180.00"));
    QCOMPARE(
        form->LYBalanceLabel->Caption(),
        QStringLiteral("LY Dues Balance: ") +
            FormatCurr(QStringLiteral("$0.00"), Decimal::fromString(status.section(u'/', 1, 1))));

    // A check number typed past its column's width stops there, and the payment saves.
    QTest::keyClicks(form->CheckNumberEdit, QString(50, u'7'));
    QCOMPARE(form->CheckNumberEdit->text(), QString(35, u'7'));
    form->SaveBtn->Click();
    // The start date picks the new payment, since the member's two older ones begin in July and
    // October 2025.
    QCOMPARE(value(QStringLiteral("SELECT P.CHECK_NUMBER FROM PAYMENT P JOIN CHARGE C ON "
                                  "C.PAYMENT_TABLE_ID = P.PAYMENT_TABLE_ID WHERE "
                                  "C.MEMBER_TABLE_ID = ? AND C.PAID_FROM_DATE = DATE "
                                  "'2026-01-01'"),
                   {member}),
             QString(35, u'7'));
}

// The cases create widgets, so this main has to set up a full QApplication.
QTEST_MAIN(DuesPaymentDbTest)
#include "tst_dues_payment_db.moc"
