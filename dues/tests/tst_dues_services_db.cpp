// The charge, payment and transaction services of the central data module on a real embedded
// database: the rows a complete payment writes, all of them or none under a failure at any
// statement, callers' transactions left open, voids that make balances and paid-through dates
// equal to a payment never entered, and the corrections.

#include "data/tests/FacadeTestSupport.h"
#include "data/tests/LoginTestSupport.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvLoginSettings.h"
#include "data/zbvDatabase.h"
#include "dues/data/Data.h"
#include "dues/data/PaymentRules.h"
#include "dues/tests/DuesTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"
#include "shell/core/MemberSearchHooks.h"

#include <QRandomGenerator>
#include <QTimer>
#include <map>

using namespace facadetest;
using testsupport::TestDatabase;

namespace {

/// The test's today: a Wednesday.
const QDateTime svcNow(QDate(2025, 6, 18), QTime(10, 0));

// Amounts are given as text, so 9876.54 or 0.0004 reaches the decimal type digit for digit and
// does not pass through a binary floating value first.
Currency svcMoney(const char *text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

// Hour and minute default to midnight, which suits the plain date fields. The void tests pass 9 so
// that the age limit is tried with a time of day in it.
TDateTime svcDate(int year, int month, int day, int hour = 0, int minute = 0)
{
    return TDateTime::fromDateTime(QDate(year, month, day), QTime(hour, minute));
}

/// A date column as "yyyy-mm-dd" or "-" when null, for the comparisons below.
QString svcDay(const char *column)
{
    // In SQL a null joined with || makes the whole text null, so the COALESCE keeps one empty date
    // from wiping out a complete comparison row. The inner cast drops the time of day, and ten
    // characters are exactly what yyyy-mm-dd needs. The result is SQL text meant to be placed into
    // a larger statement.
    return QStringLiteral("COALESCE(CAST(CAST(%1 AS DATE) AS VARCHAR(10)), '-')")
        .arg(QLatin1String(column));
}

// Flattens a status map for a failure message. The map is ordered by code, so the dumps of two
// members list their entries in the same order and can be compared by eye.
QString svcDump(const std::map<QString, QString> &status)
{
    QStringList parts;
    for (const auto &[code, text] : status)
        parts << code + u'=' + text;
    return parts.join(QStringLiteral("; "));
}

/// Thrown by the test hook in place of a failing statement.
struct SvcInjectedFailure : Exception
{
    // It has a type of its own so that a test can tell this failure from one the engine raises,
    // while code that catches Exception still handles both alike.
    SvcInjectedFailure() : Exception(QStringLiteral("injected failure")) {}
};

} // namespace

// All tests share one database, one login and one module. They are kept apart by fresh keys and
// not by clearing tables: a test takes new member numbers from m_nextMember and, where it needs
// one, a new batch. Rows of earlier tests stay behind, so a check must be limited to its own
// member, batch or transaction, or compare a state before and after.
class DuesServicesDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void voidAgeRule_data();
    void voidAgeRule();
    void completePaymentRows_data();
    void completePaymentRows();
    void writersStartEmptyAndBlankNotesWriteNothing();
    void completePaymentAllOrNothing();
    void closedBatchRefusesPayment();
    void callersTransactionStaysOpen();
    void voidRefusalsAndQuestions();
    void voidEqualsNeverEntered();
    void corrections();

private:
    QString value(const QString &sql, const std::vector<fb::Value> &params = {});
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    void login(const QString &user);
    void addMember(int id);
    int addBatch(bool closed);
    /// Rows of the member in MEMBER_TRANSACTION, PAYMENT, CHARGE and CHARGE_NOTE, as "t/p/c/n".
    QString rowCounts(int member);
    dues::CompletePaymentRequest checkPayment(int batch, int member);
    /// Answers the void's question and comment.
    void answerVoid(const QString &comment = QStringLiteral("bounced"));
    /// The stored charge status of a member by code, and the status procedure's row.
    std::map<QString, QString> statusOf(int member);

    // Declared before m_admin, so the connection is destroyed before the database it belongs to.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    // A second connection beside the module's own. It sees what the module has committed and
    // nothing of an open transaction, which is what gives the visibility checks their meaning.
    fb::Attachment m_admin;
    QTemporaryDir m_registry;
    // Registered globally by address in initTestCase, so it has to be unregistered before this
    // object goes away.
    ScriptedPromptService m_prompts;
    TLoginSettings m_settings;
    // Set by login and deleted in cleanupTestCase. It is null until the login has run, which is
    // why init and cleanup test it first.
    TDataForm *m_module = nullptr;
    // Raised before use, so the first member is 101. Taking every number from here keeps one test
    // from finding another's rows.
    int m_nextMember = 100;
};

// The order matters: registry folder, prompt service, database and login settings are all in place
// before login creates the module, so the login already runs against the test's own surroundings.
void DuesServicesDbTest::initTestCase()
{
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_folder = std::make_unique<ProgramFolder>();
    duesPointLoginAtAsClerkBob(*m_db, *m_folder, m_settings);
    login(QStringLiteral("bob"));
}

// The module goes first, while the settings and services it was created with are still installed.
// After that the global hooks are reset, because m_prompts is a member of this object and a
// pointer left behind would outlive it.
void DuesServicesDbTest::cleanupTestCase()
{
    delete m_module;
    m_module = nullptr;
    SetAuthorizedDivisionsLoader({});
    m_admin.detach();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// Runs before each test. The clock is set again so that Now() and Date() are fixed at 10:00 on 18
// June 2025. The statement hook is removed because the lambdas put there capture locals of a test
// by reference, and those are gone once that test has returned.
void DuesServicesDbTest::init()
{
    m_folder->environment.setNow(svcNow);
    m_prompts.clear();
    if (m_module)
        m_module->BeforeServiceStatement = nullptr;
}

// Qt Test also runs this after a failed test, which may have left its transaction open. Rolling it
// back lets the next test start outside a transaction.
void DuesServicesDbTest::cleanup()
{
    if (m_module && m_module->DatabaseYvq->InTransaction())
        m_module->DatabaseYvq->Rollback();
    // A question that no test scripted fails here, with the report naming it, so the tests need no
    // check of their own that nothing was asked.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // The opposite case: an answer that was queued but not used means that an expected question
    // did not come.
    QCOMPARE(m_prompts.pendingCount(), 0);
}

// Reads through the admin connection, so a result shows committed data and not what the module has
// pending.
QString DuesServicesDbTest::value(const QString &sql, const std::vector<fb::Value> &params)
{
    return duesValue(m_admin, sql, params);
}

void DuesServicesDbTest::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    duesExec(m_admin, sql, params);
}

