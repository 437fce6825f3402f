// Employer records on a real database: the notification date of a contract; delete refused with
// employment history and written whole otherwise; the merge moving every detail row to the
// survivor and adding the alias, undone entirely when its last step fails; the contract change
// creating what it needs, refusing a non-change and keeping nothing when FIX_CONTRACT fails; the
// web-account names and passwords.

#include "organisation/core/ChangeContractRules.h"
#include "organisation/core/EmployerRecords.h"
#include "organisation/core/EmployerWebAccounts.h"
#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QtTest>
#include <algorithm>

using namespace organisation;
using testsupport::TestDatabase;

namespace tst_org_emp_db {

// Two employers with a row in every table the merge moves, and duplicates the survivor keeps.
const char *const fixture[] = {
    "INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) VALUES ('GOOD', 'Good Shipping')",
    "INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) VALUES ('BAD', 'Bad Shipping')",
    "INSERT INTO EMPLOYER_OFFICE (EMPLOYER_OFFICE_TABLE_ID, EMPLOYER_CODE, OFFICE_TYPE_CODE) "
    "VALUES (1, 'GOOD', 'MAIN')",
    "INSERT INTO EMPLOYER_OFFICE (EMPLOYER_OFFICE_TABLE_ID, EMPLOYER_CODE, OFFICE_TYPE_CODE) "
    "VALUES (2, 'BAD', 'MAIN')",
    "INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, MEMBER_STATUS_CODE, EMPLOYER_CODE) "
    "VALUES (901, 'Bell', 'A', 'BAD')",
    "INSERT INTO EMPLOYMENT_HISTORY (EMPLOYMENT_HISTORY_TABLE_ID, MEMBER_TABLE_ID, EMPLOYER_CODE) "
    "VALUES (1, 901, 'BAD')",
    "INSERT INTO JOB_REQUEST (JOB_REQUEST_TABLE_ID, EMPLOYER_CODE) VALUES (1, 'BAD')",
    "INSERT INTO EMPLOYER_CONTACT (EMPLOYER_CONTACT_TABLE_ID, EMPLOYER_CODE, LAST_NAME) "
    "VALUES (1, 'BAD', 'Cole')",
    "INSERT INTO WEB_USER (WEB_USER_NAME, EMPLOYER_CODE, EMPLOYER_CONTACT_TABLE_ID) "
    "VALUES ('COLE@BAD.TEST', 'BAD', 1)",
    "INSERT INTO EMPLOYER_NOTE (EMPLOYER_NOTE_TABLE_ID, EMPLOYER_CODE, EMPLOYER_NOTE) "
    "VALUES (1, 'BAD', 'call back')",
    "INSERT INTO EMPLOYER_FLAG (EMPLOYER_FLAG_TABLE_ID, EMPLOYER_CODE, EMPLOYER_FLAG) "
    "VALUES (1, 'BAD', 'SLOW')",
    "INSERT INTO CONTRACT (CONTRACT_CODE) VALUES ('DECK')",
    "INSERT INTO CONTRACT (CONTRACT_CODE) VALUES ('ENGINE')",
    "INSERT INTO EMPLOYER_CONTRACT (EMPLOYER_CODE, CONTRACT_CODE) VALUES ('GOOD', 'DECK')",
    "INSERT INTO EMPLOYER_CONTRACT (EMPLOYER_CODE, CONTRACT_CODE) VALUES ('BAD', 'DECK')",
    "INSERT INTO EMPLOYER_CONTRACT (EMPLOYER_CODE, CONTRACT_CODE) VALUES ('BAD', 'ENGINE')",
    "INSERT INTO EMPLOYER_BOND (EMPLOYER_CODE, CONTRACT_CODE, BOND_NUMBER) "
    "VALUES ('BAD', 'ENGINE', 'B-7')",
    "INSERT INTO EMPLOYER_ALIAS (EMPLOYER_CODE, EMPLOYER_NAME) VALUES ('BAD', 'Bad Ships')",
    "INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE) VALUES ('GOOD', 'V1')",
    "INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE) VALUES ('BAD', 'V1')",
    "INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE) VALUES ('BAD', 'V2')",
    "INSERT INTO WORKSITE (EMPLOYER_CODE, WORKSITE_CODE) VALUES ('BAD', 'PIER')",
    "INSERT INTO DISPATCH_COURSE_REQUIREMENTS (EMPLOYER_CODE, VESSEL_CODE, RATING_CODE, "
    "COURSE_CODE) VALUES ('GOOD', 'V1', 'AB', 'STCW')",
    "INSERT INTO DISPATCH_COURSE_REQUIREMENTS (EMPLOYER_CODE, VESSEL_CODE, RATING_CODE, "
    "COURSE_CODE) VALUES ('BAD', 'V1', 'AB', 'STCW')",
    "INSERT INTO DISPATCH_COURSE_REQUIREMENTS (EMPLOYER_CODE, VESSEL_CODE, RATING_CODE, "
    "COURSE_CODE) VALUES ('BAD', 'V2', 'AB', 'STCW')",
    "INSERT INTO COURSE_EQUIVALENTS (COURSE_EQUIVALENTS_TABLE_ID, EMPLOYER_CODE) VALUES (901, "
    "'BAD')",
    "INSERT INTO VEKRQ_JURISDICTION (DIVISION_CODE, JURISDICTION_CODE, EMPLOYER_CODE) "
    "VALUES ('7', 'BAD', 'BAD')",
    "INSERT INTO VEKRQ_JURISDICTION (DIVISION_CODE, JURISDICTION_CODE, STATE_CODE) "
    "VALUES ('7', 'NY', 'NY')",
    "INSERT INTO GRIEVANCE (GRIEVANCE_TABLE_ID, EMPLOYER_CODE) VALUES (901, 'BAD')",
    "INSERT INTO DOCUMENT (DOCUMENT_TABLE_ID, EMPLOYER_CODE) VALUES (901, 'BAD')",
    "INSERT INTO DUES_STRUCTURE (DUES_STRUCTURE_TABLE_ID, EMPLOYER_CODE) VALUES (901, 'BAD')",
    "INSERT INTO COMMUNICATION_LOG (COMMUNICATION_LOG_ID, EMPLOYER_CODE) VALUES (901, 'BAD')",
    "INSERT INTO JOB_REFERRAL_REGISTRATION (REGISTRATION_TABLE_ID, MEMBER_TABLE_ID, "
    "REGISTERED_EMPLOYER_CODE) VALUES (901, 901, 'BAD')",
    "INSERT INTO PRO_ASSIGNMENTS (PRO_ASSIGNMENTS_TABLE_ID, MEMBER_TABLE_ID, EMPLOYER_CODE) "
    "VALUES (901, 901, 'BAD')",
    "INSERT INTO IMPORT_SPECIFICATION (IMPORT_NAME, DEFAULT_EMPLOYER_CODE) VALUES "
    "('TEST EMPLOYER IMPORT', 'BAD')",
    "INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, EMPLOYER_CODE) VALUES (901, "
    "'BAD')",
    "INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, MEMBER_TABLE_ID, "
    "TRANSACTION_BATCH_TABLE_ID, EMPLOYER_CODE) VALUES (901, 901, 901, 'BAD')",
    "INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, CHARGE_ORIGIN, "
    "EMPLOYER_CODE) VALUES (901, 901, 'DUES', 'L', 'BAD')",
};

// Columns of other records that name the employer and follow its code change and merge.
const std::pair<const char *, const char *> followingColumns[] = {
    {"DISPATCH_COURSE_REQUIREMENTS", "EMPLOYER_CODE"},
    {"COURSE_EQUIVALENTS", "EMPLOYER_CODE"},
    {"VEKRQ_JURISDICTION", "EMPLOYER_CODE"},
    {"VEKRQ_JURISDICTION", "JURISDICTION_CODE"},
    {"GRIEVANCE", "EMPLOYER_CODE"},
    {"DOCUMENT", "EMPLOYER_CODE"},
    {"DUES_STRUCTURE", "EMPLOYER_CODE"},
    {"COMMUNICATION_LOG", "EMPLOYER_CODE"},
    {"JOB_REFERRAL_REGISTRATION", "REGISTERED_EMPLOYER_CODE"},
    {"PRO_ASSIGNMENTS", "EMPLOYER_CODE"},
    {"IMPORT_SPECIFICATION", "DEFAULT_EMPLOYER_CODE"},
};

// Money records keep the employer code they were written with.
const char *const keptMoneyTables[] = {"CHARGE", "MEMBER_TRANSACTION", "TRANSACTION_BATCH"};

// Columns that hold an employer code under a name of their own (an employer jurisdiction's
// code is its employer's code).
const char *const employerCodesByOtherNames[] = {"VEKRQ_JURISDICTION.JURISDICTION_CODE"};

// Rows naming the eliminated and the surviving employer, table by table.
const char *const movedTables[] = {"EMPLOYER_OFFICE", "MEMBER",           "EMPLOYMENT_HISTORY",
                                   "JOB_REQUEST",     "EMPLOYER_CONTACT", "WEB_USER",
                                   "EMPLOYER_NOTE",   "EMPLOYER_FLAG",    "EMPLOYER_CONTRACT",
                                   "EMPLOYER_BOND",   "EMPLOYER_ALIAS",   "EMPLOYER_VESSEL",
                                   "WORKSITE"};

} // namespace tst_org_emp_db

