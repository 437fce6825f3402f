// Staff login to the portal on an embedded database, against a local mock of the portal's check
// address and with a clock the test moves: how often the portal is asked before the time is up,
// a cancel, the refusals (disabled account, a type without a status query, no Login right), the
// multi-session option, and that the account row, the session and the request are written
// together or not at all, with the staff user in the request.

#include "WebEditorFixture.h"

#include "controls/core/zbvHttpSend.h"
#include "controls/tests/HttpTestServer.h"
#include "data/zbvRoleRights.h"
#include "online/WebLoginProgress.h"
#include "online/core/WebLoginHelper.h"
#include "platform/core/Exception.h"
#include "platform/ui/Buttons.h"

#include <QMutex>
#include <QUrl>

using namespace webeditortest;
namespace loginmsg = weblogin_messages;
namespace wumsg = webuser_messages;

namespace tst_onl_weblogin {

/// The portal's answers to the check, set by the test and read by the server's thread.
class FakePortal
{
public:
    // The test's thread may call this while the server's thread is answering, so the body is
    // swapped under the lock.
    void set(const QByteArray &body)
    {
        QMutexLocker lock(&m_mutex);
        m_body = body;
    }
    // The request is ignored and the same body goes out for any path. Which address was asked is
    // checked afterwards through the server's list of recorded requests.
    TestResponse answer(const TestRequest &)
    {
        // Held until the response has its own copy of the body, so a set() from the test cannot
        // change it halfway.
        QMutexLocker lock(&m_mutex);
        TestResponse r;
        r.body = m_body;
        r.headers << "Content-Type: application/json";
        return r;
    }

private:
    QMutex m_mutex;
    // A refusal, so a login waits until the time is up unless the test sets another body. init()
    // puts this text back, because a test may have replaced it.
    QByteArray m_body = R"({"result":false,"message":"Session not found"})";
};

/// Time that moves only when the login pauses.
struct FakeClock
{
    // Counted in the unit of the pause's Ms argument. The tests never look at the start value;
    // what matters is how far it moves.
    qint64 now = 1000000;
    // Runs inside the login's wait, after the time has moved, which lets a test read or press the
    // progress window while the login is still going on. May be empty.
    std::function<void()> onPause;
    // Gives the login two functions, one to read the time and one to pause. The pause returns at
    // once, so a 30 second wait costs no real time. Both hold the address of this object, which
    // must therefore outlive the helper's use of them.
    TWebLoginClock clock()
    {
        return {[this] { return now; },
                [this](int Ms) {
                    now += Ms;
                    if (onPause)
                        onPause();
                }};
    }
};

} // namespace tst_onl_weblogin

using namespace tst_onl_weblogin;

