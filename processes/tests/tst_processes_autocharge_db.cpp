// Automatic charges on a real database: charging up to a period, from a period, a yearly
// restriction and a typed amount; the query checks; a member's failure leaving none of its
// rows; each member charged on its own record; a charge-through date moved by someone else;
// the definition lock; the coverage of seeded random runs; and the list form's run with Cancel
// leaving no batch.

#include "controls/DPIUtil.h"
#include "data/core/zbvLoginSettings.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "dues/engine/ChargeCalcDatabase.h"
#include "dues/engine/ChargeCalcForm.h"
#include "dues/setup/zbvCustomCalc.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "processes/AutoChargeChoice.h"
#include "processes/core/AutoChargeRun.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtTest>

using namespace facadetest;
using namespace autocharge_messages;
using processes::AutoChargeAnswers;
using processes::AutoChargeRun;
using processes::TAutoChargeMethod;
using testsupport::TestDatabase;

namespace {

/// A step the test makes fail.
class AcInjected : public Exception
{
public:
    using Exception::Exception;
};

// The placeholder takes the charge code. The inner join drops members without a payment date row
// for that code, and both date columns are selected because CheckQuery() or CountMembers() refuses
// a period-based query that lacks them.
const QString acMemberQuery =
    QStringLiteral("SELECT MEMBER.MEMBER_TABLE_ID, MEMBER_PAYMENT_DATE.CHARGE_THRU_DATE, "
                   "MEMBER_PAYMENT_DATE.PAID_THRU_DATE FROM MEMBER JOIN MEMBER_PAYMENT_DATE ON "
                   "MEMBER_PAYMENT_DATE.MEMBER_TABLE_ID = MEMBER.MEMBER_TABLE_ID WHERE "
                   "MEMBER_PAYMENT_DATE.CHARGE_CODE = '%1'");

// Steps to the first of the next month and back one day, so month lengths and leap years come from
// QDate: 2024, 2 gives 2024-03-01 and then 2024-02-29. The month must be 1 to 12, as QDate is
// invalid otherwise.
QDate acEndOfMonth(int y, int m)
{
    return QDate(y, m, 1).addMonths(1).addDays(-1);
}

} // namespace

// The tests share one database, main connection, calculator and main form, built once in
// initTestCase(). Members, charges and definitions are wiped before each test by init(), while the
// charge types stay. A test adds its members, stores a definition with define(), gets a run from
// newRun() and then checks committed rows through value().
class ProcessesAutoChargeDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void charges_data();
    void charges();
    void typedAmount();
    void queryChecks_data();
    void queryChecks();
    void memberFailureLeavesNothing();
    void eachMemberSeesOwnRecord();
    void chargeThruMovedMeanwhile();
    void definitionLocked();
    void coverageOfRandomRuns();
    void listFormRunAndCancel();
    void screenshot();

private:
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    QString value(const QString &sql);
    void addMember(int id, const char *code, std::optional<QDate> thru);
    void define(const char *code, const char *chargeCode, const QString &query,
                const char *method = "N");
    std::unique_ptr<AutoChargeRun> newRun(const char *code);
    AutoChargeAnswers upTo(QDate period);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    // Created with m_owner as its owner but held here too, so cleanupTestCase() closes and resets
    // it while m_owner still exists.
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    // Messages of exceptions that end up in Application->OnException. A button click in the list
    // form reports its failure this way, so the test looks here instead of catching.
    QStringList m_errors;
    TForm *m_main = nullptr;
    // The connection the runs work on. It is separate from the short-lived ones opened by exec()
    // and value(), so those see a run's work only once it is committed.
    std::unique_ptr<fb::Attachment> m_attachment;
    std::unique_ptr<TChargeCalcForm> m_calc;
};

// Runs one statement on its own connection and commits it at once. This makes test data visible to
// transactions started later, and lets a hook called in the middle of a run act like a second
// workstation.
void ProcessesAutoChargeDbTest::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    a.execute(t, sql, params);
    t.commit();
}

// Reads a single value on a fresh connection, so what it returns has been committed. Checks over
// several rows therefore fold them into one string with LIST or COUNT in the SQL. Trimming removes
// the padding of fixed-width columns.
QString ProcessesAutoChargeDbTest::value(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    return a.queryValue(t, sql).toString().trimmed();
}

// The member row is updated if it exists, but the payment date row is a plain insert. The
// charge-through and paid-through dates get the same value, or both NULL when no date is given.
// The generated names matter: id 3 becomes LAST3, PAT with member ID M3, which the error checks
// expect.
void ProcessesAutoChargeDbTest::addMember(int id, const char *code, std::optional<QDate> thru)
{
    exec(QStringLiteral("UPDATE OR INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, "
                        "FIRST_NAME, MEMBER_STATUS_CODE) VALUES (?, ?, ?, 'PAT', 'A') MATCHING "
                        "(MEMBER_TABLE_ID)"),
         {id, QStringLiteral("M%1").arg(id), QStringLiteral("LAST%1").arg(id)});
    exec(QStringLiteral("INSERT INTO MEMBER_PAYMENT_DATE (MEMBER_TABLE_ID, CHARGE_CODE, "
                        "CHARGE_THRU_DATE, PAID_THRU_DATE) VALUES (?, ?, ?, ?)"),
         {id, QString::fromLatin1(code), thru ? fb::Value(*thru) : fb::Value(),
          thru ? fb::Value(*thru) : fb::Value()});
}