// A failed QVERIFY returns from this helper, not from its caller. Qt still records the failure.
void DuesServicesDbTest::login(const QString &user)
{
    m_module = duesLoginAs(user);
    QVERIFY(m_module->DatabaseYvq->Connected());
}

// All members start in division 1 with status A. The last name is built from the key, so member
// 101 is MEMBER101.
void DuesServicesDbTest::addMember(int id)
{
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, "
                        "MEMBER_DIVISION_CODE, MEMBER_STATUS_CODE) VALUES (?, ?, 'ANN', '1', 'A')"),
         {id, QStringLiteral("MEMBER%1").arg(id)});
}

// The key is drawn first, because the insert needs it and the caller wants it back. A closed batch
// is one whose RECONCILED is 'T', and that column is the sole difference between the two kinds
// made here.
int DuesServicesDbTest::addBatch(bool closed)
{
    const int id =
        value(QStringLiteral("SELECT NEXT_VALUE FROM GENERATE_TRANS_BATCH_TABLE_ID")).toInt();
    exec(QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, BATCH_CODE, "
                        "BATCH_TYPE_CODE, RECONCILED, BATCH_OWNER, BATCH_DATE) VALUES (?, 'B', "
                        "'PAYMENTS', ?, 'BOB', CURRENT_TIMESTAMP)"),
         {id, QString(closed ? u'T' : u'F')});
    return id;
}

// RDB$DATABASE is Firebird's one-row system table, so the four subqueries come back as a single
// text. PAYMENT is reached through its transaction and CHARGE_NOTE through its charge, which is
// why the member is bound four times. A plain payment of dues and initiation reads 1/1/2/0.
QString DuesServicesDbTest::rowCounts(int member)
{
    return value(
        QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE MEMBER_TABLE_ID = ?) || '/' || "
            "(SELECT COUNT(*) FROM PAYMENT P JOIN MEMBER_TRANSACTION T ON T.TRANSACTION_TABLE_ID "
            "= P.TRANSACTION_TABLE_ID WHERE T.MEMBER_TABLE_ID = ?) || '/' || (SELECT COUNT(*) "
            "FROM CHARGE WHERE MEMBER_TABLE_ID = ?) || '/' || (SELECT COUNT(*) FROM CHARGE_NOTE N "
            "JOIN CHARGE C ON C.CHARGE_TABLE_ID = N.CHARGE_TABLE_ID WHERE C.MEMBER_TABLE_ID = ?) "
            "FROM RDB$DATABASE"),
        {member, member, member, member});
}

// The common starting point: 50.00 dues and 25.00 initiation, so the payment row should total
// 75.00. The effective date is 17 June, a day before the test's today, so the two dates cannot be
// confused in a result. Tests change single fields of the returned copy.
dues::CompletePaymentRequest DuesServicesDbTest::checkPayment(int batch, int member)
{
    dues::CompletePaymentRequest r;
    r.BatchTableID = batch;
    r.MemberTableID = member;
    r.PaymentNote = QStringLiteral("desk");
    r.AdjustmentCode = QStringLiteral("P");
    r.DivisionCode = QStringLiteral("1");
    r.ActivityCode = QStringLiteral("X");
    r.EffectiveDate = svcDate(2025, 6, 17);
    r.ReceiptNumber = 501;
    r.PaymentTypeCode = QStringLiteral("K");
    r.CheckNumber = QStringLiteral("1234");
    r.DuesPaymentAmount = svcMoney("50.00");
    r.InitPaymentAmount = svcMoney("25.00");
    r.PaidFromDate = svcDate(2025, 4, 1);
    r.PaidToDate = svcDate(2025, 6, 30);
    return r;
}

// Must be called before the void, once per void, and in this order: the yes or no question comes
// first and the comment second. Answers left over fail the test in cleanup.
void DuesServicesDbTest::answerVoid(const QString &comment)
{
    m_prompts.expectMessage(mrYes);
    m_prompts.expectInput(comment);
}

std::map<QString, QString> DuesServicesDbTest::statusOf(int member)
{
    std::map<QString, QString> status;
    // Both reads below share this transaction.
    fb::Transaction t(m_admin);
    const QString sql =
        QStringLiteral("SELECT CHARGE_CODE, CHARGE_BALANCE || '|' || %1 || '|' || %2 || '|' || "
                       "LY_BALANCE || '|' || YTD_OWED || '|' || LAST_PAYMENT_WAIVER FROM "
                       "MEMBER_CHARGE_STATUS WHERE MEMBER_TABLE_ID = ?")
            .arg(svcDay("CHARGE_THRU_DATE"), svcDay("PAID_THRU_DATE"));
    fb::Statement st(m_admin, t, sql);
    st.setValues({member});
    fb::ResultSet rs = st.openCursor();
    // The code is trimmed because a fixed-width column comes back padded, and the keys of two
    // members have to match.
    while (rs.fetchNext())
        status[rs.value(0).toString().trimmed()] = rs.value(1).toString();
    // A code whose rows all count nothing is the same as no rows at all.
    for (auto it = status.begin(); it != status.end();)
        it = it->second == QLatin1String("0.00|-|-|0.00|0.00|F") ? status.erase(it) : ++it;
    // Added after the empty rows have been erased, so it is present for every member, even one
    // without a single charge. Its key is the procedure's name, which keeps it apart from the
    // charge codes in the same map.
    status[QStringLiteral("GET_MEMBER_CHARGE_STATUS")] =
        m_admin
            .queryValue(
                t,
                QStringLiteral("SELECT DUES_BALANCE || '|' || INIT_BALANCE || '|' || "
                               "LATE_FEE_BALANCE || '|' || OTHER_BALANCE || '|' || "
                               "YTD_DUES_OWED || '|' || DUES_LY_BALANCE || '|' || %1 || '|' "
                               "|| LAST_YEAR_DCO_DUES_PAID || '|' || LAST_YEAR_DUES_OWED || "
                               "'|' || LAST_YEAR_NON_DCO_DUES_PAID || '|' || GOOD_STANDING "
                               "|| '|' || PERMIT_BALANCE FROM GET_MEMBER_CHARGE_STATUS(?)")
                    .arg(svcDay("DUES_CHARGE_THRU_DATE")),
                {member})
            .toString();
    return status;
}