// A test opens an editor on member 901, logs in through the button or straight through the helper,
// and compares written() with the text expected. Checks that nothing was written compare it with a
// copy taken before the login.
class OnlineWebLoginTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Office> m_office;
    // A test announces a message box before the step that shows it. A box nobody announced, or an
    // announced one that never came, fails the test in cleanup().
    ScriptedPromptService m_prompts;
    // Messages of exceptions that reached the application's handler. A test that expects one must
    // clear the list, since cleanup() fails on whatever is left.
    QStringList m_errors;
    FakePortal m_portal;
    // Declared after m_portal, which its handler reads, so it is also destroyed before it.
    std::unique_ptr<HttpTestServer> m_server;
    // Addresses the login handed to the browser opener. initTestCase() replaces the opener, so no
    // browser starts.
    QList<QUrl> m_opened;
    FakeClock m_clock;

    TzbvNoFormOptions *options() { return m_office->options->options.get(); }
    QString value(const QString &sql) { return m_office->value(sql); }
    /// Rows the logins wrote: sessions, requests, and Ann's session id and flags.
    QString written()
    {
        // Builds "sessions/requests/session id flags". After a normal login this reads "1/1/<sid>
        // 65536"; after one that leaves the account alone, "1/1/- 65540". Session keys up to 2
        // belong to the fixture and are not counted.
        return value(QStringLiteral("SELECT COUNT(*) FROM WEB_SESSION_HISTORY WHERE "
                                    "WEB_SESSION_TABLE_ID > 2")) +
               QLatin1Char('/') +
               value(QStringLiteral("SELECT COUNT(*) FROM WEB_REQUEST WHERE PATH_INFO IN "
                                    "('/loginhelper', '/desktoplogin')")) +
               QLatin1Char('/') +
               value(QStringLiteral("SELECT COALESCE(CURRENT_SESSION_ID, '-') || ' ' || "
                                    "OVERRIDE_FLAGS FROM WEB_USER WHERE WEB_USER_NAME = "
                                    "'ANN@X.TEST'"));
    }
    /// Ann's account enabled, asked to change her password at the next login.
    void enableAnn()
    {
        // Sets the whole value, 65540, so the disabling bit 1 from the fixture goes away too. A
        // login that writes the account clears the 4 and leaves 65536, the number the tests look
        // for.
        facadetest::run(m_office->db,
                        QStringLiteral("UPDATE WEB_USER SET OVERRIDE_FLAGS = 65536 + 4 WHERE "
                                       "WEB_USER_NAME = 'ANN@X.TEST'"));
    }
    // Call it before the Login button is pressed, or the wait for the portal would run on real
    // time. Tests that stop at LoginUser() do without it.
    void prepare(TWebUserEditorForm *Editor) { Editor->LoginHelper()->Clock = m_clock.clock(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void askedUntilTheTimeIsUp();
    void confirmedLoginOpensThePortal();
    void cancelIsSilent();
    void sessionIdStaysOffPlainHttp();
    void refusals_data();
    void refusals();
    void multiSessionLeavesTheAccount();
    void failedInsertLeavesNothing();
    void loginRightRequired();
    void statusProcedureQualifies();
    void employerContactLogin();
};

// The prompt service and the error handler are in place before the office is built, so a message
// or error from its set-up is recorded as well.
void OnlineWebLoginTest::initTestCase()
{
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    m_office = std::make_unique<Office>();
    // The handler runs on the server's thread. It touches nothing but m_portal, which does its own
    // locking.
    m_server = std::make_unique<HttpTestServer>(
        [this](const TestRequest &r) { return m_portal.answer(r); });
    // Returning true tells the login that the address was opened.
    online::WebBrowserOpener() = [this](const QUrl &Url) {
        m_opened << Url;
        return true;
    };
}

// The server goes first because its thread calls into this object. The error handler holds a
// pointer to this object and the prompt service is a member of it, so both are detached before the
// object dies, but after the office, whose closing may still report something.
void OnlineWebLoginTest::cleanupTestCase()
{
    m_server.reset();
    m_office.reset();
    Application->OnException = nullptr;
    SetPromptService(nullptr);
}

// Puts data, options, portal answer and clock back to one known state, so the tests can run in any
// order and a failed one does not spoil the next.
void OnlineWebLoginTest::init()
{
    m_prompts.clear();
    m_errors.clear();
    m_opened.clear();
    // Besides resetting the time, this drops the last test's onPause, whose captured locals no
    // longer exist. The object stays where it is, so a clock already handed out would still point
    // to it.
    m_clock = {};
    m_office->load();
    // The fixture's history rows were written with their own keys, below these.
    facadetest::run(m_office->db,
                    QStringLiteral("ALTER SEQUENCE WEB_SESSION_HISTORY_NO_GEN RESTART WITH 10"));
    m_portal.set(R"({"result":false,"message":"Session not found"})");
    // Two of these are switched on by single tests, the multi-session and the procedure option,
    // and must be off again for the others.
    for (const char *name : {"WebMultiSessionEnabled", "WebEmailRequired",
                             "WebProcedureQualifiesUsers", "WebDuesEnabled"})
        m_office->options->set(m_office->db, QLatin1String(name), QStringLiteral("False"));
    // The mock server plays the portal. sessionIdStaysOffPlainHttp() overwrites this address with
    // one that must be refused.
    m_office->options->set(m_office->db, QStringLiteral("WebUrl"), m_server->url(QString()));
    // With the interval below this gives 30 / 3 = 10 questions before the login gives up, the
    // count askedUntilTheTimeIsUp() expects.
    m_office->options->set(m_office->db, QStringLiteral("WebAuthCheckMaxWait"),
                           QStringLiteral("30"));
    m_office->options->set(m_office->db, QStringLiteral("WebAuthCheckInterval"),
                           QStringLiteral("3"));
}

// Runs after each test. A pending prompt is a message the test announced but the login never
// showed, so a missing message fails just as a surplus one does.
void OnlineWebLoginTest::cleanup()
{
    QVERIFY2(m_prompts.unexpectedCount() == 0 && m_prompts.pendingCount() == 0,
             qPrintable(m_prompts.unexpectedReport()));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
}

// The portal keeps refusing, so the login runs through its whole wait. The number of questions,
// the countdown, the final message and the rows left behind are then checked.
void OnlineWebLoginTest::askedUntilTheTimeIsUp()
{
    enableAnn();
    EditorUnderTest t(options(), 901);
    prepare(t.editor);
    // The server keeps its requests across tests, so the ones from this login are those after this
    // count.
    const qsizetype before = m_server->requests().size();
    QList<int> remaining;
    // Called at each pause within click(), while the captured locals are still alive. A value
    // equal to the last one noted is skipped, which leaves one entry for each change of the
    // countdown.
    m_clock.onPause = [&] {
        if (TWebLoginProgress *progress = t.editor->LoginProgress())
            if (remaining.isEmpty() || remaining.last() != progress->Remaining())
                remaining << progress->Remaining();
    };
    // The portal's own refusal text gives way to the timeout text.
    m_prompts.expectMessage(mrOk, loginmsg::STimeout);
    // The whole login, with its wait, runs inside this call, so the results can be read on the
    // next line.
    t.editor->LoginBitBtn->click();
    // Checked first, so that an unexpected error shows its own text and not merely a missing
    // timeout message.
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QVERIFY(!m_prompts.messageTexts().isEmpty());
    QCOMPARE(m_prompts.messageTexts().last(), loginmsg::STimeout);
    const QList<TestRequest> asked = m_server->requests().mid(before);
    // 30 seconds in steps of 3.
    QCOMPARE(asked.size(), 10);
    const QString sid = value(QStringLiteral(
        "SELECT CURRENT_SESSION_ID FROM WEB_USER WHERE WEB_USER_NAME = 'ANN@X.TEST'"));
    // The recorded path includes the query, so this also proves that the portal was asked about
    // the session stored in the account.
    QCOMPARE(QString::fromLatin1(asked.first().path),
             QStringLiteral("/api_checkauthenticated?SID=%1&MUON").arg(sid));
    QVERIFY(!remaining.isEmpty());
    // The countdown starts at the full wait, and the last value seen at a pause is 1, not 0.
    QCOMPARE(remaining.first(), 30);
    QCOMPARE(remaining.last(), 1);
    QVERIFY(m_opened.isEmpty());
    // The session stays written whether or not the portal took it up.
    QCOMPARE(written(), QStringLiteral("1/1/%1 65536").arg(sid));
}

// The portal agrees at the first question, so the login goes through to the browser. The session
// id must then be the same in the account, the history row and the opened address.
void OnlineWebLoginTest::confirmedLoginOpensThePortal()
{
    enableAnn();
    EditorUnderTest t(options(), 901);
    prepare(t.editor);
    // Set before the click, because click() does not return until the login is over.
    m_portal.set(R"({"result":true})");
    t.editor->LoginBitBtn->click();
    const QString sid = value(QStringLiteral(
        "SELECT CURRENT_SESSION_ID FROM WEB_USER WHERE WEB_USER_NAME = 'ANN@X.TEST'"));
    // 32 upper-case hex digits, which is 16 bytes.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(sid).hasMatch());
    // Comparing the whole list also shows that the browser was opened just once.
    QCOMPARE(m_opened, QList<QUrl>{QUrl(m_server->url(QStringLiteral("/")) +
                                        QStringLiteral("?SID=%1&MUON").arg(sid))});
    // Bit 4 cleared, the time of the request set; the login recorded with the staff user.
    QCOMPARE(written(), QStringLiteral("1/1/%1 65536").arg(sid));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM WEB_USER WHERE LAST_WEB_REQUEST IS NOT "
                                  "NULL AND WEB_USER_NAME = 'ANN@X.TEST'")),
             QStringLiteral("1"));
    const QString info = value(
        QStringLiteral("SELECT REQUEST_INFO FROM WEB_REQUEST WHERE PATH_INFO = '/loginhelper'"));
    TzbvDatabase &staff = m_office->connection;
    QCOMPARE(info, QStringLiteral("Tallyhall Login by user ANN@X.TEST by staff user: %1 role: %2.")
                       .arg(staff.CurrentUserID(), staff.GetCurrentRole()));
    // If the staff user were empty on both sides, the comparison above would pass without proving
    // that the user was recorded.
    QVERIFY(!staff.CurrentUserID().isEmpty());
    QCOMPARE(value(QStringLiteral("SELECT SESSION_ID FROM WEB_SESSION_HISTORY WHERE "
                                  "WEB_SESSION_TABLE_ID > 2")),
             sid);
}