// Stores a monthly definition whose next charge date is 2024-04-15, the starting point for the
// checks on that date. Tests that expect the date to move on, or to stay put because a run was
// refused, pass "R" as the method.
void ProcessesAutoChargeDbTest::define(const char *code, const char *chargeCode,
                                       const QString &query, const char *method)
{
    exec(QStringLiteral("INSERT INTO AUTO_CHARGE (AUTO_CHARGE_CODE, DESCRIPTION, CHARGE_CODE, "
                        "CHARGE_QUERY, METHOD, FREQUENCY, REMINDER_DAY, NEXT_CHARGE_DATE) VALUES "
                        "(?, ?, ?, ?, ?, 'M', 'First', '2024-04-15')"),
         {QString::fromLatin1(code), QStringLiteral("Dues %1").arg(QLatin1String(code)),
          QString::fromLatin1(chargeCode), query, QString::fromLatin1(method)});
}

// The query is read back from AUTO_CHARGE, so define() must have been called with the same code
// first. The run uses the shared connection and calculator.
std::unique_ptr<AutoChargeRun> ProcessesAutoChargeDbTest::newRun(const char *code)
{
    auto run = std::make_unique<AutoChargeRun>(*m_attachment, *m_calc);
    const QString sql = value(QStringLiteral("SELECT CHARGE_QUERY FROM AUTO_CHARGE WHERE "
                                             "AUTO_CHARGE_CODE = '%1'")
                                  .arg(QLatin1String(code)));
    run->LoadDefinition(QLatin1String(code), sql);
    run->UserID = QStringLiteral("CLERK");
    // A fixed day, the same as the charge date in upTo(), keeps the results independent of the
    // clock.
    run->Today = [] { return TDateTime::fromDate(QDate(2024, 4, 20)); };
    return run;
}

// Base answers for a run up to the given period, charged on 2024-04-20 at 9:00. Callers with
// another charge method overwrite ChargeMethod afterwards; those that charge without periods pass
// a null QDate.
AutoChargeAnswers ProcessesAutoChargeDbTest::upTo(QDate period)
{
    AutoChargeAnswers a;
    a.ChargeMethod = TAutoChargeMethod::cmContToPeriod;
    a.Period = TDateTime::fromDate(period);
    a.ChargeDateTime = TDateTime::fromDateTime(QDateTime(QDate(2024, 4, 20), QTime(9, 0)));
    return a;
}

// Builds what all tests share. The redirected storage directory, prompt service and exception
// handler are in place before the first form is created, and the charge types are committed before
// the main connection opens.
void ProcessesAutoChargeDbTest::initTestCase()
{
    InstallAutoChargeForms();
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    // Keeps stored settings in a temporary directory, away from those of the user running the
    // tests.
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    m_db = std::make_unique<TestDatabase>();
    // Three kinds of charge: DU is charged by month, DY is the same with a yearly restriction, and
    // FEE has no period and takes a typed amount. FEE has two items on purpose, so typedAmount()
    // can show that the amount lands on the first one alone. init() does not delete these rows.
    const char *const setup[] = {
        "insert into CHARGE_TYPE (CHARGE_CODE, DESCRIPTION, DATE_VARIABLE_TYPE) values ('DU', "
        "'Dues', 'M')",
        "insert into CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, CALC_NAME, DATE_VARIABLE_TYPE) "
        "values ('DU', 1, 'AcTen', 'M')",
        "insert into CHARGE_TYPE (CHARGE_CODE, DESCRIPTION, DATE_VARIABLE_TYPE, "
        "RESTRICTION_PERIOD) values ('DY', 'Yearly', 'M', 'Y')",
        "insert into CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, CALC_NAME, DATE_VARIABLE_TYPE) "
        "values ('DY', 1, 'AcTen', 'M')",
        "insert into CHARGE_TYPE (CHARGE_CODE, DESCRIPTION, DATE_VARIABLE_TYPE, "
        "USER_INPUTS_COST) values ('FEE', 'Fee', 'N', 'T')",
        "insert into CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, CALC_NAME) values ('FEE', 1, "
        "'AcTen')",
        "insert into CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, CALC_NAME) values ('FEE', 2, "
        "'AcTen')",
    };
    {
        // The inner block ends the transaction and its connection before the main connection is
        // opened.
        fb::Attachment a = m_db->attach();
        fb::Transaction t(a);
        for (const char *sql : setup)
            a.execute(t, QString::fromLatin1(sql));
        t.commit();
    }
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->SetFormStyle(fsMDIForm);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
    // This needs the database created above, and the calculator is bound to the database before
    // any run uses it.
    m_attachment = std::make_unique<fb::Attachment>(m_db->attach());
    m_calc = std::make_unique<TChargeCalcForm>();
    BindChargeCalcToDatabase(*m_calc);
    // The object name must equal the CALC_NAME of the charge type items above. A constant of 10
    // makes an amount easy to check: three months cost 30. m_calc is its owner, so it is not
    // deleted by hand.
    auto *ten = new TzbvConstantCalc(m_calc.get());
    ten->setObjectName(QStringLiteral("AcTen"));
    ten->ConstantValue = Decimal(10);
}