// Each slot starts from the same fixture, which init() writes anew. Calls into the employer and
// contract rules use m_a and are checked through separate transactions, so a check sees only what
// was really committed. Slots that add triggers to the schema must drop them again, because init()
// restores rows and not the schema.
class OrgEmpDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void notificationDate_data();
    void notificationDate();
    void deleteRefusedWithHistory();
    void deleteBlanksEmployeesAndDetails();
    void deleteFailureKeepsEmployees();
    void codeChangeCarriesToDetails();
    void mergeMovesEverything();
    void mergeFailureChangesNothing();
    void mergeRefusesSelf();
    void everyEmployerCodeColumnIsCovered();
    void contractChangeUniqueMakesSingleton();
    void contractChangeNewContractAndVariant();
    void contractChangeNoChange();
    void contractChangeFailureKeepsNothing();
    void wizardChecks_data();
    void wizardChecks();
    void variantChoicesExcludeCurrent();
    void webUserNames();
    void webFlagBits();

private:
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    int count(const QString &sql, const std::vector<fb::Value> &params = {});
    QString text(const QString &sql, const std::vector<fb::Value> &params = {});
    // Declared before m_a, so the attachment is destroyed first and the database it is attached to
    // afterwards.
    std::unique_ptr<TestDatabase> m_db;
    fb::Attachment m_a;
};

// Each statement has its own committed transaction. The code under test opens transactions of its
// own and could not see rows or triggers left uncommitted here.
void OrgEmpDbTest::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_a);
    m_a.execute(t, sql, params);
    t.commit();
}

// Opens a new transaction for each question, so it reads the state committed by then. Nothing is
// written, hence no commit.
int OrgEmpDbTest::count(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_a);
    return m_a.queryValue(t, sql, params).toInt();
}

// Trims the value, so padding of a fixed-length column does not disturb a comparison. Callers
// select a single value; where a query has no condition, the fixture holds just one row in that
// table.
QString OrgEmpDbTest::text(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_a);
    return m_a.queryValue(t, sql, params).toString().trimmed();
}

// The database is created once for all slots, since building it is independent of the rows that
// init() replaces.
void OrgEmpDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_a = m_db->attach();
}

// Deletes what an earlier slot may have left, then writes the fixture. Offices, contacts, notes,
// flags, bonds, aliases and worksites are not listed: they have to go with their employer, as the
// fixture inserts the same keys again each time.
void OrgEmpDbTest::init()
{
    // Referring rows go first: transactions before their batch, histories before employers, and
    // contracts last, after the employers whose contract rows name them.
    for (const char *table : {"CHARGE",
                              "MEMBER_TRANSACTION",
                              "TRANSACTION_BATCH",
                              "DISPATCH_COURSE_REQUIREMENTS",
                              "COURSE_EQUIVALENTS",
                              "VEKRQ_JURISDICTION",
                              "GRIEVANCE",
                              "DOCUMENT",
                              "DUES_STRUCTURE",
                              "COMMUNICATION_LOG",
                              "JOB_REFERRAL_REGISTRATION",
                              "PRO_ASSIGNMENTS",
                              "IMPORT_SPECIFICATION",
                              "WEB_USER",
                              "EMPLOYMENT_HISTORY",
                              "JOB_REQUEST",
                              "EMPLOYER_VESSEL",
                              "CONTRACT_VARIANT",
                              "EMPLOYER",
                              "CONTRACT"})
        exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    // Members are removed from key 900 upwards, which covers the fixture's member 901 and leaves
    // lower keys alone. It comes after the loop because registrations, assignments, histories and
    // charges refer to this member.
    exec(QStringLiteral("DELETE FROM MEMBER WHERE MEMBER_TABLE_ID >= 900"));
    // The statements run in the order of the array, which puts employers, contracts and the batch
    // ahead of the rows that name them.
    for (const char *sql : tst_org_emp_db::fixture)
        exec(QString::fromUtf8(sql));
}