// No message is announced here, so a box shown after the cancel would fail the test in cleanup().
void OnlineWebLoginTest::cancelIsSilent()
{
    enableAnn();
    EditorUnderTest t(options(), 901);
    prepare(t.editor);
    QString caption;
    // Runs at a pause, when the progress window is up. Once Cancel() is set the button is not
    // pressed again. The caption is read here because the window is gone when click() returns.
    m_clock.onPause = [&] {
        TWebLoginProgress *progress = t.editor->LoginProgress();
        if (progress && !progress->Cancel()) {
            progress->CancelButton->click();
            caption = progress->CancelButton->Caption();
        }
    };
    const qsizetype before = m_server->requests().size();
    t.editor->LoginBitBtn->click();
    QCOMPARE(caption, QStringLiteral("Cancelling..."));
    // One question, then the cancel ends the wait without a word.
    QCOMPARE(m_server->requests().size() - before, 1);
    QVERIFY(m_opened.isEmpty());
    QVERIFY(!t.editor->LoginProgress());
}

// A session id sent over plain HTTP could be read on the way. The refusal is tested at three
// places that could send it: the Login button, the check itself and the address for the browser.
void OnlineWebLoginTest::sessionIdStaysOffPlainHttp()
{
    // A reserved name that never resolves: nothing may be asked of it anyway.
    const QString portal = QStringLiteral("http://example.invalid/portal/");
    m_office->options->set(m_office->db, QStringLiteral("WebUrl"), portal);
    enableAnn();
    EditorUnderTest t(options(), 901);
    prepare(t.editor);
    int asked = 0;
    // Replaces the sender, so a question that did go out would be counted and not reach the
    // network.
    t.editor->LoginHelper()->HttpGet = [&asked](const QString &) {
        ++asked;
        return TWebHttpAnswer{};
    };
    const QString before = written();
    t.editor->LoginBitBtn->click();
    QCOMPARE(m_errors, QStringList{http_messages::SInsecureSecret.arg(portal)});
    // The error was expected; left in the list it would fail cleanup().
    m_errors.clear();
    QCOMPARE(asked, 0);
    QVERIFY(m_opened.isEmpty());
    // Refused before a session was written.
    QCOMPARE(written(), before);
    QString error;
    // Called directly with a wait of 30 and an interval of 3, the check must refuse by itself and
    // not rely on the button's path having done so.
    QVERIFY_THROWS_EXCEPTION(EWebLoginException, t.editor->LoginHelper()->CheckAuthenticated(
                                                     portal, QStringLiteral("0A1B"), 30, 3, error));
    QCOMPARE(asked, 0);

    QVERIFY_THROWS_EXCEPTION(EWebLoginException, PortalLoginUrl(portal, QStringLiteral("0A1B")));
    QCOMPARE(PortalLoginUrl(QStringLiteral("https://portal.example/"), QStringLiteral("0A1B")),
             QStringLiteral("https://portal.example/?SID=0A1B&MUON"));
    // Plain HTTP to the loopback address is let through, as the id does not leave the machine.
    QCOMPARE(PortalLoginUrl(QStringLiteral("http://127.0.0.1:8080/"), QStringLiteral("0A1B")),
             QStringLiteral("http://127.0.0.1:8080/?SID=0A1B&MUON"));
}

