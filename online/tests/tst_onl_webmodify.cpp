// "Accept Web Member Changes" on an embedded database: accepted changes reach their tables
// (a two-column key, a quote in a text value), a value that does not fit its column leaves only
// its row undecided, a discard writes only the decision, no decision writes nothing, names and
// keys the portal wrote that do not name one record of the web user's own are refused with
// nothing written, a change decided by one review is refused to a second, the list names the
// member of each change, and decisions on the employer page are posted too.

#include "WebEditorFixture.h"

#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "online/WebModifyEditor.h"
#include "online/core/WebModifyPosting.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/FormGuard.h"

using namespace webeditortest;
namespace modmsg = webmodify_messages;

namespace tst_onl_webmodify {

// Run in this order by init(); the session E1 needs the account ACME.BOSS, which needs the
// employer. Changes 1, 2, 4 and 7 can be posted. Change 3 holds text the column will not take.
// Change 5 hides a column list in the field name, 6 names a system table, and 8 has a key whose
// halves belong to two members: 902 is Bob, 1001 is Ann's number. Session S1 is Ann's.
const char *const changes[] = {
    "DELETE FROM WEB_MODIFY",
    "DELETE FROM EMPLOYER WHERE EMPLOYER_CODE = 'ACME'",
    "INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) VALUES ('ACME', 'Acme Co')",
    "INSERT INTO WEB_USER (WEB_USER_NAME, WEB_USER_PASSWORD, OVERRIDE_FLAGS, EMPLOYER_CODE) "
    "VALUES ('ACME.BOSS', 'x', 65536, 'ACME')",
    "INSERT INTO WEB_SESSION_HISTORY (WEB_SESSION_TABLE_ID, WEB_USER_NAME, LOGIN_TIME, "
    "SESSION_ID) VALUES (3, 'ACME.BOSS', CURRENT_TIMESTAMP, 'E1')",
    "INSERT INTO WEB_MODIFY (WEB_MODIFY_TABLE_ID, TABLE_NAME, KEY_FIELD_NAME, KEY_FIELD_VALUE, "
    "FIELD_NAME, FIELD_DISPLAY_NAME, BEFORE_VALUE, NEW_VALUE, SESSION_ID, POST_STATUS) VALUES "
    "(1, 'MEMBER', 'MEMBER_TABLE_ID', '901', 'CITY', 'City', '', 'O''Fallon', 'S1', 0)",
    "INSERT INTO WEB_MODIFY (WEB_MODIFY_TABLE_ID, TABLE_NAME, KEY_FIELD_NAME, KEY_FIELD_VALUE, "
    "FIELD_NAME, FIELD_DISPLAY_NAME, BEFORE_VALUE, NEW_VALUE, SESSION_ID, POST_STATUS) VALUES "
    "(2, 'MEMBER', 'MEMBER_TABLE_ID|MEMBER_ID', '901|1001', 'FIRST_NAME', 'First', 'Ann', "
    "'Annie', 'S1', 0)",
    "INSERT INTO WEB_MODIFY (WEB_MODIFY_TABLE_ID, TABLE_NAME, KEY_FIELD_NAME, KEY_FIELD_VALUE, "
    "FIELD_NAME, FIELD_DISPLAY_NAME, BEFORE_VALUE, NEW_VALUE, SESSION_ID, POST_STATUS) VALUES "
    "(3, 'MEMBER', 'MEMBER_TABLE_ID', '901', 'MEMBER_ALTERNATE_ID', 'Alt Id', '', 'abc', 'S1', "
    "0)",
    "INSERT INTO WEB_MODIFY (WEB_MODIFY_TABLE_ID, TABLE_NAME, KEY_FIELD_NAME, KEY_FIELD_VALUE, "
    "FIELD_NAME, FIELD_DISPLAY_NAME, BEFORE_VALUE, NEW_VALUE, SESSION_ID, POST_STATUS) VALUES "
    "(4, 'MEMBER', 'MEMBER_TABLE_ID', '901', 'MEMBER_ALTERNATE_ID', 'Alt Id', '', '77', 'S1', 0)",
    "INSERT INTO WEB_MODIFY (WEB_MODIFY_TABLE_ID, TABLE_NAME, KEY_FIELD_NAME, KEY_FIELD_VALUE, "
    "FIELD_NAME, FIELD_DISPLAY_NAME, BEFORE_VALUE, NEW_VALUE, SESSION_ID, POST_STATUS) VALUES "
    "(5, 'MEMBER', 'MEMBER_TABLE_ID', '901', 'CITY = ''x'', LAST_NAME', 'City', '', 'Hacked', "
    "'S1', 0)",
    "INSERT INTO WEB_MODIFY (WEB_MODIFY_TABLE_ID, TABLE_NAME, KEY_FIELD_NAME, KEY_FIELD_VALUE, "
    "FIELD_NAME, FIELD_DISPLAY_NAME, BEFORE_VALUE, NEW_VALUE, SESSION_ID, POST_STATUS) VALUES "
    "(6, 'RDB$USERS', 'RDB$USER_NAME', 'SYSDBA', 'RDB$PASSWD', 'Pw', '', 'x', 'S1', 0)",
    "INSERT INTO WEB_MODIFY (WEB_MODIFY_TABLE_ID, TABLE_NAME, KEY_FIELD_NAME, KEY_FIELD_VALUE, "
    "FIELD_NAME, FIELD_DISPLAY_NAME, BEFORE_VALUE, NEW_VALUE, SESSION_ID, POST_STATUS) VALUES "
    "(7, 'EMPLOYER', 'EMPLOYER_CODE', 'ACME', 'EMPLOYER_NAME', 'Name', 'Acme Co', 'Acme Two', "
    "'E1', 0)",
    "INSERT INTO WEB_MODIFY (WEB_MODIFY_TABLE_ID, TABLE_NAME, KEY_FIELD_NAME, KEY_FIELD_VALUE, "
    "FIELD_NAME, FIELD_DISPLAY_NAME, BEFORE_VALUE, NEW_VALUE, SESSION_ID, POST_STATUS) VALUES "
    "(8, 'MEMBER', 'MEMBER_TABLE_ID|MEMBER_ID', '902|1001', 'FIRST_NAME', 'First', 'Bob', "
    "'Nobody', 'S1', 0)",
};

/// Changes no review may post: keys that are not the primary key or match no record or
/// another's record, a key column as the changed field, names that are not the table's, a
/// session that is not one web user's.
struct WebRow
{
    // Becomes WEB_MODIFY_TABLE_ID. The numbers start at 9 because changes[] uses 1 to 8.
    int id;
    // A key of several columns is written with '|' in both names and values, in the same order:
    // "MEMBER_TABLE_ID|MEMBER_ID" goes with "901|1001".
    const char *table, *keyNames, *keyValues, *field, *newValue, *session;
};
// portalNamesRefused_data() pairs these ids with the reason expected, so the two must be kept in
// step. Most rows have a single thing wrong, so that the reason given shows which check caught it:
// row 13 is a proper key and field, but Bob's record under Ann's session.
const WebRow hostile[] = {
    {9, "MEMBER", "MEMBER_STATUS_CODE", "A", "FIRST_NAME", "Pwned", "S1"},
    {10, "MEMBER", "MEMBER_TABLE_ID", "999", "FIRST_NAME", "Ghost", "S1"},
    {11, "MEMBER", "MEMBER_TABLE_ID", "901", "MEMBER_TABLE_ID", "905", "S1"},
    {12, "MEMBER", "MEMBER_TABLE_ID|MEMBER_ID", "901|1001", "MEMBER_ID", "7777", "S1"},
    {13, "MEMBER", "MEMBER_TABLE_ID", "902", "FIRST_NAME", "Robert", "S1"},
    {14, "MEMBER", "MEMBER_TABLE_ID", "901", "FIRST_NAME", "Boss", "E1"},
    {15, "EMPLOYER", "EMPLOYER_CODE", "OTHERCO", "EMPLOYER_NAME", "Mine Now", "E1"},
    {16, "EMPLOYER_CONTACT", "EMPLOYER_CONTACT_TABLE_ID", "9001", "EMPLOYER_CODE", "OTHERCO", "E1"},
    {17, "MEMBER", "NO_SUCH_KEY", "901", "FIRST_NAME", "Nokey", "S1"},
    {18, "MEMBER", "MEMBER_TABLE_ID", "901", "NO_SUCH_FIELD", "x", "S1"},
    {19, "NO_SUCH_TABLE", "MEMBER_TABLE_ID", "901", "FIRST_NAME", "x", "S1"},
    {20, "MEMBER", "MEMBER_TABLE_ID", "901 OR 1=1", "FIRST_NAME", "Everyone", "S1"},
    {21, "MEMBER", "MEMBER_TABLE_ID", "901", "FIRST_NAME", "Shared", "S2"},
};
// OTHERCO has to exist, or change 15 would be refused for a missing record and not for its owner.
// Contact 9001 belongs to ACME, the employer behind session E1, so change 16 can fail on nothing
// but the column it wants to change.
const char *const hostileSetUp[] = {
    "DELETE FROM EMPLOYER WHERE EMPLOYER_CODE = 'OTHERCO'",
    "DELETE FROM EMPLOYER_CONTACT WHERE EMPLOYER_CONTACT_TABLE_ID = 9001",
    "INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) VALUES ('OTHERCO', 'Other Co')",
    "INSERT INTO EMPLOYER_CONTACT (EMPLOYER_CONTACT_TABLE_ID, EMPLOYER_CODE, CONTACT_NAME) "
    "VALUES (9001, 'ACME', 'Pat')",
    // One session id logged for two web users.
    "INSERT INTO WEB_SESSION_HISTORY (WEB_SESSION_TABLE_ID, WEB_USER_NAME, LOGIN_TIME, "
    "SESSION_ID) VALUES (10, 'ANN@X.TEST', CURRENT_TIMESTAMP, 'S2')",
    "INSERT INTO WEB_SESSION_HISTORY (WEB_SESSION_TABLE_ID, WEB_USER_NAME, LOGIN_TIME, "
    "SESSION_ID) VALUES (11, 'CLEAR', CURRENT_TIMESTAMP, 'S2')",
};

// One entry per change, as "id:status:time:new value". An accepted change reads "1:1:t:O'Fallon",
// an undecided one "3:0:-:abc". The time is reduced to 't' or '-', because its value differs from
// run to run.
const QString decisionsSQL = QStringLiteral(
    "SELECT LIST(x, ',') FROM (SELECT WEB_MODIFY_TABLE_ID || ':' || POST_STATUS || ':' || "
    "IIF(POST_TIME IS NULL, '-', 't') || ':' || NEW_VALUE AS x FROM WEB_MODIFY ORDER BY "
    "WEB_MODIFY_TABLE_ID)");
// Member 901 as "city/first name/alternate id/last name", with '-' for null. Before a posting it
// reads "-/Ann/-/Adams".
const QString memberSQL = QStringLiteral(
    "SELECT COALESCE(CITY, '-') || '/' || FIRST_NAME || '/' || COALESCE(MEMBER_ALTERNATE_ID, "
    "'-') || '/' || LAST_NAME FROM MEMBER WHERE MEMBER_TABLE_ID = 901");
/// Every member, employer and contact as text, to show that a posting changed nothing else.
const QString everyRecordSQL = QStringLiteral(
    "SELECT ',' || (SELECT LIST(x, ',') FROM (SELECT MEMBER_TABLE_ID || ':' || "
    "TRIM(COALESCE(MEMBER_ID, '-')) || ':' || TRIM(COALESCE(FIRST_NAME, '-')) || ':' || "
    "TRIM(COALESCE(LAST_NAME, '-')) || ':' || TRIM(COALESCE(CITY, '-')) || ':' || "
    "TRIM(COALESCE(MEMBER_STATUS_CODE, '-')) AS x FROM MEMBER ORDER BY MEMBER_TABLE_ID)) || "
    "',;' || (SELECT LIST(x, ',') FROM (SELECT TRIM(EMPLOYER_CODE) || ':' || "
    "TRIM(COALESCE(EMPLOYER_NAME, '-')) AS x FROM EMPLOYER ORDER BY EMPLOYER_CODE)) || ';' || "
    "COALESCE((SELECT LIST(x, ',') FROM (SELECT EMPLOYER_CONTACT_TABLE_ID || ':' || "
    "TRIM(COALESCE(EMPLOYER_CODE, '-')) AS x FROM EMPLOYER_CONTACT ORDER BY "
    "EMPLOYER_CONTACT_TABLE_ID)), '') FROM RDB$DATABASE");

} // namespace tst_onl_webmodify