// ------------------------------------------------------------------ rules

void DuesServicesDbTest::voidAgeRule_data()
{
    // From 18 June, 30 days back is 19 May. The rows show that the limit falls at the midnight
    // that starts that day: 19 May 00:00 may still be voided, while 18 May 23:59, one minute
    // earlier, is too old.
    QTest::addColumn<QDateTime>("transactionDate");
    QTest::addColumn<bool>("tooOld");
    QTest::newRow("today") << QDateTime(QDate(2025, 6, 18), QTime(9, 0)) << false;
    QTest::newRow("30 days at 09:00") << QDateTime(QDate(2025, 5, 19), QTime(9, 0)) << false;
    QTest::newRow("30 days at 00:00") << QDateTime(QDate(2025, 5, 19), QTime(0, 0)) << false;
    QTest::newRow("30 days and a minute") << QDateTime(QDate(2025, 5, 18), QTime(23, 59)) << true;
    QTest::newRow("31 days at 09:00") << QDateTime(QDate(2025, 5, 18), QTime(9, 0)) << true;
}

// The rule takes today as an argument, so this test needs neither the database nor the clock.
void DuesServicesDbTest::voidAgeRule()
{
    QFETCH(QDateTime, transactionDate);
    QFETCH(bool, tooOld);
    QCOMPARE(dues::VoidIsTooOld(QDate(2025, 6, 18), TDateTime::fromDateTime(transactionDate)),
             tooOld);
}

// ------------------------------------------------------------------ complete payment

void DuesServicesDbTest::completePaymentRows_data()
{
    // Both rows use the same request, so the expected texts differ only through the payment type.
    // The charge with code 2 comes before the one with code A because the query sorts by code.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("payment");
    QTest::addColumn<QString>("charges");
    // Payment: amount|credit|applied|restricted|receipt|type|source|pay period.
    // Charges, by code: amount|applied|subcode|period|paid from|paid thru|payment = transaction.
    QTest::newRow("dues and initiation by check")
        << "K"
        << "75.00|0.00|T|F|501|K|K|-|-"
        << "2:25.00|T|1|2025-06-30|-|-|T;A:50.00|T|1|2025-06-30|2025-04-01|2025-06-30|T";
    // For DCKO the 1 April and 30 June dates are expected on the payment as its pay period, and
    // the charge lines carry no period and no paid dates. For K it is the other way round.
    QTest::newRow("check-off keeps the dates as its pay period")
        << "DCKO"
        << "75.00|0.00|T|F|501|DCKO|DCKO|2025-04-01|2025-06-30"
        << "2:25.00|T|1|-|-|-|T;A:50.00|T|1|-|-|-|T";
}

// Sends one request through the service, then reads the transaction, the payment and the charge
// lines back as text and compares them column by column. The type is also used as the payment
// source.
void DuesServicesDbTest::completePaymentRows()
{
    QFETCH(QString, type);
    QFETCH(QString, payment);
    QFETCH(QString, charges);
    const int member = ++m_nextMember;
    addMember(member);
    const int batch = addBatch(false);
    dues::CompletePaymentRequest r = checkPayment(batch, member);
    r.PaymentTypeCode = type;
    r.PaymentSourceCode = type;
    QVERIFY(m_module->MakeMeACompletePayment(r));

    // Two charge lines for two amounts: the permit amount was not set, and no line is written for
    // it.
    QCOMPARE(rowCounts(member), QStringLiteral("1/1/2/0"));
    // The member is new, so there is exactly one transaction and the query yields its key.
    const QString key = value(
        QStringLiteral("SELECT TRANSACTION_TABLE_ID FROM MEMBER_TRANSACTION WHERE MEMBER_TABLE_ID "
                       "= ?"),
        {member});
    // The user is BOB, from the login, as the request names none. The transaction number is tested
    // for being present and not for its value, which depends on what was drawn before.
    QCOMPARE(value(QStringLiteral("SELECT TRANSACTION_BATCH_TABLE_ID || '|' || USER_CODE || '|' "
                                  "|| ACTIVITY_CODE || '|' || ADJUSTMENT_CODE || '|' || VOIDED "
                                  "|| '|' || DUES_CHECK_OFF || '|' || TRIM(COMMENTS) || '|' || "
                                  "IIF(TRANSACTION_NUMBER > '', 'numbered', 'none') || '|' || %1 "
                                  "FROM MEMBER_TRANSACTION WHERE TRANSACTION_TABLE_ID = ?")
                       .arg(svcDay("EFFECTIVE_DATE")),
                   {key.toInt()}),
             QStringLiteral("%1|BOB|X|P|F|F|desk|numbered|2025-06-17").arg(batch));
    // The same key is bound twice because the payment row is stored under its transaction's
    // number.
    QCOMPARE(value(QStringLiteral("SELECT PAYMENT_AMOUNT || '|' || CREDIT_AMOUNT || '|' || "
                                  "APPLIED || '|' || RESTRICTED || '|' || RECEIPT_NUMBER || '|' "
                                  "|| PAYMENT_TYPE_CODE || '|' || PAYMENT_SOURCE_CODE || '|' || "
                                  "%1 || '|' || %2 FROM PAYMENT WHERE PAYMENT_TABLE_ID = ? AND "
                                  "TRANSACTION_TABLE_ID = ?")
                       .arg(svcDay("PAY_PERIOD_BEGIN"), svcDay("PAY_PERIOD_END")),
                   {key.toInt(), key.toInt()}),
             payment);
    fb::Transaction t(m_admin);
    QStringList lines;
    // The last IIF folds several links into one letter: payment key equal to transaction key, both
    // equal to this transaction, origin L, and charged on the test's today. One T therefore stands
    // for all of them. The first arg call fills places 1 to 4 together, which leaves place 5 for
    // the member.
    for (const fb::Value &line : m_admin.queryColumn(
             t,
             QStringLiteral("SELECT CHARGE_CODE || ':' || CHARGE_AMOUNT || '|' || APPLIED || '|' "
                            "|| CHARGE_SUBCODE || '|' || %1 || '|' || %2 || '|' || %3 || '|' || "
                            "IIF(PAYMENT_TABLE_ID = TRANSACTION_TABLE_ID AND TRANSACTION_TABLE_ID "
                            "= %4 AND CHARGE_ORIGIN = 'L' AND CHARGE_DATE = '2025-06-18', 'T', "
                            "'F') FROM CHARGE WHERE MEMBER_TABLE_ID = %5 ORDER BY CHARGE_CODE")
                 .arg(svcDay("CHARGE_PERIOD"), svcDay("PAID_FROM_DATE"), svcDay("PAID_THRU_DATE"),
                      key)
                 .arg(member)))
        lines << line.toString();
    QCOMPARE(lines.join(u';'), charges);
}

