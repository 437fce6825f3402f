/*
 * Builds a database filled with 300 demo members and checks by SQL that its tables, procedures and
 * demo rows fit together. Most tests read that one shared database, each through its own
 * attachment and transaction; the tests that add rows for dues and initiation fees roll them back,
 * so the next data row starts from the same state. Two tests that need other demo options fill
 * databases of their own. Most demo checks count: a query for rows that break a rule must give 0,
 * and a query for an example must give more than 0.
 */
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "schema/DatabaseBuilder.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>

// Qt Test runs the private slots in the order declared, with initTestCase first and
// cleanupTestCase last. A slot whose name ends in _data is no test itself; it fills the table for
// the test of the same name, which then runs once per row.
class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tablesTheAccessLayerReads_data();
    void tablesTheAccessLayerReads();
    void registerCurrentUserRecordsTheSession();
    void demoDataIsPlausible();
    void demoNumbersGoOnAfterItsRows();
    void demoDataRepeatsForTheSameSeed();
    void demoOfficeCoversTheMemberWindow();
    void demoPairSharesTheEncryptedId();
    void demoOfficeHasProcessesNoneDue();
    void demoActiveMembersHaveFilledPages();
    void demoActiveMembersHaveDocuments();
    void demoMailingExportListsNamesAndAddresses();
    void duesAmountFromTheStructure_data();
    void duesAmountFromTheStructure();
    void initiationPaid_data();
    void initiationPaid();

private:
    // Null until initTestCase has run; the tests use it without a check. Its contents are shared,
    // so a test that changes rows must undo them or work in a database of its own.
    std::unique_ptr<testsupport::TestDatabase> m_db;
};

void TestSchema::initTestCase()
{
    // The 300 is the member count that demoDataIsPlausible expects, and
    // demoDataRepeatsForTheSameSeed builds its second database with the same arguments. A change
    // here has to be made in both places.
    m_db = std::make_unique<testsupport::TestDatabase>(testsupport::TestDatabase::Where::Embedded,
                                                       true, 300);
}

void TestSchema::cleanupTestCase()
{
    // Destroys the database at the end of the run rather than with the test object. By then each
    // test's attachment is gone, as they are all local variables.
    m_db.reset();
}

void TestSchema::tablesTheAccessLayerReads_data()
{
    QTest::addColumn<QString>("table");
    // The names must be in upper case, since the test compares them exactly with the catalogue,
    // where unquoted names are stored that way.
    for (const char *table : {"ZBV_ROLE_DATA", "SUB_ROLE", "ZBV_APP_ROLE", "OPTION_VALUE",
                              "OPTIONS", "PROCESS_INFORMATION", "MEMBER", "MEMBER_STATUS_CODE"})
        QTest::newRow(table) << QString::fromLatin1(table);
}

void TestSchema::tablesTheAccessLayerReads()
{
    QFETCH(QString, table);
    fb::Attachment attachment = m_db->attach();
    fb::Transaction transaction(attachment);
    // RDB$RELATIONS lists views as well as tables, so a name passes as either. The count is 1 or
    // 0, as relation names are unique.
    const auto count = attachment
                           .queryValue(transaction,
                                       QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                                                      "RDB$RELATION_NAME = ?"),
                                       {table})
                           .toInt64();
    QCOMPARE(count, 1);
}

// The procedure and both checks have to share one attachment: the session row is looked up by
// CURRENT_CONNECTION, and the USER_SESSION context belongs to the connection. From another
// attachment neither would show the name.
void TestSchema::registerCurrentUserRecordsTheSession()
{
    fb::Attachment attachment = m_db->attach();
    fb::Transaction transaction(attachment);
    fb::Statement proc(attachment, transaction,
                       QStringLiteral("EXECUTE PROCEDURE REGISTER_CURRENT_USER(?)"));
    QCOMPARE(proc.paramCount(), 1);
    // The apostrophe would end a string literal if the name were pasted into the SQL text; bound
    // as a parameter it must arrive unchanged in both places read below.
    proc.setValues({QStringLiteral("O'Neil")});
    proc.execute();
    QCOMPARE(attachment
                 .queryValue(transaction,
                             QStringLiteral("SELECT LOCAL_USER_NAME FROM ZBV_USER_SESSION WHERE "
                                            "ATTACHMENT_ID = CURRENT_CONNECTION"))
                 .toString(),
             QStringLiteral("O'Neil"));
    QCOMPARE(attachment
                 .queryValue(transaction, QStringLiteral("SELECT RDB$GET_CONTEXT('USER_SESSION', "
                                                         "'LOCAL_USER_NAME') FROM RDB$DATABASE"))
                 .toString(),
             QStringLiteral("O'Neil"));
    // The only test that commits on the shared database. It also shows that the session row can be
    // committed, not just read inside its own transaction.
    transaction.commit();
}

