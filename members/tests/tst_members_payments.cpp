// The member window's payment history on an embedded database, with canned ledger rows read
// through the real history and charge-status procedures: the payment gate, the filter boxes,
// sorting, the colour rules, receipts, the permit status with a fixed today, the footer and the
// service-fee captions, and what the commands hand to the money windows, the report and e-mail.

#include "controls/CSPC.h"
#include "controls/DPIUtil.h"
#include "controls/core/zbvLibUtils.h"
#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/SearchFormReg.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "members/CustzbvSearchMember.h"
#include "members/Member.h"
#include "members/MemberPaymentsPage.h"
#include "members/MemberWindowServices.h"
#include "members/core/MemberDuesServices.h"
#include "members/core/MemberMoneyServices.h"
#include "members/core/MemberPaymentRules.h"
#include "members/tests/MembersTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QTest>

using namespace facadetest;
using namespace members;
using namespace members::payment_messages;
using testsupport::TestDatabase;

namespace {

/// What the fakes of the money windows were handed, one line per call.
QStringList Handed;

/// Keys of the canned rows of one member: the member is `base`, its rows follow.
struct Ledger
{
    int member = 0;
    // Two kinds of key live here: chargeRow and waiverLine are CHARGE_TABLE_ID values (base + 50
    // and base + 54), the others are TRANSACTION_TABLE_ID values. The receipts test needs the
    // difference, because a waiver's receipt is asked for by its charge line and a payment's by
    // its transaction.
    int chargeRow = 0, reconciledPayment = 0, openPayment = 0, refund = 0, waiver = 0,
        waiverLine = 0, otherDivision = 0, voided = 0;
};

} // namespace

// The slots share one database, one connection, one main frame and one set of fake services, set
// up once in initTestCase. Qt Test runs the slots in declaration order, and init and cleanup run
// around each data row. Rows written by one test stay in the database for the next, so every test
// takes its own member key from nextBase instead of clearing tables.
class MembersPaymentsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void cellColours_data();
    void cellColours();
    void pathsAndChecks();
    void paymentGate_data();
    void paymentGate();
    void historyFilter_data();
    void historyFilter();
    void historyOrderAndColoursFromRows();
    void receipts_data();
    void receipts();
    void editAndDetails();
    void permitStatus_data();
    void permitStatus();
    void footerAndCaptions_data();
    void footerAndCaptions();
    void commandsHandOverAndReload();
    void calculatedDuesComparedInCents_data();
    void calculatedDuesComparedInCents();
    /// Last: it moves the main connection to a demo database.
    void screenshotOfDemoMember();

private:
    // Increments before returning, so the first member is 1100, the next 1200. A member's rows use
    // offsets up to 91 (the open batch), which stay inside its block of 100; an offset of 100 or
    // more would collide with the next member's keys.
    int nextBase() { return m_base += 100; }
    // Writes to the test database behind the window's back. Rows must be in place before
    // showMember, or be followed by a reload, to be seen on the page.
    void exec(const QString &sql) { run(*m_db, sql); }
    void addMember(int id, const QString &status = QStringLiteral("A"),
                   const QString &type = QStringLiteral("FULL"), const QString &dues = "0");
    void addTransaction(int ttid, int member, int batch, const QString &code, const QString &date,
                        const QString &division, const QString &voided = QStringLiteral("F"));
    void addPayment(int ttid, const QString &amount);
    void addCharge(int ctid, int member, const QString &code, const QString &amount,
                   const QString &ttid, const QString &date, const QString &paidThru = "NULL",
                   const QString &division = QStringLiteral("1"));
    Ledger addLedger();
    TMemberForm *showMember(int id);
    void selectRow(TMemberForm *form, const QString &field, const QVariant &value);
    QStringList historyCodes(TMemberForm *form);
    QString errors() const { return m_errors.join(QLatin1Char('\n')); }

    // Members are destroyed in reverse order, so the database and its folder, declared first,
    // outlive the connection that is opened on them.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    // Owner passed to the connections. It is declared before m_connection so that it is destroyed
    // after it.
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    // Holds the scripted answers to message boxes. A prompt that was not scripted, or a scripted
    // one that did not appear, fails the test in cleanup.
    ScriptedPromptService m_prompts;
    SettableEnvironment m_environment;
    // Puts m_environment in force for as long as it exists, so it is declared after the
    // environment it refers to and is reset explicitly at the end.
    std::unique_ptr<EnvironmentScope> m_clock;
    // Messages of exceptions that reached Application->OnException. Tests compare it with the
    // expected refusals, or check that it is empty.
    QStringList m_errors;
    TForm *m_main = nullptr;
    int m_base = 1000;
    // Result of the fake waiver and DCKO dialogs. They read it when called, so a test can turn it
    // to false between two clicks.
    bool m_dialogSucceeds = true;
    // Result of the fake tax summary; when it is true the page goes on to e-mail the statement.
    bool m_taxEmail = false;
};