// The user type travels as an int and is cast back in refusals(). The second column is the full
// text of the exception.
void OnlineWebLoginTest::refusals_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("error");
    QTest::newRow("disabled account")
        << int(wutMember)
        << loginmsg::SNotPermitted.arg(QStringLiteral("Your web account has been disabled"));
    // The message names the type by its identifier in the code, because there is no status query
    // to run for it.
    QTest::newRow("instructor") << int(wutInstructor)
                                << loginmsg::SNoSql.arg(QStringLiteral("wutInstructor"));
}

// Calls the helper directly, so the exception arrives in the catch below and not in m_errors.
// Nothing may be written, whichever reason applies.
void OnlineWebLoginTest::refusals()
{
    QFETCH(int, type);
    QFETCH(QString, error);
    // Ann's account carries bit 1 in the fixture.
    EditorUnderTest t(options(), 901);
    const QString before = written();
    try {
        t.editor->LoginHelper()->LoginUser(QStringLiteral("ANN@X.TEST"), TWebUserType(type), 901);
        QFAIL("no refusal");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), error);
    }
    QCOMPARE(written(), before);
}

// With several sessions allowed, the login still adds its session and request rows but leaves the
// account row alone: no current session id, and 65540 with the 4 still set.
void OnlineWebLoginTest::multiSessionLeavesTheAccount()
{
    enableAnn();
    m_office->options->set(m_office->db, QStringLiteral("WebMultiSessionEnabled"),
                           QStringLiteral("True"));
    EditorUnderTest t(options(), 901);
    const QString sid = t.editor->LoginHelper()->LoginUser(QStringLiteral("ANN@X.TEST"));
    // The account holds no id to compare with in this mode, so the returned one is checked by its
    // length.
    QCOMPARE(sid.size(), 32);
    QCOMPARE(written(), QStringLiteral("1/1/- 65540"));
}