using namespace tst_onl_webmodify;

// A test opens the review window, gives single changes a decision, presses the post button and
// compares the stored decisions and records as text. Comparing whole texts also catches a write to
// a row that nobody meant to touch.
class OnlineWebModifyTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Office> m_office;
    // Message boxes are announced before the click that shows them; cleanup() fails on one that is
    // missing or was not announced.
    ScriptedPromptService m_prompts;
    // Must be empty after each test, so a refused change has to be reported by a message box and
    // not by an exception that escapes.
    QStringList m_errors;

    QString value(const QString &sql) { return m_office->value(sql); }
    // Call it before open(), so that the window's lists contain these rows when a test looks for
    // them. The set-up statements come first, since the changes refer to the employer, contact and
    // sessions they create.
    void addHostileChanges()
    {
        for (const char *sql : hostileSetUp)
            facadetest::run(m_office->db, QString::fromUtf8(sql));
        // The values go in as parameters, so texts such as "901 OR 1=1" are stored exactly as
        // written in the table above.
        fb::Attachment a = m_office->db.attach();
        fb::Transaction t(a);
        for (const WebRow &row : hostile)
            a.execute(t,
                      QStringLiteral("INSERT INTO WEB_MODIFY (WEB_MODIFY_TABLE_ID, TABLE_NAME, "
                                     "KEY_FIELD_NAME, KEY_FIELD_VALUE, FIELD_NAME, "
                                     "FIELD_DISPLAY_NAME, BEFORE_VALUE, NEW_VALUE, SESSION_ID, "
                                     "POST_STATUS) VALUES (?, ?, ?, ?, ?, 'Field', '', ?, ?, 0)"),
                      {row.id, QString::fromUtf8(row.table), QString::fromUtf8(row.keyNames),
                       QString::fromUtf8(row.keyValues), QString::fromUtf8(row.field),
                       QString::fromUtf8(row.newValue), QString::fromUtf8(row.session)});
        // The window reads through another connection and would see none of the rows without this.
        t.commit();
    }
    // The form has no owner; callers hand it to a FormGuard straight away. Two may be open at
    // once, as secondReviewRefused() does.
    TWebModifyEditorForm *open()
    {
        auto *form = TForm::Create<TWebModifyEditorForm>(nullptr);
        form->show();
        return form;
    }
    /// Gives the row of WEB_MODIFY `id` on the page shown the decision.
    void decide(TWebModifyEditorForm *form, int id, int decision)
    {
        // Looks at the page that is showing, so a test must switch to the employer page before
        // deciding a row there.
        TzbvSQLDataSet *list = form->CurrentList();
        // On failure this leaves only decide(); the test is marked as failed, but its remaining
        // lines still run.
        QVERIFY(list->Locate(QStringLiteral("WEB_MODIFY_TABLE_ID"), Variant(id)));
        // With no rows selected, the decision goes to the row Locate() has just found, and not to
        // ones marked earlier.
        form->CurrentGrid()->clearSelection();
        form->SetDecision(decision);
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void listsShowTheUndecidedChanges();
    void acceptedChangesWritten();
    void valueThatDoesNotFitStaysUndecided();
    void discardWritesOnlyTheDecision();
    void noDecisionWritesNothing();
    void portalNamesRefused_data();
    void portalNamesRefused();
    void goodChangeTouchesOneRecord();
    void secondReviewRefused_data();
    void secondReviewRefused();
    void listNamesTheMember_data();
    void listNamesTheMember();
    void employerDecisionsPosted();
    void columnTypesReadOncePerTable();
};