// The notice falls on the 15th of the expiry month when the expiry day is the 15th or later,
// otherwise on the 15th of the month before. An expiry date in the past is first moved to its next
// anniversary as seen from today.
void OrgEmpDbTest::notificationDate_data()
{
    QTest::addColumn<QDate>("expire");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("expected");
    const QDate today(2026, 6, 1);
    QTest::newRow("future, day 20") << QDate(2027, 3, 20) << today << QDate(2027, 3, 15);
    // The boundary case: an expiry on the 15th itself still gives the 15th of the same month,
    // while the 10th in the next row falls back to 15 February.
    QTest::newRow("future, day 15") << QDate(2027, 3, 15) << today << QDate(2027, 3, 15);
    QTest::newRow("future, day 10") << QDate(2027, 3, 10) << today << QDate(2027, 2, 15);
    // Seen from 1 June 2026 the anniversary of 10 March has passed, so 10 March 2027 counts, and
    // day 10 moves the notice to 15 February 2027.
    QTest::newRow("past, anniversary passed") << QDate(2025, 3, 10) << today << QDate(2027, 2, 15);
    // Here the anniversary, 10 March 2026, is nine days ahead and is used as it stands. The notice
    // of 15 February 2026 then lies before today, which the rule accepts.
    QTest::newRow("past, anniversary ahead")
        << QDate(2025, 3, 10) << QDate(2026, 3, 1) << QDate(2026, 2, 15);
    // Going back a month from January must also go back a year: the next anniversary is 10 January
    // 2027 and the notice is 15 December 2026.
    QTest::newRow("past, 10 January") << QDate(2024, 1, 10) << today << QDate(2026, 12, 15);
    // 2026 has no 29 February. The result must still be a valid date in that year, 15 February
    // 2026.
    QTest::newRow("29 February, plain year")
        << QDate(2024, 2, 29) << QDate(2026, 1, 5) << QDate(2026, 2, 15);
    // On 1 March 2027 that year's anniversary counts as passed, so the next one is 29 February
    // 2028, a real date again, with the notice on 15 February 2028.
    QTest::newRow("29 February passed into a leap year")
        << QDate(2020, 2, 29) << QDate(2027, 3, 1) << QDate(2028, 2, 15);
    QTest::newRow("no date") << QDate() << today << QDate();
    // In a day count that starts at 0 on 30 December 1899, 9 April 1900 is day 100. Such an early
    // date is treated like no date at all and gives an invalid QDate.
    QTest::newRow("day 100 of the count") << QDate(1900, 4, 9) << today << QDate();
}

// Runs once for each row of the table above. Today is passed in as a parameter, so the results do
// not change with the calendar.
void OrgEmpDbTest::notificationDate()
{
    QFETCH(QDate, expire);
    QFETCH(QDate, today);
    QFETCH(QDate, expected);
    QCOMPARE(ContractNotificationDate(expire, today), expected);
}

// The fixture gives BAD one employment history row, and that alone blocks the delete. The later
// checks show that the refusal comes before any change: the member still names BAD and the
// employer still exists.
void OrgEmpDbTest::deleteRefusedWithHistory()
{
    QCOMPARE(EmploymentHistoryCount(m_a, QStringLiteral("BAD")), 1);
    try {
        DeleteEmployer(m_a, QStringLiteral("BAD"), true);
        // Reached only when DeleteEmployer returns normally, which would mean that the history did
        // not stop it.
        QFAIL("delete with history went ahead");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), employer_messages::SHistoryExists);
    }
    QCOMPARE(text(QStringLiteral("SELECT EMPLOYER_CODE FROM MEMBER WHERE MEMBER_TABLE_ID = 901")),
             QStringLiteral("BAD"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM EMPLOYER WHERE EMPLOYER_CODE = 'BAD'")), 1);
}

void OrgEmpDbTest::deleteBlanksEmployeesAndDetails()
{
    // Without this the history row would refuse the delete, as the previous slot shows. The other
    // rows naming BAD do not stand in the way.
    exec(QStringLiteral("DELETE FROM EMPLOYMENT_HISTORY"));
    DeleteEmployer(m_a, QStringLiteral("BAD"), true);
    // The member is kept and only loses the employer code; text() returns an empty string for the
    // blanked column.
    QVERIFY(text(QStringLiteral("SELECT EMPLOYER_CODE FROM MEMBER WHERE MEMBER_TABLE_ID = 901"))
                .isEmpty());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM EMPLOYER WHERE EMPLOYER_CODE = 'BAD'")), 0);
    for (const char *table :
         {"EMPLOYER_OFFICE", "EMPLOYER_CONTACT", "WEB_USER", "EMPLOYER_NOTE", "EMPLOYER_FLAG",
          "EMPLOYER_CONTRACT", "EMPLOYER_BOND", "EMPLOYER_ALIAS", "EMPLOYER_VESSEL", "WORKSITE"})
        QVERIFY2(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE EMPLOYER_CODE = 'BAD'")
                           .arg(QLatin1String(table))) == 0,
                 table);
    // GOOD shares the contract DECK with BAD, so its remaining row shows that the delete was
    // limited to the one employer.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM EMPLOYER_CONTRACT "
                                  "WHERE EMPLOYER_CODE = 'GOOD'")),
             1);
    // Its own course requirements, equivalents, dues rates and jurisdictions go with it; an
    // import no longer fills it in; other records and money keep the code as written.
    for (const char *table : {"DISPATCH_COURSE_REQUIREMENTS", "COURSE_EQUIVALENTS",
                              "DUES_STRUCTURE", "VEKRQ_JURISDICTION"})
        QVERIFY2(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE EMPLOYER_CODE = 'BAD'")
                           .arg(QLatin1String(table))) == 0,
                 table);
    // The import specification itself survives with its default employer set to NULL, so it no
    // longer refers to a code that is gone.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM IMPORT_SPECIFICATION WHERE "
                                  "DEFAULT_EMPLOYER_CODE IS NULL")),
             1);
    // Exactly one row for each of these is what the fixture wrote: they still carry BAD although
    // no such employer exists any more.
    for (const char *table : {"GRIEVANCE", "DOCUMENT", "COMMUNICATION_LOG", "PRO_ASSIGNMENTS",
                              "CHARGE", "MEMBER_TRANSACTION", "TRANSACTION_BATCH"})
        QVERIFY2(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE EMPLOYER_CODE = 'BAD'")
                           .arg(QLatin1String(table))) == 1,
                 table);
}