// A new payment took transaction number 1 beside the demo's 50001 and up: the number
// generator's range "T" starts after the demo's numbers, and so does every key generator.
void TestSchema::demoNumbersGoOnAfterItsRows()
{
    fb::Attachment attachment = m_db->attach();
    fb::Transaction transaction(attachment);
    const auto number = [&](const char *sql) {
        return attachment.queryValue(transaction, QString::fromLatin1(sql)).toInt64();
    };
    // The cast makes MAX compare numbers. Compared as text, 9 would rank above 50001.
    const qint64 lastNumber =
        number("SELECT MAX(CAST(TRANSACTION_NUMBER AS INTEGER)) FROM MEMBER_TRANSACTION");
    QVERIFY(lastNumber > 50000);
    // GEN_ID with a step of 0 reads a generator without moving it. Equality means that the next
    // number drawn is the one straight after the demo's last: with 50120 as the highest, the
    // generator stands at 50120 and hands out 50121.
    QCOMPARE(number("SELECT GEN_ID(G_T_1, 0) FROM RDB$DATABASE"), lastNumber);
    // Here the generator may stand higher than the last key, as gaps in keys do no harm. COALESCE
    // turns the missing maximum of an empty table into 0.
    QVERIFY(number("SELECT GEN_ID(DOCUMENT_TABLE_ID, 0) FROM RDB$DATABASE") >=
            number("SELECT COALESCE(MAX(DOCUMENT_TABLE_ID), 0) FROM DOCUMENT"));
}

void TestSchema::demoDataIsPlausible()
{
    fb::Attachment attachment = m_db->attach();
    fb::Transaction transaction(attachment);
    QCOMPARE(
        attachment.queryValue(transaction, QStringLiteral("SELECT COUNT(*) FROM MEMBER")).toInt64(),
        300);
    // Every member has a known status, and the key generator stands above the keys in use.
    QCOMPARE(
        attachment
            .queryValue(transaction,
                        QStringLiteral("SELECT COUNT(*) FROM MEMBER M WHERE NOT EXISTS (SELECT 1 "
                                       "FROM MEMBER_STATUS_CODE S WHERE S.MEMBER_STATUS_CODE = "
                                       "M.MEMBER_STATUS_CODE)"))
            .toInt64(),
        0);
    QVERIFY(attachment
                .queryValue(transaction,
                            QStringLiteral("SELECT GEN_ID(MEMBER_TABLE_ID, 0) FROM RDB$DATABASE"))
                .toInt64() >=
            attachment
                .queryValue(transaction, QStringLiteral("SELECT MAX(MEMBER_TABLE_ID) FROM MEMBER"))
                .toInt64());
    const auto active =
        attachment
            .queryValue(transaction, QStringLiteral("SELECT COUNT(*) FROM MEMBER WHERE "
                                                    "MEMBER_STATUS_CODE = 'A'"))
            .toInt64();
    // Between 151 and 269 of the 300 members must be active, so that both active and other
    // statuses are well represented. The message shows the actual number when the check fails.
    QVERIFY2(active > 150 && active < 270, qPrintable(QString::number(active)));
    // The clerk's role hides the administrator's tools of the main window.
    QStringList hidden =
        attachment
            .queryValue(transaction, QStringLiteral("SELECT LIST(SUBOBJECT_NAME, ',') FROM "
                                                    "ZBV_ROLE_DATA WHERE ROLE_NAME = 'CLERK' "
                                                    "AND UPPER(OBJECT_NAME) = 'TMAINFORM' AND "
                                                    "BIN_AND(FLAGS, 1) = 1"))
            .toString()
            .split(u',');
    // LIST promises no order, so the names are sorted before the comparison; the expected list has
    // to stay in sorted order too. BIN_AND picks entries by the lowest bit of FLAGS alone: 1 and 3
    // count, 2 does not.
    hidden.sort();
    QCOMPARE(hidden,
             QStringList({"DataSurgery1", "FirebirdManager1", "MenuDesigner1", "Security1"}));
    // Money is exact: credit balances are whole cents.
    QCOMPARE(
        attachment
            .queryValue(transaction,
                        QStringLiteral("SELECT COUNT(*) FROM MEMBER WHERE CREDIT_BALANCE * 100 <> "
                                       "CAST(CREDIT_BALANCE * 100 AS BIGINT)"))
            .toInt64(),
        0);
    // The office's money: closed and open batches, the check-off batch balancing its check, and
    // a charge status that is what the rows give.
    const auto count = [&](const char *sql) {
        return attachment.queryValue(transaction, QString::fromLatin1(sql)).toInt64();
    };
    // Exact counts: a batch added to the demo office, or one closed or reopened, has to be
    // reflected in this line and the next.
    QCOMPARE(count("SELECT COUNT(*) FROM TRANSACTION_BATCH WHERE RECONCILED = 'T'"), 4);
    QCOMPARE(count("SELECT COUNT(*) FROM TRANSACTION_BATCH WHERE RECONCILED = 'F'"), 1);
    QVERIFY(count("SELECT COUNT(*) FROM PAYMENT") > 20);
    // Adds up the payments of each check-off batch through their transactions and expects exactly
    // one batch whose sum equals its check. A batch without payments has a null sum, equals
    // nothing and is not counted.
    QCOMPARE(count("SELECT COUNT(*) FROM TRANSACTION_BATCH B WHERE BATCH_TYPE_CODE = "
                   "'DUES CHECK-OFF' AND CHECK_AMOUNT = (SELECT SUM(P.PAYMENT_AMOUNT) FROM "
                   "PAYMENT P JOIN MEMBER_TRANSACTION T ON T.TRANSACTION_TABLE_ID = "
                   "P.TRANSACTION_TABLE_ID WHERE T.TRANSACTION_BATCH_TABLE_ID = "
                   "B.TRANSACTION_BATCH_TABLE_ID)"),
             1);
    // Keeps the next check from passing on an empty table, where no row could disagree.
    QVERIFY(count("SELECT COUNT(*) FROM MEMBER_CHARGE_STATUS") > 10);
    // Recomputes each stored status with the procedure and counts the rows for which it returns no
    // identical result. A null in one of the three amounts also counts as a difference, since null
    // equals nothing, not even null.
    QCOMPARE(count("SELECT COUNT(*) FROM MEMBER_CHARGE_STATUS S WHERE NOT EXISTS (SELECT 1 FROM "
                   "CALC_MEMBER_CHARGE_STATUS(S.MEMBER_TABLE_ID, S.CHARGE_CODE) C WHERE "
                   "C.CHARGE_BALANCE = S.CHARGE_BALANCE AND C.LY_BALANCE = S.LY_BALANCE AND "
                   "C.YTD_OWED = S.YTD_OWED)"),
             0);
    // Every member lives at a port the office knows.
    QCOMPARE(count("SELECT COUNT(*) FROM MEMBER M WHERE NOT EXISTS (SELECT 1 FROM PORT_CODE P "
                   "WHERE P.PORT_CODE = M.PORT_CODE)"),
             0);
}