// Takes things down in reverse: the calculator before the connection used with it, and the main
// form is withdrawn from Application before it is deleted. The prompt service is a member of this
// object, so the global pointer to it must not outlive the tests.
void ProcessesAutoChargeDbTest::cleanupTestCase()
{
    m_calc.reset();
    m_attachment.reset();
    Application->SetMainForm(nullptr);
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void ProcessesAutoChargeDbTest::init()
{
    // Rows that refer to others go first: items before charges, charges before their batch,
    // payment dates before members. Each DELETE commits on its own, so a transaction left open on
    // one of these rows would get in its way.
    for (const char *table : {"CHARGE_ITEM", "CHARGE", "CHARGE_BATCH", "MEMBER_CHARGE_STATUS",
                              "MEMBER_PAYMENT_DATE", "MEMBER", "AUTO_CHARGE"})
        exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    // Both are globals that the forms under test rely on, so each test gets new ones. cleanup()
    // deletes them in the opposite order.
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
}

void ProcessesAutoChargeDbTest::cleanup()
{
    // The test's settings and form utility go with it.
    delete FormUtility;
    FormUtility = nullptr;
    delete INIForm;
    INIForm = nullptr;
}

// For rows with an empty charges column, charges() stops after checking that no member was found,
// so newThru is not compared there.
void ProcessesAutoChargeDbTest::charges_data()
{
    QTest::addColumn<QString>("chargeCode");
    QTest::addColumn<int>("method");
    QTest::addColumn<QDate>("thru");
    QTest::addColumn<QDate>("period");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("charges"); // quantity@period end, in order; empty: not selected
    QTest::addColumn<QString>("newThru");

    const int up = int(TAutoChargeMethod::cmContToPeriod);
    const int from = int(TAutoChargeMethod::cmContFromPeriod);
    // Charged through January and asked for April, the member owes February, March and April,
    // hence quantity 3. The 1 in the quantity column does not affect this method.
    QTest::newRow("up to April from January")
        << "DU" << up << acEndOfMonth(2024, 1) << acEndOfMonth(2024, 4) << 1 << "3@2024-04-30"
        << "2024-04-30";
    QTest::newRow("up to a period already charged")
        << "DU" << up << acEndOfMonth(2024, 4) << acEndOfMonth(2024, 4) << 1 << ""
        << "2024-04-30";
    // Here the quantity comes from the answers: charged through March, two periods starting with
    // April end on 2024-05-31.
    QTest::newRow("from the period after the charge-through date")
        << "DU" << from << acEndOfMonth(2024, 3) << acEndOfMonth(2024, 4) << 2 << "2@2024-05-31"
        << "2024-05-31";
    // Starting at April would leave February and March uncharged, so the member is passed over
    // rather than given a hole in the coverage.
    QTest::newRow("from a period with a gap is not selected")
        << "DU" << from << acEndOfMonth(2024, 1) << acEndOfMonth(2024, 4) << 2 << ""
        << "2024-01-31";
    // November 2023 to December 2024 is 14 months. The restriction cuts at the calendar year,
    // giving 2 months to the end of 2023 and 12 for 2024, as two charges.
    QTest::newRow("yearly restriction splits 14 months")
        << "DY" << up << acEndOfMonth(2023, 10) << acEndOfMonth(2024, 12) << 1
        << "2@2023-12-31,12@2024-12-31"
        << "2024-12-31";
}

// Each row goes through the steps in working order: CheckQuery(), CountMembers(), then Run() with
// the count. Member 2 is there to be left out, so the expected count is 1.
void ProcessesAutoChargeDbTest::charges()
{
    QFETCH(QString, chargeCode);
    QFETCH(int, method);
    QFETCH(QDate, thru);
    QFETCH(QDate, period);
    QFETCH(int, quantity);
    QFETCH(QString, charges);
    QFETCH(QString, newThru);
    addMember(1, qPrintable(chargeCode), thru);
    // Without a charge-through date a member is never selected by a period-based run.
    addMember(2, qPrintable(chargeCode), std::nullopt);
    define("AC", qPrintable(chargeCode), acMemberQuery.arg(chargeCode), "R");
    std::unique_ptr<AutoChargeRun> run = newRun("AC");
    run->CheckQuery();
    AutoChargeAnswers answers = upTo(period);
    answers.ChargeMethod = TAutoChargeMethod(method);
    answers.Quantity = quantity;
    // CountMembers() throws when nobody qualifies. The lambda turns that into text, so one
    // variable tells a selected member from the SNoMembers case.
    const QString message = [&] {
        try {
            run->CountMembers(answers);
        } catch (const Exception &e) {
            return e.Message();
        }
        return QString();
    }();
    if (charges.isEmpty()) {
        QCOMPARE(message, SNoMembers);
        return;
    }
    QVERIFY2(message.isEmpty(), qPrintable(message));
    QCOMPARE(run->Run(answers, 1), 1);
    QVERIFY(run->Errors.empty());
    // Sorting by CHARGE_DATE works as creation order because split charges of one member get times
    // a second apart. The yearly row then reads 2@2023-12-31,12@2024-12-31.
    QCOMPARE(value(QStringLiteral("SELECT LIST(CHARGE_QUANTITY || '@' || CAST(CHARGE_PERIOD AS "
                                  "DATE), ',') FROM (SELECT * FROM CHARGE ORDER BY CHARGE_DATE)")),
             charges);
    QCOMPARE(value(QStringLiteral("SELECT CAST(CHARGE_THRU_DATE AS DATE) FROM MEMBER_PAYMENT_DATE "
                                  "WHERE MEMBER_TABLE_ID = 1")),
             newThru);
    // Open items of the run's batch, ten per period, their items adding up.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CHARGE WHERE CHARGE_ORIGIN <> 'O' OR "
                                  "APPLIED <> 'F' OR CHARGE_BATCH_TABLE_ID <> %1 OR "
                                  "CHARGE_AMOUNT <> 10 * CHARGE_QUANTITY OR CHARGE_AMOUNT <> "
                                  "(SELECT SUM(ITEM_AMOUNT) FROM CHARGE_ITEM I WHERE "
                                  "I.CHARGE_TABLE_ID = CHARGE.CHARGE_TABLE_ID)")
                       .arg(run->ChargeBatchTableID)),
             QStringLiteral("0"));
    // Charge times one second apart; the next date moved one month on.
    if (charges.contains(QLatin1Char(',')))
        QCOMPARE(value(QStringLiteral("SELECT DATEDIFF(SECOND FROM MIN(CHARGE_DATE) TO "
                                      "MAX(CHARGE_DATE)) FROM CHARGE")),
                 QStringLiteral("1"));
    // The stored date was 2024-04-15. A monthly frequency leads to May, and the reminder day First
    // puts it on the 1st, whichever periods the row charged.
    QCOMPARE(value(QStringLiteral("SELECT CAST(NEXT_CHARGE_DATE AS DATE) FROM AUTO_CHARGE")),
             QStringLiteral("2024-05-01"));
}