void OrgEmpDbTest::deleteFailureKeepsEmployees()
{
    // The employees are cleared only together with the delete itself.
    exec(QStringLiteral("DELETE FROM EMPLOYMENT_HISTORY"));
    exec(QStringLiteral("CREATE EXCEPTION E_TEST_NO_DELETE 'no delete'"));
    // The trigger makes the delete of the employer row itself fail. By then the member's code may
    // already have been cleared, so the test shows whether both steps share one transaction.
    exec(QStringLiteral("CREATE TRIGGER TEST_NO_DELETE FOR EMPLOYER BEFORE DELETE AS "
                        "BEGIN EXCEPTION E_TEST_NO_DELETE; END"));
    // The guard drops the trigger even when a check below returns early; left in place, it would
    // stop init() from deleting employers in the slots that follow. The trigger goes before the
    // exception because it uses it.
    const auto drop = qScopeGuard([this] {
        exec(QStringLiteral("DROP TRIGGER TEST_NO_DELETE"));
        exec(QStringLiteral("DROP EXCEPTION E_TEST_NO_DELETE"));
    });
    QVERIFY_THROWS_EXCEPTION(Exception, DeleteEmployer(m_a, QStringLiteral("BAD"), true));
    // The member must still name BAD: had the clearing been committed separately, the code would
    // be blank although the employer still exists.
    QCOMPARE(text(QStringLiteral("SELECT EMPLOYER_CODE FROM MEMBER WHERE MEMBER_TABLE_ID = 901")),
             QStringLiteral("BAD"));
}

void OrgEmpDbTest::codeChangeCarriesToDetails()
{
    // A plain UPDATE, with no call into the employer rules: the new code has to reach the other
    // tables through the database's own foreign keys and triggers.
    exec(
        QStringLiteral("UPDATE EMPLOYER SET EMPLOYER_CODE = 'BETTER' WHERE EMPLOYER_CODE = 'BAD'"));
    for (const char *table : tst_org_emp_db::movedTables)
        QVERIFY2(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE EMPLOYER_CODE = 'BAD'")
                           .arg(QLatin1String(table))) == 0,
                 table);
    // The bond refers to both employer and contract, so finding B-7 under BETTER shows that the
    // row moved along and was not dropped or replaced.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM EMPLOYER_BOND WHERE EMPLOYER_CODE = "
                                  "'BETTER' AND BOND_NUMBER = 'B-7'")),
             1);
    QCOMPARE(text(QStringLiteral("SELECT EMPLOYER_CODE FROM EMPLOYMENT_HISTORY")),
             QStringLiteral("BETTER"));
    for (const auto &[table, column] : tst_org_emp_db::followingColumns) {
        // The first arg call fills only the table and column and leaves %3 in the text, so the
        // same pattern serves for the old and the new code.
        const QString where = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = '%3'")
                                  .arg(QLatin1String(table), QLatin1String(column));
        const QString name = QLatin1String(table) + u'.' + QLatin1String(column);
        QVERIFY2(count(where.arg(QStringLiteral("BAD"))) == 0, qPrintable(name));
        // The first check alone would also pass if the rows had been deleted or blanked, so the
        // new code must be present too. At least one is asked because tables differ: course
        // requirements have two such rows, grievances one.
        QVERIFY2(count(where.arg(QStringLiteral("BETTER"))) >= 1, qPrintable(name));
    }
    // The one row in each money table must still say BAD after the rename, the opposite of what
    // the loop before it demands.
    for (const char *table : tst_org_emp_db::keptMoneyTables)
        QVERIFY2(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE EMPLOYER_CODE = 'BAD'")
                           .arg(QLatin1String(table))) == 1,
                 table);
}

// The survivor comes first in the call and the eliminated employer second. The fixture gives BAD a
// row in each moved table and lets it overlap with GOOD in contracts, vessels and course
// requirements, so plain moves and duplicates are both covered.
void OrgEmpDbTest::mergeMovesEverything()
{
    MergeEmployer(m_a, QStringLiteral("GOOD"), QStringLiteral("BAD"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM EMPLOYER WHERE EMPLOYER_CODE = 'BAD'")), 0);
    for (const char *table : tst_org_emp_db::movedTables)
        QVERIFY2(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE EMPLOYER_CODE = 'BAD'")
                           .arg(QLatin1String(table))) == 0,
                 table);
    const auto good = [this](const char *table) {
        return count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE EMPLOYER_CODE = 'GOOD'")
                         .arg(QLatin1String(table)));
    };
    QCOMPARE(good("EMPLOYER_OFFICE"), 2);
    // Both employers had a MAIN office. Both offices are kept, which gives two, but only one may
    // remain MAIN, so the moved office has to give up that type.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM EMPLOYER_OFFICE WHERE OFFICE_TYPE_CODE = "
                                  "'MAIN' AND EMPLOYER_CODE = 'GOOD'")),
             1);
    // GOOD had no rows in these tables, so the single row found in each is the one that came from
    // BAD.
    for (const char *table :
         {"MEMBER", "EMPLOYMENT_HISTORY", "JOB_REQUEST", "EMPLOYER_CONTACT", "WEB_USER",
          "EMPLOYER_NOTE", "EMPLOYER_FLAG", "EMPLOYER_BOND", "WORKSITE"})
        QVERIFY2(good(table) == 1, table);
    QCOMPARE(good("EMPLOYER_CONTRACT"), 2); // DECK kept once, ENGINE moved with its bond
    QCOMPARE(good("EMPLOYER_VESSEL"), 2);   // V1 kept once, V2 moved
    // Two aliases are expected: Bad Ships, which BAD already had, and Bad Shipping, the eliminated
    // employer's own name, added so that it can still be found.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM EMPLOYER_ALIAS WHERE EMPLOYER_CODE = "
                                  "'GOOD' AND EMPLOYER_NAME IN ('Bad Shipping', 'Bad Ships')")),
             2);
    for (const auto &[table, column] : tst_org_emp_db::followingColumns) {
        const QString where = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = '%3'")
                                  .arg(QLatin1String(table), QLatin1String(column));
        const QString name = QLatin1String(table) + u'.' + QLatin1String(column);
        QVERIFY2(count(where.arg(QStringLiteral("BAD"))) == 0, qPrintable(name));
        QVERIFY2(count(where.arg(QStringLiteral("GOOD"))) >= 1, qPrintable(name));
    }
    // V1 was the survivor's already, V2 moved; the division's jurisdiction is the survivor's.
    QCOMPARE(good("DISPATCH_COURSE_REQUIREMENTS"), 2);
    // The jurisdiction row holds the employer's code twice, once as its own code and once as the
    // employer reference. Both must change together, and the row must not be doubled.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VEKRQ_JURISDICTION WHERE DIVISION_CODE = "
                                  "'7' AND JURISDICTION_CODE = 'GOOD' AND EMPLOYER_CODE = 'GOOD'")),
             1);
    for (const char *table : tst_org_emp_db::keptMoneyTables)
        QVERIFY2(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE EMPLOYER_CODE = 'BAD'")
                           .arg(QLatin1String(table))) == 1,
                 table);
}