// Prompts and errors are caught before the office is built, so trouble during its set-up is
// recorded too.
void OnlineWebModifyTest::initTestCase()
{
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    m_office = std::make_unique<Office>();
    InstallWebModifyEditor();
}

// The handler holds a pointer to this object and the prompt service is a member of it, so both are
// detached before the object is destroyed, once the office has closed.
void OnlineWebModifyTest::cleanupTestCase()
{
    m_office.reset();
    Application->OnException = nullptr;
    SetPromptService(nullptr);
}

// Reloads the fixture and then adds the changes, which point to its members and to its session S1.
// Each test thus starts with eight undecided changes.
void OnlineWebModifyTest::init()
{
    m_prompts.clear();
    m_errors.clear();
    m_office->load();
    for (const char *sql : changes)
        facadetest::run(m_office->db, QString::fromUtf8(sql));
}

// A test that expects a message but gets none fails here, as does one that lets an exception
// through.
void OnlineWebModifyTest::cleanup()
{
    QVERIFY2(m_prompts.unexpectedCount() == 0 && m_prompts.pendingCount() == 0,
             qPrintable(m_prompts.unexpectedReport()));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
}

void OnlineWebModifyTest::listsShowTheUndecidedChanges()
{
    TWebModifyEditorForm *form = open();
    const th::FormGuard guard(form);
    QCOMPARE(form->Caption(), modmsg::SCaption);
    // The global pointer refers to the window just opened.
    QCOMPARE(WebModifyEditorForm, form);
    // The member page lists all eight changes, the employer's among them; the employer page has
    // just change 7.
    QCOMPARE(form->MemberChangesSDS->RecordCount(), 8);
    QCOMPARE(form->EmployerChangesSDS->RecordCount(), 1);
    // FieldByName() reads the current row, so the row must be found first. The employer list has a
    // single row and needs no search.
    QVERIFY(form->MemberChangesSDS->Locate(QStringLiteral("WEB_MODIFY_TABLE_ID"), Variant(1)));
    QCOMPARE(form->MemberChangesSDS->FieldByName(QStringLiteral("FULL_NAME"))->AsString(),
             QStringLiteral("Adams, Ann"));
    QCOMPARE(form->EmployerChangesSDS->FieldByName(QStringLiteral("MODIFIED_BY"))->AsString(),
             QStringLiteral("Acme Co"));
    // Select All decides the page's rows in the list only; Cancel All drops them again.
    form->SelectAllClick();
    QCOMPARE(form->MemberChangesSDS->FieldByName(QStringLiteral("POST_STATUS"))->AsInteger(), 1);
    form->CancelAllClick();
    QCOMPARE(form->MemberChangesSDS->FieldByName(QStringLiteral("POST_STATUS"))->AsInteger(), 0);
    // Select All changed the list but not the table. In the text an id follows a comma or starts
    // the line, so ":1:" could only be a status.
    QVERIFY(!value(decisionsSQL).contains(QStringLiteral(":1:")));
}