void DuesServicesDbTest::writersStartEmptyAndBlankNotesWriteNothing()
{
    const int member = ++m_nextMember;
    addMember(member);
    const int batch = addBatch(false);
    // The name SOMEONE and the empty strings are deliberate: the checks further down show which of
    // them reach the row. Each call adds one transaction for the same member and batch.
    const auto transaction = [&] {
        return m_module->MakeMeAMemberTransactionRecord(
            batch, member, QString(), QStringLiteral("SOMEONE"), QString(), QString(),
            QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("X"), Now(), Date(),
            QStringLiteral("0"));
    };
    const int first = transaction();
    // A DCKO payment with receipt 77 keeps both the receipt and the pay period it is given.
    m_module->MakeMeAMemberPaymentRecord(
        first, first, 77, QStringLiteral("DCKO"), QStringLiteral("DCKO"), QString(), QString(),
        svcMoney("10"), svcMoney("0"), QStringLiteral("T"), QStringLiteral("F"), Date(), QString(),
        svcDate(2025, 4, 1), svcDate(2025, 6, 30));
    const int second = transaction();
    // The same dates go in with type K, but the row must come out without a pay period, so the
    // writer decides by payment type and not by whether dates were passed.
    m_module->MakeMeAMemberPaymentRecord(
        second, second, 0, QStringLiteral("K"), QStringLiteral("K"), QString(), QString(),
        svcMoney("10"), svcMoney("0"), QStringLiteral("T"), QStringLiteral("F"), Date(), QString(),
        svcDate(2025, 4, 1), svcDate(2025, 6, 30));
    // A receipt that is null and one that is 0 both read 0 here, so the check on the second
    // payment accepts either.
    const QString payment =
        QStringLiteral("SELECT COALESCE(RECEIPT_NUMBER, 0) || '|' || %1 || '|' || %2 "
                       "FROM PAYMENT WHERE PAYMENT_TABLE_ID = ?")
            .arg(svcDay("PAY_PERIOD_BEGIN"), svcDay("PAY_PERIOD_END"));
    QCOMPARE(value(payment, {first}), QStringLiteral("77|2025-04-01|2025-06-30"));
    QCOMPARE(value(payment, {second}), QStringLiteral("0|-|-"));
    // The user argument is not the writer: the logged-in user is. Empty check-off reads 'F'.
    QCOMPARE(value(QStringLiteral("SELECT LIST(USER_CODE || DUES_CHECK_OFF) FROM "
                                  "MEMBER_TRANSACTION WHERE MEMBER_TABLE_ID = ?"),
                   {member}),
             QStringLiteral("BOBF,BOBF"));
    // Each transaction drew a number of its own.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(DISTINCT TRANSACTION_NUMBER) FROM "
                                  "MEMBER_TRANSACTION WHERE MEMBER_TABLE_ID = ?"),
                   {member}),
             QStringLiteral("2"));

    // A debt with a blank note writes no note; one with a note writes it as given. Zero keys,
    // dates and flags stay null; an amount under a tenth of a cent is 0.
    const int blank = m_module->MakeMeACharge(
        member, QStringLiteral("A"), svcMoney("-30"), svcDate(2025, 6, 30), Date(), 0, 0, 1,
        QStringLiteral("1"), 0, 0, QStringLiteral("F"), QStringLiteral("   "), 0);
    // The note has blanks at both ends and an apostrophe, and all of it must come back unchanged.
    // The 4 at the end is the control flag, the one optional number in this call that is not zero.
    const int noted = m_module->MakeMeACharge(
        member, QStringLiteral("11"), svcMoney("0.0004"), 0, Date(), 0, 0, 1, QStringLiteral("1"),
        0, 0, QStringLiteral("F"), QStringLiteral(" It's owed "), 4);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CHARGE_NOTE WHERE CHARGE_TABLE_ID = ?"),
                   {blank}),
             QStringLiteral("0"));
    QCOMPARE(value(QStringLiteral("SELECT CHARGE_NOTE FROM CHARGE_NOTE WHERE CHARGE_TABLE_ID = ?"),
                   {noted}),
             QStringLiteral(" It's owed "));
    // Null is read as -1 here and not as 0, so a stored zero key would be told apart from a
    // missing one. The amount 0.0004 reads 0.00.
    QCOMPARE(value(QStringLiteral("SELECT CHARGE_AMOUNT || '|' || COALESCE(CONTROL_FLAG, -1) || "
                                  "'|' || COALESCE(TRANSACTION_TABLE_ID, -1) || '|' || "
                                  "COALESCE(PAYMENT_TABLE_ID, -1) || '|' || %1 || '|' || %2 FROM "
                                  "CHARGE WHERE CHARGE_TABLE_ID = ?")
                       .arg(svcDay("CHARGE_PERIOD"), svcDay("PAID_THRU_DATE")),
                   {noted}),
             QStringLiteral("0.00|4|-1|-1|-|-"));
    // A debt is a negative balance. The value is fetched as a number and not joined into text by
    // SQL, so it reads -30 and not -30.00. The charge under code 11 does not touch the balance of
    // code A.
    QCOMPARE(value(QStringLiteral("SELECT CHARGE_BALANCE FROM MEMBER_CHARGE_STATUS WHERE "
                                  "MEMBER_TABLE_ID = ? AND CHARGE_CODE = 'A'"),
                   {member}),
             QStringLiteral("-30"));
}