// Installs the process-wide services first (registry folder, prompts, clock, exception handler),
// then the database connection and main frame, and last the fakes. Several of these hold a pointer
// to this object or to its members, so cleanupTestCase has to detach them again.
void MembersPaymentsTest::initTestCase()
{
    RegisterMemberSearchForms();
    RegisterMemberForms();
    membertest::setUpScreen();
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    // The whole suite runs at this moment. The expected permit texts depend on it: a permit paid
    // thru 2024-01-15 is expired and one paid thru 2024-01-16 is valid, so moving the date means
    // changing that table as well.
    m_environment.setNow(QDateTime(QDate(2024, 1, 15), QTime(9, 0)));
    m_clock = std::make_unique<EnvironmentScope>(m_environment);
    // Exceptions from handlers started through a button's Click end up here rather than in the
    // test. A handler that a test calls directly throws to the test itself, which is why
    // editAndDetails has its own try block.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);

    m_main = membertest::makeMainFrame(1200, 900);

    MemberFormEnvironment environment;
    environment.DebugModeOn = [] { return false; };
    environment.OffshoreUser = [] { return false; };
    environment.DatabaseRole = [] { return QString(); };
    environment.IsSysdba = [] { return false; };
    environment.HeaderParts = [] { return QStringList{QStringLiteral("Name")}; };
    // Does nothing, so the canned member and charge rows stay as the tests wrote them.
    environment.KeepMemberAndDuesReconciled = [](TForm *, bool, int, bool) {};
    SetMemberFormEnvironment(environment);
    MemberDuesServices dues;
    // The batch number that paymentGate expects to find in "payment <member> batch 77".
    dues.LastBatchID = [] { return 77; };
    SetMemberDuesServices(dues);

    // Fakes of the money windows: each records what it was handed.
    auto record = [](const QString &line) { Handed << line; };
    // Services not assigned here stay empty. commandsHandOverAndReload relies on that for its last
    // checks, where a command without a window must answer with SFeatureNotEnabled.
    MemberMoneyServices money;
    money.StartNewPayment = [record](int mtid, int batch) {
        record(QStringLiteral("payment %1 batch %2").arg(mtid).arg(batch));
    };
    money.OpenExistingPayment = [record](int ttid) { record(QStringLiteral("edit %1").arg(ttid)); };
    // A request without a source records an empty name instead of dereferencing a null pointer.
    // The name lets the test see which dataset the page passed on.
    money.ShowTransDetailsReadOnly = [record](const TTransDetailsRequest &r) {
        record(QStringLiteral("details %1 voided %2 source %3")
                   .arg(r.PaymentTableID)
                   .arg(r.Voided)
                   .arg(r.TransactionSource ? r.TransactionSource->objectName() : QString()));
    };
    // The e-mail flag is written as 0 or 1. With an empty address the line ends in a blank, which
    // is why the expected texts of the printed receipts end in one too.
    money.PrintThisReceipt = [record](int ttid, bool email, const QString &address) {
        record(QStringLiteral("receipt %1 %2 %3").arg(ttid).arg(email).arg(address));
    };
    money.PrintThisWaiverReceipt = [record](int ctid, bool email, const QString &address) {
        record(QStringLiteral("waiver receipt %1 %2 %3").arg(ctid).arg(email).arg(address));
    };
    // The four texts go in through one arg call, which replaces all placeholders in a single pass.
    // A percent sign inside a file name or body is therefore not taken for a placeholder.
    money.SendEmail = [record](const QString &file, const QString &to, const QString &body,
                               const QString &subject) {
        record(QStringLiteral("mail %1|%2|%3|%4").arg(file, to, body, subject));
    };
    money.GetTaxSummary = [this, record](int mtid, const QString &division, const QString &name,
                                         const QString &email) {
        record(QStringLiteral("tax %1 %2 %3 %4").arg(mtid).arg(division, name, email));
        return m_taxEmail;
    };
    money.PrintReportBuilderReport = [record](const QString &file, const QString &name, int v) {
        record(QStringLiteral("report %1 %2=%3").arg(file, name).arg(v));
    };
    money.MakeMeAWaiver = [this, record](int mtid, const QString &division) {
        record(QStringLiteral("waiver %1 %2").arg(mtid).arg(division));
        return m_dialogSucceeds;
    };
    // Besides its result this dialog returns a word through action. The page puts that word into
    // its message, so "edited" here becomes "DCKO Charge edited" in commandsHandOverAndReload.
    money.MakeMeANewDCKOCharge = [this, record](int mtid, const QString &division,
                                                QString &action) {
        record(QStringLiteral("dcko %1 %2").arg(mtid).arg(division));
        action = QStringLiteral("edited");
        return m_dialogSucceeds;
    };
    SetMemberMoneyServices(money);
}

// Undoes initTestCase. The money services go first because some of their lambdas hold this object.
// The test database is not touched here: it is destroyed with the fixture, after the connection
// has been closed and released.
void MembersPaymentsTest::cleanupTestCase()
{
    SetMemberMoneyServices({});
    SetMemberDuesServices({});
    SetMemberFormEnvironment({});
    // The application must let go of the main form before the form is deleted, or it would keep a
    // dangling pointer.
    Application->SetMainForm(nullptr);
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    m_clock.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// Runs before each data row, so recorded calls, prompts, errors and the dialog results do not
// carry over from one row to the next. INIForm and FormUtility are globals that cleanup deletes
// again.
void MembersPaymentsTest::init()
{
    Handed.clear();
    m_dialogSucceeds = true;
    m_taxEmail = false;
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
}

void MembersPaymentsTest::cleanup()
{
    // Tests leave their member windows open; they are removed here. FormUtility is spared because
    // it is deleted by hand below, and m_main because it serves the whole run.
    membertest::deleteFormsExcept({FormUtility, m_main});
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // Thanks to this check a test that scripts a message needs no assertion of its own that the
    // message was shown.
    QCOMPARE(m_prompts.pendingCount(), 0);
    delete FormUtility;
    delete INIForm;
}

void MembersPaymentsTest::addMember(int id, const QString &status, const QString &type,
                                    const QString &dues)
{
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, MEMBER_DIVISION_CODE, "
                        "MEMBER_STATUS_CODE, MEMBER_TYPE_CODE, DUES_CHECK_OFF, BAD_ADDRESS, "
                        "LAST_NAME_MIXED, FIRST_NAME_MIXED, HOME_E_MAIL, DUES_AMOUNT, "
                        "DUES_TYPE_CODE) VALUES (%1, '123-45-6789', '1', '%2', '%3', 'F', 'F', "
                        "'Walker', 'Ann', 'ann@example.org', %4, 'REGULAR')")
             .arg(id)
             .arg(status, type, dues));
    exec(QStringLiteral("INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID) VALUES (%1)").arg(id));
}

// The code is inserted as raw SQL, so it must be NULL or carry its own quotes, as in "'W'". The
// date, division and void flag get their quotes from the statement. The three single arg calls
// fill %1 to %3, and the last call fills %4 to %7 in the order of its arguments.
void MembersPaymentsTest::addTransaction(int ttid, int member, int batch, const QString &code,
                                         const QString &date, const QString &division,
                                         const QString &voided)
{
    exec(QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, MEMBER_TABLE_ID, "
                        "TRANSACTION_BATCH_TABLE_ID, ADJUSTMENT_CODE, TRANSACTION_DATE, "
                        "MEMBER_DIVISION_CODE, VOIDED, ACTIVITY_CODE) VALUES (%1, %2, %3, %4, "
                        "'%5', '%6', '%7', 'PAY')")
             .arg(ttid)
             .arg(member)
             .arg(batch)
             .arg(code, date, division, voided));
}

// One number serves as payment key, transaction key and receipt number. addCharge likewise writes
// its ttid into both the transaction and the payment column, so a charge line with the same ttid
// belongs to this payment. The transaction itself has to be added separately with addTransaction.
void MembersPaymentsTest::addPayment(int ttid, const QString &amount)
{
    exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, "
                        "PAYMENT_AMOUNT, PAYMENT_TYPE_CODE, RECEIPT_NUMBER) VALUES (%1, %1, %2, "
                        "'K', %1)")
             .arg(ttid)
             .arg(amount));
}

// The amount, ttid and paidThru are raw SQL: pass NULL as it is and a paid-thru date with its own
// quotes. The last arg call fills %3 to %8, so its arguments follow the placeholders and not the
// parameter list: ttid comes first and lands in both %3 columns, then the code in %4, the amount
// in %5 and so on.
void MembersPaymentsTest::addCharge(int ctid, int member, const QString &code,
                                    const QString &amount, const QString &ttid, const QString &date,
                                    const QString &paidThru, const QString &division)
{
    exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                        "TRANSACTION_TABLE_ID, PAYMENT_TABLE_ID, CHARGE_CODE, CHARGE_AMOUNT, "
                        "CHARGE_DATE, PAID_THRU_DATE, CHARGE_SUBCODE, CHARGE_ORIGIN) VALUES (%1, "
                        "%2, %3, %3, '%4', %5, '%6', %7, '%8', 'L')")
             .arg(ctid)
             .arg(member)
             .arg(ttid, code, amount, date, paidThru, division));
}