// Posts three good changes together with one whose key matches no record, to show that a refused
// change does not hold back the others.
void OnlineWebModifyTest::acceptedChangesWritten()
{
    TWebModifyEditorForm *form = open();
    const th::FormGuard guard(form);
    for (int id : {1, 2, 4, 8})
        decide(form, id, online::wmAccept);
    // Announced before the click because the box opens during it. One message covers the whole
    // posting, although three of the four changes go through.
    m_prompts.expectMessage(mrOk, modmsg::SSomeNotUpdated);
    form->PostSelectedBtn->click();
    // The quote round-trips; the two-column key matched Ann only, so Bob keeps his name, and
    // the change whose key matched no one stays undecided.
    QCOMPARE(value(memberSQL), QStringLiteral("O'Fallon/Annie/77/Adams"));
    QCOMPARE(value(QStringLiteral("SELECT FIRST_NAME FROM MEMBER WHERE MEMBER_TABLE_ID = 902")),
             QStringLiteral("Bob"));
    // Accepted changes have both status and time. Change 8 has neither and looks the same as those
    // nobody decided.
    QCOMPARE(value(decisionsSQL),
             QStringLiteral("1:1:t:O'Fallon,2:1:t:Annie,3:0:-:abc,4:1:t:77,5:0:-:Hacked,"
                            "6:0:-:x,7:0:-:Acme Two,8:0:-:Nobody"));
    // The outcome names the change by its id, then gives the reason with the table and the key as
    // the portal wrote it.
    QCOMPARE(
        form->LastOutcome().Problems,
        QStringList{modmsg::SRowPrefix.arg(8) +
                    modmsg::SNoRecord.arg(QStringLiteral("MEMBER"), QStringLiteral("902|1001"))});
    // The lists hold what is still undecided.
    QCOMPARE(form->MemberChangesSDS->RecordCount(), 5);
}