// A charge without periods selects members by the key alone, so both are charged although their
// charge-through dates are NULL.
void ProcessesAutoChargeDbTest::typedAmount()
{
    addMember(1, "FEE", std::nullopt);
    addMember(2, "FEE", std::nullopt);
    define("FEES", "FEE", QStringLiteral("SELECT MEMBER_TABLE_ID FROM MEMBER"));
    std::unique_ptr<AutoChargeRun> run = newRun("FEES");
    run->CheckQuery();
    QVERIFY(!run->Definition().PeriodBased);
    QVERIFY(run->Definition().UserInputsCost);
    AutoChargeAnswers answers = upTo(QDate());
    answers.ChargeMethod = TAutoChargeMethod::cmNonDate;
    answers.TypedAmount = Decimal(25);
    QCOMPARE(run->CountMembers(answers), 2);
    QCOMPARE(run->Run(answers, 2), 2);
    // COALESCE prints a dash for NULL, since concatenating NULL would blank the whole string. The
    // charge has the typed 25.00 but neither a unit cost nor a period.
    QCOMPARE(value(QStringLiteral("SELECT LIST(CHARGE_AMOUNT || '/' || COALESCE(CHARGE_UNIT_COST, "
                                  "'-') || '/' || COALESCE(CHARGE_PERIOD, '-'), ',') FROM "
                                  "CHARGE")),
             QStringLiteral("25.00/-/-,25.00/-/-"));
    // One item per member, always number 1, with quantity 1 and the typed amount as its unit cost;
    // item 2 of FEE gets no row.
    QCOMPARE(value(QStringLiteral("SELECT LIST(ITEM_NUMBER || '/' || ITEM_QUANTITY || '/' || "
                                  "ITEM_UNIT_COST || '/' || ITEM_AMOUNT, ',') FROM CHARGE_ITEM")),
             QStringLiteral("1/1.00/25.00/25.00,1/1.00/25.00/25.00"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_PAYMENT_DATE WHERE CHARGE_CODE = "
                                  "'FEE' AND CHARGE_THRU_DATE IS NOT NULL")),
             QStringLiteral("0"));

    // The dialog reads back a reformatted amount as the same number.
    TAutoChargeQuantityDateForm dialog;
    dialog.Setup(run->Definition(), TDateTime(), TDateTime());
    // isHidden() is asked because the dialog is never shown: isVisible() would be false for any of
    // its panels.
    QVERIFY(!dialog.AmountPanel->isHidden());
    dialog.AmountEdit->SetText(QStringLiteral("1500"));
    // Leaving the field rewrites 1500 as 1500.00. Answers() must then parse that new text, so a
    // mistake in reading the decimals would show up as another amount.
    QVERIFY(dialog.AmountEditExit());
    QCOMPARE(dialog.AmountEdit->Text(), QStringLiteral("1500.00"));
    QCOMPARE(*dialog.Answers().TypedAmount, Decimal(1500));
}