// Tries three kinds of failure: thrown by the hook before each statement in turn, raised by the
// engine through a trigger, and thrown inside a transaction that the caller opened.
void DuesServicesDbTest::completePaymentAllOrNothing()
{
    const int member = ++m_nextMember;
    addMember(member);
    const int batch = addBatch(false);
    dues::CompletePaymentRequest r = checkPayment(batch, member);
    // A third amount gives a third charge line, so there are more places between the first and
    // last statement where a failure can strike.
    r.PermitPaymentAmount = svcMoney("12.00");

    // Count the statements of a whole payment first.
    int statements = 0;
    // The hook is called before each statement the service runs, so on an undisturbed payment it
    // simply counts them. The loop below takes its upper bound from this count.
    m_module->BeforeServiceStatement = [&] { ++statements; };
    QVERIFY(m_module->MakeMeACompletePayment(r));
    // The batch read, the transaction, the payment and three lines.
    QCOMPARE(statements, 6);
    const QString whole = rowCounts(member);
    QCOMPARE(whole, QStringLiteral("1/1/3/0"));

    // A fresh member for the failures, as the first one now owns a complete payment. It can serve
    // all turns of the loop because every failed attempt must leave it with no rows.
    const int other = ++m_nextMember;
    addMember(other);
    r.MemberTableID = other;
    // With failAt at 1 even the batch read fails. At 6 the transaction, the payment and two charge
    // lines have been written already and must all disappear again.
    for (int failAt = 1; failAt <= statements; ++failAt) {
        int seen = 0;
        // Counting starts anew for each attempt, and the comparison is with the count after
        // raising it, so failAt 1 means the first statement.
        m_module->BeforeServiceStatement = [&] {
            if (++seen == failAt)
                throw SvcInjectedFailure();
        };
        QVERIFY_THROWS_EXCEPTION(SvcInjectedFailure, m_module->MakeMeACompletePayment(r));
        QVERIFY2(rowCounts(other) == QLatin1String("0/0/0/0"), qPrintable(QString::number(failAt)));
        // The service opened this transaction itself, so it must also have ended it when the
        // exception reaches the caller.
        QVERIFY(!m_module->DatabaseYvq->InTransaction());
    }
    m_module->BeforeServiceStatement = nullptr;

    // A failure raised by the engine itself, at the last line, takes the others back as well.
    run(*m_db, QStringLiteral("CREATE EXCEPTION E_SVC_TEST 'refused by the test'"));
    // The marked amount lies outside every amount the other tests make, so the trigger, which
    // stays, refuses nothing of theirs.
    run(*m_db, QStringLiteral("CREATE TRIGGER SVC_TEST_REFUSE FOR CHARGE BEFORE INSERT AS BEGIN "
                              "IF (NEW.CHARGE_AMOUNT = 9876.54) THEN EXCEPTION E_SVC_TEST; END"));
    // The initiation line now carries the amount the trigger refuses. The hook has been removed,
    // so this failure can come only from the database.
    r.InitPaymentAmount = svcMoney("9876.54");
    QVERIFY_THROWS_EXCEPTION(Exception, m_module->MakeMeACompletePayment(r));
    QCOMPARE(rowCounts(other), QStringLiteral("0/0/0/0"));

    // Inside a caller's transaction, a failed payment takes back only its own rows.
    m_module->DatabaseYvq->StartTransaction();
    // The caller's own row, written before the payment is tried. It has to survive the failure.
    // The hook is set after this call, so its statements are not counted.
    m_module->MakeMeACharge(other, QStringLiteral("A"), svcMoney("-40"), 0, Date(), 0, 0, 1,
                            QStringLiteral("1"), 0, 0, QStringLiteral("F"), QString(), 0);
    int seen = 0;
    m_module->BeforeServiceStatement = [&] {
        // By the fifth statement the batch has been read, and the transaction, the payment and one
        // charge line are written, so there is something to take back.
        if (++seen == 5)
            throw SvcInjectedFailure();
    };
    QVERIFY_THROWS_EXCEPTION(SvcInjectedFailure, m_module->MakeMeACompletePayment(r));
    // The service must not end a transaction it did not start. The commit that follows would
    // otherwise have nothing to commit.
    QVERIFY(m_module->DatabaseYvq->InTransaction());
    m_module->DatabaseYvq->Commit();
    // One charge remains, the caller's -40. The transaction, the payment and the line that had
    // been written are gone.
    QCOMPARE(rowCounts(other), QStringLiteral("0/0/1/0"));
}

// The message is compared as well as the type, because it must name the batch that was refused.
void DuesServicesDbTest::closedBatchRefusesPayment()
{
    const int member = ++m_nextMember;
    addMember(member);
    const int closed = addBatch(true);
    try {
        m_module->MakeMeACompletePayment(checkPayment(closed, member));
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), payment_messages::SBatchClosed.arg(closed));
    }
    QCOMPARE(rowCounts(member), QStringLiteral("0/0/0/0"));
}