void TestSchema::demoDataRepeatsForTheSameSeed()
{
    testsupport::TestDatabase other(testsupport::TestDatabase::Where::Embedded, true, 300);
    // Rows are put in key order before LIST joins them, so both databases give their members in
    // the same sequence. A null in one of the three columns makes the joined text null, and LIST
    // leaves that member out. Other columns are not compared.
    const QString sql =
        QStringLiteral("SELECT LIST(LAST_NAME || FIRST_NAME || MEMBER_ID, ',') FROM "
                       "(SELECT * FROM MEMBER ORDER BY MEMBER_TABLE_ID)");
    fb::Attachment a = m_db->attach();
    fb::Attachment b = other.attach();
    fb::Transaction ta(a);
    fb::Transaction tb(b);
    QCOMPARE(a.queryValue(ta, sql).toString(), b.queryValue(tb, sql).toString());
}

// The dues check at the end compares with <>, so a member whose dues or computed amount is null is
// not counted as a difference; the checks written with NOT EXISTS do count a member whose code is
// null.
void TestSchema::demoOfficeCoversTheMemberWindow()
{
    fb::Attachment attachment = m_db->attach();
    fb::Transaction transaction(attachment);
    const auto count = [&](const char *sql) {
        return attachment.queryValue(transaction, QString::fromLatin1(sql)).toInt64();
    };
    // Every division the member window tells apart has members, and the demo user sees them all.
    QCOMPARE(count("SELECT COUNT(DISTINCT MEMBER_DIVISION_CODE) FROM MEMBER WHERE "
                   "MEMBER_DIVISION_CODE IN ('1', '3', '7', '8', '9')"),
             5);
    // The division must be both in the demo user's list and in the code table. A member whose
    // division lacks either row is counted, and so is one without a division.
    QCOMPARE(count("SELECT COUNT(*) FROM MEMBER M WHERE NOT EXISTS (SELECT 1 FROM "
                   "USER_DIVISION_CODE U JOIN MEMBER_DIVISION_CODE D ON D.MEMBER_DIVISION_CODE "
                   "= U.MEMBER_DIVISION_CODE WHERE U.RDB$USER = 'DEMO' AND "
                   "U.MEMBER_DIVISION_CODE = M.MEMBER_DIVISION_CODE)"),
             0);
    // Offshore members with and without check-off; check-off comes with an offshore employer.
    QVERIFY(count("SELECT COUNT(*) FROM MEMBER WHERE MEMBER_DIVISION_CODE = '1' AND "
                  "DUES_CHECK_OFF = 'T'") > 0);
    QVERIFY(count("SELECT COUNT(*) FROM MEMBER WHERE MEMBER_DIVISION_CODE = '1' AND "
                  "DUES_CHECK_OFF = 'F'") > 0);
    // Looks at the division of the employer, not that of the member. A member with check-off but
    // no employer breaks the rule as well.
    QCOMPARE(count("SELECT COUNT(*) FROM MEMBER M WHERE M.DUES_CHECK_OFF = 'T' AND NOT EXISTS "
                   "(SELECT 1 FROM EMPLOYER E WHERE E.EMPLOYER_CODE = M.EMPLOYER_CODE AND "
                   "E.DIVISION_CODE = '1')"),
             0);
    // Affiliated members sail on an active vessel of their own employer.
    QVERIFY(count("SELECT COUNT(*) FROM MEMBER WHERE MEMBER_DIVISION_CODE = '7' AND "
                  "VESSEL_CODE IS NOT NULL") > 0);
    // The vessel has to match on employer and vessel code together, so a vessel of the same code
    // under another employer does not satisfy it, nor does an inactive one.
    QCOMPARE(count("SELECT COUNT(*) FROM MEMBER M WHERE M.VESSEL_CODE IS NOT NULL AND NOT "
                   "EXISTS (SELECT 1 FROM EMPLOYER_VESSEL V WHERE V.EMPLOYER_CODE = "
                   "M.EMPLOYER_CODE AND V.VESSEL_CODE = M.VESSEL_CODE AND V.INACTIVE_VESSEL = "
                   "'F')"),
             0);
    QVERIFY(count("SELECT COUNT(*) FROM EMPLOYER WHERE INACTIVE_RECORD = 'T'") > 0);
    QVERIFY(count("SELECT COUNT(*) FROM EMPLOYER_VESSEL WHERE INACTIVE_VESSEL = 'T'") > 0);
    QVERIFY(count("SELECT COUNT(*) FROM MEMBER WHERE MEMBER_STATUS_CODE = 'A' AND BAD_ADDRESS "
                  "= 'T'") > 0);
    // An offshore member owes a late fee the way the after-search notice reads it.
    QVERIFY(count("SELECT COUNT(*) FROM MEMBER M WHERE M.MEMBER_DIVISION_CODE = '1' AND "
                  "(SELECT L.LATE_FEE_AMOUNT FROM GET_LATE_FEE_OWED(M.MEMBER_TABLE_ID, "
                  "M.MEMBER_DIVISION_CODE, M.DUES_CHECK_OFF, M.MEMBER_STATUS_CODE) L) > 0.001") >
            0);
    // One person has two memberships in two divisions, each with its own sub-rows.
    QCOMPARE(count("SELECT COUNT(*) FROM MEMBER A JOIN MEMBER B ON B.MEMBER_ID = A.MEMBER_ID "
                   "AND B.MEMBER_TABLE_ID > A.MEMBER_TABLE_ID AND B.MEMBER_DIVISION_CODE <> "
                   "A.MEMBER_DIVISION_CODE AND B.LAST_NAME = A.LAST_NAME"),
             1);
    // A member lacking either kind of row is counted, once even if both are missing. This takes in
    // both memberships of the person who has two.
    QCOMPARE(count("SELECT COUNT(*) FROM MEMBER M WHERE NOT EXISTS (SELECT 1 FROM MEMBER_UNION "
                   "U WHERE U.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID) OR NOT EXISTS (SELECT 1 FROM "
                   "MEMBER_WORK W WHERE W.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID)"),
             0);
    // Notes, one of them expired; report codes; credentials, tax and next of kin offshore.
    QVERIFY(count("SELECT COUNT(*) FROM MEMBER_NOTE WHERE EXP_DATE <= CURRENT_DATE") > 0);
    // Notes without an end date need a query of their own: null <= CURRENT_DATE is not true, so
    // the check above passes over them.
    QVERIFY(count("SELECT COUNT(*) FROM MEMBER_NOTE WHERE EXP_DATE IS NULL") > 0);
    QVERIFY(count("SELECT COUNT(*) FROM MEMBER_CODE") > 0);
    for (const char *table :
         {"MEMBER_LICENSE", "MEMBER_ENDORSEMENT", "MEMBER_W4_TAX", "MEMBER_NEXT_OF_KIN"}) {
        // A table name cannot be a bound parameter, so it is put into the text; the names come
        // from the fixed list above. The join limits the rows to members of division 1, and the
        // table's name is the failure message.
        QVERIFY2(attachment
                         .queryValue(transaction,
                                     QStringLiteral("SELECT COUNT(*) FROM %1 T JOIN MEMBER M ON "
                                                    "M.MEMBER_TABLE_ID = T.MEMBER_TABLE_ID "
                                                    "WHERE M.MEMBER_DIVISION_CODE = '1'")
                                         .arg(QString::fromLatin1(table)))
                         .toInt64() > 0,
                 table);
    }
    // Deleted endorsements are kept as rows with a flag, so whoever reads this table has to filter
    // on DELETED.
    QVERIFY(count("SELECT COUNT(*) FROM MEMBER_ENDORSEMENT WHERE DELETED = 'T'") > 0);
    // The dues the structure computes are the dues the members are charged.
    QCOMPARE(count("SELECT COUNT(*) FROM MEMBER M WHERE (SELECT D.DUES_AMOUNT FROM "
                   "GET_DUES_AMOUNT(M.MEMBER_DIVISION_CODE, M.MEMBER_TYPE_CODE, M.EMPLOYER_CODE, "
                   "M.WORKING_AS_POSITION, M.DUES_TYPE_CODE, M.MEMBER_STATUS_CODE) D) <> "
                   "M.DUES_AMOUNT"),
             0);
}