// An empty message marks a query that passes the checks. The others name the start of the expected
// error.
void ProcessesAutoChargeDbTest::queryChecks_data()
{
    QTest::addColumn<QString>("chargeCode");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("message");
    QTest::newRow("no member key") << "DU"
                                   << "SELECT LAST_NAME FROM MEMBER" << SNeedsMemberTableID;
    QTest::newRow("no payment dates") << "DU"
                                      << "SELECT MEMBER_TABLE_ID FROM MEMBER" << SNeedsPaymentDate;
    QTest::newRow("no charge-through date")
        << "DU"
        << "SELECT M.MEMBER_TABLE_ID, P.PAID_THRU_DATE FROM MEMBER M JOIN MEMBER_PAYMENT_DATE P "
           "ON P.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID"
        << SNeedsChargeThru;
    QTest::newRow("not period-based needs the key only")
        << "FEE"
        << "SELECT MEMBER_TABLE_ID FROM MEMBER" << QString();
    QTest::newRow("refused SQL") << "FEE"
                                 << "SELECT MEMBER_TABLE_ID FROM NO_SUCH_TABLE" << SSQLNotCorrect;
}

// No members are added, so a query that passes still ends with SNoMembers from CountMembers().
// That error is the sign of success for the row with an empty message.
void ProcessesAutoChargeDbTest::queryChecks()
{
    QFETCH(QString, chargeCode);
    QFETCH(QString, query);
    QFETCH(QString, message);
    define("Q", qPrintable(chargeCode), query);
    std::unique_ptr<AutoChargeRun> run = newRun("Q");
    QString error;
    try {
        run->CheckQuery();
        AutoChargeAnswers answers = upTo(QDate());
        answers.ChargeMethod = TAutoChargeMethod::cmNonDate;
        run->CountMembers(answers);
    } catch (const Exception &e) {
        error = e.Message();
    }
    // Only the start is compared for refused queries, which leaves room for further detail after
    // the fixed text. Whatever the outcome, no batch may have been created.
    if (message.isEmpty())
        QCOMPARE(error, SNoMembers);
    else
        QVERIFY2(error.startsWith(message), qPrintable(error));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CHARGE_BATCH")), QStringLiteral("0"));
}

// Four members each owe 14 months, which the yearly restriction makes into two charges. Members 2
// and 3 fail at different stages, and members 1 and 4 must still be charged in full.
void ProcessesAutoChargeDbTest::memberFailureLeavesNothing()
{
    for (int id = 1; id <= 4; ++id)
        addMember(id, "DY", acEndOfMonth(2023, 10));
    define("AC", "DY", acMemberQuery.arg(QStringLiteral("DY")));
    std::unique_ptr<AutoChargeRun> run = newRun("AC");
    // Member 2 fails at the write of its second charge, member 3 while its charge is computed.
    int charges = 0;
    // The counter rises only for member 2 at the CHARGE step, because && stops before it
    // otherwise. Throwing at the second one means the first charge has already been written and
    // has to be undone.
    run->BeforeStatement = [&charges](const QString &step, int member) {
        if (member == 2 && step == QLatin1String("CHARGE") && ++charges == 2)
            throw AcInjected(QStringLiteral("disk full"));
    };
    run->GetMemberEmployer = [](int member) -> QString {
        if (member == 3)
            throw AcInjected(QStringLiteral("no employer"));
        return QString();
    };
    const AutoChargeAnswers answers = upTo(acEndOfMonth(2024, 12));
    // The result counts members handled, including failed ones: 4 here, with two entries in
    // Errors. Member 3 comes first in that list because its charge fails while being computed,
    // ahead of member 2's failing write.
    QCOMPARE(run->Run(answers, 4), 4);
    QCOMPARE(run->Errors.size(), size_t(2));
    QCOMPARE(run->Errors[0].Member_Name, QStringLiteral("LAST3, PAT"));
    QCOMPARE(run->Errors[0].Member_ID, QStringLiteral("M3"));
    QCOMPARE(run->Errors[0].Error_Message, QStringLiteral("no employer"));
    QCOMPARE(run->Errors[1].Error_Message, QStringLiteral("disk full"));
    QCOMPARE(value(QStringLiteral("SELECT LIST(MEMBER_TABLE_ID || ':' || N, ',') FROM (SELECT "
                                  "MEMBER_TABLE_ID, COUNT(*) N FROM CHARGE GROUP BY 1 ORDER BY "
                                  "1)")),
             QStringLiteral("1:2,4:2"));
    // The failed members keep 2023-10-31, so a later run can charge them for the same months
    // again.
    QCOMPARE(value(QStringLiteral("SELECT LIST(MEMBER_TABLE_ID || ':' || CAST(CHARGE_THRU_DATE AS "
                                  "DATE), ',') FROM (SELECT * FROM MEMBER_PAYMENT_DATE ORDER BY "
                                  "1)")),
             QStringLiteral("1:2024-12-31,2:2023-10-31,3:2023-10-31,4:2024-12-31"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CHARGE_ITEM WHERE MEMBER_TABLE_ID IN (2, "
                                  "3)")),
             QStringLiteral("0"));
}