// The three writes share one outcome, so when the second fails, what the first one wrote has to be
// gone too.
void OnlineWebLoginTest::failedInsertLeavesNothing()
{
    enableAnn();
    EditorUnderTest t(options(), 901);
    const QString before = written();
    // A user agent longer than its column fails the session history's insert, the second of the
    // three writes.
    t.editor->LoginHelper()->UserAgent = QString(1200, QLatin1Char('u'));
    bool failed = false;
    try {
        t.editor->LoginHelper()->LoginUser(QStringLiteral("ANN@X.TEST"), wutMember, 901);
    } catch (const Exception &) {
        // The text comes from the database and is not compared; what counts is that the login
        // threw and left no rows.
        failed = true;
    }
    QVERIFY(failed);
    QCOMPARE(written(), before);
    // The same through the Login button: the error reaches staff, nothing is left behind.
    prepare(t.editor);
    t.editor->LoginHelper()->UserAgent = QString(1200, QLatin1Char('u'));
    t.editor->LoginBitBtn->click();
    // Here the exception does not come back to the test. It ends in the application's handler,
    // once.
    QCOMPARE(m_errors.size(), 1);
    m_errors.clear();
    QCOMPARE(written(), before);
    QVERIFY(m_opened.isEmpty());
}

// Gives a role one entry for the Login button that does not include the right to log in, then
// checks that the editor refuses with a message and writes nothing.
void OnlineWebLoginTest::loginRightRequired()
{
    enableAnn();
    TzbvDatabase &staff = m_office->connection;
    const QString role = QStringLiteral("CLERK");
    {
        fb::Attachment a = m_office->db.attach();
        fb::Transaction tr(a);
        // Earlier entries of the role go first, so the one inserted next alone decides.
        a.execute(tr, QStringLiteral("DELETE FROM ZBV_ROLE_DATA WHERE ROLE_NAME = ?"), {role});
        a.execute(tr,
                  QStringLiteral("INSERT INTO ZBV_ROLE_DATA (ZBV_ROLE_DATA_ID, ROLE_NAME, "
                                 "OBJECT_NAME, SUBOBJECT_NAME, FLAGS) VALUES (NEXT VALUE FOR "
                                 "ZBV_ROLE_DATA_ID, ?, 'TWebUserEditorForm', 'LoginBitBtn', 128)"),
                  {role});
        // The staff connection reads the rights in a transaction of its own and would not see
        // uncommitted rows.
        tr.commit();
    }
    // The connection is shared by the tests, so the role is put back at the end and its rights
    // loaded again.
    const QString previousRole = staff.GetCurrentRole();
    QString master;
    staff.SetCurrentRole(role);
    // Done before the editor is made, so that it meets the new rights from the start.
    staff.RoleRights()->LoadRoles(role, master);
    {
        EditorUnderTest t(options(), 901);
        QVERIFY(!t.editor->LoginAllowed());
        const QString before = written();
        m_prompts.expectMessage(mrOk, wumsg::SLoginNotAllowed);
        // Called past the button, to show that the method checks the right itself and does not
        // depend on the button being disabled.
        t.editor->LoginWithHelper();
        QCOMPARE(written(), before);
    }
    staff.SetCurrentRole(previousRole);
    staff.RoleRights()->LoadRoles(previousRole, master);
}