/// A member of division '1' with one row of every kind: a dues charge, a payment in a closed
/// batch, one in an open batch, a refund, a waiver, a payment of division '7' and a void.
Ledger MembersPaymentsTest::addLedger()
{
    const int base = nextBase();
    Ledger l;
    l.member = base;
    addMember(base);
    const int closed = base + 90, open = base + 91;
    // Both batches start unreconciled. The one called closed is switched to 'T' only by the last
    // statement, after its rows have been written.
    for (int batch : {closed, open})
        exec(QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, "
                            "RECONCILED, BATCH_TYPE_CODE) VALUES (%1, 'F', 'PAY')")
                 .arg(batch));
    l.chargeRow = base + 50;
    // Amounts owed are negative and amounts paid are positive. This charge has no transaction,
    // hence the NULL.
    addCharge(l.chargeRow, base, "A", "-100", "NULL", "2023-10-01");
    l.reconciledPayment = base + 1;
    addTransaction(base + 1, base, closed, "NULL", "2023-11-01", "1");
    addPayment(base + 1, "60");
    addCharge(base + 51, base, "A", "60", QString::number(base + 1), "2023-11-01", "'2023-12-31'");
    l.openPayment = base + 2;
    addTransaction(base + 2, base, open, "NULL", "2023-12-01", "1");
    addPayment(base + 2, "20");
    addCharge(base + 52, base, "A", "20", QString::number(base + 2), "2023-12-01");
    // Stored like a payment, with no adjustment code; what sets it apart is the negative amount.
    // The history reports such a row as REFUND.
    l.refund = base + 3;
    addTransaction(base + 3, base, open, "NULL", "2023-12-05", "1");
    addPayment(base + 3, "-5");
    addCharge(base + 53, base, "A", "-5", QString::number(base + 3), "2023-12-05");
    // A waiver has a transaction and a charge line but no PAYMENT row, so the charge line is what
    // its receipt is printed from.
    l.waiver = base + 4;
    l.waiverLine = base + 54;
    addTransaction(base + 4, base, -99, "'W'", "2023-12-10", "1");
    addCharge(l.waiverLine, base, "A", "10", QString::number(base + 4), "2023-12-10");
    // The history hides this row until the box for other divisions is ticked, because the member
    // belongs to division '1'.
    l.otherDivision = base + 5;
    addTransaction(base + 5, base, open, "NULL", "2023-12-15", "7");
    addPayment(base + 5, "15");
    addCharge(base + 55, base, "11", "15", QString::number(base + 5), "2023-12-15", "NULL", "7");
    // Has the latest date of the ledger, so it is the first row of the history, where it appears
    // with the code V.
    l.voided = base + 6;
    addTransaction(base + 6, base, open, "NULL", "2023-12-20", "1", "T");
    addPayment(base + 6, "30");
    addCharge(base + 56, base, "A", "30", QString::number(base + 6), "2023-12-20");
    exec(QStringLiteral("UPDATE TRANSACTION_BATCH SET RECONCILED = 'T' WHERE "
                        "TRANSACTION_BATCH_TABLE_ID = %1")
             .arg(closed));
    return l;
}

// Opens a new window on each call, loads the member by key and brings up the history page. The
// window stays open for the caller; cleanup deletes it.
TMemberForm *MembersPaymentsTest::showMember(int id)
{
    auto *form = TFormUtility::ShowForm<TMemberForm>();
    form->GetMemberRecord(QString::number(id));
    form->MainPageControl->SetActivePage(form->PaymentHistoryTab);
    return form;
}

// Moves the page's own cursor, because the receipt, edit and details commands act on the current
// row. Locate stops at a matching row, so the value should identify one row: the visible ledger
// has two payments, and tests that need one of them search by transaction key.
void MembersPaymentsTest::selectRow(TMemberForm *form, const QString &field, const QVariant &value)
{
    QVERIFY2(form->memberPage<TMemberPaymentsPage>()->MemberTransSDS->Locate(
                 field, Variant::fromQVariant(value)),
             qPrintable(field + QLatin1Char('=') + value.toString()));
}

// Reads the rows that the current filter and sort order let through, as "code/division", for
// example "PAYMENT/7". A closed dataset gives an empty list. The cursor is left on the first row,
// so a selection made before the call is lost.
QStringList MembersPaymentsTest::historyCodes(TMemberForm *form)
{
    QStringList codes;
    TDataSet *ds = form->memberPage<TMemberPaymentsPage>()->MemberTransSDS;
    if (!ds->Active())
        return codes;
    for (ds->First(); !ds->Eof(); ds->Next())
        codes << ds->FieldByName(QStringLiteral("ADJUSTMENT_CODE"))->AsString() + QLatin1Char('/') +
                     ds->FieldByName(QStringLiteral("MEMBER_DIVISION_CODE"))->AsString();
    ds->First();
    return codes;
}

// ------------------------------------------------------------------ rules on their own