void ProcessesAutoChargeDbTest::eachMemberSeesOwnRecord()
{
    // The run reads every member's record into the same place: a field that is NULL for a
    // member must not keep the value of the member read before.
    exec(QStringLiteral("UPDATE OR INSERT INTO CHARGE_TYPE (CHARGE_CODE, DESCRIPTION, "
                        "DATE_VARIABLE_TYPE) VALUES ('MI', 'By initial', 'M') MATCHING "
                        "(CHARGE_CODE)"));
    // The charge type rows are not cleared by init(), so both statements update a row that is
    // already there instead of failing on it.
    exec(QStringLiteral("UPDATE OR INSERT INTO CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, "
                        "CALC_NAME, DATE_VARIABLE_TYPE) VALUES ('MI', 1, 'AcByInitial', 'M') "
                        "MATCHING (CHARGE_CODE, ITEM_NUMBER)"));
    auto *byInitial = new TzbvMethodCalc(m_calc.get());
    byInitial->setObjectName(QStringLiteral("AcByInitial"));
    // QCOMPARE and QVERIFY return from the function when they fail, so a plain delete at the end
    // could be skipped and leave this calculator in m_calc for later tests. The guard is declared
    // before the run and therefore fires after the run is destroyed.
    const auto gone = qScopeGuard([byInitial] { delete byInitial; });
    // Prices a period from the member record being charged: 25 with a middle initial, 10 when it
    // is NULL or blank.
    byInitial->OnGetValue = [this](TzbvCustomCalc *, Decimal &value) {
        const std::optional<QString> mi =
            m_calc->RecordSource()->FieldText(QStringLiteral("MEMBER.MI"));
        value = mi && !mi->trimmed().isEmpty() ? Decimal(25) : Decimal(10);
    };
    for (int id = 1; id <= 4; ++id)
        addMember(id, "MI", acEndOfMonth(2024, 1));
    // Members with and without an initial alternate, so each NULL is read right after a filled
    // value.
    exec(QStringLiteral("UPDATE MEMBER SET MI = 'Q' WHERE MEMBER_TABLE_ID IN (1, 3)"));
    define("AC", "MI", acMemberQuery.arg(QStringLiteral("MI")));
    std::unique_ptr<AutoChargeRun> run = newRun("AC");
    QCOMPARE(run->Run(upTo(acEndOfMonth(2024, 3)), 4), 4);
    QVERIFY(run->Errors.empty());
    // February and March are two periods, so an initial gives 50 and none gives 20. A value left
    // over from member 1 would show as 50 for member 2.
    QCOMPARE(value(QStringLiteral("SELECT LIST(MEMBER_TABLE_ID || ':' || CAST(CHARGE_AMOUNT AS "
                                  "INTEGER), ',') FROM (SELECT * FROM CHARGE ORDER BY "
                                  "MEMBER_TABLE_ID)")),
             QStringLiteral("1:50,2:20,3:50,4:20"));
}

void ProcessesAutoChargeDbTest::chargeThruMovedMeanwhile()
{
    addMember(1, "DU", acEndOfMonth(2024, 1));
    addMember(2, "DU", acEndOfMonth(2024, 1));
    define("AC", "DU", acMemberQuery.arg(QStringLiteral("DU")));
    std::unique_ptr<AutoChargeRun> run = newRun("AC");
    // Another workstation charges member 2 through February after the run read it.
    run->BeforeStatement = [this](const QString &step, int member) {
        if (member == 2 && step == QLatin1String("MPD"))
            exec(QStringLiteral("UPDATE MEMBER_PAYMENT_DATE SET CHARGE_THRU_DATE = '2024-02-29' "
                                "WHERE MEMBER_TABLE_ID = 2"));
    };
    // The run worked out February to April for member 2 from the January date. Writing that would
    // charge February twice, so the member ends up in Errors and its charge is undone, while
    // member 1 keeps its 3 months.
    QCOMPARE(run->Run(upTo(acEndOfMonth(2024, 4)), 2), 2);
    QCOMPARE(run->Errors.size(), size_t(1));
    QCOMPARE(run->Errors[0].Error_Message, SChargeThruMoved);
    QCOMPARE(value(QStringLiteral("SELECT LIST(MEMBER_TABLE_ID || ':' || CHARGE_QUANTITY) FROM "
                                  "CHARGE")),
             QStringLiteral("1:3"));
    // The date set by the other workstation stays; the run must not overwrite it with April.
    QCOMPARE(value(QStringLiteral("SELECT CAST(CHARGE_THRU_DATE AS DATE) FROM MEMBER_PAYMENT_DATE "
                                  "WHERE MEMBER_TABLE_ID = 2")),
             QStringLiteral("2024-02-29"));
}

