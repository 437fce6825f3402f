// "Accept Web Member Changes" on an embedded database: accepted changes reach their tables
// (a two-column key, a quote in a text value), a value that does not fit its column leaves only
// its row undecided, a discard writes only the decision, no decision writes nothing, names the
// portal wrote that are not the database's own are refused, and decisions on the employer page
// are posted too.

#include "WebEditorFixture.h"

#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "online/WebModifyEditor.h"
#include "online/core/WebModifyPosting.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/FormGuard.h"

using namespace webeditortest;
namespace modmsg = webmodify_messages;

namespace tst_onl_webmodify {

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

const QString decisionsSQL = QStringLiteral(
    "SELECT LIST(x, ',') FROM (SELECT WEB_MODIFY_TABLE_ID || ':' || POST_STATUS || ':' || "
    "IIF(POST_TIME IS NULL, '-', 't') || ':' || NEW_VALUE AS x FROM WEB_MODIFY ORDER BY "
    "WEB_MODIFY_TABLE_ID)");
const QString memberSQL = QStringLiteral(
    "SELECT COALESCE(CITY, '-') || '/' || FIRST_NAME || '/' || COALESCE(MEMBER_ALTERNATE_ID, "
    "'-') || '/' || LAST_NAME FROM MEMBER WHERE MEMBER_TABLE_ID = 901");

} // namespace tst_onl_webmodify

using namespace tst_onl_webmodify;

class OnlineWebModifyTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Office> m_office;
    ScriptedPromptService m_prompts;
    QStringList m_errors;

    QString value(const QString &sql) { return m_office->value(sql); }
    TWebModifyEditorForm *open()
    {
        auto *form = TForm::Create<TWebModifyEditorForm>(nullptr);
        form->show();
        return form;
    }
    /// Gives the row of WEB_MODIFY `id` on the page shown the decision.
    void decide(TWebModifyEditorForm *form, int id, int decision)
    {
        TzbvSQLDataSet *list = form->CurrentList();
        QVERIFY(list->Locate(QStringLiteral("WEB_MODIFY_TABLE_ID"), Variant(id)));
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
    void employerDecisionsPosted();
    void columnTypesReadOncePerTable();
};

void OnlineWebModifyTest::initTestCase()
{
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    m_office = std::make_unique<Office>();
    InstallWebModifyEditor();
}

void OnlineWebModifyTest::cleanupTestCase()
{
    m_office.reset();
    Application->OnException = nullptr;
    SetPromptService(nullptr);
}

void OnlineWebModifyTest::init()
{
    m_prompts.clear();
    m_errors.clear();
    m_office->load();
    for (const char *sql : changes)
        facadetest::run(m_office->db, QString::fromUtf8(sql));
}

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
    QCOMPARE(WebModifyEditorForm, form);
    QCOMPARE(form->MemberChangesSDS->RecordCount(), 8);
    QCOMPARE(form->EmployerChangesSDS->RecordCount(), 1);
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
    QVERIFY(!value(decisionsSQL).contains(QStringLiteral(":1:")));
}

void OnlineWebModifyTest::acceptedChangesWritten()
{
    TWebModifyEditorForm *form = open();
    const th::FormGuard guard(form);
    for (int id : {1, 2, 4, 8})
        decide(form, id, online::wmAccept);
    form->PostSelectedBtn->click();
    // The quote round-trips; the two-column key matched Ann only, so Bob keeps his name.
    QCOMPARE(value(memberSQL), QStringLiteral("O'Fallon/Annie/77/Adams"));
    QCOMPARE(value(QStringLiteral("SELECT FIRST_NAME FROM MEMBER WHERE MEMBER_TABLE_ID = 902")),
             QStringLiteral("Bob"));
    QCOMPARE(value(decisionsSQL),
             QStringLiteral("1:1:t:O'Fallon,2:1:t:Annie,3:0:-:abc,4:1:t:77,5:0:-:Hacked,"
                            "6:0:-:x,7:0:-:Acme Two,8:1:t:Nobody"));
    // The lists hold what is still undecided.
    QCOMPARE(form->MemberChangesSDS->RecordCount(), 4);
    QVERIFY(!form->UpdateError());
}

void OnlineWebModifyTest::valueThatDoesNotFitStaysUndecided()
{
    TWebModifyEditorForm *form = open();
    const th::FormGuard guard(form);
    decide(form, 3, online::wmAccept);
    decide(form, 1, online::wmAccept);
    m_prompts.expectMessage(mrOk, modmsg::SSomeNotUpdated);
    form->PostSelectedBtn->click();
    QVERIFY(m_prompts.messageTexts().last().contains(QStringLiteral("abc")));
    QVERIFY(form->UpdateError());
    QCOMPARE(value(memberSQL), QStringLiteral("O'Fallon/Ann/-/Adams"));
    QVERIFY(
        value(decisionsSQL).startsWith(QStringLiteral("1:1:t:O'Fallon,2:0:-:Annie,3:0:-:abc,")));
}