// Runs the services one after another inside a single transaction opened by the caller. After each
// one the transaction must still be open and the second connection must see nothing new, and a
// rollback at the end must undo them all.
void DuesServicesDbTest::callersTransactionStaysOpen()
{
    const int member = ++m_nextMember;
    const int newMember = ++m_nextMember;
    addMember(member);
    addMember(newMember);
    const int batch = addBatch(false);
    // A payment and a master charge with its item, committed before the caller's transaction.
    QVERIFY(m_module->MakeMeACompletePayment(checkPayment(batch, member)));
    const int paid = value(QStringLiteral("SELECT TRANSACTION_TABLE_ID FROM MEMBER_TRANSACTION "
                                          "WHERE MEMBER_TABLE_ID = ?"),
                           {member})
                         .toInt();
    const int master =
        m_module->MakeMeACharge(member, QStringLiteral("4"), svcMoney("-20"), 0, Date(), 0, 0, 1,
                                QStringLiteral("1"), 0, 0, QStringLiteral("F"), QString(), 0);
    // Inserted through the admin connection, which is why the master charge has to be committed by
    // then: the item refers to it.
    exec(QStringLiteral("INSERT INTO CHARGE_ITEM (CHARGE_TABLE_ID, ITEM_NUMBER, ITEM_AMOUNT) "
                        "VALUES (?, 1, -20)"),
         {master});
    const QString before = rowCounts(member) + u'+' + rowCounts(newMember);
    // Row counts miss changes made in place, so this text also takes in amounts, applied flags,
    // the voided flag, the transaction's owner and the number of PAYMENT_OTHER rows. An update, a
    // void or a transfer that was committed early would change it.
    const QString state =
        QStringLiteral(
            "SELECT (SELECT LIST(CHARGE_AMOUNT || APPLIED, ',') FROM CHARGE WHERE "
            "MEMBER_TABLE_ID IN (%1, %2)) || '|' || (SELECT COUNT(*) FROM PAYMENT_OTHER) || '|' || "
            "(SELECT LIST(MEMBER_TABLE_ID || VOIDED) FROM MEMBER_TRANSACTION WHERE "
            "TRANSACTION_TABLE_ID = %3) FROM RDB$DATABASE")
            .arg(member)
            .arg(newMember)
            .arg(paid);
    const QString committed = value(state);

    TDatabase *db = m_module->DatabaseYvq;
    db->StartTransaction();
    // The order counts. The updates need the master charge, so its deletion comes last, and the
    // void comes before the transfer because it is written against the transaction while the first
    // member still owns it.
    const std::vector<std::pair<const char *, std::function<void()>>> services = {
        {"charge",
         [&] {
             m_module->MakeMeACharge(member, QStringLiteral("A"), svcMoney("-5"), 0, Date(), 0, 0,
                                     1, QStringLiteral("1"), 0, 0, QStringLiteral("F"),
                                     QStringLiteral("note"), 0);
         }},
        {"transaction",
         [&] {
             m_module->MakeMeAMemberTransactionRecord(
                 batch, member, QString(), QString(), QString(), QString(), QStringLiteral("P"),
                 QStringLiteral("1"), QStringLiteral("X"), Now(), Date(), QString());
         }},
        {"complete payment",
         [&] { m_module->MakeMeACompletePayment(checkPayment(batch, member)); }},
        {"update amount", [&] { m_module->UpdateChargeAmount(master, svcMoney("-21")); }},
        {"update master", [&] { m_module->UpdateMasterCharge(master, paid, svcMoney("-22")); }},
        {"void",
         [&] {
             // The answers are queued at the moment the void runs, so a failure in an earlier
             // service leaves none of them waiting.
             answerVoid();
             QVERIFY(m_module->VoidThisTransaction(paid, paid, QStringLiteral("F"),
                                                   QStringLiteral("F"), Now(), svcMoney("75")));
         }},
        {"transfer",
         [&] {
             m_module->TransferTransaction(paid, member, newMember, QStringLiteral("1"),
                                           QStringLiteral("2"));
         }},
        {"delete charge", [&] { m_module->DeleteThisCharge(master); }},
    };
    for (const auto &[name, service] : services) {
        service();
        // Fails if the service just run committed or rolled back the caller's work. The name tells
        // which one it was.
        QVERIFY2(db->InTransaction(), name);
        // Nothing of it is visible outside the caller's transaction yet.
        QVERIFY2(rowCounts(member) + u'+' + rowCounts(newMember) == before, name);
        QVERIFY2(value(state) == committed, name);
    }
    // One rollback takes back the work of all eight services, which shows that none of it had been
    // stored apart from this transaction.
    db->Rollback();
    QCOMPARE(rowCounts(member) + u'+' + rowCounts(newMember), before);
    QCOMPARE(value(state), committed);
}

// ------------------------------------------------------------------ voids

void DuesServicesDbTest::voidRefusalsAndQuestions()
{
    const int member = ++m_nextMember;
    addMember(member);
    const int batch = addBatch(false);
    QVERIFY(m_module->MakeMeACompletePayment(checkPayment(batch, member)));
    const int key = value(QStringLiteral("SELECT TRANSACTION_TABLE_ID FROM MEMBER_TRANSACTION "
                                         "WHERE MEMBER_TABLE_ID = ?"),
                          {member})
                        .toInt();
    // Sums up the void state of the transaction: flag, adjustment code, and number of
    // PAYMENT_OTHER rows. FP|0 is the payment as entered and TV|1 is the same payment after one
    // void.
    const auto voided = [&] {
        return value(QStringLiteral("SELECT VOIDED || COALESCE(ADJUSTMENT_CODE, '-') || '|' || "
                                    "(SELECT COUNT(*) FROM PAYMENT_OTHER WHERE "
                                    "TRANSACTION_TABLE_ID = ?) FROM MEMBER_TRANSACTION WHERE "
                                    "TRANSACTION_TABLE_ID = ?"),
                     {key, key});
    };
    // The age is judged by the date the caller passes. The stored payment is from today, so these
    // dates test the limit without changing the row.
    const TDateTime thirtyDays = svcDate(2025, 5, 19, 9, 0);
    const TDateTime thirtyOneDays = svcDate(2025, 5, 18, 9, 0);

    // More than 30 days: raised, nothing asked.
    try {
        // No answer is queued here. If the service asked before testing the age, cleanup would
        // report the question.
        m_module->VoidThisTransaction(key, key, QStringLiteral("T"), QStringLiteral("F"),
                                      thirtyOneDays, svcMoney("75"));
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), payment_messages::STooOldToVoid);
    }
    // Declined, then the comment cancelled: nothing written.
    m_prompts.expectMessage(mrNo, payment_messages::SVoidUnreconciled);
    // The third argument is the batch's reconciled flag. With F the user gets the warning for
    // unreconciled payments, with T the question that names date and amount.
    QVERIFY(!m_module->VoidThisTransaction(key, key, QStringLiteral("F"), QStringLiteral("F"),
                                           thirtyDays, svcMoney("75")));
    const QString question =
        QStringLiteral("This will void the payment dated May 19, 2025 in the amount of $75.00.  "
                       "Proceed?");
    m_prompts.expectMessage(mrYes, question);
    // No value stands for a cancelled input. By then the question has been answered with yes, so
    // this shows that cancelling the comment still stops the void.
    m_prompts.expectInput(std::nullopt);
    QVERIFY(!m_module->VoidThisTransaction(key, key, QStringLiteral("T"), QStringLiteral("F"),
                                           thirtyDays, svcMoney("75")));
    // Checked once for both refusals: the flag is still F, the code is still P and no void record
    // exists.
    QCOMPARE(voided(), QStringLiteral("FP|0"));
    // The last prompt recorded is the comment input just cancelled, so its texts can be checked
    // after the call.
    const auto &comment = m_prompts.prompts().last();
    QCOMPARE(comment.caption, payment_messages::SVoidCommentCaption);
    QCOMPARE(comment.text, payment_messages::SVoidCommentPrompt);
    QCOMPARE(comment.detail, QString());

    // Thirty days at 09:00 may still be voided.
    answerVoid(QStringLiteral("returned check"));
    QVERIFY(m_module->VoidThisTransaction(key, key, QStringLiteral("T"), QStringLiteral("F"),
                                          thirtyDays, svcMoney("75")));
    QCOMPARE(voided(), QStringLiteral("TV|1"));
    // The time is 10:00 exactly, the test's fixed clock, so the void is stamped with the program's
    // time and not the database server's. The name is the logged-in user's.
    QCOMPARE(value(QStringLiteral("SELECT TRIM(VOID_ADJUST_COMMENT) || '|' || VOIDED_BY || '|' || "
                                  "CAST(DATE_VOID_ADJUST AS VARCHAR(24)) FROM PAYMENT_OTHER "
                                  "WHERE TRANSACTION_TABLE_ID = ? AND PAYMENT_TABLE_ID = ?"),
                   {key, key}),
             QStringLiteral("returned check|BOB|2025-06-18 10:00:00.0000"));

    // A second void is refused: by the flag the caller read, or by the row when the caller's
    // screen is stale.
    m_prompts.expectMessage(mrOk, payment_messages::SAlreadyVoided);
    // The fourth argument says that the caller already knows of the void. The refusal then comes
    // at once: a single message is queued, with no question and no comment.
    QVERIFY(!m_module->VoidThisTransaction(key, key, QStringLiteral("T"), QStringLiteral("T"),
                                           thirtyDays, svcMoney("75")));
    // Here the caller still believes the payment is not voided, so question and comment are
    // answered first and the refusal follows from the stored row.
    answerVoid(QStringLiteral("again"));
    m_prompts.expectMessage(mrOk, payment_messages::SAlreadyVoided);
    QVERIFY(!m_module->VoidThisTransaction(key, key, QStringLiteral("T"), QStringLiteral("F"),
                                           thirtyDays, svcMoney("75")));
    QCOMPARE(voided(), QStringLiteral("TV|1"));
    // The first comment still stands, so the refused attempt neither replaced the record nor added
    // a second one.
    QCOMPARE(value(QStringLiteral("SELECT TRIM(VOID_ADJUST_COMMENT) FROM PAYMENT_OTHER WHERE "
                                  "TRANSACTION_TABLE_ID = ?"),
                   {key}),
             QStringLiteral("returned check"));
    // Nothing was deleted.
    QCOMPARE(rowCounts(member), QStringLiteral("1/1/2/0"));
}