void ProcessesAutoChargeDbTest::definitionLocked()
{
    addMember(1, "DU", acEndOfMonth(2024, 1));
    define("AC", "DU", acMemberQuery.arg(QStringLiteral("DU")), "R");
    fb::Attachment other = m_db->attach();
    // The row lock taken by WITH LOCK lasts as long as this transaction, so it stays open across
    // the whole attempt. newRun() still works meanwhile because it merely reads the definition.
    fb::Transaction holding(other);
    other.queryValue(holding, QStringLiteral("SELECT AUTO_CHARGE_CODE FROM AUTO_CHARGE WITH LOCK"));
    std::unique_ptr<AutoChargeRun> run = newRun("AC");
    QString error;
    try {
        run->Run(upTo(acEndOfMonth(2024, 4)), 1);
    } catch (const Exception &e) {
        error = e.Message();
    }
    QCOMPARE(error, SInUse);
    // Ends the lock, which would otherwise also block the DELETE on AUTO_CHARGE in the next
    // init().
    holding.rollback();
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CHARGE_BATCH")), QStringLiteral("0"));
    // Although the method is "R", a refused run leaves the next charge date where it was.
    QCOMPARE(value(QStringLiteral("SELECT CAST(NEXT_CHARGE_DATE AS DATE) FROM AUTO_CHARGE")),
             QStringLiteral("2024-04-15"));
}

// Checks a property instead of fixed results: after several runs up to random periods, each
// member's charges join up without gap or overlap and end at the stored charge-through date.
void ProcessesAutoChargeDbTest::coverageOfRandomRuns()
{
    // A fixed seed gives the same members and periods each time, so a failure can be repeated.
    QRandomGenerator random(20240420);
    const int members = 60;
    QHash<int, QDate> start;
    for (int id = 1; id <= members; ++id) {
        start[id] = acEndOfMonth(2023, 1 + int(random.bounded(12)));
        addMember(id, "DU", start[id]);
    }
    define("AC", "DU", acMemberQuery.arg(QStringLiteral("DU")));
    for (int runNo = 0; runNo < 5; ++runNo) {
        std::unique_ptr<AutoChargeRun> run = newRun("AC");
        // Far smaller than the 60 members, so a large run crosses the interval several times.
        run->CommitInterval = 7;
        // bounded(18) gives 0 to 17, so periods range from June 2023 to November 2024. Adding
        // months to June 30 gives July 30, not the 31st, which is why the next line takes just the
        // year and month and finds the month's end again.
        const QDate target = acEndOfMonth(2023, 6).addMonths(int(random.bounded(18)));
        const QDate period = acEndOfMonth(target.year(), target.month());
        int count = 0;
        try {
            count = run->CountMembers(upTo(period));
        } catch (const Exception &) {
            // CountMembers() throws when everyone is already charged up to the drawn period, which
            // happens when it is no later than an earlier one. Such a round is skipped.
            continue;
        }
        QCOMPARE(run->Run(upTo(period), count), count);
        QVERIFY(run->Errors.empty());
    }
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    for (int id = 1; id <= members; ++id) {
        const std::vector<fb::Value> rows = a.queryColumn(
            t,
            QStringLiteral("SELECT CAST(CHARGE_PERIOD AS DATE) || '/' || CHARGE_QUANTITY FROM "
                           "CHARGE WHERE MEMBER_TABLE_ID = ? ORDER BY CHARGE_PERIOD"),
            {id});
        // Walks the charges from the starting date. With a start of 2023-01-31, a row 2023-04-30/3
        // fits, because three months on is April, and coverage moves to 2023-04-30. addMonths()
        // may land short of the month's end, so the comparison normalises it.
        QDate covered = start[id];
        for (const fb::Value &row : rows) {
            const QDate end = QDate::fromString(row.toString().section('/', 0, 0), Qt::ISODate);
            const int quantity = row.toString().section('/', 1).toInt();
            // Each charge starts right after the one before: no month is charged twice.
            QCOMPARE(end, acEndOfMonth(covered.addMonths(quantity).year(),
                                       covered.addMonths(quantity).month()));
            covered = end;
        }
        const QDate stored = a.queryValue(t,
                                          QStringLiteral("SELECT CHARGE_THRU_DATE FROM "
                                                         "MEMBER_PAYMENT_DATE WHERE "
                                                         "MEMBER_TABLE_ID = ?"),
                                          {id})
                                 .toDate();
        // For a member without any charge, this means the date is still the one it started with.
        QCOMPARE(stored, covered);
    }
}