void MembersPaymentsTest::cellColours_data()
{
    // The first six columns describe a row and the cell asked about, the last two give the
    // expected colours. clNone means that no rule sets a colour there.
    QTest::addColumn<QString>("reconciled");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("voided");
    QTest::addColumn<QString>("division");
    QTest::addColumn<int>("ctid");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("background");
    QTest::addColumn<int>("font");

    // The member is of division '1'; the latest check-off payment's dues line is 5.
    QTest::newRow("plain payment") << "T"
                                   << "PAYMENT"
                                   << "F"
                                   << "1" << 0 << "DUES_AMOUNT" << clNone << clNone;
    QTest::newRow("unreconciled") << "F"
                                  << "PAYMENT"
                                  << "F"
                                  << "1" << 0 << "DUES_AMOUNT" << clAqua << clBlack;
    // Two rules meet here: the charge's orange replaces the aqua background of an unreconciled
    // row, while the black font of the unreconciled row remains.
    QTest::newRow("charge over unreconciled")
        << "F"
        << "CHARGE"
        << "F"
        << "1" << 0 << "PORT_CODE" << clPaymentOrange << clBlack;
    // The waiver's lime takes precedence over the yellow of another division.
    QTest::newRow("waiver of other division") << "T"
                                              << "WAIVER"
                                              << "F"
                                              << "7" << 0 << "PORT_CODE" << clLime << clNone;
    // Only the amount cell of a refund turns red. The next two rows ask about USER_CODE instead,
    // where the division alone decides: yellow for '7', no colour for '1'.
    QTest::newRow("refund amount cell") << "T"
                                        << "REFUND"
                                        << "F"
                                        << "7" << 0 << "TOTAL_PAYMENT_AMOUNT" << clRed << clNone;
    QTest::newRow("refund other cell, other division")
        << "T"
        << "REFUND"
        << "F"
        << "7" << 0 << "USER_CODE" << clYellow << clNone;
    QTest::newRow("refund other cell, own division") << "T"
                                                     << "REFUND"
                                                     << "F"
                                                     << "1" << 0 << "USER_CODE" << clNone << clNone;
    QTest::newRow("other division payment") << "T"
                                            << "PAYMENT"
                                            << "F"
                                            << "7" << 0 << "PORT_CODE" << clYellow << clNone;
    // The row's key 5 matches the latest check-off line, which turns the balance cell yellow. The
    // other cells of that row keep the usual orange of a charge.
    QTest::newRow("check-off balance cell") << "T"
                                            << "CHARGE"
                                            << "F"
                                            << "1" << 5 << "DUES_BALANCE" << clYellow << clNone;
    QTest::newRow("check-off row, other cell")
        << "T"
        << "CHARGE"
        << "F"
        << "1" << 5 << "DUES_AMOUNT" << clPaymentOrange << clNone;
    // Unreconciled, of another division and the latest check-off line at once, yet the void
    // colours replace all of these.
    QTest::newRow("voided wins over everything")
        << "F"
        << "V"
        << "T"
        << "7" << 5 << "DUES_PAID_THRU_DATE" << clBtnFace << clBlack;
    QTest::newRow("voided charge") << "T"
                                   << "CHARGE"
                                   << "T"
                                   << "1" << 0 << "PORT_CODE" << clBtnFace << clBlack;
}

void MembersPaymentsTest::cellColours()
{
    QFETCH(QString, reconciled);
    QFETCH(QString, code);
    QFETCH(QString, voided);
    QFETCH(QString, division);
    QFETCH(int, ctid);
    QFETCH(QString, field);
    QFETCH(int, background);
    QFETCH(int, font);
    // The trailing 5 is the key of the latest check-off line, so rows with ctid 5 match it and
    // rows with 0 do not. The '1' passed below is the member's own division.
    TTransRow row{reconciled, code, voided, division, ctid, 5};
    const TCellColors colors = TransCellColors(row, field, QStringLiteral("1"));
    QCOMPARE(colors.Background, background);
    QCOMPARE(colors.Font, font);
}

void MembersPaymentsTest::pathsAndChecks()
{
    // The report and the tax statement are joined to their folder with one separator.
    QCOMPARE(JoinReportPath("reports/standard", SPaymentHistoryReport),
             QStringLiteral("reports/standard/Payment History.rtm"));
    QCOMPARE(JoinReportPath("reports/", SPaymentHistoryReport),
             QStringLiteral("reports/Payment History.rtm"));
    // A folder that ends in a backslash already has its separator, so no slash is added.
    QCOMPARE(JoinReportPath("C:\\Reports\\", SPaymentHistoryReport),
             QStringLiteral("C:\\Reports\\Payment History.rtm"));
    QCOMPARE(JoinReportPath(QString(), SPaymentHistoryReport), SPaymentHistoryReport);
    QCOMPARE(TaxStatementFile("/tmp/", 42), QStringLiteral("/tmp/Tax Statement_42.pdf"));
    // Owed below -0.001; footer and balance colours.
    QVERIFY(BalanceOwed(Decimal::fromString("-0.0011")));
    // The limit itself does not count as owed: -0.0011 lies below it and is a debt, -0.001 is not.
    QVERIFY(!BalanceOwed(Decimal::fromString("-0.001")));
    QCOMPARE(ChargeBalanceColor(Decimal::fromString("-0.01")), clPaymentOrange);
    QCOMPARE(ChargeBalanceColor(Decimal()), clLime);
    // The footer colour is taken from the displayed text, not from a number: the caption gets the
    // button face, a text with a leading minus gets orange and other amounts lime.
    QCOMPARE(FooterColor("Balance:"), clBtnFace);
    QCOMPARE(FooterColor("$12.00"), clLime);
    QCOMPARE(FooterColor("-$12.00"), clPaymentOrange);
    // 100.004 and 100 are the same amount in cents, so they do not differ; 100.01 is one cent more
    // and does.
    QVERIFY(!DiffersInCents(Decimal::fromString("100.004"), Decimal::fromString("100")));
    QVERIFY(DiffersInCents(Decimal::fromString("100.01"), Decimal::fromString("100")));
    // Both conditions count: the row must be unreconciled, and it must be a payment or refund. An
    // unreconciled waiver is still refused.
    QVERIFY(PaymentOKForEditing("F", "REFUND") && !PaymentOKForEditing("T", "PAYMENT") &&
            !PaymentOKForEditing("F", "WAIVER"));
}

// ------------------------------------------------------------------ the payment gate

void MembersPaymentsTest::paymentGate_data()
{
    // The toolbar column picks which of the two payment buttons is clicked, so that each of them
    // is seen once accepting and once refusing a member.
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("toolbar");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("active, page button") << "A" << false << true;
    QTest::newRow("probation, toolbar button") << "P" << true << true;
    QTest::newRow("inactive, page button") << "I" << false << false;
    QTest::newRow("suspended, toolbar button") << "S" << true << false;
}

void MembersPaymentsTest::paymentGate()
{
    QFETCH(QString, status);
    QFETCH(bool, toolbar);
    QFETCH(bool, allowed);
    const int id = nextBase();
    // Makes sure that the status code exists whether or not the database already has it; a plain
    // insert would fail on a code that is present.
    exec(QStringLiteral("UPDATE OR INSERT INTO MEMBER_STATUS_CODE (MEMBER_STATUS_CODE, "
                        "DESCRIPTION) VALUES ('%1', '%1') MATCHING (MEMBER_STATUS_CODE)")
             .arg(status));
    addMember(id, status);
    TMemberForm *form = showMember(id);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(form->TransButton->Caption(), QStringLiteral("Pa&yment"));
    // The handler disables both buttons while it runs.
    bool disabledMeanwhile = false;
    MemberMoneyServices money = GetMemberMoneyServices();
    const MemberMoneyServices saved = money;
    // Wraps the installed fake: it looks at both buttons at the moment the payment window would
    // open, then passes the call on so that Handed still receives its line. It refers to locals of
    // this test, so it must not stay installed afterwards.
    money.StartNewPayment = [&](int mtid, int batch) {
        disabledMeanwhile = !form->memberPage<TMemberPaymentsPage>()->bbTrans2->Enabled() &&
                            !form->TransButton->Enabled();
        saved.StartNewPayment(mtid, batch);
    };
    SetMemberMoneyServices(money);
    // Puts the shared fakes back however the test ends, including an early return from a failed
    // comparison.
    const auto restore = qScopeGuard([saved] { SetMemberMoneyServices(saved); });

    (toolbar ? form->TransButton : form->memberPage<TMemberPaymentsPage>()->bbTrans2)->Click();
    if (allowed) {
        QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
        QCOMPARE(Handed, QStringList{QStringLiteral("payment %1 batch 77").arg(id)});
        QVERIFY(disabledMeanwhile);
    } else {
        // The refusal travels as an exception to OnException, and the payment window must not have
        // been asked for.
        QCOMPARE(m_errors, QStringList{SInactivePayment});
        QVERIFY(Handed.isEmpty());
    }
    // Checked for both outcomes: the buttons have to come back after a refusal too, when the
    // handler is left through an exception.
    QVERIFY(form->memberPage<TMemberPaymentsPage>()->bbTrans2->Enabled());
    QVERIFY(form->TransButton->Enabled());
}