// Follows one member through a refusal and a login: status D is turned down by the status
// procedure with its reason, status A lets the login pass.
void OnlineWebLoginTest::statusProcedureQualifies()
{
    enableAnn();
    m_office->options->set(m_office->db, QStringLiteral("WebProcedureQualifiesUsers"),
                           QStringLiteral("True"));
    facadetest::run(m_office->db, QStringLiteral("UPDATE MEMBER SET MEMBER_STATUS_CODE = 'D' "
                                                 "WHERE MEMBER_TABLE_ID = 901"));
    EditorUnderTest t(options(), 901);
    // The editor's status query answers on every later scroll of the account.
    t.goTo(904);
    t.goTo(901);
    QVERIFY(t.editor->StatusChecking());
    QVERIFY(t.editor->WebUserStatusSDS->Active());
    // The same procedure's "no" as the editor shows it; the helper must come to the same answer
    // below.
    QCOMPARE(t.editor->WebUserStatusSDS->FieldByName(QStringLiteral("RESULT_CODE"))->AsString(),
             QStringLiteral("F"));
    const QString before = written();
    try {
        t.editor->LoginHelper()->LoginUser(QStringLiteral("ANN@X.TEST"));
        QFAIL("no refusal");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), loginmsg::SNotPermitted.arg(
                                  QStringLiteral("This member is recorded as deceased")));
    }
    QCOMPARE(written(), before);
    // The member's own login path asks the same procedure.
    facadetest::run(m_office->db, QStringLiteral("UPDATE MEMBER SET MEMBER_STATUS_CODE = 'A' "
                                                 "WHERE MEMBER_TABLE_ID = 901"));
    // The request text of this path names the user and role set here, not those of the staff
    // connection.
    t.editor->LoginHelper()->RequestingUser = QStringLiteral("CLERK1");
    t.editor->LoginHelper()->RequestingRole = QStringLiteral("CLERK");
    // This overload takes the member's key and logs its request under /desktoplogin instead of
    // /loginhelper.
    const QString sid = t.editor->LoginHelper()->LoginUser(901);
    QCOMPARE(written(), QStringLiteral("1/1/%1 65536").arg(sid));
    QCOMPARE(value(QStringLiteral(
                 "SELECT REQUEST_INFO FROM WEB_REQUEST WHERE PATH_INFO = '/desktoplogin'")),
             QStringLiteral("Tallyhall Desktop login by user: CLERK1 role: CLERK."));
}