// Drives the same work through the list form's button, with the dialog and message boxes answered
// by the test. The first two clicks stop at different points, the third completes, and the last is
// refused.
void ProcessesAutoChargeDbTest::listFormRunAndCancel()
{
    addMember(1, "DU", acEndOfMonth(2024, 1));
    define("AC", "DU", acMemberQuery.arg(QStringLiteral("DU")), "R");
    define("NOKEY", "DU", QStringLiteral("SELECT LAST_NAME FROM MEMBER"), "R");
    auto *form = qobject_cast<TCustomAutoChargeChoiceForm *>(
        TFormUtility::ShowForm(FindFormType(QStringLiteral("TAutoChargeChoiceForm"))));
    QVERIFY(form);
    // The form creates a calculator of its own, so the AcTen in m_calc is not available to it and
    // has to be added again.
    form->OnCalculatorCreated = [](TChargeCalcForm &calc) {
        auto *ten = new TzbvConstantCalc(&calc);
        ten->setObjectName(QStringLiteral("AcTen"));
        ten->ConstantValue = Decimal(10);
    };
    QDate answered;
    // Stands in for showing the dialog: returning false acts as Cancel and true as OK. The
    // proposed period is picked up on the way.
    form->AnswerDialog = [&answered](TCustomAutoChargeQuantityDateForm &dialog) {
        answered = dialog.UpToPeriodEdit->GetDate().toDate();
        return false;
    };
    // Cancel in the dialog, then No at the member count: no batch row either time.
    QVERIFY(form->SetSelection(QStringLiteral("AC")));
    form->ChargeTB->Click();
    QCOMPARE(answered, QDate(2024, 4, 30)); // the period of the next charge date
    form->AnswerDialog = [](TCustomAutoChargeQuantityDateForm &) { return true; };
    m_prompts.expectMessage(mrNo, QStringLiteral("1 members will be affected.  Continue?"));
    form->ChargeTB->Click();
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CHARGE_BATCH")), QStringLiteral("0"));

    // Yes: charged through April and the list shows the next date.
    m_prompts.expectMessage(mrYes, QStringLiteral("Continue?"));
    // Answers are scripted before the click, in the order they are needed: first the member count
    // question, then the completion message.
    m_prompts.expectMessage(mrOk, Complete(1));
    form->ChargeTB->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    // February to April makes 3. The batch owner is SYSDBA, not the CLERK that newRun() sets. The
    // subquery must find exactly one batch, since several rows would be an SQL error and none
    // would make the text NULL.
    QCOMPARE(value(QStringLiteral("SELECT CHARGE_QUANTITY || '/' || (SELECT BATCH_OWNER FROM "
                                  "CHARGE_BATCH) FROM CHARGE")),
             QStringLiteral("3/SYSDBA"));
    QCOMPARE(value(QStringLiteral("SELECT CAST(NEXT_CHARGE_DATE AS DATE) FROM AUTO_CHARGE WHERE "
                                  "AUTO_CHARGE_CODE = 'AC'")),
             QStringLiteral("2024-05-01"));
    QCOMPARE(form->DBListViewer->Selected()->Caption(), QStringLiteral("AC"));

    // A query without the member key is refused before the dialog.
    QVERIFY(form->SetSelection(QStringLiteral("NOKEY")));
    form->ChargeTB->Click();
    // The dialog would still be accepted and no prompt is scripted, so the single error together
    // with no unexpected prompt shows that the click stopped early.
    QCOMPARE(m_errors, QStringList({SNeedsMemberTableID}));
    QCOMPARE(m_prompts.unexpectedCount(), 0);
    // Deleted here, while the FormUtility that opened it still exists; cleanup() removes that
    // next.
    delete form;
}

// Produces pictures rather than checks, and is skipped unless the environment variable names a
// folder.
void ProcessesAutoChargeDbTest::screenshot()
{
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("TH_SCREENSHOT_DIR not set");
    addMember(1, "DU", acEndOfMonth(2024, 1));
    define("AC", "DU", acMemberQuery.arg(QStringLiteral("DU")), "R");
    auto *form = qobject_cast<TCustomAutoChargeChoiceForm *>(
        TFormUtility::ShowForm(FindFormType(QStringLiteral("TAutoChargeChoiceForm"))));
    QVERIFY(form && form->SetSelection(QStringLiteral("AC")));
    // The calculator can stay empty, because the dialog is answered with Cancel and no charge is
    // computed.
    form->OnCalculatorCreated = [](TChargeCalcForm &) {};
    form->AnswerDialog = [&dir](TCustomAutoChargeQuantityDateForm &dialog) {
        dialog.show();
        // Lets pending layout and paint events run, so the picture shows the finished dialog.
        QCoreApplication::processEvents();
        dialog.grab().save(QDir(dir).filePath(QStringLiteral("autocharge-dialog.png")));
        return false;
    };
    form->ChargeTB->Click();
    QCoreApplication::processEvents();
    m_main->grab().save(QDir(dir).filePath(QStringLiteral("autocharge-list.png")));
    delete form;
}

// Supplies main() with the Qt application object. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ProcessesAutoChargeDbTest)
#include "tst_processes_autocharge_db.moc"