// Change 3 wants "abc" in MEMBER_ALTERNATE_ID, which does not fit that column, while change 4
// shows that "77" does. Change 1 is decided along with it and must still be written.
void OnlineWebModifyTest::valueThatDoesNotFitStaysUndecided()
{
    TWebModifyEditorForm *form = open();
    const th::FormGuard guard(form);
    decide(form, 3, online::wmAccept);
    decide(form, 1, online::wmAccept);
    m_prompts.expectMessage(mrOk, modmsg::SSomeNotUpdated);
    form->PostSelectedBtn->click();
    // The message quotes the value, so staff can tell which change to look at.
    QVERIFY(m_prompts.messageTexts().last().contains(QStringLiteral("abc")));
    QVERIFY(form->UpdateError());
    // The city has arrived and the alternate id is still null.
    QCOMPARE(value(memberSQL), QStringLiteral("O'Fallon/Ann/-/Adams"));
    QVERIFY(
        value(decisionsSQL).startsWith(QStringLiteral("1:1:t:O'Fallon,2:0:-:Annie,3:0:-:abc,")));
}

// A discard is a decision too: it is stored with its time, but the member's record stays as it
// was. No message is announced, so a box would fail the test.
void OnlineWebModifyTest::discardWritesOnlyTheDecision()
{
    TWebModifyEditorForm *form = open();
    const th::FormGuard guard(form);
    decide(form, 1, online::wmDiscard);
    form->PostSelectedBtn->click();
    QCOMPARE(value(memberSQL), QStringLiteral("-/Ann/-/Adams"));
    // The columns are joined without separators, so a change to one of them shows. BEFORE_VALUE is
    // empty, which puts "CITY" right before "O'Fallon", and the closing "S12" is session S1
    // followed by status 2.
    QCOMPARE(value(QStringLiteral("SELECT TABLE_NAME || KEY_FIELD_NAME || KEY_FIELD_VALUE || "
                                  "FIELD_NAME || BEFORE_VALUE || NEW_VALUE || SESSION_ID || "
                                  "POST_STATUS FROM WEB_MODIFY WHERE WEB_MODIFY_TABLE_ID = 1")),
             QStringLiteral("MEMBERMEMBER_TABLE_ID901CITYO'FallonS12"));
    QVERIFY(value(decisionsSQL).startsWith(QStringLiteral("1:2:t:")));
}