// ------------------------------------------------------------------ history

void MembersPaymentsTest::historyFilter_data()
{
    QTest::addColumn<bool>("otherDivisions");
    QTest::addColumn<bool>("charges");
    QTest::addColumn<bool>("payments");
    QTest::addColumn<QStringList>("rows");
    // Rows in the order of the history, latest first. The payment of division '7' is missing
    // because its box is not ticked when the page opens.
    const QStringList own{"V/1", "WAIVER/1", "REFUND/1", "PAYMENT/1", "PAYMENT/1", "CHARGE/1"};
    QTest::newRow("as opened") << false << true << true << own;
    QTest::newRow("other divisions")
        << true << true << true << QStringList{"V/1",       "PAYMENT/7", "WAIVER/1", "REFUND/1",
                                               "PAYMENT/1", "PAYMENT/1", "CHARGE/1"};
    // The charge has the oldest date and is last, so the first five rows are what remains without
    // it.
    QTest::newRow("no charges") << false << false << true << own.mid(0, 5);
    // The payments box governs more than payments: voids, waivers and refunds disappear with it.
    QTest::newRow("charges only") << false << true << false << QStringList{"CHARGE/1"};
    QTest::newRow("neither") << true << false << false << QStringList{};
}

void MembersPaymentsTest::historyFilter()
{
    QFETCH(bool, otherDivisions);
    QFETCH(bool, charges);
    QFETCH(bool, payments);
    QFETCH(QStringList, rows);
    const Ledger l = addLedger();
    TMemberForm *form = showMember(l.member);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QVERIFY(form->memberPage<TMemberPaymentsPage>()->MemberTransSDS->Active());
    // The boxes are clicked as the user would; each click re-applies the filter.
    if (otherDivisions)
        QTest::mouseClick(form->memberPage<TMemberPaymentsPage>()->cbDisplayAllPayments,
                          Qt::LeftButton, {}, QPoint(5, 8));
    // The page opens with charges and payments ticked and other divisions unticked, so a box is
    // clicked only where the data row differs from that.
    if (!charges)
        QTest::mouseClick(form->memberPage<TMemberPaymentsPage>()->cbCharges, Qt::LeftButton, {},
                          QPoint(5, 8));
    if (!payments)
        QTest::mouseClick(form->memberPage<TMemberPaymentsPage>()->cbPayments, Qt::LeftButton, {},
                          QPoint(5, 8));
    // Proves that the click hit the box. A click beside it would leave the state unchanged and
    // make the row comparison below misleading.
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()->cbDisplayAllPayments->Checked(),
             otherDivisions);
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()->cbPayments->Checked(), payments);
    QCOMPARE(historyCodes(form), rows);
    // The grid has to show the same filtered rows as the dataset behind it.
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()->TransHistoryGrid->Model()->rowCount(),
             rows.size());
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
}

void MembersPaymentsTest::historyOrderAndColoursFromRows()
{
    const Ledger l = addLedger();
    TMemberForm *form = showMember(l.member);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    TzbvDBGrid *grid = form->memberPage<TMemberPaymentsPage>()->TransHistoryGrid;
    // Latest first; the grid's layout as designed.
    QCOMPARE(grid->OriginalSelected(), TransHistoryColumns());
    QCOMPARE(grid->CurrentGridVersion(), QStringLiteral("PP3"));
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()
                 ->MemberTransSDS->FieldByName("TRANSACTION_TABLE_ID")
                 ->AsInteger(),
             l.voided);
    // Row colours read the rows the procedure gave: voided, waiver, charge, unreconciled.
    auto rowOf = [&](int ttid) {
        // Finds the position of a transaction among the visible rows, counted from 0, or -1 if it
        // is not there. With the payment of division '7' filtered out, the void is row 0, the
        // waiver 1, the refund 2, the open payment 3 and the reconciled one 4. The search moves
        // the cursor.
        TDataSet *ds = form->memberPage<TMemberPaymentsPage>()->MemberTransSDS;
        int row = 0;
        for (ds->First(); !ds->Eof(); ds->Next(), ++row)
            if (ds->FieldByName("TRANSACTION_TABLE_ID")->AsInteger() == ttid)
                return row;
        return -1;
    };
    const int voided = rowOf(l.voided), waiver = rowOf(l.waiver), open = rowOf(l.openPayment),
              closed = rowOf(l.reconciledPayment);
    // With the cursor back on the voided row, the colours asked for below have to come from the
    // row number passed in; reading the current record would give the void colour for all of them.
    form->memberPage<TMemberPaymentsPage>()->MemberTransSDS->First();
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()
                 ->TransHistoryGridCalcCellColors(voided, "PORT_CODE")
                 .Background,
             clBtnFace);
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()
                 ->TransHistoryGridCalcCellColors(waiver, "PORT_CODE")
                 .Background,
             clLime);
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()
                 ->TransHistoryGridCalcCellColors(open, "PORT_CODE")
                 .Background,
             clAqua);
    // Reconciled, not voided and of the member's own division, so no colour rule applies. This
    // depends on addLedger closing the batch.
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()
                 ->TransHistoryGridCalcCellColors(closed, "PORT_CODE")
                 .Background,
             clNone);

    // A title click on a paid-thru column sorts by paid-from date, any other by date.
    const QStringList fields{"DUES_PAID_THRU_DATE", "USER_CODE", "dues_paid_from_date"};
    // One index per field above. The third field is in lower case and must still give the
    // paid-thru index, so the comparison of names ignores case.
    const QStringList indexes{IndexDescendingPaidThruDate, IndexDescendingDate,
                              IndexDescendingPaidThruDate};
    for (int i = 0; i < fields.size(); ++i) {
        form->memberPage<TMemberPaymentsPage>()->TransHistoryGridTitleButtonClick(fields[i]);
        QCOMPARE(form->memberPage<TMemberPaymentsPage>()->MemberTransSDS->IndexName(), indexes[i]);
    }
    // Sorted by paid-from date, the one payment that has it comes before the rows without.
    exec(
        QStringLiteral("UPDATE CHARGE SET PAID_FROM_DATE = '2023-12-01' WHERE CHARGE_TABLE_ID = %1")
            .arg(l.member + 52));
    // The date was written straight to the database, so the open page has to read its rows again
    // before the sort can take it into account. Charge line base + 52 belongs to the open payment,
    // which is expected first.
    form->UpdatePaymentDatasets();
    form->memberPage<TMemberPaymentsPage>()->TransHistoryGridTitleButtonClick(
        "DUES_PAID_THRU_DATE");
    form->memberPage<TMemberPaymentsPage>()->MemberTransSDS->First();
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()
                 ->MemberTransSDS->FieldByName("TRANSACTION_TABLE_ID")
                 ->AsInteger(),
             l.openPayment);
}