void DuesServicesDbTest::voidEqualsNeverEntered()
{
    // Each member has a twin that gets the same debts and only the payments the member keeps;
    // after the member's other payments are voided, both must stand the same.
    const QByteArray seedText = qgetenv("TH_TEST_SEED");
    // A seed from the environment repeats an earlier run; without one the current time gives a new
    // mix each run. Text that is not a number reads as seed 0.
    const quint32 seed =
        seedText.isEmpty() ? quint32(QDateTime::currentMSecsSinceEpoch()) : seedText.toUInt();
    QRandomGenerator rng(seed);
    const QString where = QStringLiteral("seed %1 (TH_TEST_SEED)").arg(seed);
    // Also in the log up front, so an exception that ends the test still names its seed.
    qInfo("voidEqualsNeverEntered: %s", qPrintable(where));
    const int batch = addBatch(false);
    const QStringList codes = {QStringLiteral("A"), QStringLiteral("2"), QStringLiteral("4")};
    // bounded(n) yields 0 to n - 1, so the added 1 keeps the amount above zero. money(20000) lies
    // between 0.01 and 200.00.
    const auto money = [&](int maxCents) {
        return Decimal::fromScaled(1 + rng.bounded(maxCents), 2);
    };
    // Takes the first of a month, goes one month on and one day back, which finds the last day
    // whatever the month's length: 1 February 2024 gives 29 February 2024. The years are 2024 and
    // 2025, so both this year and last year occur in the balances.
    const auto monthEnd = [&] {
        const QDate d(2024 + rng.bounded(2), 1 + rng.bounded(12), 1);
        return TDateTime::fromDate(d.addMonths(1).addDays(-1));
    };

    constexpr int pairs = 8;
    std::vector<std::pair<int, int>> members;
    std::vector<int> toVoid;
    std::map<int, QString> countsBefore;
    for (int i = 0; i < pairs; ++i) {
        const int member = ++m_nextMember;
        const int twin = ++m_nextMember;
        addMember(member);
        addMember(twin);
        members.emplace_back(member, twin);
        // None to three debts per pair. Code, amount and period are drawn once and then written
        // for both members, so the twins start out equal.
        for (int d = rng.bounded(4); d > 0; --d) {
            const QString code = codes[rng.bounded(3)];
            const Currency amount = -money(20000);
            const TDateTime period = monthEnd();
            for (const int m : {member, twin})
                m_module->MakeMeACharge(m, code, amount, period, Date(), 0, 0, 1,
                                        QStringLiteral("1"), period, 0, QStringLiteral("F"),
                                        QString(), 0);
        }
        // One to four payments for the member. The twin receives a copy of those that are to be
        // kept and does not hear of the others.
        for (int p = 1 + rng.bounded(4); p > 0; --p) {
            dues::CompletePaymentRequest r = checkPayment(batch, member);
            r.ReceiptNumber = 0;
            // About one payment in four is a check-off. Its charge lines carry no paid dates, so
            // voids are tried on both forms.
            r.PaymentTypeCode = r.PaymentSourceCode =
                rng.bounded(4) == 0 ? QStringLiteral("DCKO") : QStringLiteral("K");
            // Each amount is present about two times in three, so payments with one, two or three
            // lines are all drawn.
            r.DuesPaymentAmount = rng.bounded(3) ? money(15000) : Currency();
            r.InitPaymentAmount = rng.bounded(3) ? money(5000) : Currency();
            r.PermitPaymentAmount = rng.bounded(3) ? money(5000) : Currency();
            // All three amounts can come out as zero, roughly once in 27 payments. Dues are then
            // filled in so that the payment has something to pay.
            if (!dues::AmountCounts(r.DuesPaymentAmount + r.InitPaymentAmount +
                                    r.PermitPaymentAmount))
                r.DuesPaymentAmount = money(15000);
            r.PaidToDate = monthEnd();
            r.PaidFromDate = r.PaidToDate.value() - 90;
            // The first payment of the run is marked whatever the dice say, so there is at least
            // one void. After that about half are chosen.
            const bool voidIt = toVoid.empty() || rng.bounded(2) == 0;
            m_module->MakeMeACompletePayment(r);
            // The payment was written a moment ago, so the member's highest transaction key is its
            // key.
            if (voidIt)
                toVoid.push_back(value(QStringLiteral("SELECT MAX(TRANSACTION_TABLE_ID) FROM "
                                                      "MEMBER_TRANSACTION WHERE "
                                                      "MEMBER_TABLE_ID = ?"),
                                       {member})
                                     .toInt());
            else {
                // The same request goes to the twin with only the member changed, so amounts, type
                // and dates match exactly.
                r.MemberTableID = twin;
                m_module->MakeMeACompletePayment(r);
            }
        }
        // Taken before any void, to show afterwards that voiding removed and added no transaction,
        // payment, charge or note.
        countsBefore[member] = rowCounts(member);
    }

    // Voiding starts only after all payments of all members are in. A voided payment may therefore
    // have later ones after it, and balances and paid-through dates must then fall back to what
    // the kept payments give.
    for (const int key : toVoid) {
        answerVoid();
        QVERIFY2(m_module->VoidThisTransaction(key, key, QStringLiteral("F"), QStringLiteral("F"),
                                               Now(), Currency()),
                 qPrintable(where));
    }
    for (const auto &[member, twin] : members) {
        QVERIFY2(rowCounts(member) == countsBefore[member], qPrintable(where));
        const auto mine = statusOf(member);
        const auto theirs = statusOf(twin);
        // The message holds the seed, the member and both states, which is all that is needed to
        // repeat the run and see the difference.
        QVERIFY2(mine == theirs, qPrintable(QStringLiteral("%1, member %2: %3 against %4")
                                                .arg(where)
                                                .arg(member)
                                                .arg(svcDump(mine), svcDump(theirs))));
    }
    // Every void leaves one record. The count is limited to this test's batch because other tests
    // void payments too.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM PAYMENT_OTHER P JOIN MEMBER_TRANSACTION "
                                  "T ON T.TRANSACTION_TABLE_ID = P.TRANSACTION_TABLE_ID WHERE "
                                  "T.TRANSACTION_BATCH_TABLE_ID = ?"),
                   {batch}),
             QString::number(toVoid.size()));
}