void OnlineWebModifyTest::discardWritesOnlyTheDecision()
{
    TWebModifyEditorForm *form = open();
    const th::FormGuard guard(form);
    decide(form, 1, online::wmDiscard);
    form->PostSelectedBtn->click();
    QCOMPARE(value(memberSQL), QStringLiteral("-/Ann/-/Adams"));
    QCOMPARE(value(QStringLiteral("SELECT TABLE_NAME || KEY_FIELD_NAME || KEY_FIELD_VALUE || "
                                  "FIELD_NAME || BEFORE_VALUE || NEW_VALUE || SESSION_ID || "
                                  "POST_STATUS FROM WEB_MODIFY WHERE WEB_MODIFY_TABLE_ID = 1")),
             QStringLiteral("MEMBERMEMBER_TABLE_ID901CITYO'FallonS12"));
    QVERIFY(value(decisionsSQL).startsWith(QStringLiteral("1:2:t:")));
}

void OnlineWebModifyTest::noDecisionWritesNothing()
{
    TWebModifyEditorForm *form = open();
    const th::FormGuard guard(form);
    const QString before = value(decisionsSQL) + value(memberSQL);
    form->PostSelectedBtn->click();
    QCOMPARE(value(decisionsSQL) + value(memberSQL), before);
}

void OnlineWebModifyTest::portalNamesRefused_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a column list for a column")
        << 5
        << modmsg::SFieldNotFound.arg(QStringLiteral("CITY = 'x', LAST_NAME"),
                                      QStringLiteral("MEMBER"));
    QTest::newRow("a system table")
        << 6 << modmsg::STableNotAllowed.arg(QStringLiteral("RDB$USERS"));
}

void OnlineWebModifyTest::portalNamesRefused()
{
    QFETCH(int, id);
    QFETCH(QString, reason);
    TWebModifyEditorForm *form = open();
    const th::FormGuard guard(form);
    const QString before = value(decisionsSQL) + value(memberSQL);
    decide(form, id, online::wmAccept);
    m_prompts.expectMessage(mrOk, reason);
    form->PostSelectedBtn->click();
    QCOMPARE(value(decisionsSQL) + value(memberSQL), before);
    QCOMPARE(form->LastOutcome().Problems, QStringList{modmsg::SRowPrefix.arg(id) + reason});
}

void OnlineWebModifyTest::employerDecisionsPosted()
{
    TWebModifyEditorForm *form = open();
    const th::FormGuard guard(form);
    form->ChangesPageControl->SetActivePage(form->EmployerTabSheet);
    QCOMPARE(form->CurrentList(), form->EmployerChangesSDS);
    decide(form, 7, online::wmAccept);
    // The member page, which lists every change, shows the same decision.
    QVERIFY(form->MemberChangesSDS->Locate(QStringLiteral("WEB_MODIFY_TABLE_ID"), Variant(7)));
    QCOMPARE(form->MemberChangesSDS->FieldByName(QStringLiteral("POST_STATUS"))->AsInteger(),
             int(online::wmAccept));
    // Posted from the member page as well as from its own.
    form->ChangesPageControl->SetActivePage(form->MemberTabSheet);
    form->PostSelectedBtn->click();
    QCOMPARE(value(QStringLiteral("SELECT EMPLOYER_NAME FROM EMPLOYER WHERE EMPLOYER_CODE = "
                                  "'ACME'")),
             QStringLiteral("Acme Two"));
    QVERIFY(value(decisionsSQL).contains(QStringLiteral("7:1:t:Acme Two")));
    QCOMPARE(form->EmployerChangesSDS->RecordCount(), 0);
}

void OnlineWebModifyTest::columnTypesReadOncePerTable()
{
    TDatabase *database = Session.FindDatabase(QStringLiteral("Tallyhall32Q"));
    QVERIFY(database);
    online::TWebModifyPoster poster(database,
                                    online::WebModifyAllowedTables(modmsg::SDefaultAllowedTables));
    std::vector<online::TWebModifyChange> list;
    for (int id : {1, 2, 4}) {
        online::TWebModifyChange c;
        c.Id = id;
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
    QCOMPARE(value(QStringLiteral("SELECT LAST_NAME FROM MEMBER WHERE MEMBER_TABLE_ID = 901")),
             QStringLiteral("Adams4"));
}

QTEST_MAIN(OnlineWebModifyTest)
#include "tst_onl_webmodify.moc"
