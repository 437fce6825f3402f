// The member record on a real database: its tables and triggers, the per-attachment table of
// full IDs, the government-ID helper (keys, refusals, look-ups, no plain ID leaking anywhere),
// conversion to encrypted IDs, mock and duplicate IDs, division authorisation, the sound-alike
// codes of last names (member writes, the one-time fill, the demo office) and the ID dialog.

#include "data/tests/FacadeTestSupport.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/zbvMetaphone.h"
#include "members/GetMeAnSSN.h"
#include "members/core/DivisionAuth.h"
#include "members/core/MemberWrite.h"
#include "members/core/SSNUtils.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/fb/Statement.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Mask.h"
#include "platform/ui/StdCtrls.h"
#include "schema/DatabaseBuilder.h"

#include <QDirIterator>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

using namespace facadetest;
using testsupport::TestDatabase;

namespace {

// Both values go into the key of the shared SSNHelper. Another number gives other ciphertext for
// the same ID, as roundTripAndDeterminism shows with 99. The number is text but must read as an
// integer.
const QString LocalType = QStringLiteral("KRQ");
const QString LocalNumber = QStringLiteral("1234");

// Columns of one test member. Tests fill it by position, as in {3, "000-00-6789", enc(...), "9",
// "T"}, so the order of the fields must stay as it is; fields left off the end take the defaults
// below.
struct MemberSpec
{
    int id;
    QString memberId;
    // Ciphertext of the full ID. Empty text is stored as NULL by addMember, which stands for a
    // member not yet converted.
    QString encrypted;
    QString division = QStringLiteral("1");
    // 'T' marks an inactive record, which FastFindSSN leaves out of its result.
    QString inactive = QStringLiteral("F");
    QString lastName = QStringLiteral("Doe");
};

} // namespace

// Qt Test runs the slots in the order they are declared, on one database shared by them all.
// clearMembers empties the members and the audit rows, but codes and divisions that a test inserts
// stay for the tests after it, so a new test must not insert the same keys again.
class TestMembersRecord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void memberWithSubRowsAndSharedId();
    void activityWritesLatestMembershipValue();
    void govIdRowsAreInvisibleToOtherAttachments();

    void helperRefusesWithoutKey_data();
    void helperRefusesWithoutKey();
    void initializeFailures_data();
    void initializeFailures();
    void roundTripAndDeterminism_data();
    void roundTripAndDeterminism();
    void last4();
    void fastFindComparesFullNumbers();
    void workTableOfFullNumbers();
    void noPlainIdLeaks();

    void conversionDecryptsBack();
    void conversionFailureLeavesDatabaseUnconverted_data();
    void conversionFailureLeavesDatabaseUnconverted();

    void mockIdsByOneQuery();
    void duplicateDetailsBindTheNumber();

    void divisions();

    void memberWriteSetsSoundCode_data();
    void memberWriteSetsSoundCode();
    void fillMatchesWritesAndRunsOnce();
    void demoOfficeCarriesSoundCodes();

    void idDialogChecks_data();
    void idDialogChecks();
    void idDialogEndToEnd();

private:
    void addMember(const MemberSpec &m);
    void clearMembers();
    // Gives the value of a query as text, read through m_admin in a new transaction, so it shows
    // what other connections have committed and nothing they still hold open.
    QString value(const QString &sql, const std::vector<fb::Value> &params = {});
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    /// The stored code of a member, "<null>" for NULL.
    QString soundCode(int id);
    /// A live member query whose posts carry the sound-alike code.
    void openHookedMembers(TQuery &query, QObject &owner);

    // The database must outlive both connections to it, m_c and m_admin; cleanupTestCase takes
    // them down in that order.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    // Second connection, apart from the one the program code uses through m_c. Raw SQL for set-up
    // and checks goes through it, so a check that passes here proves the program's change was
    // committed.
    fb::Attachment m_admin;
    // Holds the messages a test expects and the answers to give. A message that was not announced
    // is counted, and tests check that unexpectedCount() is 0.
    ScriptedPromptService m_prompts;
    std::unique_ptr<PromptServiceScope> m_scope;
};

void TestMembersRecord::initTestCase()
{
    // From here on QStandardPaths gives test folders instead of the user's own. noPlainIdLeaks
    // searches two of these folders, so this has to come first.
    QStandardPaths::setTestModeEnabled(true);
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_c = std::make_unique<Connected>(*m_db);
    m_scope = std::make_unique<PromptServiceScope>(m_prompts);
    // The triggers made in conversionFailureLeavesDatabaseUnconverted raise this exception. It is
    // created once, because it stays in the database for all data rows of that test.
    exec(QStringLiteral("CREATE EXCEPTION FAIL_NOW 'injected failure'"));
}

void TestMembersRecord::cleanupTestCase()
{
    // Reverse order of the set-up: the prompt scope ends while m_prompts still exists, and both
    // connections close before the database object goes.
    m_scope.reset();
    m_c.reset();
    m_admin.detach();
    m_db.reset();
}

void TestMembersRecord::init()
{
    // Runs before each test and each data row. Expectations left by a failed test are dropped, so
    // they cannot answer the messages of the next one.
    m_prompts.clear();
    // Sets the shared helper up anew with the same key and connection, so no test depends on the
    // state in which an earlier one left it.
    SSNHelper.Initialize(LocalType, LocalNumber, m_c->database.get());
}

void TestMembersRecord::addMember(const MemberSpec &m)
{
    // LAST_NAME and METAPHONE_LAST_NAME are left out on purpose of the column list: a trigger
    // derives the first from LAST_NAME_MIXED, and the second stays NULL as for a row written
    // without the program. The fixed first name and initial are why a default member shows up as
    // "DOE, JOHN Q" in the dialog test.
    exec(QStringLiteral(
             "INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, E_MEMBER_ID, MEMBER_DIVISION_CODE, "
             "INACTIVE_RECORD, LAST_NAME_MIXED, FIRST_NAME_MIXED, MI) VALUES (?, ?, ?, ?, ?, ?, "
             "'John', 'Q')"),
         {m.id, m.memberId, m.encrypted.isEmpty() ? fb::Value() : fb::Value(m.encrypted),
          m.division, m.inactive, m.lastName});
}

void TestMembersRecord::clearMembers()
{
    // Sub-rows such as MEMBER_UNION need no statement of their own, since deleting a member takes
    // them along. Audit rows are deleted too, because the conversion works on them and the tests
    // count them.
    fb::Transaction t(m_admin);
    m_admin.executeImmediate(t, QStringLiteral("DELETE FROM MEMBER"));
    m_admin.executeImmediate(t, QStringLiteral("DELETE FROM AUTO_AUDIT"));
    t.commit();
}

void TestMembersRecord::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    // One transaction per statement, committed at the end, so the program's connection sees the
    // change in its next transaction.
    fb::Transaction t(m_admin);
    // The immediate form takes no parameters, so it serves for DDL and fixed SQL. With parameters
    // the values are bound and do not become part of the statement text, which noPlainIdLeaks
    // relies on.
    if (params.empty())
        m_admin.executeImmediate(t, sql);
    else
        m_admin.execute(t, sql, params);
    t.commit();
}