// The two checks work together. The first finds two members whose E_MEMBER_ID is the encrypted
// form of their own MEMBER_ID; the second shows that these are the only encrypted values and that
// both are the same.
void TestSchema::demoPairSharesTheEncryptedId()
{
    testsupport::TestDatabase db;
    fb::Attachment attachment = db.attach();
    schema::DemoOptions options;
    options.members = 12;
    // Adds a fixed prefix instead of encrypting, so that the query below can spell out the
    // expected value in SQL.
    options.encryptId = [](const QString &number) { return QStringLiteral("enc:") + number; };
    schema::loadDemoData(attachment, options);
    fb::Transaction transaction(attachment);
    QCOMPARE(attachment
                 .queryValue(transaction,
                             QStringLiteral("SELECT LIST(MEMBER_TABLE_ID || '=' || E_MEMBER_ID, "
                                            "',') FROM (SELECT * FROM MEMBER WHERE E_MEMBER_ID "
                                            "= 'enc:' || MEMBER_ID ORDER BY MEMBER_TABLE_ID)"))
                 .toString()
                 .count(u'='),
             2);
    // Reads as distinct values over filled values: COUNT skips nulls, so 1/2 means two members
    // carry an encrypted number and share it. Different numbers would give 2/2.
    QCOMPARE(attachment
                 .queryValue(transaction, QStringLiteral("SELECT COUNT(DISTINCT E_MEMBER_ID) || "
                                                         "'/' || COUNT(E_MEMBER_ID) FROM MEMBER"))
                 .toString(),
             QStringLiteral("1/2"));
}