void OrgEmpDbTest::mergeFailureChangesNothing()
{
    // The procedure's last statement fails: what it moved before must be undone.
    exec(QStringLiteral("CREATE EXCEPTION E_TEST_NO_DELETE 'no delete'"));
    exec(QStringLiteral("CREATE TRIGGER TEST_NO_DELETE FOR EMPLOYER BEFORE DELETE AS "
                        "BEGIN EXCEPTION E_TEST_NO_DELETE; END"));
    // Removes the trigger and its exception however the slot ends, because the next init() deletes
    // employers and would fail on them.
    const auto drop = qScopeGuard([this] {
        exec(QStringLiteral("DROP TRIGGER TEST_NO_DELETE"));
        exec(QStringLiteral("DROP EXCEPTION E_TEST_NO_DELETE"));
    });
    QVERIFY_THROWS_EXCEPTION(Exception,
                             MergeEmployer(m_a, QStringLiteral("GOOD"), QStringLiteral("BAD")));
    for (const char *table : tst_org_emp_db::movedTables) {
        if (QByteArray(table) == "EMPLOYER_ALIAS" || QByteArray(table) == "WEB_USER")
            continue;
        // At least one row is asked, not exactly one, because the fixture gives BAD two contracts
        // and two vessels.
        QVERIFY2(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE EMPLOYER_CODE = 'BAD'")
                           .arg(QLatin1String(table))) >= 1,
                 table);
    }
    // The merge would have given GOOD its first aliases, so none here shows that the added name
    // and the moved alias were undone.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM EMPLOYER_ALIAS WHERE EMPLOYER_CODE = "
                                  "'GOOD'")),
             0);
    // Office 2 is the one of BAD whose type a completed merge changes; finding MAIN again shows
    // that changes within a row were undone as well as moves.
    QCOMPARE(text(QStringLiteral("SELECT OFFICE_TYPE_CODE FROM EMPLOYER_OFFICE "
                                 "WHERE EMPLOYER_OFFICE_TABLE_ID = 2")),
             QStringLiteral("MAIN"));
}

// Covers two refusals: an employer merged into itself, and a survivor that does not exist. A merge
// ends by deleting the eliminated employer, so letting either through would lose BAD without a
// target for its rows.
void OrgEmpDbTest::mergeRefusesSelf()
{
    QVERIFY_THROWS_EXCEPTION(Exception,
                             MergeEmployer(m_a, QStringLiteral("BAD"), QStringLiteral("BAD")));
    QVERIFY_THROWS_EXCEPTION(Exception,
                             MergeEmployer(m_a, QStringLiteral("NOBODY"), QStringLiteral("BAD")));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM EMPLOYER WHERE EMPLOYER_CODE = 'BAD'")), 1);
}