void MembersPaymentsTest::receipts_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("email");
    QTest::addColumn<QString>("handed");
    // Placeholders: %1 the waiver's dues line, %2 the refund, %3 the open payment.
    QTest::newRow("waiver prints its charge's receipt")
        << "WAIVER" << false << "waiver receipt %1 0 ";
    QTest::newRow("waiver e-mails it") << "WAIVER" << true << "waiver receipt %1 1 ann@example.org";
    QTest::newRow("payment") << "PAYMENT" << false << "receipt %3 0 ";
    QTest::newRow("refund e-mailed") << "REFUND" << true << "receipt %2 1 ann@example.org";
    // An empty expectation means that no receipt is handed over: a charge has none, and the page
    // shows a message instead.
    QTest::newRow("charge printed") << "CHARGE" << false << "";
    QTest::newRow("charge e-mailed") << "CHARGE" << true << "";
}

void MembersPaymentsTest::receipts()
{
    QFETCH(QString, code);
    QFETCH(bool, email);
    QFETCH(QString, handed);
    const Ledger l = addLedger();
    TMemberForm *form = showMember(l.member);
    // The ledger shows two payments, so the code alone would not say which one is meant. The other
    // codes occur once among the visible rows.
    if (code == QLatin1String("PAYMENT"))
        selectRow(form, "TRANSACTION_TABLE_ID", l.openPayment);
    else
        selectRow(form, "ADJUSTMENT_CODE", code);
    // Must be scripted before the click, because the message appears while the handler runs.
    if (handed.isEmpty())
        m_prompts.expectMessage(mrOk, SChargeReceipt);
    (email ? form->memberPage<TMemberPaymentsPage>()->bbEReceipt
           : form->memberPage<TMemberPaymentsPage>()->bbReceipt)
        ->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // Plain replacement instead of arg, because a text may use only one of the placeholders.
    // QString::arg fills the lowest number it finds, so in "receipt %3 0 " the first value given,
    // the waiver line, would land in %3.
    handed.replace(QLatin1String("%1"), QString::number(l.waiverLine))
        .replace(QLatin1String("%2"), QString::number(l.refund))
        .replace(QLatin1String("%3"), QString::number(l.openPayment));
    const QStringList expected = handed.isEmpty() ? QStringList() : QStringList{handed};
    QCOMPARE(Handed, expected);
}

void MembersPaymentsTest::editAndDetails()
{
    const Ledger l = addLedger();
    TMemberForm *form = showMember(l.member);
    // Edit follows the row: only unreconciled payments and refunds; a reconciled one is refused.
    selectRow(form, "TRANSACTION_TABLE_ID", l.reconciledPayment);
    QVERIFY(!form->memberPage<TMemberPaymentsPage>()->OpenTransactionBtn->Enabled());
    QString refusal;
    // The button is disabled on this row, so its handler is called directly to show that it checks
    // the row itself. Without a Click in between, the exception arrives here and not in m_errors.
    try {
        form->memberPage<TMemberPaymentsPage>()->OpenTransactionBtnClick(
            form->memberPage<TMemberPaymentsPage>()->OpenTransactionBtn);
    } catch (const Exception &E) {
        refusal = E.Message();
    }
    QCOMPARE(refusal, SReconciledPayment);
    selectRow(form, "TRANSACTION_TABLE_ID", l.openPayment);
    QVERIFY(form->memberPage<TMemberPaymentsPage>()->OpenTransactionBtn->Enabled());
    form->memberPage<TMemberPaymentsPage>()->OpenTransactionBtn->Click();
    // A double click edits what can be edited and shows the details of everything else.
    form->memberPage<TMemberPaymentsPage>()->TransHistoryGridDblClick(
        form->memberPage<TMemberPaymentsPage>()->TransHistoryGrid);
    // A voided row in an open batch: it cannot be edited, so the double click falls through to the
    // read-only details.
    selectRow(form, "TRANSACTION_TABLE_ID", l.voided);
    form->memberPage<TMemberPaymentsPage>()->TransHistoryGridDblClick(
        form->memberPage<TMemberPaymentsPage>()->TransHistoryGrid);
    form->memberPage<TMemberPaymentsPage>()->bbShowTransDetails->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // In order: edit by button, edit by double click, details by double click and details by
    // button. Both ways must hand over the same key and the same request.
    QCOMPARE(
        Handed,
        (QStringList{QStringLiteral("edit %1").arg(l.openPayment),
                     QStringLiteral("edit %1").arg(l.openPayment),
                     QStringLiteral("details %1 voided 1 source MemberTransSDS").arg(l.voided),
                     QStringLiteral("details %1 voided 1 source MemberTransSDS").arg(l.voided)}));
}

// ------------------------------------------------------------------ Basic page and totals

void MembersPaymentsTest::permitStatus_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("permitRows");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("color");
    // Today is 15 Jan 2024. Rows: "debt" a permit charge alone; a date: a permit paid thru it.
    QTest::newRow("no permit charge") << "PERMIT"
                                      << "" << true << "Permit not found" << clYellow;
    QTest::newRow("never paid") << "PERMIT"
                                << "debt" << true << "Permit invalid" << clRed;
    // A paid-thru date this early is treated like a permit that was never paid: the text says
    // invalid, not expired.
    QTest::newRow("paid thru 1899") << "PERMIT"
                                    << "1899-12-31" << true << "Permit invalid" << clRed;
    // The last paid day no longer counts: thru today is expired, and only a later date is valid.
    QTest::newRow("paid thru today") << "PERMIT"
                                     << "2024-01-15" << true << "Permit expired" << clRed;
    QTest::newRow("paid thru tomorrow")
        << "PERMIT"
        << "2024-01-16" << true << "Permit valid thru 1/16/24" << clLime;
    // For a member who is not of the permit type the label is hidden, but its text and colour are
    // still worked out.
    QTest::newRow("full member") << "FULL"
                                 << "2024-06-30" << false << "Permit valid thru 6/30/24" << clLime;
}