void TestSchema::demoActiveMembersHaveFilledPages()
{
    fb::Attachment attachment = m_db->attach();
    fb::Transaction transaction(attachment);
    const auto count = [&](const QString &sql) {
        return attachment.queryValue(transaction, sql).toInt64();
    };
    const qint64 active =
        count(QStringLiteral("SELECT COUNT(*) FROM MEMBER WHERE MEMBER_STATUS_CODE = 'A'"));
    // Most active members: their money, charges and notes pages show rows.
    const std::pair<const char *, const char *> pages[] = {
        {"payments", "SELECT 1 FROM MEMBER_TRANSACTION T JOIN PAYMENT P ON "
                     "P.TRANSACTION_TABLE_ID = T.TRANSACTION_TABLE_ID WHERE T.MEMBER_TABLE_ID = "
                     "M.MEMBER_TABLE_ID"},
        {"charges", "SELECT 1 FROM CHARGE C WHERE C.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID"},
        {"notes", "SELECT 1 FROM MEMBER_NOTE N WHERE N.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID"}};
    for (const auto &[page, rows] : pages) {
        const qint64 filled =
            count(QStringLiteral("SELECT COUNT(*) FROM MEMBER M WHERE M.MEMBER_STATUS_CODE = 'A' "
                                 "AND EXISTS (") +
                  QLatin1String(rows) + QLatin1Char(')'));
        // At least seven in ten, in whole numbers to avoid rounding: of 200 active members, 140
        // give 1400 against 1400 and pass, while 139 give 1390 and fail. EXISTS counts a member
        // once, however many rows the page has.
        QVERIFY2(
            filled * 10 >= active * 7,
            qPrintable(
                QStringLiteral("%1: %2 of %3").arg(QLatin1String(page)).arg(filled).arg(active)));
    }
}