// Compares the schema with the rename and merge code, so a column added later that holds an
// employer code fails here until both handle it, or until its table is listed as a money table.
void OrgEmpDbTest::everyEmployerCodeColumnIsCovered()
{
    // Every column of a table that holds an employer code, as the schema says: named
    // EMPLOYER_CODE or ..._EMPLOYER_CODE and text as long as the employer's code, or part of a
    // foreign key to EMPLOYER; and the columns that hold it under another name.
    fb::Transaction t(m_a);
    // Copies the first column of a result into trimmed strings, so the lists stay usable after the
    // transaction ends. The queries below share the one transaction.
    const auto column = [&](const QString &sql) {
        QStringList found;
        for (const fb::Value &v : m_a.queryColumn(t, sql))
            found << v.toString().trimmed();
        return found;
    };
    // The length is read from the schema and not written as a number, so the rule still fits if
    // the employer code is made longer.
    const int codeLength =
        m_a.queryValue(t, QStringLiteral("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS "
                                         "RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                                         "RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = "
                                         "'EMPLOYER' AND RF.RDB$FIELD_NAME = 'EMPLOYER_CODE'"))
            .toInt();
    // The common part of the search: ordinary user tables only, no system tables and no views, and
    // not EMPLOYER itself, whose own column is the source of the codes.
    const QString tableColumns = QStringLiteral(
        "SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) FROM "
        "RDB$RELATION_FIELDS RF JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
        "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL "
        "AND R.RDB$RELATION_TYPE = 0 AND RF.RDB$RELATION_NAME <> 'EMPLOYER' ");
    // An underscore is a wildcard in LIKE, so both are escaped to match literally. The type and
    // length limits drop columns with a fitting name that cannot hold a whole code, such as
    // IMPORT_SPECIFICATION.SET_EMPLOYER_CODE, checked at the end.
    QStringList columns = column(
        tableColumns +
        QStringLiteral("AND (TRIM(RF.RDB$FIELD_NAME) = 'EMPLOYER_CODE' OR TRIM(RF.RDB$FIELD_NAME) "
                       "LIKE '%\\_EMPLOYER\\_CODE' ESCAPE '\\') AND F.RDB$FIELD_TYPE IN (14, 37) "
                       "AND F.RDB$CHARACTER_LENGTH >= %1")
            .arg(codeLength));
    // Adds the columns of foreign keys that point to EMPLOYER, whatever their names, by following
    // the constraint to its index segments.
    columns << column(QStringLiteral(
        "SELECT TRIM(C.RDB$RELATION_NAME) || '.' || TRIM(S.RDB$FIELD_NAME) FROM "
        "RDB$RELATION_CONSTRAINTS C JOIN RDB$REF_CONSTRAINTS RC ON RC.RDB$CONSTRAINT_NAME = "
        "C.RDB$CONSTRAINT_NAME JOIN RDB$RELATION_CONSTRAINTS P ON P.RDB$CONSTRAINT_NAME = "
        "RC.RDB$CONST_NAME_UQ JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
        "WHERE P.RDB$RELATION_NAME = 'EMPLOYER'"));
    for (const char *other : tst_org_emp_db::employerCodesByOtherNames)
        columns << QLatin1String(other);
    // A column can be found by name and by foreign key alike; it should be judged and reported
    // once, in a stable order.
    columns.removeDuplicates();
    columns.sort();

    // Moved: a routine's statements name the column, or a foreign key carries its update.
    const QStringList cascaded = column(QStringLiteral(
        "SELECT TRIM(C.RDB$RELATION_NAME) || '.' || TRIM(S.RDB$FIELD_NAME) FROM "
        "RDB$RELATION_CONSTRAINTS C JOIN RDB$REF_CONSTRAINTS RC ON RC.RDB$CONSTRAINT_NAME = "
        "C.RDB$CONSTRAINT_NAME JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
        "WHERE RC.RDB$UPDATE_RULE = 'CASCADE'"));
    // Lists the table columns a trigger or procedure depends on, as the database recorded them.
    // Entries without a field name concern a whole object and are left out. This shows that a
    // routine mentions a column, while the rename and merge slots above check the resulting
    // values.
    const auto named = [&](const char *routine) {
        return column(QStringLiteral("SELECT TRIM(RDB$DEPENDED_ON_NAME) || '.' || "
                                     "TRIM(RDB$FIELD_NAME) FROM RDB$DEPENDENCIES WHERE "
                                     "RDB$DEPENDENT_NAME = '%1' AND RDB$FIELD_NAME IS NOT NULL")
                          .arg(QLatin1String(routine)));
    };
    // The trigger stands for the rename and the procedure for the merge. They are kept apart
    // because a column can be handled by one and forgotten by the other.
    const QStringList renamed = named("EMPLOYER_RECORDS_AU");
    const QStringList merged = named("MERGE_EMPLOYER");
    t.commit();

    QStringList uncovered;
    QStringList moneyFound;
    for (const QString &c : columns) {
        // The entries have the form TABLE.COLUMN, so the part before the dot decides whether the
        // column belongs to a money table.
        const QString table = c.section(u'.', 0, 0);
        const bool money = std::any_of(std::begin(tst_org_emp_db::keptMoneyTables),
                                       std::end(tst_org_emp_db::keptMoneyTables),
                                       [&](const char *m) { return table == QLatin1String(m); });
        // A cascading key counts for both, while a column named only in the trigger or only in the
        // procedure covers just its own case.
        const bool followsRename = renamed.contains(c) || cascaded.contains(c);
        const bool followsMerge = merged.contains(c) || cascaded.contains(c);
        // For money tables the rule is turned round: being reached by the rename or the merge is
        // the error, because these rows keep the code they were written with.
        if (money) {
            moneyFound << table;
            if (followsRename || followsMerge)
                uncovered << c + QStringLiteral(" (money record, must keep its code)");
        } else if (!followsRename || !followsMerge) {
            // The note names the first gap: a column that is renamed but not merged says so, and
            // one that lacks both is reported as not renamed.
            uncovered << c + (followsRename ? QStringLiteral(" (not merged)")
                                            : QStringLiteral(" (not renamed)"));
        }
    }
    QVERIFY2(uncovered.isEmpty(), qPrintable(QStringLiteral("Employer codes left behind: ") +
                                             uncovered.join(QStringLiteral(", "))));
    // The rule finds what it must: the money tables named above and the records of every kind.
    moneyFound.removeDuplicates();
    moneyFound.sort();
    // These checks guard the search itself. If a catalog query found nothing, the list of
    // uncovered columns would be empty and the test would pass without having examined a single
    // column.
    QCOMPARE(moneyFound, (QStringList{"CHARGE", "MEMBER_TRANSACTION", "TRANSACTION_BATCH"}));
    for (const auto &[table, name] : tst_org_emp_db::followingColumns)
        QVERIFY2(columns.contains(QLatin1String(table) + u'.' + QLatin1String(name)), table);
    QVERIFY(columns.contains(QStringLiteral("EMPLOYER_VESSEL.EMPLOYER_CODE")));
    QVERIFY(columns.contains(QStringLiteral("EMPLOYER_BOND.EMPLOYER_CODE")));
    QVERIFY(!columns.contains(QStringLiteral("IMPORT_SPECIFICATION.SET_EMPLOYER_CODE")));
}

// A contract kept but marked unique for the contractor gets a variant named after the employer:
// contract ENGINE, variant BAD, with SINGLETON set to T. The returned pair must match what the
// employer's contract row now holds.
void OrgEmpDbTest::contractChangeUniqueMakesSingleton()
{
    ContractChangeRequest r;
    r.EmployerCode = QStringLiteral("BAD");
    r.ExistingContract = QStringLiteral("ENGINE");
    r.Contract = ContractChoice::Keep;
    r.UniqueForContractor = true;
    const ContractPair pair = ApplyContractChange(m_a, r);
    QCOMPARE(pair.Contract, QStringLiteral("ENGINE"));
    QCOMPARE(pair.Variant, QStringLiteral("BAD"));
    QCOMPARE(text(QStringLiteral("SELECT SINGLETON FROM CONTRACT_VARIANT WHERE CONTRACT_CODE = "
                                 "'ENGINE' AND VARIANT_CODE = 'BAD'")),
             QStringLiteral("T"));
    QCOMPARE(text(QStringLiteral("SELECT VARIANT_CODE FROM EMPLOYER_CONTRACT WHERE EMPLOYER_CODE "
                                 "= 'BAD' AND CONTRACT_CODE = 'ENGINE'")),
             QStringLiteral("BAD"));
    // Again, now that the variant exists: no second variant row.
    exec(QStringLiteral("UPDATE EMPLOYER_CONTRACT SET VARIANT_CODE = NULL "
                        "WHERE EMPLOYER_CODE = 'BAD' AND CONTRACT_CODE = 'ENGINE'"));
    ApplyContractChange(m_a, r);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CONTRACT_VARIANT")), 1);
}