void MembersPaymentsTest::permitStatus()
{
    QFETCH(QString, type);
    QFETCH(QString, permitRows);
    QFETCH(bool, visible);
    QFETCH(QString, text);
    QFETCH(int, color);
    const int id = nextBase();
    addMember(id, "A", type);
    // Dues owed in every data row, so the balance checks at the end hold with or without a permit.
    addCharge(id + 1, id, "A", "-50", "NULL", "2023-10-01");
    if (!permitRows.isEmpty())
        addCharge(id + 2, id, "4", "-25", "NULL", "2023-10-01");
    // The payment half of the permit: +25 against the -25 above, with the paid-thru date taken
    // from the data row. "debt" stops short of this line.
    if (!permitRows.isEmpty() && permitRows != QLatin1String("debt"))
        addCharge(id + 3, id, "4", "25", "NULL", "2023-10-02",
                  QLatin1Char('\'') + permitRows + QLatin1Char('\''));
    TMemberForm *form = showMember(id);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // Asks whether the label would show inside its group box. The history page is the active one,
    // so plain isVisible would also depend on the tab.
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()->PermitStatusLabel->isVisibleTo(
                 form->gbCurrentCharges),
             visible);
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()->PermitStatusLabel->Caption(), text);
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()->PermitStatusLabel->Color(), color);
    // The current charges: dues and the permit, described by the member's kind of fee.
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()->UnpaidChargeBDS->RecordCount(),
             permitRows.isEmpty() ? 1 : 2);
    form->memberPage<TMemberPaymentsPage>()->UnpaidChargeBDS->First();
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()
                 ->UnpaidChargeBDS->FieldByName("DESCRIPTION")
                 ->AsString(),
             type == QLatin1String("PERMIT") ? QStringLiteral("SERV. FEES")
                                             : QStringLiteral("DUES"));
    // Row 0 is the dues line with 50 owed, hence the colour of a debt.
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()->CurrentChargeBalanceColor(0),
             clPaymentOrange);
    QVERIFY(form->memberPage<TMemberPaymentsPage>()->BalanceDueExists());
}

void MembersPaymentsTest::footerAndCaptions_data()
{
    // The captions are compared as one list: first four grid column titles, then six labels, in
    // the order in which the test collects them. A caption added to one side needs its place on
    // the other.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("dues member") << "FULL"
                                 << QStringList{"Dues Amt",
                                                "Dues Balance",
                                                "Dues From",
                                                "Dues Thru",
                                                "LY Dues Balance:",
                                                "YTD Dues Owed:",
                                                "LY Dues Owed:",
                                                "LY Dues Paid (non-DCO):",
                                                "LY Dues Paid (DCO):",
                                                "Qtr Dues Amt"};
    QTest::newRow("permit member") << "PERMIT"
                                   << QStringList{"Service Fees",
                                                  "Service Fee Balance",
                                                  "Service Fee From",
                                                  "Service Fee Thru",
                                                  "LY Service Fee Balance:",
                                                  "YTD Service Fee Owed:",
                                                  "LY Service Fee Owed:",
                                                  "LY Service Fee Paid (non-DCO):",
                                                  "LY Service Fee Paid (DCO):",
                                                  "Serv. Fee Amt"};
}

void MembersPaymentsTest::footerAndCaptions()
{
    QFETCH(QString, type);
    QFETCH(QStringList, captions);
    const int id = nextBase();
    addMember(id, "A", type);
    // The two dues lines add up to -100 + 40 = -60, the amount expected under DUES_BALANCE. The
    // -12.5 of code "2" shows up under INITIATION_FEE_AMOUNT.
    addCharge(id + 1, id, "A", "-100", "NULL", "2023-10-01");
    addCharge(id + 2, id, "A", "40", "NULL", "2023-11-01");
    addCharge(id + 3, id, "2", "-12.5", "NULL", "2023-10-01");
    TMemberForm *form = showMember(id);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    TzbvDBGrid *grid = form->memberPage<TMemberPaymentsPage>()->TransHistoryGrid;
    QStringList shown;
    for (const char *field :
         {"DUES_AMOUNT", "DUES_BALANCE", "DUES_PAID_FROM_DATE", "DUES_PAID_THRU_DATE"}) {
        // The column is looked up by field name, so the test does not depend on the position of
        // columns in the grid. -1 means not found and fails with the name of the field.
        int column = -1;
        for (int c = 0; c < grid->Model()->columnCount(); ++c)
            if (grid->Model()->fieldAt(c)->FieldName() == QLatin1String(field))
                column = c;
        QVERIFY2(column >= 0, field);
        shown << grid->ColumnTitle(column);
    }
    for (TLabel *label : {form->memberPage<TMemberPaymentsPage>()->Label41,
                          form->memberPage<TMemberPaymentsPage>()->Label44,
                          form->memberPage<TMemberPaymentsPage>()->LYDuesOwedLabel,
                          form->memberPage<TMemberPaymentsPage>()->LastYearDuesPaidNonDCOLabel,
                          form->memberPage<TMemberPaymentsPage>()->LastYearDuesPaidDCO,
                          form->memberPage<TMemberPaymentsPage>()->Label39})
        shown << label->Caption();
    QCOMPARE(shown, captions);
    // The footer shows the balances of the charge status; owed balances are negative.
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()->TransFooterText(QString()), SFooterBalance);
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()->TransFooterText("DUES_BALANCE"),
             FormatCurr("$0.00", Decimal(-60)));
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()->TransFooterText("INITIATION_FEE_AMOUNT"),
             FormatCurr("$0.00", Decimal::fromString("-12.5")));
    // A fee without any charge lines shows a zero amount, whereas the column below has no footer
    // text at all.
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()->TransFooterText("PERMIT_AMOUNT"),
             QStringLiteral("$0.00"));
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()->TransFooterText("LATE_FEE_AMOUNT"),
             QString());
    // Links text and colour: the negative balance is formatted with a leading minus, and
    // FooterColor turns that into orange.
    QCOMPARE(FooterColor(form->memberPage<TMemberPaymentsPage>()->TransFooterText("DUES_BALANCE")),
             clPaymentOrange);
}

// ------------------------------------------------------------------ commands