void TestSchema::demoActiveMembersHaveDocuments()
{
    // Declared first and so destroyed last: the folder and the files in it must outlast the checks
    // at the end, which look for each document on disk.
    QTemporaryDir folder;
    testsupport::TestDatabase db;
    fb::Attachment attachment = db.attach();
    schema::DemoOptions options;
    options.members = 40;
    // Gives the loader a place to write the document files.
    options.folderRoot = folder.path();
    schema::loadDemoData(attachment, options);
    fb::Transaction transaction(attachment);
    const qint64 active =
        attachment
            .queryValue(transaction, QStringLiteral("SELECT COUNT(*) FROM MEMBER WHERE "
                                                    "MEMBER_STATUS_CODE = 'A'"))
            .toInt64();
    const qint64 filed =
        attachment
            .queryValue(transaction,
                        QStringLiteral("SELECT COUNT(*) FROM MEMBER M WHERE M.MEMBER_STATUS_CODE = "
                                       "'A' AND EXISTS (SELECT 1 FROM DOCUMENT D WHERE "
                                       "D.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID)"))
            .toInt64();
    // The same seven in ten as for the other pages, here among the active ones of 40 members: with
    // 30 active, 21 must have a document, as 210 meets 210.
    QVERIFY2(filed * 10 >= active * 7,
             qPrintable(QStringLiteral("%1 of %2").arg(filed).arg(active)));
    // Every filed document is a file in the office's storage folder.
    for (const fb::Value &path : attachment.queryColumn(
             transaction, QStringLiteral("SELECT DOCUMENT_PATH || FILE_NAME FROM DOCUMENT WHERE "
                                         "DOCUMENT_PATH NOT STARTING WITH 'http'")))
        QVERIFY2(QFileInfo::exists(path.toString()), qPrintable(path.toString()));
}

// Checks the query stored in the export definition itself, not a copy of it, so an edit to the
// demo row is noticed here.
void TestSchema::demoMailingExportListsNamesAndAddresses()
{
    fb::Attachment attachment = m_db->attach();
    fb::Transaction transaction(attachment);
    const QString sql =
        attachment
            .queryValue(transaction, QStringLiteral("SELECT SELECT_QUERY FROM AUTO_EXPORT WHERE "
                                                    "AUTO_EXPORT_CODE = 'ACTIVE'"))
            .toString();
    // The statement is never executed. Its column list can be read without it, so the test covers
    // the shape of the export but not its rows.
    fb::Statement query(attachment, transaction, sql);
    QStringList columns;
    for (int i = 0; i < query.columnCount(); ++i)
        columns << query.column(i).alias;
    // Compares names and order, so a column that is added, dropped or moved fails the test.
    QCOMPARE(columns, QStringList({"MEMBER_TABLE_ID", "FIRST_NAME", "MI", "LAST_NAME",
                                   "NAME_SUFFIX", "ADDRESS_1", "ADDRESS_2", "CITY", "STATE", "ZIP",
                                   "PLUS_4", "CARRIER_ROUTE", "DELIVERY_POINT", "BOOK_NUMBER"}));
}