void OrgEmpDbTest::contractChangeNewContractAndVariant()
{
    // Note and flag are tied to the old contract first; otherwise they would have nothing to carry
    // over to the new one.
    exec(QStringLiteral("UPDATE EMPLOYER_NOTE SET CONTRACT_CODE = 'ENGINE'"));
    exec(QStringLiteral("UPDATE EMPLOYER_FLAG SET CONTRACT_CODE = 'ENGINE'"));
    ContractChangeRequest r;
    r.EmployerCode = QStringLiteral("BAD");
    r.ExistingContract = QStringLiteral("ENGINE");
    // Both contract and variant are new, so the call has to create TUG 2026, then its variant
    // NIGHT, and only then move the employer's rows to them.
    r.Contract = ContractChoice::CreateNew;
    r.ContractCode = QStringLiteral("TUG 2026");
    r.UniqueForContractor = false;
    r.Variant = VariantChoice::MakeNew;
    r.VariantCode = QStringLiteral("NIGHT");
    ApplyContractChange(m_a, r);
    QCOMPARE(
        count(QStringLiteral("SELECT COUNT(*) FROM CONTRACT WHERE CONTRACT_CODE = 'TUG 2026'")), 1);
    // The same column as in the singleton slot, now F, because the variant was not asked to be
    // unique to this contractor.
    QCOMPARE(text(QStringLiteral("SELECT SINGLETON FROM CONTRACT_VARIANT WHERE CONTRACT_CODE = "
                                 "'TUG 2026' AND VARIANT_CODE = 'NIGHT'")),
             QStringLiteral("F"));
    // The join finds a row only if contract and bond both moved to TUG 2026 for BAD. A bond left
    // on ENGINE would give 0.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM EMPLOYER_CONTRACT C JOIN EMPLOYER_BOND B "
                                  "ON B.EMPLOYER_CODE = C.EMPLOYER_CODE AND B.CONTRACT_CODE = "
                                  "C.CONTRACT_CODE WHERE C.EMPLOYER_CODE = 'BAD' AND "
                                  "C.CONTRACT_CODE = 'TUG 2026' AND C.VARIANT_CODE = 'NIGHT'")),
             1);
    QCOMPARE(text(QStringLiteral("SELECT CONTRACT_CODE FROM EMPLOYER_NOTE")),
             QStringLiteral("TUG 2026"));
    QCOMPARE(text(QStringLiteral("SELECT CONTRACT_CODE FROM EMPLOYER_FLAG")),
             QStringLiteral("TUG 2026"));
}

void OrgEmpDbTest::contractChangeNoChange()
{
    // The variant row and the employer's link to it are written first, so that DAY is both the
    // current state and a valid choice in the request.
    exec(QStringLiteral("INSERT INTO CONTRACT_VARIANT (CONTRACT_VARIANT_TABLE_ID, CONTRACT_CODE, "
                        "VARIANT_CODE) VALUES (1, 'ENGINE', 'DAY')"));
    exec(QStringLiteral("UPDATE EMPLOYER_CONTRACT SET VARIANT_CODE = 'DAY' "
                        "WHERE EMPLOYER_CODE = 'BAD' AND CONTRACT_CODE = 'ENGINE'"));
    ContractChangeRequest r;
    r.EmployerCode = QStringLiteral("BAD");
    r.ExistingContract = QStringLiteral("ENGINE");
    r.ExistingVariant = QStringLiteral("DAY");
    r.Contract = ContractChoice::Keep;
    r.UniqueForContractor = false;
    // Keeping ENGINE and choosing DAY again asks for the pair ENGINE and DAY that is already
    // there. This must be refused with its own message, not quietly accepted.
    r.Variant = VariantChoice::ChangeToExisting;
    r.VariantCode = QStringLiteral("DAY");
    try {
        ApplyContractChange(m_a, r);
        QFAIL("an unchanged pair was applied");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), changecontract_messages::SNoChanges);
    }
}

void OrgEmpDbTest::contractChangeFailureKeepsNothing()
{
    // The employer already has DECK: FIX_CONTRACT refuses after the new variant was inserted.
    ContractChangeRequest r;
    r.EmployerCode = QStringLiteral("BAD");
    r.ExistingContract = QStringLiteral("ENGINE");
    r.Contract = ContractChoice::ChangeToExisting;
    r.ContractCode = QStringLiteral("DECK");
    // Being unique for the contractor makes the call insert a variant before the procedure runs.
    // That row must have vanished again after the refusal, hence the count of 0.
    r.UniqueForContractor = true;
    QVERIFY_THROWS_EXCEPTION(Exception, ApplyContractChange(m_a, r));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CONTRACT_VARIANT")), 0);
    // A new contract is undone as well when the procedure fails in its last statement.
    exec(QStringLiteral("UPDATE EMPLOYER_FLAG SET CONTRACT_CODE = 'ENGINE'"));
    exec(QStringLiteral("CREATE EXCEPTION E_TEST_NO_FLAG 'no flag'"));
    exec(QStringLiteral("CREATE TRIGGER TEST_NO_FLAG FOR EMPLOYER_FLAG BEFORE UPDATE AS "
                        "BEGIN EXCEPTION E_TEST_NO_FLAG; END"));
    // The trigger is dropped before the exception it uses. Without the guard a failed check would
    // leave it behind, and flag updates in later slots would fail.
    const auto drop = qScopeGuard([this] {
        exec(QStringLiteral("DROP TRIGGER TEST_NO_FLAG"));
        exec(QStringLiteral("DROP EXCEPTION E_TEST_NO_FLAG"));
    });
    // The request is reused with only the contract part changed, so it is still unique for the
    // contractor: contract FRESH and its variant are both inserted before the failure and both
    // must be gone afterwards.
    r.Contract = ContractChoice::CreateNew;
    r.ContractCode = QStringLiteral("FRESH");
    QVERIFY_THROWS_EXCEPTION(Exception, ApplyContractChange(m_a, r));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CONTRACT WHERE CONTRACT_CODE = 'FRESH'")),
             0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CONTRACT_VARIANT")), 0);
    // The employer must still have ENGINE, so the failed change took nothing away either.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM EMPLOYER_CONTRACT WHERE EMPLOYER_CODE = "
                                  "'BAD' AND CONTRACT_CODE = 'ENGINE'")),
             1);
}