QString TestMembersRecord::value(const QString &sql, const std::vector<fb::Value> &params)
{
    // A new transaction for each call, so two calls around a program step compare the committed
    // state before and after it. Nothing is written, hence no commit.
    fb::Transaction t(m_admin);
    return m_admin.queryValue(t, sql, params).toString();
}

// ------------------------------------------------------------------ tables and triggers

void TestMembersRecord::memberWithSubRowsAndSharedId()
{
    clearMembers();
    // The same number always encrypts to the same text under one key, so two memberships of one
    // person can share E_MEMBER_ID and be found by comparing it.
    const QString encrypted = SSNHelper.CoderSetSSN(QStringLiteral("123-45-6789"));
    addMember({1, QStringLiteral("000-00-6789"), encrypted, QStringLiteral("1"), "F", "O'Brien"});
    addMember({2, QStringLiteral("000-00-6789"), encrypted, QStringLiteral("9"), "F", "O'Brien"});
    for (int id : {1, 2}) {
        exec(QStringLiteral(
                 "INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID, NON_COMPLIANT) VALUES (?, 'F')"),
             {id});
        exec(QStringLiteral("INSERT INTO MEMBER_WORK (MEMBER_TABLE_ID, RATE) VALUES (?, 41.5)"),
             {id});
    }
    exec(QStringLiteral(
        "INSERT INTO CATEGORY_CODE (CATEGORY_CODE, DESCRIPTION) VALUES ('VET', 'Veteran')"));
    exec(QStringLiteral(
        "INSERT INTO MEMBER_CODE (MEMBER_TABLE_ID, CATEGORY_CODE) VALUES (1, 'VET')"));

    // Each membership has one union row and one work row, so the join gives two rows: two
    // divisions, two union rows, two work rows. Sub-rows tied to the shared ID instead of
    // MEMBER_TABLE_ID would multiply and give higher counts.
    QCOMPARE(
        value(
            QStringLiteral(
                "SELECT COUNT(DISTINCT M.MEMBER_DIVISION_CODE) || '/' || COUNT(U.MEMBER_TABLE_ID) "
                "|| '/' || COUNT(W.MEMBER_TABLE_ID) FROM MEMBER M JOIN MEMBER_UNION U ON "
                "U.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID JOIN MEMBER_WORK W ON W.MEMBER_TABLE_ID = "
                "M.MEMBER_TABLE_ID WHERE M.E_MEMBER_ID = ?"),
            {encrypted}),
        QStringLiteral("2/2/2"));
    // The upper-case copies follow the mixed-case columns; the last change is stamped.
    QCOMPARE(value(QStringLiteral("SELECT LAST_NAME || ',' || FIRST_NAME FROM MEMBER WHERE "
                                  "MEMBER_TABLE_ID = 1")),
             QStringLiteral("O'BRIEN,JOHN"));
    // Changes the mixed-case columns alone; a trigger has to refresh LAST_NAME and CITY from them.
    exec(QStringLiteral("UPDATE MEMBER SET LAST_NAME_MIXED = 'Smith-Jones', CITY_MIXED = 'Tacoma' "
                        "WHERE MEMBER_TABLE_ID = 1"));
    QCOMPARE(value(QStringLiteral("SELECT LAST_NAME || ',' || CITY FROM MEMBER WHERE "
                                  "MEMBER_TABLE_ID = 1")),
             QStringLiteral("SMITH-JONES,TACOMA"));
    // A write of the plain column alone is kept.
    exec(QStringLiteral("UPDATE MEMBER SET CITY = 'PIERCE' WHERE MEMBER_TABLE_ID = 1"));
    // CITY_MIXED is still 'Tacoma' here. The trigger therefore must act when the mixed column
    // changes and not on every update, or it would overwrite 'PIERCE'.
    QCOMPARE(value(QStringLiteral("SELECT CITY FROM MEMBER WHERE MEMBER_TABLE_ID = 1")),
             QStringLiteral("PIERCE"));
    // Member 2 has been inserted but not updated, so this shows that the insert is stamped as
    // well. The user name is compared by its first 15 characters.
    QCOMPARE(value(QStringLiteral("SELECT IIF(LAST_UPDATE_DATE = CURRENT_DATE AND "
                                  "LAST_UPDATE_USER = LEFT(CURRENT_USER, 15), 'Y', 'N') FROM "
                                  "MEMBER WHERE MEMBER_TABLE_ID = 2")),
             QStringLiteral("Y"));
    // Deleting a membership takes its sub-rows along, not the other membership's.
    exec(QStringLiteral("DELETE FROM MEMBER WHERE MEMBER_TABLE_ID = 2"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_UNION")), QStringLiteral("1"));
}

// Checks that a member's field takes the value of its latest activity that is not deleted. Latest
// means by ACTIVITY_DATE and not by the order of insertion.
void TestMembersRecord::activityWritesLatestMembershipValue()
{
    clearMembers();
    addMember({10, QStringLiteral("111-11-1111"), QString()});
    exec(QStringLiteral("UPDATE MEMBER SET MEMBER_STATUS_CODE = 'A' WHERE MEMBER_TABLE_ID = 10"));
    // Each call commits one activity for member 10, so the trigger's effect on MEMBER can be read
    // straight after it.
    const auto activity = [&](int id, const char *date, const char *field, const char *newValue) {
        exec(QStringLiteral(
                 "INSERT INTO MEMBER_ACTIVITY (MEMBER_ACTIVITY_TABLE_ID, MEMBER_TABLE_ID, "
                 "ACTIVITY_DATE, FIELD_NAME, NEW_VALUE) VALUES (?, 10, ?, ?, ?)"),
             {id, QString::fromLatin1(date), QString::fromLatin1(field),
              QString::fromLatin1(newValue)});
    };
    const auto status = [&] {
        return value(
            QStringLiteral("SELECT MEMBER_STATUS_CODE FROM MEMBER WHERE MEMBER_TABLE_ID = 10"));
    };
    activity(1, "2024-01-10", "MEMBER_STATUS_CODE", "P");
    QCOMPARE(status(), QStringLiteral("P"));
    // A back-dated activity does not override a later one.
    activity(2, "2023-06-01", "MEMBER_STATUS_CODE", "I");
    // Activity 2 is inserted later but dated 2023-06-01, before activity 1 of 2024-01-10, so 'P'
    // stays.
    QCOMPARE(status(), QStringLiteral("P"));
    // Deleting the latest brings back the one before it.
    exec(QStringLiteral(
        "UPDATE MEMBER_ACTIVITY SET DELETED = 'T' WHERE MEMBER_ACTIVITY_TABLE_ID = 1"));
    // With activity 1 marked deleted, activity 2 is the latest one left and gives 'I'. The
    // starting value 'A' was never an activity, so it does not come back.
    QCOMPARE(status(), QStringLiteral("I"));
    // Other membership fields by name; a field outside the membership set changes nothing.
    activity(3, "2024-02-01", "dues_check_off", "T");
    // The three fields are read back joined together: 'T' from the field name given in lower case,
    // 'ACME' from this one, and 'DOE' because LAST_NAME is not a field that an activity may
    // change.
    activity(4, "2024-02-01", "EMPLOYER_CODE", "ACME");
    activity(5, "2024-02-01", "LAST_NAME", "HACKED");
    QCOMPARE(value(QStringLiteral("SELECT DUES_CHECK_OFF || EMPLOYER_CODE || LAST_NAME FROM MEMBER "
                                  "WHERE MEMBER_TABLE_ID = 10")),
             QStringLiteral("TACMEDOE"));
}

void TestMembersRecord::govIdRowsAreInvisibleToOtherAttachments()
{
    fb::Attachment first = m_db->attach();
    fb::Attachment second = m_db->attach();
    {
        fb::Transaction t(first);
        first.execute(t, QStringLiteral("INSERT INTO MEMBER_GOV_ID (MEMBER_TABLE_ID, GOV_ID) "
                                        "VALUES (1, '123-45-6789')"));
        // The commit matters: without it the second attachment would not see the row in an
        // ordinary table either, and the test would prove nothing. It also shows that the rows
        // outlast the transaction for the attachment that wrote them.
        t.commit();
    }
    // Both transactions start after the commit, so a count of 0 in the second one comes from the
    // table being private to each attachment.
    fb::Transaction t1(first);
    fb::Transaction t2(second);
    QCOMPARE(first.queryValue(t1, QStringLiteral("SELECT COUNT(*) FROM MEMBER_GOV_ID")).toInt64(),
             1);
    QCOMPARE(second.queryValue(t2, QStringLiteral("SELECT COUNT(*) FROM MEMBER_GOV_ID")).toInt64(),
             0);
}

// ------------------------------------------------------------------ government-ID helper

void TestMembersRecord::helperRefusesWithoutKey_data()
{
    QTest::addColumn<int>("operation");
    // Rows 0 to 2 try the three operations on a helper that was never initialised, rows 3 to 5 the
    // same ones after a failed Initialize. Row 4, for example, fails on the number "x1" and then
    // calls CoderGetSSN, since 4 % 3 is 1.
    for (int i = 0; i < 6; ++i)
        QTest::newRow(QByteArray::number(i).constData()) << i;
}

void TestMembersRecord::helperRefusesWithoutKey()
{
    QFETCH(int, operation);
    // A helper of its own, because init() has already given the shared one a key.
    TSSNHelper fresh;
    // Also after a failed Initialize: no key, no operation.
    if (operation >= 3)
        QVERIFY_THROWS_EXCEPTION(
            Exception, fresh.Initialize(LocalType, QStringLiteral("x1"), m_c->database.get()));
    try {
        switch (operation % 3) {
        case 0:
            fresh.CoderSetSSN(QStringLiteral("123-45-6789"));
            break;
        case 1:
            // With a key, empty text decrypts to empty text. Without one even this call must be
            // refused, so the key check has to come before the shortcut for empty input.
            fresh.CoderGetSSN(QString());
            break;
        default:
            fresh.MakeSSNTable();
        }
        // Reached when the operation went through without a key.
        QFAIL("no exception");
    } catch (const ESsnHelper &e) {
        QCOMPARE(e.Message(), ssn_messages::SNotInitialized);
    }
    QVERIFY(!fresh.Initialized());
    QVERIFY_THROWS_EXCEPTION(Exception, fresh.FastFindSSN(QStringLiteral("123-45-6789")));
    // The conversion gets the helper as an argument and must refuse one without a key.
    QVERIFY_THROWS_EXCEPTION(
        Exception, Genutil::ConvertMemberIDsToEncrypted(*m_c->database, fresh, {true, true}));
}

void TestMembersRecord::initializeFailures_data()
{
    QTest::addColumn<bool>("connection");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("message");
    QTest::newRow("no connection") << false << "KRQ"
                                   << "1" << ssn_messages::SNoConnection;
    QTest::newRow("no type") << true << ""
                             << "1" << ssn_messages::SNoLocalType;
    // An empty number must give its own message and not the one for failed integer conversion, so
    // emptiness is checked before the text is parsed.
    QTest::newRow("no number") << true << "KRQ"
                               << "" << ssn_messages::SNoLocalNumber;
    QTest::newRow("number not numeric") << true << "KRQ"
                                        << "12a"
                                        << "'12a' is not a valid integer value";
}

void TestMembersRecord::initializeFailures()
{
    QFETCH(bool, connection);
    QFETCH(QString, type);
    QFETCH(QString, number);
    // A failed Initialize must leave the helper as it was, without a key; Initialized() is checked
    // for that after the exception.
    TSSNHelper fresh;
    try {
        fresh.Initialize(type, number, connection ? m_c->database.get() : nullptr);
        QFAIL("no exception");
    } catch (const Exception &e) {
        QTEST(e.Message(), "message");
    }
    QVERIFY(!fresh.Initialized());
}

void TestMembersRecord::roundTripAndDeterminism_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("ssn") << "123-45-6789";
    QTest::newRow("sin") << "123 456 789";
    // Empty text is a legal input: it must encrypt to something that is not empty and decrypt back
    // to empty text.
    QTest::newRow("empty") << "";
    // 40 characters do not fit into one block of 16 bytes, so this row also covers the chaining of
    // blocks and the padding of the last one.
    QTest::newRow("two blocks") << "a number longer than one block, 40 chars";
}

void TestMembersRecord::roundTripAndDeterminism()
{
    QFETCH(QString, plain);
    const QString a = SSNHelper.CoderSetSSN(plain);
    // Encrypting twice must give the same text, because stored IDs are found and compared by their
    // ciphertext. A random start value per call would break this.
    QCOMPARE(SSNHelper.CoderSetSSN(plain), a);
    QVERIFY(!a.isEmpty() && a.size() <= 256);
    // The ciphertext is Base64 of whole 16-byte blocks; any other length after decoding would mean
    // lost or added bytes.
    QCOMPARE(QByteArray::fromBase64(a.toLatin1()).size() % 16, 0);
    QCOMPARE(SSNHelper.CoderGetSSN(a), plain);
    // Another local number is another key.
    TSSNHelper other;
    other.Initialize(LocalType, QStringLiteral("99"), m_c->database.get());
    QVERIFY(other.CoderSetSSN(plain) != a);
    // An empty column stands for "no ID" and gives empty text, while text that cannot be decoded
    // is an error and must not pass as a missing ID.
    QCOMPARE(SSNHelper.CoderGetSSN(QString()), QString());
    QVERIFY_THROWS_EXCEPTION(ESsnHelper, SSNHelper.CoderGetSSN(QStringLiteral("not base64!")));
}

void TestMembersRecord::last4()
{
    // Static, so it needs no key. Dashed and undashed forms give the same result; a text too short
    // to be a full number gives empty text, not its own last four.
    QCOMPARE(TSSNHelper::ConvertRealSSNToLast4(QStringLiteral("123-45-6789")),
             QStringLiteral("6789"));
    QCOMPARE(TSSNHelper::ConvertRealSSNToLast4(QStringLiteral("123456789")),
             QStringLiteral("6789"));
    QCOMPARE(TSSNHelper::ConvertRealSSNToLast4(QStringLiteral("12345")), QString());
}

void TestMembersRecord::fastFindComparesFullNumbers()
{
    clearMembers();
    // All five rows hold masked IDs ending in 6789, so a search that compared no more than
    // MEMBER_ID or the last four digits would return too many.
    const auto enc = [](const char *id) { return SSNHelper.CoderSetSSN(QString::fromLatin1(id)); };
    addMember({1, "000-00-6789", enc("123-45-6789")});
    addMember({2, "000-00-6789", enc("987-65-6789")});           // same last four
    addMember({3, "000-00-6789", enc("123-45-6789"), "9", "T"}); // inactive record
    addMember({4, "000-00-6789", enc("123-45-6789"), "9"});      // second membership
    addMember({5, "000 006 789", enc("123 456 789")});           // a SIN
    // The order of the IDs found is not part of the contract, so they are sorted before comparing.
    // The list is taken by value, which leaves the caller's alone.
    const auto sorted = [](TMemberTableIds ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // Member 2 drops out because its full number differs, member 3 because it is inactive. Members
    // 1 and 4 are two memberships of one person, and both are returned.
    QCOMPARE(sorted(SSNHelper.FastFindSSN(QStringLiteral("123-45-6789"))), TMemberTableIds({1, 4}));
    QCOMPARE(SSNHelper.FastFindSSN(QStringLiteral("987-65-6789")), TMemberTableIds({2}));
    QCOMPARE(SSNHelper.FastFindSSN(QStringLiteral("555-55-6789")), TMemberTableIds());
    // A number that is too short gives an empty list and no exception.
    QCOMPARE(SSNHelper.FastFindSSN(QStringLiteral("12345")), TMemberTableIds());
    // SINs are written in groups of three with blanks and have their own search; a dashed SSN
    // given to it finds nothing, even though members 1 and 4 hold that number.
    QCOMPARE(SSNHelper.FastFindSIN(QStringLiteral("123 456 789")), TMemberTableIds({5}));
    QCOMPARE(SSNHelper.FastFindSIN(QStringLiteral("123-45-6789")), TMemberTableIds());
}

void TestMembersRecord::workTableOfFullNumbers()
{
    clearMembers();
    addMember({1, "000-00-6789", SSNHelper.CoderSetSSN(QStringLiteral("123-45-6789"))});
    addMember({2, "000-00-4321", SSNHelper.CoderSetSSN(QStringLiteral("987-65-4321"))});
    // A member without an ID must give no row in the work table, which is why the counts below are
    // 2 and not 3.
    addMember({3, "", QString()});
    SSNHelper.MakeSSNTable();
    TDatabase &db = *m_c->database;
    // Reads through the attachment that SSNHelper works on. The rows are private to that
    // attachment, so value(), which uses m_admin, cannot see them.
    const auto count = [&db](const QString &sql) {
        fb::Transaction t(db.Attachment());
        return db.Attachment().queryValue(t, sql).toString();
    };
    QCOMPARE(count(QStringLiteral("SELECT LIST(GOV_ID, ',') FROM (SELECT GOV_ID FROM MEMBER_GOV_ID "
                                  "ORDER BY MEMBER_TABLE_ID)")),
             QStringLiteral("123-45-6789,987-65-4321"));
    // Filling again replaces, and no other attachment sees the rows.
    SSNHelper.MakeSSNTable();
    // Still 2 after the second fill; adding to the old rows would have made it 4.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_GOV_ID")), QStringLiteral("2"));
    // The same query through m_admin gives 0.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_GOV_ID")), QStringLiteral("0"));
    Genutil::ClearTempSSNTable();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_GOV_ID")), QStringLiteral("0"));
    QVERIFY_THROWS_EXCEPTION(Exception,
                             Genutil::CreateTempSSNTable(false, false, QStringLiteral("x")));
}

void TestMembersRecord::noPlainIdLeaks()
{
    // A session that encrypts, finds, fills and empties the work table, converts and checks a
    // duplicate; afterwards no plain ID (nor the key) is in the engine's statement texts or
    // context variables, the settings, the temporary folder or the program folder.
    const QString plain = QStringLiteral("555-12-9876");
    // Takes the temporary files of this session and is deleted at the end of the test, so the
    // search below has to happen inside it.
    QTemporaryDir temp;
    // On Unix the temporary folder is taken from TMPDIR, so files written there during the session
    // land in the folder that is searched.
    qputenv("TMPDIR", temp.path().toUtf8());
    clearMembers();
    // The member starts with the plain ID in MEMBER_ID, and the audit row below holds it as well.
    // The conversion has to remove it from both places.
    addMember({1, plain, QString()});
    exec(QStringLiteral("INSERT INTO AUTO_AUDIT (TRANSACTION_TABLE_ID, TABLE_NAME, FIELD_NAME, "
                        "OLD_VALUE, NEW_VALUE) VALUES (1, 'MEMBER', 'MEMBER_ID', NULL, ?)"),
         {plain});
    Genutil::ConvertMemberIDsToEncrypted(*m_c->database, SSNHelper, {false, true});
    QCOMPARE(SSNHelper.FastFindSSN(plain), TMemberTableIds({1}));
    SSNHelper.MakeSSNTable();
    Genutil::GetDuplicateMemberDetails(plain);
    SSNHelper.ClearSSNTable();
    // Settings may still be held in memory; writing them out now lets the search of the config
    // folders find them.
    QSettings().sync();
    // Later tests must not use the folder, since it disappears with this test.
    qunsetenv("TMPDIR");

    // The monitoring tables list the texts of current statements and the values of context
    // variables. An ID put into SQL text or handed over in a variable would show up here, while a
    // bound one does not. COALESCE keeps the whole text from becoming NULL when one list is empty.
    const QString engineTexts = value(
        QStringLiteral("SELECT COALESCE(LIST(S.MON$SQL_TEXT, '|'), '') || '|' || COALESCE((SELECT "
                       "LIST(V.MON$VARIABLE_VALUE, '|') FROM MON$CONTEXT_VARIABLES V), '') FROM "
                       "MON$STATEMENTS S"));
    QVERIFY(!engineTexts.contains(plain));
    // The number without its dashes would be the same leak, so both forms are looked for here and
    // in the files.
    QVERIFY(!engineTexts.contains(QStringLiteral("555129876")));
    const QStringList folders{
        temp.path(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
        m_c->folder.dir.path()};
    for (const QString &folder : folders) {
        // Hidden files and subfolders are included, because settings and temporary files are often
        // kept there.
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            // Each file is read whole into memory, hence the limit on its size.
            if (f.size() > 50'000'000 || !f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            QVERIFY2(!bytes.contains(plain.toUtf8()) && !bytes.contains("555129876"),
                     qPrintable(f.fileName()));
        }
    }
    // The database holds only the masked form and the ciphertext.
    QCOMPARE(value(QStringLiteral("SELECT MEMBER_ID FROM MEMBER WHERE MEMBER_TABLE_ID = 1")),
             QStringLiteral("000-00-9876"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM AUTO_AUDIT WHERE NEW_VALUE = ?"), {plain}),
             QStringLiteral("0"));
}

// ------------------------------------------------------------------ conversion

void TestMembersRecord::conversionDecryptsBack()
{
    clearMembers();
    addMember({1, "123-45-6789", QString()});
    addMember({2, "", QString()});
    addMember({3, "987-65-4321", QString()});
    // The old value ends with a blank; it must be gone after the conversion, as the decrypted
    // OLD_VALUE is compared with '111-11-1111'.
    exec(QStringLiteral("INSERT INTO AUTO_AUDIT VALUES (7, 'MEMBER', 'MEMBER_ID', '111-11-1111 ', "
                        "'123-45-6789')"));
    // An audit row about another field. It must stay as it is, so AuditConverted is 1 with two
    // audit rows present.
    exec(QStringLiteral("INSERT INTO AUTO_AUDIT VALUES (7, 'MEMBER', 'LAST_NAME', 'A', 'B')"));
    Genutil::TConvertMemberIDsOptions options;
    options.WriteLast4 = true;
    // The two messages must come up during the run. A missing expectation here would count as an
    // unexpected message below.
    m_prompts.expectMessage(mrOk, QStringLiteral("Converted count: 2"));
    m_prompts.expectMessage(mrOk, QStringLiteral("Audit Data Conversion complete."));
    int reports = 0;
    const auto counts = Genutil::ConvertMemberIDsToEncrypted(
        *m_c->database, SSNHelper, options,
        [&](int, int, const QString &) { return ++reports > 0; });
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // Members counts all rows looked at, MembersConverted the ones that had an ID; member 2 has
    // none, which makes 3 and 2.
    QCOMPARE(counts.Members, 3);
    QCOMPARE(counts.MembersConverted, 2);
    QCOMPARE(counts.AuditConverted, 1);
    QVERIFY(reports >= 5);

    fb::Transaction t(m_admin);
    fb::Statement rows(m_admin, t,
                       QStringLiteral("SELECT MEMBER_ID, E_MEMBER_ID, LAST4 FROM MEMBER ORDER BY "
                                      "MEMBER_TABLE_ID"));
    fb::ResultSet rs = rows.openCursor();
    // Expected values by row. A converted member keeps the last four digits in MEMBER_ID behind
    // zeros and in LAST4; the member without an ID keeps empty text throughout.
    const QStringList plain{"123-45-6789", "", "987-65-4321"};
    const QStringList masked{"000-00-6789", "", "000-00-4321"};
    const QStringList last4{"6789", "", "4321"};
    for (int i = 0; i < 3; ++i) {
        QVERIFY(rs.fetchNext());
        QCOMPARE(rs.asString(0), masked[i]);
        // Decrypts the stored text and does not compare ciphertexts, which proves that the full
        // number can be recovered from the database.
        QCOMPARE(SSNHelper.CoderGetSSN(rs.asString(1)), plain[i]);
        QCOMPARE(rs.asString(2), last4[i]);
    }
    // The converted audit row is looked up as 'E_MEMBER_ID', because the conversion also changes
    // its FIELD_NAME along with the values.
    QCOMPARE(
        SSNHelper.CoderGetSSN(
            m_admin
                .queryValue(
                    t, QStringLiteral(
                           "SELECT OLD_VALUE FROM AUTO_AUDIT WHERE FIELD_NAME = 'E_MEMBER_ID'"))
                .toString()),
        QStringLiteral("111-11-1111"));
    // Ends the reading transaction before the second run works on the same tables.
    t.commit();
    // A second run finds nothing left to convert and keeps the numbers.
    const auto again =
        Genutil::ConvertMemberIDsToEncrypted(*m_c->database, SSNHelper, {false, true});
    QCOMPARE(again.MembersConverted, 0);
    // Finding the number again shows that the second run did not encrypt the ciphertext or the
    // masked ID once more.
    QCOMPARE(SSNHelper.FastFindSSN(QStringLiteral("987-65-4321")), TMemberTableIds({3}));
}

// Three ways to stop halfway: the progress callback says no, a member row cannot be updated, or an
// audit row cannot be updated. In each case the database must look as if the run had never
// started.
void TestMembersRecord::conversionFailureLeavesDatabaseUnconverted_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancelled") << "cancel";
    QTest::newRow("member update fails") << "member";
    QTest::newRow("audit update fails") << "audit";
}

void TestMembersRecord::conversionFailureLeavesDatabaseUnconverted()
{
    QFETCH(QString, how);
    clearMembers();
    for (int id = 1; id <= 3; ++id)
        addMember({id, QStringLiteral("123-45-678%1").arg(id), QString()});
    exec(QStringLiteral("INSERT INTO AUTO_AUDIT VALUES (9, 'MEMBER', 'MEMBER_ID', NULL, '1')"));
    // One text for the state of all members, such as "123-45-6781-" for an unconverted one. The
    // '-' replaces a NULL ciphertext, which would otherwise turn the whole entry into NULL and
    // hide it from LIST.
    const QString before = value(
        QStringLiteral("SELECT LIST(MEMBER_ID || COALESCE(E_MEMBER_ID, '-'), ',') FROM MEMBER"));
    // Fails for member 3 alone, so the updates already made to other members have to be undone.
    if (how == QStringLiteral("member"))
        exec(QStringLiteral("CREATE TRIGGER FAIL_CONVERSION FOR MEMBER BEFORE UPDATE AS BEGIN IF "
                            "(NEW.MEMBER_TABLE_ID = 3) THEN EXCEPTION FAIL_NOW; END"));
    // Makes the audit part fail. The comparison of the members afterwards shows that members and
    // audit rows are converted together or not at all.
    if (how == QStringLiteral("audit"))
        exec(QStringLiteral("CREATE TRIGGER FAIL_CONVERSION FOR AUTO_AUDIT BEFORE UPDATE AS BEGIN "
                            "EXCEPTION FAIL_NOW; END"));
    // Goes on at position 1 and answers false at position 2, so the run is cancelled when work has
    // begun.
    const auto cancelAtSecondRow = [](int position, int, const QString &) { return position < 2; };
    QVERIFY_THROWS_EXCEPTION(Exception, Genutil::ConvertMemberIDsToEncrypted(
                                            *m_c->database, SSNHelper, {false, true},
                                            how == QStringLiteral("cancel")
                                                ? Genutil::TConversionProgress(cancelAtSecondRow)
                                                : Genutil::TConversionProgress()));
    // The cancelled case created no trigger. In the other two it must go, or it would make updates
    // in later tests fail and could not be created again for the next data row.
    if (how != QStringLiteral("cancel"))
        exec(QStringLiteral("DROP TRIGGER FAIL_CONVERSION"));
    QCOMPARE(value(QStringLiteral(
                 "SELECT LIST(MEMBER_ID || COALESCE(E_MEMBER_ID, '-'), ',') FROM MEMBER")),
             before);
    // The audit row must keep its value and also its FIELD_NAME, since a converted row would no
    // longer be found as 'MEMBER_ID'.
    QCOMPARE(
        value(QStringLiteral("SELECT NEW_VALUE FROM AUTO_AUDIT WHERE FIELD_NAME = 'MEMBER_ID'")),
        QStringLiteral("1"));
}

// ------------------------------------------------------------------ mock and duplicate IDs

void TestMembersRecord::mockIdsByOneQuery()
{
    clearMembers();
    QCOMPARE(Genutil::GenerateMockSSN(QStringLiteral("a"), false), QStringLiteral("AMEMBER"));
    QCOMPARE(Genutil::GenerateMockSSN(QStringLiteral("NONE"), false), QStringLiteral("NONE"));
    // No mock number is in use yet, so the series starts at 0000. The second argument chooses the
    // SIN form with blanks.
    QCOMPARE(Genutil::GenerateMockSSN(QStringLiteral("FULL"), false),
             QStringLiteral("999-99-0000"));
    QCOMPARE(Genutil::GenerateMockSSN(QStringLiteral("FULL"), true), QStringLiteral("999 990 000"));
    addMember({1, "999-99-0000", QString()});
    addMember({2, "999-99-0001", QString()});
    // Leaves a gap: 0000, 0001 and 0003 are taken, so the answer below is 0002. Taking the highest
    // number plus one would give 0004.
    addMember({3, "999-99-0003", QString()});
    // An ID that fits the series but is not numeric; the query must pass over it and not fail on
    // converting it.
    addMember({4, "999-99-00x4", QString()});
    QCOMPARE(Genutil::GenerateMockSSN(QStringLiteral("FULL"), false),
             QStringLiteral("999-99-0002"));
    // The SIN series is counted by itself. With 999 990 000 taken the next is 999 990 001,
    // whatever the dashed numbers are.
    addMember({5, "999 990 000", QString()});
    QCOMPARE(Genutil::GenerateMockSSN(QStringLiteral("FULL"), true), QStringLiteral("999 990 001"));
    // Without the generator the generator variant answers "Error".
    QCOMPARE(Genutil::GenerateMockSSNByGenerator(false), QStringLiteral("Error"));
}

void TestMembersRecord::duplicateDetailsBindTheNumber()
{
    clearMembers();
    addMember({1, "123-45-6789", QString(), "1", "F", "O'Brien"});
    QCOMPARE(
        Genutil::GetDuplicateMemberDetails(QStringLiteral("123-45-6789")),
        QStringLiteral("Tallyhall shows this SSN/SIN is already in use for: O'BRIEN, JOHN Q."));
    // The number is bound as a value, so the quote is plain data and matches no member. As part of
    // the SQL text the condition would hold for the member above and return its name.
    QCOMPARE(Genutil::GetDuplicateMemberDetails(QStringLiteral("1' OR 1=1--")), QString());
    m_prompts.expectMessage(mrOk, govid_messages::SDuplicateSSN + QStringLiteral("123-45-6789\r"));
    QVERIFY(!Genutil::IsUniqueSSN(QStringLiteral("123-45-6789")));
    // The text has 10 characters, one less than a dashed SSN. It is refused with a message of its
    // own before the question of uniqueness arises.
    m_prompts.expectMessage(mrOk, govid_messages::SNotEnoughCharacters);
    QVERIFY(!Genutil::IsUniqueSSN(QStringLiteral("123-45-678")));
    // A free number brings up no message at all; the check of unexpectedCount below would catch
    // one.
    QVERIFY(Genutil::IsUniqueSSN(QStringLiteral("123-45-0000")));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

// ------------------------------------------------------------------ divisions

void TestMembersRecord::divisions()
{
    // Code and name are stored with blanks around them. They must be trimmed on loading, so that
    // "20" is found and its name reads "Harbor".
    exec(QStringLiteral("INSERT INTO MEMBER_DIVISION_CODE VALUES (' 20 ', 'x', ' Harbor ')"));
    exec(QStringLiteral("INSERT INTO MEMBER_DIVISION_CODE VALUES ('O''X', 'y', 'Quoted')"));
    exec(QStringLiteral("INSERT INTO USER_DIVISION_CODE VALUES ('CLERK', '1')"));
    exec(QStringLiteral("INSERT INTO USER_DIVISION_CODE VALUES ('CLERK', ' 20 ')"));
    exec(QStringLiteral("INSERT INTO USER_DIVISION_CODE VALUES ('OTHER', '9')"));
    exec(QStringLiteral("INSERT INTO USER_DIVISION_CODE VALUES ('OTHER', '1')"));
    exec(QStringLiteral("INSERT INTO USER_DIVISION_CODE VALUES ('QUOTE', 'O''X')"));

    TDivisionAuthorization auth;
    auth.LoadAuthorizedDivisions(*m_c->database, QStringLiteral("NOBODY"));
    // A user without divisions is not an error: the load succeeds, and count, codes, names and
    // look-up all come back empty.
    QCOMPARE(auth.Count(), 0);
    QCOMPARE(auth.GetDivisionCodes(), QString());
    QCOMPARE(auth.GetDivisonNames(), QString());
    QVERIFY(!auth.InDivision(QStringLiteral("1")));

    // The same object is loaded again; each load replaces the divisions of the user before.
    auth.LoadAuthorizedDivisions(*m_c->database, QStringLiteral("CLERK"));
    QCOMPARE(auth.Count(), 2);
    QVERIFY(auth.InDivision(QStringLiteral("20")));
    QCOMPARE(auth.DivisionName(QStringLiteral("20")), QStringLiteral("Harbor"));
    // Code 9 was given to OTHER and not to CLERK, so its name is not given out here.
    QCOMPARE(auth.DivisionName(QStringLiteral("9")), QString());
    // The order of the codes is not fixed, so they are split and sorted. They come in quotes,
    // ready for use in an SQL list.
    QStringList codes = auth.GetDivisionCodes().split(QStringLiteral(", "));
    codes.sort();
    QCOMPARE(codes, QStringList({"'1'", "'20'"}));

    auth.LoadAuthorizedDivisions(*m_c->database, QStringLiteral("QUOTE"));
    // The quote inside the code is doubled, as an SQL literal needs it; otherwise the literal
    // would end after the O.
    QCOMPARE(auth.GetDivisionCodes(), QStringLiteral("'O''X'"));

    // The administrator gets divisions without any USER_DIVISION_CODE row being added for it here,
    // and the name counts in any case. Two of the four are the divisions inserted above.
    for (const char *admin : {"SYSDBA", "sysdba", "SysDba"}) {
        auth.LoadAuthorizedDivisions(*m_c->database, QString::fromLatin1(admin));
        QCOMPARE(auth.Count(), 4);
    }
    // A code that trims to one already loaded stops the load.
    exec(QStringLiteral("INSERT INTO MEMBER_DIVISION_CODE VALUES (' 1', 'z', 'Padded')"));
    exec(QStringLiteral("INSERT INTO USER_DIVISION_CODE VALUES ('CLERK', ' 1')"));
    QVERIFY_THROWS_EXCEPTION(Exception,
                             auth.LoadAuthorizedDivisions(*m_c->database, QStringLiteral("CLERK")));
    // The exception does not empty the list: what was loaded before the clash is still there.
    QVERIFY(auth.Count() >= 1);
}

// ------------------------------------------------------------------ sound-alike codes

QString TestMembersRecord::soundCode(int id)
{
    // NULL is turned into a visible word, so that "no code" can be told apart from an empty code,
    // which would be wrong.
    return value(QStringLiteral("SELECT COALESCE(METAPHONE_LAST_NAME, '<null>') FROM MEMBER WHERE "
                                "MEMBER_TABLE_ID = ?"),
                 {id});
}

// The query reads both name columns and the code, because the hook works on the fields of this
// data set: a name may be typed into either column.
void TestMembersRecord::openHookedMembers(TQuery &query, QObject &owner)
{
    query.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    query.SQL().SetText(QStringLiteral("select MEMBER_TABLE_ID, LAST_NAME, LAST_NAME_MIXED, "
                                       "METAPHONE_LAST_NAME from MEMBER order by MEMBER_TABLE_ID"));
    // Without a live request the result could not be edited or appended to.
    query.SetRequestLive(true);
    query.Open();
    // Hooked after the caller has set its own BeforePost handler, which must go on working. The
    // same owner and query are needed to unhook.
    members::hookMemberWrite(&owner, &query);
}

void TestMembersRecord::memberWriteSetsSoundCode_data()
{
    // A write sets LAST_NAME_MIXED and/or LAST_NAME ("<null>" for NULL, "-" for untouched) on a
    // new row or on the row "Smith" (LAST_NAME_MIXED 'Smith'); the trigger decides which name
    // the row keeps, and the code must follow that name.
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("mixed");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("code");
    // In Metaphone codes the digit 0 stands for the sound "th", so Smythe becomes SM0.
    QTest::newRow("insert mixed") << false << "Smythe"
                                  << "-"
                                  << "SM0";
    QTest::newRow("insert plain") << false << "<null>"
                                  << "KNIGHT"
                                  << "NKNKT";
    // Both columns are written and differ. The trigger overwrites LAST_NAME from the mixed name,
    // so the code is that of Thomas and not of Jones.
    QTest::newRow("mixed wins on insert") << false << "Thomas"
                                          << "JONES"
                                          << "0MS";
    // A name without letters has an empty sound code, which must be stored as NULL.
    QTest::newRow("no letters") << false << "123"
                                << "-"
                                << "<null>";
    QTest::newRow("no name") << false << "<null>"
                             << "<null>"
                             << "<null>";
    // The expected code is computed from the name in capitals without hyphens, so the row checks
    // that hyphens do not count and that a long code is not cut short.
    QTest::newRow("long name") << false << "Montgomery-Fitzpatrick-Hollingsworth-Xavier"
                               << "-"
                               << Metaphone(
                                      QStringLiteral("MONTGOMERYFITZPATRICKHOLLINGSWORTHXAVIER"));
    QTest::newRow("edit mixed") << true << "Johnson"
                                << "-"
                                << "JNSN";
    // Here LAST_NAME_MIXED stays 'Smith' while LAST_NAME alone changes. The trigger keeps a plain
    // write, so the code must follow PHILLIPS although the mixed name says otherwise.
    QTest::newRow("edit plain, mixed kept") << true << "-"
                                            << "PHILLIPS"
                                            << "FLS";
    QTest::newRow("edit clears the name") << true << "<null>"
                                          << "-"
                                          << "<null>";
}

void TestMembersRecord::memberWriteSetsSoundCode()
{
    QFETCH(bool, edit);
    QFETCH(QString, mixed);
    QFETCH(QString, plain);
    QFETCH(QString, code);
    clearMembers();
    addMember({1, QStringLiteral("000-00-0001"), {}, "1", "F", "Smith"});

    TQuery query;
    QObject owner;
    int formHandlerRuns = 0;
    // Set before the hook goes in, as a form would have it. The count of 1 below proves that the
    // hook neither replaces this handler nor runs it twice.
    query.BeforePost = [&](TDataSet *) { ++formHandlerRuns; };
    openHookedMembers(query, owner);
    if (edit) {
        // The query stands on its first row after opening, which is the row "Smith".
        query.Edit();
    } else {
        query.Append();
        query.FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetAsInteger(2);
    }
    // Three cases are kept apart: NULL clears the field, "-" does not touch it, anything else is
    // typed in. The hook may treat an untouched field differently from a cleared one.
    const auto set = [&](const char *field, const QString &v) {
        if (v == QLatin1String("<null>"))
            query.FieldByName(QLatin1String(field))->Clear();
        else if (v != QLatin1String("-"))
            query.FieldByName(QLatin1String(field))->SetAsString(v);
    };
    set("LAST_NAME_MIXED", mixed);
    set("LAST_NAME", plain);
    query.Post();

    const int id = edit ? 1 : 2;
    QCOMPARE(soundCode(id), code);
    QCOMPARE(formHandlerRuns, 1);
    // A second check that does not rely on the table of expected codes: whatever name the trigger
    // stored, the code must be the one computed from it.
    const QString stored =
        value(QStringLiteral("SELECT LAST_NAME FROM MEMBER WHERE MEMBER_TABLE_ID = ?"), {id});
    QCOMPARE(soundCode(id),
             Metaphone(stored).isEmpty() ? QStringLiteral("<null>") : Metaphone(stored));
    // Taken off while query and owner both still exist.
    members::unhookMemberWrite(&owner, &query);
}

void TestMembersRecord::fillMatchesWritesAndRunsOnce()
{
    clearMembers();
    // Chosen for apostrophes, blanks, silent letters and very short names, where two ways of
    // computing the code would most likely differ.
    const QStringList names{"Smith",    "Smythe", "O'Neil", "de la Cruz", "Knight",
                            "Phillips", "Walter", "Young",  "Abc",        "Ng"};
    // Each name once through a member write, once as a row written without the program.
    TQuery query;
    QObject owner;
    openHookedMembers(query, owner);
    // Name i becomes member 100 + i with a code through the hook, and 200 + i without one through
    // plain SQL. Smythe, for example, is 101 and 201, and the fill must give 201 the code of 101.
    for (int i = 0; i < names.size(); ++i) {
        query.Append();
        query.FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetAsInteger(100 + i);
        query.FieldByName(QStringLiteral("LAST_NAME_MIXED"))->SetAsString(names[i]);
        query.Post();
        addMember({200 + i, QStringLiteral("000-00-0200"), {}, "1", "F", names[i]});
    }
    // This row and the next have no letters to encode and stay NULL after the fill. They must not
    // be counted, and the batches must move past them instead of fetching them again and again.
    addMember({300, QStringLiteral("000-00-0300"), {}, "1", "F", "42"});
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID) VALUES (301)"));
    // A row that has a code keeps it.
    addMember({302, QStringLiteral("000-00-0302"), {}, "1", "F", "Smith"});
    exec(QStringLiteral("UPDATE MEMBER SET METAPHONE_LAST_NAME = 'KEPT' WHERE MEMBER_TABLE_ID = "
                        "302"));

    // Batches smaller than the rows to fill.
    QCOMPARE(members::fillMemberMetaphones(*m_c->database, 3), int(names.size()));
    // The fill reported 10 rows, so with batches of 3 it needed at least four. Checking for
    // "<null>" first keeps two missing codes from passing as equal.
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY2(soundCode(200 + i) != QLatin1String("<null>"), qPrintable(names[i]));
        QCOMPARE(soundCode(200 + i), soundCode(100 + i));
    }
    QCOMPARE(soundCode(300), QStringLiteral("<null>"));
    QCOMPARE(soundCode(301), QStringLiteral("<null>"));
    QCOMPARE(soundCode(302), QStringLiteral("KEPT"));

    // A second fill writes no row (record versions stay), also when a batch ends on its last row.
    const QString versions = QStringLiteral("SELECT LIST(MEMBER_TABLE_ID || ':' || "
                                            "RDB$RECORD_VERSION) FROM MEMBER");
    // RDB$RECORD_VERSION changes with every write of a row, even one that stores the same values,
    // so equal lists prove that nothing was written.
    const QString before = value(versions);
    QCOMPARE(members::fillMemberMetaphones(*m_c->database, 1), 0);
    QCOMPARE(value(versions), before);

    // Inside the program's open transaction the fill joins it and leaves it to its owner.
    exec(QStringLiteral("UPDATE MEMBER SET METAPHONE_LAST_NAME = NULL WHERE MEMBER_TABLE_ID = "
                        "200"));
    // Member 200 was set back to NULL and committed above, so this transaction sees one row to
    // fill.
    m_c->database->StartTransaction();
    QCOMPARE(members::fillMemberMetaphones(*m_c->database), 1);
    QVERIFY(m_c->database->InTransaction());
    // The rollback must take the filled code away again. Had the fill committed on its own, member
    // 200 would keep its code.
    m_c->database->Rollback();
    QCOMPARE(soundCode(200), QStringLiteral("<null>"));
}

void TestMembersRecord::demoOfficeCarriesSoundCodes()
{
    // A database of its own, so the 60 demo members do not mix with those of the other tests.
    TestDatabase db;
    {
        fb::Attachment a = db.attach();
        schema::DemoOptions options;
        options.members = 60;
        // The loader gets the function from outside and calls it for the codes, so demo rows
        // follow the same rule as member writes.
        options.soundCode = members::lastNameMetaphone;
        schema::loadDemoData(a, options);
        a.detach();
    }
    TSQLConnection connection;
    connection.SetLoginPrompt(false);
    connection.Params().SetValues(QStringLiteral("Database"), db.params().database);
    connection.Open();
    // 0 means that no demo member with a usable name was left without a code.
    QCOMPARE(members::fillMemberMetaphones(connection), 0);
    connection.Close();
    fb::Attachment a = db.attach();
    fb::Transaction t(a);
    fb::Statement rows(a, t, QStringLiteral("SELECT LAST_NAME, METAPHONE_LAST_NAME FROM MEMBER"));
    fb::ResultSet rs = rows.openCursor();
    int count = 0;
    while (rs.fetchNext()) {
        QCOMPARE(rs.asString(1), Metaphone(rs.asString(0)));
        ++count;
    }
    // Without this count an empty table would pass, since the loop would compare nothing.
    QCOMPARE(count, 60);
}

// ------------------------------------------------------------------ ID dialog

void TestMembersRecord::idDialogChecks_data()
{
    QTest::addColumn<bool>("allowDuplicates");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("accepted");
    // Member 1 holds 123-45-6789, so this number, which differs in the last digit, is free. No
    // message is expected, and mrNone only fills the column.
    QTest::newRow("nine digits dashed, unique")
        << false << false << "123456780" << int(mrNone) << "" << true;
    QTest::newRow("empty") << false << false << "" << int(mrOk) << getmeanssn_messages::SRequired
                           << false;
    QTest::newRow("short") << false << false << "12345" << int(mrOk)
                           << getmeanssn_messages::SInvalidSSN << false;
    QTest::newRow("in use, no duplicates")
        << false << false << "123456789" << int(mrOk)
        << getmeanssn_messages::SInUse + QStringLiteral("DOE, JOHN Q") << false;
    // Same number and message as in the next row; whether the entry is accepted depends on the
    // answer alone.
    QTest::newRow("in use, duplicates, No")
        << true << false << "123456789" << int(mrNo) << getmeanssn_messages::SNotUnique << false;
    QTest::newRow("in use, duplicates, Yes")
        << true << false << "123456789" << int(mrYes) << getmeanssn_messages::SNotUnique << true;
    // The full number exists only as ciphertext, while MEMBER_ID holds 000-00-4444. The dialog has
    // to search the encrypted IDs to see that it is taken.
    QTest::newRow("in use encrypted")
        << false << true << "222334444" << int(mrOk) << getmeanssn_messages::SInUse << false;
}

void TestMembersRecord::idDialogChecks()
{
    QFETCH(bool, allowDuplicates);
    QFETCH(bool, encrypted);
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QString, message);
    QFETCH(bool, accepted);
    clearMembers();
    addMember({1, "123-45-6789", QString()});
    addMember({2, "000-00-4444", SSNHelper.CoderSetSSN(QStringLiteral("222-33-4444"))});
    if (!message.isEmpty())
        m_prompts.expectMessage(TModalResult(answer), message);
    std::unique_ptr<TGetMeAnSSNDlg> dialog(TForm::Create<TGetMeAnSSNDlg>(nullptr));
    dialog->Setup(QString(), allowDuplicates, encrypted, false, QString(), false,
                  QStringLiteral("Tallyhall32Q"));
    dialog->show();
    dialog->SSNEdit->SetText(QString());
    // Sent as keystrokes and not by SetText, so the dialog's own key handling puts in the dashes.
    QTest::keyClicks(dialog->SSNEdit, typed);
    // A full entry must show its dashes by now, 123456780 as 123-45-6780; shorter entries are not
    // compared.
    if (typed.size() == 9)
        QCOMPARE(dialog->SSNEdit->Text(), Genutil::AddSSNDashes(typed, false, false));
    QTest::mouseClick(dialog->OKButton, Qt::LeftButton);
    // The dialog is shown without a modal loop, so the result can be read right after the click. A
    // refused entry must not leave mrOk behind.
    QCOMPARE(dialog->ModalResult() == mrOk, accepted);
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

void TestMembersRecord::idDialogEndToEnd()
{
    clearMembers();
    // Duplicates allowed for a US member: the edit starts with the optional part.
    QString id = QStringLiteral("000-00-1111");
    // Queued before the call below, because that call blocks in the dialog's modal loop. The loop
    // runs this function once the dialog is up.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TGetMeAnSSNDlg *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // The last four digits of the old number are left off, so typing 2222 completes the ID to
        // 000-00-2222.
        QCOMPARE(dialog->SSNEdit->Text(), QStringLiteral("000-00-"));
        QCOMPARE(dialog->Messagelabel->Caption(),
                 QStringLiteral("Enter SSN (all but the last 4 digits are optional):"));
        QTest::keyClicks(dialog->SSNEdit, QStringLiteral("2222"));
        dialog->OKButton->Click();
    });
    QVERIFY(GetMeAValidMemberID(id, true, false, false, QString(), false,
                                QStringLiteral("Tallyhall32Q")));
    // The ID goes in as the old value and comes back as the new one.
    QCOMPARE(id, QStringLiteral("000-00-2222"));
    // Confirming the number unchanged ends with the no-change message.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TGetMeAnSSNDlg *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // The same number as before the call, which must end in an exception and not in a result
        // of true.
        dialog->SSNEdit->SetText(QStringLiteral("000-00-2222"));
        dialog->OKButton->Click();
    });
    try {
        GetMeAValidMemberID(id, true, false, false, QString(), false,
                            QStringLiteral("Tallyhall32Q"));
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), getmeanssn_messages::SNoChange);
    }
    // Cancel gives false and keeps the number.
    QTimer::singleShot(0, [] {
        // If no dialog is active nothing is clicked, so the cast is checked before use.
        if (auto *dialog = qobject_cast<TGetMeAnSSNDlg *>(QApplication::activeModalWidget()))
            dialog->CancelButton->Click();
    });
    QVERIFY(!GetMeAValidMemberID(id, false, false, false, QString(), true,
                                 QStringLiteral("Tallyhall32Q")));
    // After Cancel the caller's text must be untouched, as it may be written back to the record.
    QCOMPARE(id, QStringLiteral("000-00-2222"));
}

// The tests need widgets and key events, so the main function has to create a full application
// object. The .moc file is included because the class with Q_OBJECT is declared in this source
// file and not in a header.
QTEST_MAIN(TestMembersRecord)
#include "tst_members_record.moc"