// ------------------------------------------------------------------ corrections

void DuesServicesDbTest::corrections()
{
    const int member = ++m_nextMember;
    const int newMember = ++m_nextMember;
    addMember(member);
    addMember(newMember);
    const int batch = addBatch(false);
    QVERIFY(m_module->MakeMeACompletePayment(checkPayment(batch, member)));
    // The member has one transaction at this point, so the query needs no further condition.
    const int key = value(QStringLiteral("SELECT TRANSACTION_TABLE_ID FROM MEMBER_TRANSACTION "
                                         "WHERE MEMBER_TABLE_ID = ?"),
                          {member})
                        .toInt();
    // Moves a whole payment to another member, from division 1 to division 2.
    QVERIFY(m_module->TransferTransaction(key, member, newMember, QStringLiteral("1"),
                                          QStringLiteral("2")));
    // The two counts together show a move and not a copy: nothing is left with the old member, and
    // transaction, payment and both charges are with the new one.
    QCOMPARE(rowCounts(member), QStringLiteral("0/0/0/0"));
    QCOMPARE(rowCounts(newMember), QStringLiteral("1/1/2/0"));
    // The charges were written with subcode 1, the old division. A single 2 in the distinct list
    // means that every line now follows the new division.
    QCOMPARE(value(QStringLiteral("SELECT LIST(DISTINCT CHARGE_SUBCODE) FROM CHARGE WHERE "
                                  "MEMBER_TABLE_ID = ?"),
                   {newMember}),
             QStringLiteral("2"));

    const int master = m_module->MakeMeACharge(member, QStringLiteral("4"), svcMoney("-20"), 0,
                                               Date(), 0, 0, 1, QStringLiteral("1"), 0, 0,
                                               QStringLiteral("F"), QStringLiteral("n"), 0);
    // The item starts out linked to payment 9, a marker that shows below which service touches the
    // link and which leaves it alone.
    exec(QStringLiteral("INSERT INTO CHARGE_ITEM (CHARGE_TABLE_ID, ITEM_NUMBER, ITEM_AMOUNT, "
                        "PAYMENT_TABLE_ID) VALUES (?, 1, -20, 9)"),
         {master});
    // Left of the bar stands the charge with amount, applied flag and payment, and right of it the
    // item with amount and payment. With the parts run together, -20.009 means the amount -20.00
    // followed by payment 9.
    const QString masterState =
        QStringLiteral("SELECT C.CHARGE_AMOUNT || C.APPLIED || COALESCE(C.PAYMENT_TABLE_ID, 0) || "
                       "'|' || I.ITEM_AMOUNT || COALESCE(I.PAYMENT_TABLE_ID, 0) FROM CHARGE C "
                       "JOIN CHARGE_ITEM I ON I.CHARGE_TABLE_ID = C.CHARGE_TABLE_ID WHERE "
                       "C.CHARGE_TABLE_ID = ?");
    // Changes the charge alone: the item keeps its -20.00 and its link to payment 9.
    m_module->UpdateChargeAmount(master, svcMoney("-21"));
    QCOMPARE(value(masterState, {master}), QStringLiteral("-21.00F0|-20.009"));
    // Takes the item along: both amounts become -22.00. With payment 0 the charge stays unapplied
    // and the item loses its link to payment 9.
    m_module->UpdateMasterCharge(master, 0, svcMoney("-22"));
    QCOMPARE(value(masterState, {master}), QStringLiteral("-22.00F0|-22.000"));
    // With a real payment key the charge becomes applied, and charge and item both point to that
    // payment.
    m_module->UpdateMasterCharge(master, key, svcMoney("-23"));
    QCOMPARE(value(masterState, {master}), QStringLiteral("-23.00T%1|-23.00%1").arg(key));
    m_module->DeleteThisCharge(master);
    // After the transfer this master charge was the one charge the member had, so zeros throughout
    // show that it is gone.
    QCOMPARE(rowCounts(member), QStringLiteral("0/0/0/0"));
}

// Supplies main with the application object. The include after it is needed because a class with
// Q_OBJECT is defined here in a .cpp file and its generated code has to be compiled along with it.
QTEST_MAIN(DuesServicesDbTest)
#include "tst_dues_services_db.moc"