// One table serves both wizard pages. The flag selects the page, and the integer holds a
// ContractChoice or a VariantChoice accordingly. An empty expected text means that the page has no
// objection.
void OrgEmpDbTest::wizardChecks_data()
{
    namespace m = changecontract_messages;
    QTest::addColumn<bool>("variantPage");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("existing contract missing") << false << int(ContractChoice::ChangeToExisting)
                                               << QString() << m::SExistingContractMissing;
    // The code is a single space: a blank entry counts as missing, the same as an empty one.
    QTest::newRow("new contract missing")
        << false << int(ContractChoice::CreateNew) << QStringLiteral(" ") << m::SNewContractMissing;
    // DECK comes from the fixture. The existing variant DAY used further down is inserted by the
    // test function itself.
    QTest::newRow("new contract exists")
        << false << int(ContractChoice::CreateNew) << QStringLiteral("DECK") << m::SContractExists;
    QTest::newRow("new contract fine")
        << false << int(ContractChoice::CreateNew) << QStringLiteral("NEW") << QString();
    QTest::newRow("keep") << false << int(ContractChoice::Keep) << QString() << QString();
    QTest::newRow("variant missing")
        << true << int(VariantChoice::ChangeToExisting) << QString() << m::SVariantMissing;
    QTest::newRow("new variant missing")
        << true << int(VariantChoice::MakeNew) << QString() << m::SNewVariantMissing;
    QTest::newRow("new variant exists")
        << true << int(VariantChoice::MakeNew) << QStringLiteral("DAY") << m::SVariantExists;
    QTest::newRow("new variant fine")
        << true << int(VariantChoice::MakeNew) << QStringLiteral("DUSK") << QString();
    QTest::newRow("blank") << true << int(VariantChoice::LeaveBlank) << QString() << QString();
}

void OrgEmpDbTest::wizardChecks()
{
    QFETCH(bool, variantPage);
    QFETCH(int, choice);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    // init() runs before each data row and removes the variants, so this insert can use the same
    // key every time.
    exec(QStringLiteral("INSERT INTO CONTRACT_VARIANT (CONTRACT_VARIANT_TABLE_ID, CONTRACT_CODE, "
                        "VARIANT_CODE) VALUES (1, 'DECK', 'DAY')"));
    // The variant page is checked for contract DECK, the one that owns DAY. The contract page
    // needs no such context, since a contract code stands by itself.
    const QString message =
        variantPage ? CheckVariantPage(m_a, QStringLiteral("DECK"), VariantChoice(choice), code)
                    : CheckContractPage(m_a, ContractChoice(choice), code);
    QCOMPARE(message, expected);
}

void OrgEmpDbTest::variantChoicesExcludeCurrent()
{
    exec(QStringLiteral("INSERT INTO CONTRACT_VARIANT (CONTRACT_VARIANT_TABLE_ID, CONTRACT_CODE, "
                        "VARIANT_CODE) VALUES (1, 'DECK', 'DAY')"));
    // The doubled quote is SQL for a single one, so the code is O'NIGHT. It checks that a name
    // with a quote can be excluded as the current variant and also listed.
    exec(QStringLiteral("INSERT INTO CONTRACT_VARIANT (CONTRACT_VARIANT_TABLE_ID, CONTRACT_CODE, "
                        "VARIANT_CODE) VALUES (2, 'DECK', 'O''NIGHT')"));
    exec(QStringLiteral("INSERT INTO CONTRACT_VARIANT (CONTRACT_VARIANT_TABLE_ID, CONTRACT_CODE, "
                        "VARIANT_CODE) VALUES (3, 'DECK', NULL)"));
    // With O'NIGHT as the current variant the choices are the blank one, stored as NULL and listed
    // first as an empty string, and DAY. With a blank current variant it is the NULL row that is
    // left out.
    QCOMPARE(VariantChoices(m_a, QStringLiteral("DECK"), QStringLiteral("O'NIGHT")),
             (QStringList{QString(), QStringLiteral("DAY")}));
    QCOMPARE(VariantChoices(m_a, QStringLiteral("DECK"), QString()),
             (QStringList{QStringLiteral("DAY"), QStringLiteral("O'NIGHT")}));
    // ENGINE has no variants and gives an empty list, without even a blank entry.
    QCOMPARE(VariantChoices(m_a, QStringLiteral("ENGINE")), QStringList());
    // BAD already has both contracts of the fixture, so nothing is left to choose; GOOD has only
    // DECK and is offered ENGINE.
    QCOMPARE(ContractChoices(m_a, QStringLiteral("BAD")), QStringList());
    QCOMPARE(ContractChoices(m_a, QStringLiteral("GOOD")), QStringList{QStringLiteral("ENGINE")});
}

void OrgEmpDbTest::webUserNames()
{
    // An e-mail address becomes the name after trimming and conversion to capitals. The domain is
    // not used in this case, and a null check function is accepted.
    QCOMPARE(NewWebUserName(QStringLiteral(" pat@ship.test "), QStringLiteral("x.test"), nullptr),
             QStringLiteral("PAT@SHIP.TEST"));
    // A taken e-mail name cannot be replaced by another draw, as a number could, so it is an
    // error.
    QVERIFY_THROWS_EXCEPTION(Exception, NewWebUserName(QStringLiteral("pat@ship.test"), QString(),
                                                       [](const QString &) { return true; }));
    // Without e-mail: a number and the domain, drawn again while the name is taken.
    QSet<QString> seen;
    int asked = 0;
    const QString name =
        NewWebUserName(QString(), QStringLiteral("union.test"), [&](const QString &candidate) {
            seen.insert(candidate);
            // The check answers "taken" for the first two candidates and "free" for the third:
            // asked goes 1, 2, 3, and only 3 < 3 is false. Exactly three calls are therefore
            // expected.
            return ++asked < 3;
        });
    QCOMPARE(asked, 3);
    // The returned name must be one that was offered to the check, not one made up after it. Its
    // form is one to five digits and the domain as given, with no conversion to capitals.
    QVERIFY(seen.contains(name));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{1,5}@union\\.test$")).match(name).hasMatch());
}

void OrgEmpDbTest::webFlagBits()
{
    // Generated passwords are the online subsystem's (its account tests cover them); the
    // contact editor's flag bit is set and cleared alone.
    QCOMPARE(WithFlagBit(1 | 512, EmployerAdminBit, true), 1 | 256 | 512);
    QCOMPARE(WithFlagBit(1 | 256, EmployerAdminBit, false), 1);
}

// The slots use only the database and core classes, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(OrgEmpDbTest)
#include "tst_org_emp_db.moc"
