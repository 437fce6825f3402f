// Start-up's login against an embedded database: the login dialog driven through its buttons,
// the user name kept in the workstation settings, the title from the user and role, the
// services made, and the two ways the login can end the program.

#include "shell/Startup.h"

#include "controls/zbvPasswordDlg.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"
#include "testsupport/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using testsupport::TestDatabase;

// Runs the real login, title and service steps of StartupSequence against an embedded database,
// with the style, splash, main window and message loop replaced. The database, settings and
// scripted prompts last for the whole class, while init rewrites the alias file and clears the
// recorded values before each test. A test normally calls answerLogin first, because it installs
// the hook that fills in the dialog, and then builds a sequence and calls Run. The replaced loop
// notes the caption and the attachment count in members, which the test compares once Run has
// returned.
class TestStartupLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void loginTitlesTheMainWindow_data();
    void loginTitlesTheMainWindow();
    void cancelEndsSilently();
    void databaseErrorIsReported();
    void databaseGivenOnTheCommandLine();
    void earlyAttachmentServesTheMainConnection_data();
    void earlyAttachmentServesTheMainConnection();
    void failedEarlyAttachmentLeavesTheErrorToTheLogin();

private:
    void writeAliasFile(const QString &text);
    /// Answers the login dialog with the user and password once it shows (or cancels it).
    void answerLogin(const QString &user, const QString &password, bool cancel = false);
    std::unique_ptr<StartupSequence> sequence(QStringList arguments = {"tallyhall"});

    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_registry;
    QTemporaryDir m_programDir;
    SettableEnvironment m_environment;
    std::unique_ptr<EnvironmentScope> m_scope;
    ScriptedPromptService m_prompts;
    TLoginSettings m_settings;
    // Stays 0 when the login ends the program before the message loop, which is how the cancel and
    // error tests see that nothing more ran.
    int m_loops = 0;
    QString m_captionInLoop;
    /// The database's attachments other than the one that counts them, while the loop runs.
    qint64 m_attachmentsInLoop = -1;
};

void TestStartupLogin::initTestCase()
{
    // Redirects the stored settings to a temporary folder, since a successful login writes the
    // user name to them.
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    m_environment.setProgramFile(m_programDir.filePath(QStringLiteral("tallyhall")));
    m_scope = std::make_unique<EnvironmentScope>(m_environment);
    m_db = std::make_unique<TestDatabase>();
    // The embedded engine trusts the user name: the administrator stands in for the technical
    // account, as the demo database's settings do.
    m_settings.TechnicalUser = QStringLiteral("SYSDBA");
    // The override is a pointer to a member of this object, so cleanupTestCase has to withdraw it
    // before the object goes.
    SetLoginSettingsOverride(&m_settings);
    // This attachment ends with the function. One left open would be counted in
    // m_attachmentsInLoop and break the tests that expect exactly 1.
    fb::Attachment a = m_db->attach();
    // These grants give the roles seen in the captions: BOB logs in as CLERK and ADAM as ADM. Each
    // is committed in its own transaction so that later connections see it.
    for (const char *grant : {"GRANT CLERK TO BOB", "GRANT ADM TO ADAM"}) {
        fb::Transaction t(a);
        a.executeImmediate(t, QString::fromLatin1(grant));
        t.commit();
    }
}