void TestSchema::demoOfficeHasProcessesNoneDue()
{
    fb::Attachment attachment = m_db->attach();
    fb::Transaction transaction(attachment);
    const auto count = [&](const QString &sql) {
        return attachment.queryValue(transaction, sql).toInt64();
    };
    for (const char *table :
         {"AUTO_CHARGE",        "AUTO_ACTIVITY",   "AUTO_MEMBER_HISTORY", "AUTO_CHECK",
          "MEMBER_CHECK",       "AUTO_VERIFY",     "AUTO_EXPORT",         "AUTO_REPORT",
          "PROCESS_ROLE",       "REMINDER_GROUP",  "REMINDER_TYPE",       "REMINDER_GROUP_ROLE",
          "REMINDER_TYPE_ROLE", "NOTICE_GROUP",    "NOTICE_GROUP_ROLE",   "TASK",
          "TASK_GROUP",         "TASK_GROUP_ROLE", "TASK_TYPE_CODE",      "GENERATOR_RANGE",
          "CHARGE_BATCH",       "MEMBER_LETTER",   "LETTER_TYPE"})
        QVERIFY2(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))) > 0,
                 table);
    // Both demo roles may run processes; nothing scheduled is due on the day the office is made
    // (an empty next date counts as due), so the start-up scan stays quiet.
    QVERIFY(count(QStringLiteral("SELECT COUNT(DISTINCT USER_ROLE) FROM PROCESS_ROLE WHERE "
                                 "USER_ROLE IN ('CLERK', 'ADM')")) == 2);
    // Sums up the scheduled rows over all pairs, so that the checks for due rows cannot all pass
    // for want of anything scheduled.
    qint64 scheduled = 0;
    // AUTO_CHECK stands here twice because it has two schedules, each with its own method and next
    // date; they are checked separately.
    for (const auto &[table, method, next] :
         {std::tuple{"AUTO_CHARGE", "METHOD", "NEXT_CHARGE_DATE"},
          std::tuple{"AUTO_ACTIVITY", "METHOD", "NEXT_ACTIVITY_DATE"},
          std::tuple{"AUTO_MEMBER_HISTORY", "METHOD", "NEXT_CHARGE_DATE"},
          std::tuple{"AUTO_CHECK", "METHOD", "NEXT_CHECK_DATE"},
          std::tuple{"AUTO_CHECK", "METHOD_EXPORT", "NEXT_CHECK_DATE_EXPORT"},
          std::tuple{"AUTO_VERIFY", "METHOD", "NEXT_VERIFY_DATE"},
          std::tuple{"AUTO_EXPORT", "METHOD", "NEXT_EXPORT_DATE"},
          std::tuple{"AUTO_REPORT", "METHOD", "NEXT_RUN_DATE"}}) {
        // TRIM drops the blanks that would pad a fixed-length column. Only the methods R and A
        // count as scheduled, so rows with another method may have an empty date.
        const QString where = QStringLiteral("FROM %1 WHERE TRIM(%2) IN ('R', 'A')")
                                  .arg(QLatin1String(table), QLatin1String(method));
        scheduled += count(QStringLiteral("SELECT COUNT(*) ") + where);
        // Comparing with the start of tomorrow takes in all of today: a next date of today at
        // 15:00 counts as due, tomorrow at 00:00 does not. Both texts go into one arg call, which
        // fills %2 in both places.
        QVERIFY2(count(QStringLiteral("SELECT COUNT(*) %1 AND (%2 IS NULL OR %2 < CURRENT_DATE "
                                      "+ 1)")
                           .arg(where, QLatin1String(next))) == 0,
                 table);
    }
    // The sum must reach eight, the number of pairs in the list. It does not show that each pair
    // has a row: two in one table can make up for none in another.
    QVERIFY(scheduled >= 8);
    // The generated code's range counts through its own procedure from the last card handed out.
    QCOMPARE(count(QStringLiteral("SELECT NEXT_VALUE FROM CARD_GEN2_PROC(0)")), 20300);
    // Each charge batch holds unpaid charges to take back.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CHARGE_BATCH B WHERE NOT EXISTS (SELECT "
                                  "1 FROM CHARGE C WHERE C.CHARGE_BATCH_TABLE_ID = "
                                  "B.CHARGE_BATCH_TABLE_ID AND C.APPLIED = 'F')")),
             0);
}

// The expected 55 and 40 come from the two rows that the test inserts. The 45 is in neither of
// them, so it has to come from the dues structure already in the database.
void TestSchema::duesAmountFromTheStructure_data()
{
    QTest::addColumn<QString>("division");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("employer");
    QTest::addColumn<QString>("duesType");
    QTest::addColumn<QString>("amount");
    QTest::newRow("the row naming the employer wins") << "1"
                                                      << "FULL"
                                                      << "ACME"
                                                      << "REGULAR"
                                                      << "55";
    QTest::newRow("another employer takes the division's row") << "1"
                                                               << "FULL"
                                                               << "OTHER"
                                                               << "REGULAR"
                                                               << "40";
    QTest::newRow("empty columns match any division") << "7"
                                                      << "FULL"
                                                      << "ACME"
                                                      << "REGULAR"
                                                      << "45";
    // The test gives only the type FULL the rate code REG. PERMIT therefore misses both inserted
    // rows, although division, employer and dues type would fit the one for 55.
    QTest::newRow("a type without the rate code") << "1"
                                                  << "PERMIT"
                                                  << "ACME"
                                                  << "REGULAR"
                                                  << "45";
    // When nothing matches, the procedure must still return a row holding 0, not null or no row at
    // all.
    QTest::newRow("no row") << "1"
                            << "FULL"
                            << "ACME"
                            << "SPECIAL"
                            << "0";
}