// Pressing the button with nothing decided must leave both the changes and the member alone, and
// must not bring up a message either.
void OnlineWebModifyTest::noDecisionWritesNothing()
{
    TWebModifyEditorForm *form = open();
    const th::FormGuard guard(form);
    const QString before = value(decisionsSQL) + value(memberSQL);
    form->PostSelectedBtn->click();
    QCOMPARE(value(decisionsSQL) + value(memberSQL), before);
}

// The id picks a row of changes[] or hostile[], and the reason is the complete text expected. The
// rows go through the checks on table, column, key, owner and value.
void OnlineWebModifyTest::portalNamesRefused_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("reason");
    const QString member = QStringLiteral("MEMBER");
    // The doubled quotes in the SQL literal are single ones once stored, hence 'x' here. The text
    // is looked up as one column name, which the table does not have.
    QTest::newRow("a column list for a column")
        << 5 << modmsg::SFieldNotFound.arg(QStringLiteral("CITY = 'x', LAST_NAME"), member);
    QTest::newRow("a system table")
        << 6 << modmsg::STableNotAllowed.arg(QStringLiteral("RDB$USERS"));
    QTest::newRow("two-column key matching no record")
        << 8 << modmsg::SNoRecord.arg(member, QStringLiteral("902|1001"));
    // The column exists and 'A' would match every active member. It is refused for not being the
    // primary key, whatever number of records it matches.
    QTest::newRow("key of every active member")
        << 9 << modmsg::SKeyNotPrimary.arg(QStringLiteral("MEMBER_STATUS_CODE"), member);
    QTest::newRow("key matching no record")
        << 10 << modmsg::SNoRecord.arg(member, QStringLiteral("999"));
    QTest::newRow("renumbering through the key")
        << 11 << modmsg::SFieldIsKey.arg(QStringLiteral("MEMBER_TABLE_ID"), member);
    // The key here has two columns, and the second one may not be changed any more than the first.
    QTest::newRow("changing a further key column")
        << 12 << modmsg::SFieldIsKey.arg(QStringLiteral("MEMBER_ID"), member);
    QTest::newRow("another member's record")
        << 13 << modmsg::SNotOwnRecord.arg(member, QStringLiteral("902"));
    // Member 901 exists and the key is right, but session E1 belongs to an employer's account.
    QTest::newRow("an employer's session on a member")
        << 14 << modmsg::SNotOwnRecord.arg(member, QStringLiteral("901"));
    QTest::newRow("another employer's record")
        << 15 << modmsg::SNotOwnRecord.arg(QStringLiteral("EMPLOYER"), QStringLiteral("OTHERCO"));
    // The contact is the employer's own, so ownership alone would allow the change. Writing the
    // column that states the owner would give the record away, and so it has its own refusal.
    QTest::newRow("moving a contact to another employer")
        << 16 << modmsg::SFieldIsOwner.arg(QStringLiteral("EMPLOYER_CODE"));
    QTest::newRow("unknown key column")
        << 17 << modmsg::SFieldNotFound.arg(QStringLiteral("NO_SUCH_KEY"), member);
    QTest::newRow("unknown field")
        << 18 << modmsg::SFieldNotFound.arg(QStringLiteral("NO_SUCH_FIELD"), member);
    QTest::newRow("unknown table")
        << 19 << modmsg::STableNotAllowed.arg(QStringLiteral("NO_SUCH_TABLE"));
    QTest::newRow("a session of two web users") << 21 << modmsg::SNoWebUser;
    // The key value is converted to the type of its column. "901 OR 1=1" is no number, so it is
    // refused and not taken as part of a condition.
    QTest::newRow("condition in the key value")
        << 20
        << modmsg::SNotConverted.arg(QStringLiteral("901 OR 1=1"),
                                     QStringLiteral("MEMBER_TABLE_ID"));
}

// Runs once for each row above. Accepting the change must bring up its reason and leave both the
// decisions and the records as they were.
void OnlineWebModifyTest::portalNamesRefused()
{
    QFETCH(int, id);
    QFETCH(QString, reason);
    addHostileChanges();
    TWebModifyEditorForm *form = open();
    const th::FormGuard guard(form);
    // Taken after the hostile rows were added, so that any difference later comes from the
    // posting.
    const QString before = value(decisionsSQL) + value(everyRecordSQL);
    decide(form, id, online::wmAccept);
    m_prompts.expectMessage(mrOk, reason);
    form->PostSelectedBtn->click();
    QCOMPARE(value(decisionsSQL) + value(everyRecordSQL), before);
    // The list in the outcome puts the change's id before the reason.
    QCOMPARE(form->LastOutcome().Problems, QStringList{modmsg::SRowPrefix.arg(id) + reason});
}