void TestStartupLogin::cleanupTestCase()
{
    SetLoginSettingsOverride(nullptr);
    m_db.reset();
    m_scope.reset();
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void TestStartupLogin::init()
{
    // The default for each test is an alias file that leads to the test database. Tests of other
    // cases overwrite it before calling Run.
    writeAliasFile(
        QStringLiteral("[Aliases]\nYvqKrq=%1\n[Dialect]\nYvqKrq=3\n").arg(m_db->params().database));
    // The create steps do their work once per process, so without this reset they would be skipped
    // from the second test on.
    ResetStartupCreateSteps();
    m_prompts.clear();
    m_loops = 0;
    m_captionInLoop.clear();
    // -1 tells a loop that never ran from one that counted no attachments.
    m_attachmentsInLoop = -1;
}

void TestStartupLogin::cleanup()
{
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // The preparer and the database override are global. Left in place, they would answer the next
    // test's login or send it to the wrong database.
    SetMainConnectionPreparer({});
    SetMainDatabaseOverride(QString());
    FreeStartupObjects();
    FreeDebugLogger();
    // The replaced loop has already deleted the main window, so the application must not go on
    // pointing at it.
    Application->SetMainForm(nullptr);
}

void TestStartupLogin::writeAliasFile(const QString &text)
{
    // Opening with Truncate replaces what init wrote, so an empty text leaves a file that names no
    // database at all. The file is closed when f goes out of scope.
    QFile f(m_programDir.filePath(QStringLiteral("tallyhall_data.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

void TestStartupLogin::answerLogin(const QString &user, const QString &password, bool cancel)
{
    // The hooks are nested: the preparer gets the database before it connects, and through it sets
    // the handler that gets the login dialog. The values are captured by copy because the handlers
    // run during Run, long after answerLogin has returned.
    SetMainConnectionPreparer([user, password, cancel](TzbvDatabase *database) {
        database->OnNewLoginShow = OnLoginDialog([user, password, cancel](TzbvPasswordDlg *dialog) {
            // The zero timer puts the click off until the dialog's own event loop is running,
            // since a click made inside the show handler would come before there is anything to
            // end. With the dialog as context, the timer is dropped if the dialog is destroyed
            // first.
            QTimer::singleShot(0, dialog, [dialog, user, password, cancel] {
                if (cancel) {
                    dialog->Cancelbitbtn->Click();
                    return;
                }
                dialog->UserEdit->SetText(user);
                dialog->PasswordEdit->SetText(password);
                dialog->BitBtn1->Click();
            });
        });
    });
}

std::unique_ptr<StartupSequence> TestStartupLogin::sequence(QStringList arguments)
{
    auto s = std::make_unique<StartupSequence>(std::move(arguments));
    // Only the steps that need a screen or would block are replaced. Create steps, settings,
    // login, title and services stay the program's own, so the tests go through the real ones.
    s->steps().applyStyle = [] {};
    s->steps().showSplash = [] {};
    s->steps().createMainWindow = [] { return TForm::Create<TForm>(nullptr); };
    // The loop needs the sequence, but the unique_ptr is handed to the caller. The plain pointer
    // stays valid because the function holding it belongs to that same sequence.
    StartupSequence *raw = s.get();
    s->steps().runMessageLoop = [this, raw] {
        ++m_loops;
        m_captionInLoop = raw->mainWindow()->Caption();
        {
            // Counting needs a connection of its own, which the query leaves out through
            // CURRENT_CONNECTION, along with the engine's system attachments. The block closes it
            // again before the window is deleted.
            fb::Attachment observer = m_db->attach();
            fb::Transaction t(observer);
            m_attachmentsInLoop =
                observer
                    .queryColumn(t, QStringLiteral("select count(*) from MON$ATTACHMENTS where "
                                                   "MON$SYSTEM_FLAG = 0 and MON$ATTACHMENT_ID "
                                                   "<> CURRENT_CONNECTION"))
                    .front()
                    .toInt64();
        }
        // The services exist while the loop would run.
        if (!FormUtility || !INIForm || !DataForm)
            return 99;
        // Deleting the window stands for the user closing it. A missing service returns 99 before
        // this point, which fails the caller's check for 0.
        delete raw->mainWindow();
        return 0;
    };
    return s;
}

void TestStartupLogin::loginTitlesTheMainWindow_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("caption");
    // The name is typed in lower case but shown in upper case, and the role after the slash comes
    // from the grants made in initTestCase.
    QTest::newRow("clerk") << "bob"
                           << "Tallyhall Krq - User: BOB/CLERK";
    QTest::newRow("administrator") << "adam"
                                   << "Tallyhall Krq - User: ADAM/ADM *** ADMIN ROLE ***";
}

void TestStartupLogin::loginTitlesTheMainWindow()
{
    QFETCH(QString, user);
    QFETCH(QString, caption);
    answerLogin(user, QStringLiteral("pw"));
    auto run = sequence();
    // The services as the program makes them; the user name is in the settings by then.
    QString userInSettings;
    // The program's own function is copied before the step is replaced, so the wrapper can look at
    // the settings first and then still make the services.
    const auto makeServices = run->steps().createServices;
    run->steps().createServices = [&userInSettings, makeServices] {
        userInSettings = INIForm ? INIForm->UserName : QString();
        makeServices();
    };
    const QStringList expected{startup_steps::CreateMainWindow, startup_steps::CreateSteps,
                               startup_steps::CreateSettings,   startup_steps::Login,
                               startup_steps::TitleWindow,      startup_steps::CreateServices};
    QCOMPARE(run->Run(), 0);
    QCOMPARE(m_loops, 1);
    QCOMPARE(m_captionInLoop, caption);
    // The login's check connections kept the database open for the main connection and are
    // gone once it is open.
    QCOMPARE(m_attachmentsInLoop, 1);
    QCOMPARE(Application->Title(), caption);
    QCOMPARE(userInSettings, user.toUpper());
    QStringList ran = run->stepNames();
    // Steps outside the list are dropped before comparing, so this checks the order of these six
    // and that each ran once, and is not upset by other steps in between.
    ran.removeIf([&expected](const QString &name) { return !expected.contains(name); });
    QCOMPARE(ran, expected);
    QCOMPARE(m_prompts.prompts().size(), 0);
}

void TestStartupLogin::cancelEndsSilently()
{
    answerLogin(QString(), QString(), true);
    auto s = sequence();
    // A cancelled login is a normal end with exit code 0 and no message, unlike a database error,
    // which gives 1.
    QCOMPARE(s->Run(), 0);
    QCOMPARE(m_loops, 0);
    QCOMPARE(m_prompts.prompts().size(), 0);
    QVERIFY(!DataForm);
    QVERIFY(!INIForm);
}

void TestStartupLogin::databaseErrorIsReported()
{
    // The alias file does not name the program's database.
    writeAliasFile(QStringLiteral("[Aliases]\nOther=%1\n").arg(m_db->params().database));
    answerLogin(QStringLiteral("bob"), QStringLiteral("pw"));
    // The expected message tells the user which alias line to add. It has to be announced before
    // Run, since an unannounced prompt fails the test in cleanup.
    m_prompts.expectMessage(mrOk, QStringLiteral("YvqKrq=<path to your firebird database>"));
    auto s = sequence();
    QCOMPARE(s->Run(), 1);
    QCOMPARE(m_prompts.messageTexts().size(), 1);
    QCOMPARE(m_loops, 0);
    QVERIFY(!DataForm);
}

void TestStartupLogin::databaseGivenOnTheCommandLine()
{
    // With an empty alias file only the override can lead to the database, so a login that
    // succeeds proves the override was used.
    writeAliasFile(QString());
    SetMainDatabaseOverride(m_db->params().database);
    answerLogin(QStringLiteral("bob"), QStringLiteral("pw"));
    auto s = sequence();
    QCOMPARE(s->Run(), 0);
    QCOMPARE(m_captionInLoop, QStringLiteral("Tallyhall Krq - User: BOB/CLERK"));
}

void TestStartupLogin::earlyAttachmentServesTheMainConnection_data()
{
    QTest::addColumn<bool>("commandLine");
    QTest::newRow("alias file") << false;
    QTest::newRow("command line") << true;
}

void TestStartupLogin::earlyAttachmentServesTheMainConnection()
{
    QFETCH(bool, commandLine);
    if (commandLine) {
        writeAliasFile(QString());
        SetMainDatabaseOverride(m_db->params().database);
    }
    answerLogin(QStringLiteral("bob"), QStringLiteral("pw"));
    auto s = sequence();
    // -1 means the step never ran and 0 that there was no early attachment. The check for a value
    // above 0 rejects both.
    qint64 earlyId = -1;
    s->steps().createMainWindow = [&earlyId] {
        // Made on a worker thread while start-up went on to the main window.
        TEarlyAttachment *early = TEarlyAttachment::Current();
        earlyId = early ? early->AttachmentId() : 0;
        return TForm::Create<TForm>(nullptr);
    };
    qint64 mainId = -1;
    // The fixture's loop is kept and called afterwards. The main connection's id has to be read
    // first, because that loop deletes the window and ends the run.
    const auto loop = s->steps().runMessageLoop;
    s->steps().runMessageLoop = [&mainId, loop] {
        fb::Attachment &attachment = DataModuleDatabase()->Attachment();
        fb::Transaction t(attachment);
        mainId = attachment.attachmentId(t);
        t.commit();
        return loop();
    };
    QCOMPARE(s->Run(), 0);
    QVERIFY(earlyId > 0);
    // Equal ids show that the main connection took over the early attachment and did not open a
    // second one.
    QCOMPARE(mainId, earlyId);
    // Nothing else stays attached: the user's own check is gone.
    QCOMPARE(m_attachmentsInLoop, 1);
    QVERIFY(!TEarlyAttachment::Current());
}

void TestStartupLogin::failedEarlyAttachmentLeavesTheErrorToTheLogin()
{
    // The file is never created, so neither the early attachment nor the login can open it.
    const QString missing = m_programDir.filePath(QStringLiteral("missing.fdb"));
    writeAliasFile(QString());
    SetMainDatabaseOverride(missing);
    // OK says why the database cannot be opened and leaves the dialog open; then Cancel.
    bool refused = false;
    // answerLogin presses a single button, but this case needs OK and then Cancel in the same
    // dialog, so it installs its own handler.
    SetMainConnectionPreparer([&refused](TzbvDatabase *database) {
        database->OnNewLoginShow = OnLoginDialog([&refused](TzbvPasswordDlg *dialog) {
            QTimer::singleShot(0, dialog, [dialog, &refused] {
                dialog->UserEdit->SetText(QStringLiteral("bob"));
                dialog->PasswordEdit->SetText(QStringLiteral("pw"));
                dialog->BitBtn1->Click();
                // Click returns only after the attempt has failed and the scripted service has
                // answered the message, so the dialog's state can be read straight away.
                refused = !dialog->Accepted();
                dialog->Cancelbitbtn->Click();
            });
        });
    });
    m_prompts.expectMessage(mrOk, missing);
    auto s = sequence();
    qint64 earlyId = -1;
    s->steps().createMainWindow = [&earlyId] {
        TEarlyAttachment *early = TEarlyAttachment::Current();
        // The fallback is -1 here, not 0 as in the test above, because 0 is the expected value:
        // the early object exists but holds no attachment.
        earlyId = early ? early->AttachmentId() : -1;
        return TForm::Create<TForm>(nullptr);
    };
    // The run ends through Cancel, so the exit code is 0 even though an error was shown on the
    // way.
    QCOMPARE(s->Run(), 0);
    QCOMPARE(earlyId, 0);
    QVERIFY(refused);
    QCOMPARE(m_prompts.messageTexts().size(), 1);
    QCOMPARE(m_loops, 0);
    QVERIFY(!DataForm);
}

// Forms and dialogs need a widget application, which this main creates when the widgets module is
// in use.
QTEST_MAIN(TestStartupLogin)
#include "tst_startup_login.moc"