// The account belongs to an employer's contact and not to a member. The refusal and the login
// differ in nothing but the employer's INACTIVE_RECORD, so that column must be what decides.
void OnlineWebLoginTest::employerContactLogin()
{
    // The contact is deleted and the employer written with UPDATE OR INSERT, so the rows may or
    // may not exist beforehand. The account starts at 65540, as Ann's does in enableAnn().
    for (const char *sql :
         {"DELETE FROM EMPLOYER_CONTACT WHERE EMPLOYER_CONTACT_TABLE_ID = 77",
          "UPDATE OR INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, INACTIVE_RECORD) VALUES "
          "('PIER9', 'Pier Nine', 'F') MATCHING (EMPLOYER_CODE)",
          "INSERT INTO EMPLOYER_CONTACT (EMPLOYER_CONTACT_TABLE_ID, EMPLOYER_CODE) VALUES (77, "
          "'PIER9')",
          "INSERT INTO WEB_USER (WEB_USER_NAME, WEB_USER_PASSWORD, OVERRIDE_FLAGS, "
          "EMPLOYER_CONTACT_TABLE_ID) VALUES ('BOSS@PIER9', 'x', 65540, 77)"})
        facadetest::run(m_office->db, QString::fromUtf8(sql));
    EditorUnderTest t(options(), 901);
    TWebLoginHelper *helper = t.editor->LoginHelper();
    helper->RequestingUser = QStringLiteral("CLERK1");
    helper->RequestingRole = QStringLiteral("CLERK");
    // Does for this contact what written() does for Ann, as "sessions/requests/flags": "0/0/65540"
    // before a login and "1/1/65536" after it.
    const QString contactRows = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM WEB_SESSION_HISTORY WHERE WEB_USER_NAME = 'BOSS@PIER9') || "
        "'/' || (SELECT COUNT(*) FROM WEB_REQUEST WHERE REQUEST_INFO CONTAINING 'BOSS@PIER9') || "
        "'/' || OVERRIDE_FLAGS FROM WEB_USER WHERE WEB_USER_NAME = 'BOSS@PIER9'");
    // The contact's employer no longer active: refused with the procedure's reason, nothing
    // written.
    facadetest::run(m_office->db, QStringLiteral("UPDATE EMPLOYER SET INACTIVE_RECORD = 'T' WHERE "
                                                 "EMPLOYER_CODE = 'PIER9'"));
    try {
        helper->LoginEmployerContact(77);
        QFAIL("no refusal");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), loginmsg::SContactNotAllowed +
                                  QStringLiteral("Your employer record is no longer active"));
    }
    QCOMPARE(value(contactRows), QStringLiteral("0/0/65540"));
    facadetest::run(m_office->db, QStringLiteral("UPDATE EMPLOYER SET INACTIVE_RECORD = 'F' WHERE "
                                                 "EMPLOYER_CODE = 'PIER9'"));
    const QString sid = helper->LoginEmployerContact(77);
    QCOMPARE(value(contactRows), QStringLiteral("1/1/65536"));
    QCOMPARE(value(QStringLiteral("SELECT CURRENT_SESSION_ID FROM WEB_USER WHERE WEB_USER_NAME = "
                                  "'BOSS@PIER9'")),
             sid);
    // Only the end is compared, the part naming the staff user and role set on the helper above.
    QVERIFY(value(QStringLiteral("SELECT REQUEST_INFO FROM WEB_REQUEST WHERE SESSION_ID = '") +
                  sid + QLatin1Char('\''))
                .endsWith(QStringLiteral("by staff user: CLERK1 role: CLERK.")));
}

QTEST_MAIN(OnlineWebLoginTest)
#include "tst_onl_weblogin.moc"