// The refused kinds of change are present but undecided, while change 1 is accepted. One city may
// differ afterwards and nothing else.
void OnlineWebModifyTest::goodChangeTouchesOneRecord()
{
    addHostileChanges();
    TWebModifyEditorForm *form = open();
    const th::FormGuard guard(form);
    const QString before = value(everyRecordSQL);
    // The commas on both sides make this match a whole entry. It is checked first because
    // replace() does nothing, without notice, when the text is not found.
    QVERIFY2(before.contains(QStringLiteral(",901:1001:Ann:Adams:-:A,")), qPrintable(before));
    decide(form, 1, online::wmAccept);
    form->PostSelectedBtn->click();
    // The expected text is the old one with Ann's city filled in, so a change to another member,
    // employer or contact would show as well.
    QString expected = before;
    expected.replace(QStringLiteral(",901:1001:Ann:Adams:-:A,"),
                     QStringLiteral(",901:1001:Ann:Adams:O'Fallon:A,"));
    QCOMPARE(value(everyRecordSQL), expected);
    QCOMPARE(form->LastOutcome().Posted, QList<int>{1});
}

// Both decisions are tried, since a late discard could undo the record of an accept just as a late
// accept could overwrite its value.
void OnlineWebModifyTest::secondReviewRefused_data()
{
    QTest::addColumn<int>("decision");
    QTest::newRow("accepted again, with another value") << int(online::wmAccept);
    QTest::newRow("discarded after the accept") << int(online::wmDiscard);
}

// The second window read its list before the first one posted, so it still shows change 1 as
// undecided. The posting therefore has to go by the status stored in the table and not by the one
// in the list.
void OnlineWebModifyTest::secondReviewRefused()
{
    QFETCH(int, decision);
    // Two reviewers open the window on the same undecided change.
    TWebModifyEditorForm *first = open();
    const th::FormGuard firstGuard(first);
    TWebModifyEditorForm *second = open();
    const th::FormGuard secondGuard(second);
    decide(first, 1, online::wmAccept);
    first->PostSelectedBtn->click();
    // The state after the first review, which the second must not alter.
    const QString posted = value(decisionsSQL) + value(everyRecordSQL);
    QVERIFY(posted.startsWith(QStringLiteral("1:1:t:O'Fallon,")));

    TzbvSQLDataSet *list = second->CurrentList();
    QVERIFY(list->Locate(QStringLiteral("WEB_MODIFY_TABLE_ID"), Variant(1)));
    // Gives the second reviewer a different value. Should the second accept get through, the city
    // would become "Elsewhere" and the comparison below would fail.
    list->Edit();
    list->FieldByName(QStringLiteral("NEW_VALUE"))->SetAsString(QStringLiteral("Elsewhere"));
    list->Post();
    decide(second, 1, decision);
    m_prompts.expectMessage(mrOk, modmsg::SAlreadyDecided);
    second->PostSelectedBtn->click();
    // Covers the status and value of the change as well as the member's record.
    QCOMPARE(value(decisionsSQL) + value(everyRecordSQL), posted);
    QCOMPARE(second->LastOutcome().Problems,
             QStringList{modmsg::SRowPrefix.arg(1) + modmsg::SAlreadyDecided});
}

// "number" and "name" say whose record the change is for, "modifiedBy" who made it. They are the
// same person for a member's own change.
void OnlineWebModifyTest::listNamesTheMember_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("modifiedBy");
    const QString ann = QStringLiteral("Adams, Ann");
    QTest::newRow("member key") << 1 << QStringLiteral("1001") << ann << ann;
    QTest::newRow("two-column key") << 2 << QStringLiteral("1001") << ann << ann;
    // Change 9 has a status code for its key, which leads to no member, so the list falls back on
    // the member of session S1.
    QTest::newRow("key naming no member: the session's")
        << 9 << QStringLiteral("1001") << ann << ann;
    // The key leads to Bob while the session is Ann's, and the list shows both, so staff can see
    // that one member wrote to another's record.
    QTest::newRow("another member's key")
        << 13 << QStringLiteral("1002") << QStringLiteral("Baker, Bob") << ann;
    // There is no member to name, so number and name stay empty and the employer appears as the
    // author.
    QTest::newRow("an employer's change")
        << 7 << QString() << QString() << QStringLiteral("Acme Co");
}