void TestSchema::duesAmountFromTheStructure()
{
    QFETCH(QString, division);
    QFETCH(QString, type);
    QFETCH(QString, employer);
    QFETCH(QString, duesType);
    QFETCH(QString, amount);
    fb::Attachment attachment = m_db->attach();
    fb::Transaction transaction(attachment);
    // FULL has to be tied to REG first, or the two new rows would not apply to it. They differ
    // only in employer and amount, with one blank column null in the first and an empty string in
    // the second. The inserts name no columns, so the values depend on the table's column order.
    for (const char *sql :
         {"UPDATE MEMBER_TYPE_CODE SET DUES_RATE_CODE = 'REG' WHERE MEMBER_TYPE_CODE = 'FULL'",
          "INSERT INTO DUES_STRUCTURE VALUES (10, '1', 'REG', NULL, NULL, 'REGULAR', 40)",
          "INSERT INTO DUES_STRUCTURE VALUES (11, '1', 'REG', 'ACME', '', 'REGULAR', 55)"})
        attachment.execute(transaction, QString::fromLatin1(sql));
    // The fourth argument, the working position, is null in all cases and the status is A. The
    // result is compared as text, so 55 has to come back without decimals.
    QCOMPARE(attachment
                 .queryValue(transaction,
                             QStringLiteral("SELECT DUES_AMOUNT FROM GET_DUES_AMOUNT(?, ?, ?, "
                                            "NULL, ?, 'A')"),
                             {division, type, employer, duesType})
                 .toString(),
             amount);
    // Each data row inserts keys 10 and 11 again, which works only if the previous run's rows are
    // gone. It also restores the rate code of FULL for the tests that follow.
    transaction.rollback();
}

// With origin L a charge is negative and its payment positive, and the fee is paid once they
// cancel out: -25 and 25 leave 0, while -25 and 10 leave -15. With origin O there is a single row,
// and its applied flag decides. Voided rows do not count, so a voided payment leaves -25 owed.
void TestSchema::initiationPaid_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("paid");
    // Each row: amount, origin, applied, voided.
    QTest::newRow("no initiation charge") << QStringList{} << "F";
    QTest::newRow("charged, not paid") << QStringList{"-25 L F F"} << "F";
    QTest::newRow("charged and paid") << QStringList{"-25 L F F", "25 L F F"} << "T";
    QTest::newRow("paid by a voided payment") << QStringList{"-25 L F F", "25 L F T"} << "F";
    QTest::newRow("paid in part") << QStringList{"-25 L F F", "10 L F F"} << "F";
    QTest::newRow("open item owed") << QStringList{"25 O F F"} << "F";
    QTest::newRow("open item settled") << QStringList{"25 O T F"} << "T";
    QTest::newRow("only a voided payment") << QStringList{"25 L F T"} << "F";
}

void TestSchema::initiationPaid()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, paid);
    fb::Attachment attachment = m_db->attach();
    fb::Transaction transaction(attachment);
    const int member = 900001;
    attachment.execute(transaction,
                       QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME) VALUES "
                                      "(?, 'PAIDTEST')"),
                       {member});
    // Raised before use, so the first row gets 900001. Transaction and charge take the same
    // number, which links them without a lookup.
    int key = 900000;
    for (const QString &row : rows) {
        // The four parts are taken by position, so a row needs exactly one blank between them; a
        // second blank would produce an empty part and shift the rest.
        const QStringList v = row.split(u' ');
        ++key;
        // The voided flag belongs to the transaction and the other three parts to the charge. The
        // transaction goes in first because the charge refers to its key.
        attachment.execute(transaction,
                           QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                                          "MEMBER_TABLE_ID, VOIDED) VALUES (?, ?, ?)"),
                           {key, member, v.at(3)});
        attachment.execute(transaction,
                           QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                                          "TRANSACTION_TABLE_ID, CHARGE_CODE, CHARGE_AMOUNT, "
                                          "CHARGE_ORIGIN, APPLIED) VALUES (?, ?, ?, '2', ?, ?, "
                                          "?)"),
                           {key, member, key, v.at(0), v.at(1), v.at(2)});
    }
    // With no rows the loop above does nothing, and the member is asked about without a single
    // charge. The expected answer is then F, not an empty result.
    QCOMPARE(attachment
                 .queryValue(transaction,
                             QStringLiteral("SELECT IS_PAID FROM IS_INTIATION_PAID(?)"), {member})
                 .toString(),
             paid);
    // Every data row uses member 900001 and the same transaction keys, so they must be gone before
    // the next one runs.
    transaction.rollback();
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