void MembersPaymentsTest::commandsHandOverAndReload()
{
    const int id = nextBase();
    addMember(id);
    TMemberForm *form = showMember(id);
    // Starting point with no charges, so that what appears later can only come from the command.
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()->UnpaidChargeBDS->RecordCount(), 0);
    QVERIFY(!form->memberPage<TMemberPaymentsPage>()->BalanceDueExists());

    // A waiver whose dialog wrote a row: the page reloads before it says so.
    MemberMoneyServices money = GetMemberMoneyServices();
    const MemberMoneyServices saved = money;
    const auto restore = qScopeGuard([saved] { SetMemberMoneyServices(saved); });
    // Stands in for a dialog that saves a charge: it writes the row itself and reports success.
    // The page must then read its data again, or the checks after the click would still find an
    // empty list.
    money.MakeMeANewDebitCharge = [&](int mtid, const QString &division) {
        Handed << QStringLiteral("charge %1 %2").arg(mtid).arg(division);
        addCharge(id + 1, id, "A", "-30", "NULL", "2023-12-01");
        return true;
    };
    SetMemberMoneyServices(money);
    m_prompts.expectMessage(mrOk, SChargeCreated);
    form->memberPage<TMemberPaymentsPage>()->bbAddCharge->Click();
    // The new row has to reach all three places: the current charges, the history and the footer,
    // which shows the -30.
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()->UnpaidChargeBDS->RecordCount(), 1);
    QCOMPARE(historyCodes(form), QStringList{"CHARGE/1"});
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()->TransFooterText("DUES_BALANCE"),
             FormatCurr("$0.00", Decimal(-30)));

    m_prompts.expectMessage(mrOk, QStringLiteral("DCKO Charge edited"));
    form->memberPage<TMemberPaymentsPage>()->bbDckoCharge->Click();
    // From here the fake waiver dialog reports that nothing was created. The call is still
    // recorded, but no message is scripted, so a success message would fail the test in cleanup.
    m_dialogSucceeds = false;
    form->memberPage<TMemberPaymentsPage>()->bbWaiver->Click();
    form->memberPage<TMemberPaymentsPage>()->PrintBtn->Click();
    form->memberPage<TMemberPaymentsPage>()->bbTax->Click();
    // The same button twice: the first click, with false, only asks for the summary; the second
    // also sends the statement. That is why the expected list has two tax lines but a single mail
    // line.
    m_taxEmail = true;
    form->memberPage<TMemberPaymentsPage>()->bbTax->Click();
    QVERIFY(form->memberPage<TMemberPaymentsPage>()->EmailTaxStatement);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // The name is handed over in capitals, last name first, although the record holds "Walker" and
    // "Ann".
    const QString tax = QStringLiteral("tax %1 1 WALKER, ANN ann@example.org").arg(id);
    // The calls in the order of the clicks. In the mail line %2 stands twice, because the subject
    // text also serves as the body.
    QCOMPARE(Handed,
             (QStringList{
                 QStringLiteral("charge %1 1").arg(id), QStringLiteral("dcko %1 1").arg(id),
                 QStringLiteral("waiver %1 1").arg(id),
                 QStringLiteral("report Payment History.rtm MEMBERTABLEID=%1").arg(id), tax, tax,
                 QStringLiteral("mail %1|ann@example.org|%2|%2")
                     .arg(TaxStatementFile(GetWindowsTempPath(), id), STaxStatementSubject)}));

    // Commands whose window is not installed say so and change nothing.
    form->memberPage<TMemberPaymentsPage>()->TransMedicBtn->Click();
    QCOMPARE(m_errors, QStringList{membermoney_messages::SFeatureNotEnabled});
    // Cleared so that the same message can be recognised again for the next button.
    m_errors.clear();
    // Web Dues is enabled only for a member with a web account; with one, it says so too.
    QVERIFY(!form->PayWebDuesBtn->Enabled());
    // This member has no web account, so the button is enabled by hand to reach its handler.
    form->PayWebDuesBtn->SetEnabled(true);
    form->PayWebDuesBtn->Click();
    QCOMPARE(m_errors, QStringList{membermoney_messages::SFeatureNotEnabled});
}

void MembersPaymentsTest::calculatedDuesComparedInCents_data()
{
    // The member's own dues are 100 in both rows; the structure column is the amount calculated
    // for the division. Equal amounts keep the normal window colour, and a difference of a single
    // cent turns the field yellow.
    QTest::addColumn<QString>("structure");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("color");
    QTest::newRow("same") << "100"
                          << "100.00" << clWindow;
    QTest::newRow("a cent more") << "100.01"
                                 << "100.01" << clYellow;
}

void MembersPaymentsTest::calculatedDuesComparedInCents()
{
    QFETCH(QString, structure);
    QFETCH(QString, text);
    QFETCH(int, color);
    // Leaves one structure row for division '1', so the calculated amount is known. It also frees
    // key 1, which the insert uses again for each data row.
    exec("DELETE FROM DUES_STRUCTURE");
    exec(QStringLiteral("INSERT INTO DUES_STRUCTURE (DUES_STRUCTURE_TABLE_ID, "
                        "MEMBER_DIVISION_CODE, DUES_AMOUNT) VALUES (1, '1', %1)")
             .arg(structure));
    const int id = nextBase();
    addMember(id, "A", "FULL", "100");
    TMemberForm *form = showMember(id);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(form->CalcDuesEdit->Text(), text);
    QCOMPARE(form->CalcDuesEdit->Color(), color);
}

void MembersPaymentsTest::screenshotOfDemoMember()
{
    const QString folder = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("TH_SCREENSHOT_DIR is not set");
    // Declared before the connection opened on it, so it is destroyed after that connection. The
    // guard further down closes the connection before either goes.
    TestDatabase demo(TestDatabase::Where::Embedded, true, 200);
    // The shared connection is not opened again afterwards, so a test placed after this one would
    // find it closed.
    m_connection->Close();
    TzbvDatabase connection(&m_owner);
    entrytest::openMainConnection(demo, *m_folder, m_settings, connection);
    const auto close = qScopeGuard([&connection] { connection.Close(); });
    // The demo member with the longest payment history.
    fb::Attachment a = demo.attach();
    fb::Transaction t(a);
    // Counts payments per member and takes the highest count; among equals the smallest key wins,
    // so the choice is the same for the same data.
    const int id = a.queryValue(t, QStringLiteral("SELECT FIRST 1 T.MEMBER_TABLE_ID FROM "
                                                  "MEMBER_TRANSACTION T JOIN PAYMENT P ON "
                                                  "P.TRANSACTION_TABLE_ID = T.TRANSACTION_TABLE_ID "
                                                  "GROUP BY 1 ORDER BY COUNT(*) DESC, 1"))
                       .toInt();
    t.commit();
    TMemberForm *form = showMember(id);
    // A normal window of a fixed size gives pictures of the same dimensions on every run. The
    // pending events are processed so that layout and painting are done before the grab.
    form->SetWindowState(wsNormal);
    form->resize(1180, 720);
    QCoreApplication::processEvents();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // Keeps a picture of an empty history from passing as a good one.
    QVERIFY(form->memberPage<TMemberPaymentsPage>()->MemberTransSDS->RecordCount() > 0);
    QVERIFY(form->grab().save(QDir(folder).filePath(QStringLiteral("payhistory.png"))));
    form->MainPageControl->SetActivePage(form->TabSheet1);
    QCoreApplication::processEvents();
    QVERIFY(form->grab().save(QDir(folder).filePath(QStringLiteral("payhistory-basic.png"))));
}

// Supplies main with a QApplication, which the windows need. The class is declared in a .cpp file,
// so its moc output has to be included below for Q_OBJECT to link.
QTEST_MAIN(MembersPaymentsTest)
#include "tst_members_payments.moc"