void OnlineWebModifyTest::listNamesTheMember()
{
    QFETCH(int, id);
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, modifiedBy);
    addHostileChanges();
    TWebModifyEditorForm *form = open();
    const th::FormGuard guard(form);
    // The member list holds employers' changes too, so change 7 is found here without switching
    // pages.
    TzbvSQLDataSet *list = form->MemberChangesSDS;
    QVERIFY(list->Locate(QStringLiteral("WEB_MODIFY_TABLE_ID"), Variant(id)));
    QCOMPARE(list->FieldByName(QStringLiteral("FULL_NAME"))->AsString(), name);
    QCOMPARE(list->FieldByName(QStringLiteral("MODIFIED_BY"))->AsString(), modifiedBy);
    // The grid shows the member's number in a column of its own.
    auto *model = form->MemberGrid->Model();
    int column = -1;
    // The column is found through its field and not by a fixed position. A column may have no
    // field, hence the null test.
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->fieldAt(c) && model->fieldAt(c)->FieldName() == QLatin1String("MEMBER_ID"))
            column = c;
    // Stops here if the column is missing, before -1 is used as an index.
    QVERIFY(column >= 0);
    QVERIFY(!form->MemberGrid->isColumnHidden(column));
    QCOMPARE(form->MemberGrid->ColumnTitle(column), QStringLiteral("Member No"));
    // RecNo() counts from 1 and the model's rows from 0. trimmed() removes blanks around the
    // number, so that the bare text is compared.
    QCOMPARE(model->data(model->index(list->RecNo() - 1, column)).toString().trimmed(), number);
}

// Decides a change on the employer page, then posts from the other page. The post button has to
// take in the decisions of both.
void OnlineWebModifyTest::employerDecisionsPosted()
{
    TWebModifyEditorForm *form = open();
    const th::FormGuard guard(form);
    // decide() works on the page shown, so the switch comes first.
    form->ChangesPageControl->SetActivePage(form->EmployerTabSheet);
    QCOMPARE(form->CurrentList(), form->EmployerChangesSDS);
    decide(form, 7, online::wmAccept);
    // The member page, which lists every change, shows the same decision.
    QVERIFY(form->MemberChangesSDS->Locate(QStringLiteral("WEB_MODIFY_TABLE_ID"), Variant(7)));
    QCOMPARE(form->MemberChangesSDS->FieldByName(QStringLiteral("POST_STATUS"))->AsInteger(),
             int(online::wmAccept));
    // Posted from the member page as well as from its own.
    form->ChangesPageControl->SetActivePage(form->MemberTabSheet);
    // The member page is showing now, yet the decision made on the employer page must be posted.
    form->PostSelectedBtn->click();
    QCOMPARE(value(QStringLiteral("SELECT EMPLOYER_NAME FROM EMPLOYER WHERE EMPLOYER_CODE = "
                                  "'ACME'")),
             QStringLiteral("Acme Two"));
    QVERIFY(value(decisionsSQL).contains(QStringLiteral("7:1:t:Acme Two")));
    // Change 7 was the one row on this page, and a posted change leaves the list.
    QCOMPARE(form->EmployerChangesSDS->RecordCount(), 0);
}

// Uses the poster without the window. Three changes to the same table should need its column types
// read once.
void OnlineWebModifyTest::columnTypesReadOncePerTable()
{
    TDatabase *database = Session.FindDatabase(QStringLiteral("Tallyhall32Q"));
    // A null here means the office's database is not registered under that name; the poster cannot
    // work without it.
    QVERIFY(database);
    online::TWebModifyPoster poster(database,
                                    online::WebModifyAllowedTables(modmsg::SDefaultAllowedTables));
    std::vector<online::TWebModifyChange> list;
    // These ids belong to undecided rows of WEB_MODIFY, which the posting can mark. The field and
    // value come from this list, not from the stored rows, which hold other changes.
    for (int id : {1, 2, 4}) {
        online::TWebModifyChange c;
        c.Id = id;
        // Written in lower case on purpose of the check: the name must still match the allowed
        // table MEMBER.
        c.TableName = QStringLiteral("member");
        c.KeyFieldName = QStringLiteral("MEMBER_TABLE_ID");
        c.KeyFieldValue = QStringLiteral("901");
        c.FieldName = QStringLiteral("LAST_NAME");
        c.NewValue = QStringLiteral("Adams") + QString::number(id);
        c.PostStatus = online::wmAccept;
        list.push_back(c);
    }
    const online::TWebModifyOutcome outcome = poster.Post(list, QDateTime::currentDateTime());
    QCOMPARE(outcome.Posted, (QList<int>{1, 2, 4}));
    QCOMPARE(poster.ColumnReads, 1);
    // The changes are written in the order of the list: Adams1, Adams2, then Adams4, which stays.
    QCOMPARE(value(QStringLiteral("SELECT LAST_NAME FROM MEMBER WHERE MEMBER_TABLE_ID = 901")),
             QStringLiteral("Adams4"));
}

QTEST_MAIN(OnlineWebModifyTest)
#include "tst_onl_webmodify.moc"
