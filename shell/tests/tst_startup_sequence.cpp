// The program block's order and its ends: a log of the steps, a cancelled login that ends the
// program silently, a failed login reported in plain words, and the admin-folder check.

#include "shell/Startup.h"

#include "framework/core/GenutilFiles.h"
#include "framework/core/zbvFileLogger.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/dataset/DataSet.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>
#include <stdexcept>

using namespace startup_steps;
using genutil_files_messages::SAdminDirectory;

// Runs StartupSequence with its steps replaced by functions that record their names, then compares
// that record with the sequence's own log and with Run's result. recordingSequence builds the
// normal case, and a test swaps single steps to make the login fail, be cancelled or use the
// program's own admin-folder check. Run's result tells the endings apart: the loop's value after a
// full run, 0 after a cancel and 1 after a reported error. init and cleanup renew the program
// folder, environment and global start-up objects around each test.
class TestStartupSequence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void stepsRunInOrder();
    void cancelledLoginEndsSilently();
    void failedLoginIsReported_data();
    void failedLoginIsReported();
    void foreignErrorsPassThrough();
    void adminFolderStopsAtLogin();
    void adminFolderOnDevelopmentWorkstation();
    void splashWindow();

private:
    /// A sequence whose every step records itself; the main window is a plain form.
    std::unique_ptr<StartupSequence> recordingSequence(QStringList arguments = {"tallyhall"});

    QTemporaryDir m_registry;
    std::unique_ptr<QTemporaryDir> m_programDir;
    std::unique_ptr<SettableEnvironment> m_environment;
    std::unique_ptr<EnvironmentScope> m_scope;
    ScriptedPromptService m_prompts;
    QStringList m_calls;
    // The time of the injected clock, which moves on by 10 at each reading so that the stamps can
    // be predicted.
    qint64 m_now = 0;
    int m_loops = 0;
};

void TestStartupSequence::initTestCase()
{
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
}

void TestStartupSequence::cleanupTestCase()
{
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void TestStartupSequence::init()
{
    m_programDir = std::make_unique<QTemporaryDir>();
    m_environment = std::make_unique<SettableEnvironment>();
    m_environment->setProgramFile(m_programDir->filePath(QStringLiteral("tallyhall")));
    m_scope = std::make_unique<EnvironmentScope>(*m_environment);
    // The create steps do nothing on a second run, so each test has to start with them reset.
    ResetStartupCreateSteps();
    m_prompts.clear();
    m_calls.clear();
    m_now = 0;
    m_loops = 0;
}

void TestStartupSequence::cleanup()
{
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    FreeStartupObjects();
    FreeDebugLogger();
    ResetStartupCreateSteps();
    // A sequence that ran to the end leaves its main window to the program's exit; the test
    // frees it here.
    if (TForm *main = Application->MainForm()) {
        // The application is made to let go of the form before it is deleted, so it never points
        // at a freed window.
        Application->SetMainForm(nullptr);
        delete main;
    }
    // Released in the reverse order of init, so the scope ends while the environment it was made
    // from still exists.
    m_scope.reset();
    m_environment.reset();
    m_programDir.reset();
}

std::unique_ptr<StartupSequence> TestStartupSequence::recordingSequence(QStringList arguments)
{
    auto sequence = std::make_unique<StartupSequence>(std::move(arguments));
    StartupSequence::Steps &s = sequence->steps();
    s.applyStyle = [this] { m_calls << ApplyStyle; };
    s.showSplash = [this] { m_calls << ShowSplash; };
    s.createMainWindow = [this] {
        m_calls << CreateMainWindow;
        auto *form = TForm::Create<TForm>(nullptr);
        form->setObjectName(QStringLiteral("MainForm"));
        return form;
    };
    s.createSteps = [this](const QStringList &) {
        m_calls << CreateSteps;
        return true;
    };
    s.createSettings = [this] { m_calls << CreateSettings; };
    // The login step needs the sequence, but the unique_ptr is returned to the caller. The
    // sequence owns the step, so the plain pointer cannot outlive it.
    StartupSequence *raw = sequence.get();
    s.login = [this, raw] {
        // The main window exists and is the application's main form when the login runs.
        QVERIFY(raw->mainWindow());
        QCOMPARE(Application->MainForm(), raw->mainWindow());
        QCOMPARE(Application->Title(), startup_texts::SProgramTitle);
        m_calls << Login;
    };
    s.setTitle = [this](TForm *form) {
        m_calls << TitleWindow;
        form->SetCaption(QStringLiteral("titled"));
    };
    s.createServices = [this] { m_calls << CreateServices; };
    s.applyRoleRights = [this](TForm *) { m_calls << RoleRights; };
    s.runMessageLoop = [this] {
        m_calls << MessageLoop;
        ++m_loops;
        // 7 is neither the 0 of a cancelled login nor the 1 of a reported error, so finding it as
        // Run's result proves that it came from the loop.
        return 7;
    };
    s.clock = [this] { return m_now += 10; };
    return sequence;
}

void TestStartupSequence::stepsRunInOrder()
{
    auto sequence = recordingSequence();
    QCOMPARE(sequence->Run(), 7);
    const QStringList expected{ApplyStyle,     ShowSplash,     AppTitle,   CreateMainWindow,
                               CreateSteps,    CreateSettings, Login,      TitleWindow,
                               CreateServices, Icon,           RoleRights, MessageLoop};
    QCOMPARE(sequence->stepNames(), expected);
    // Every step but the two the block does itself went through its injected function.
    QStringList injected = expected;
    // The title and icon steps have no injected function here, so they appear in the sequence's
    // log but not in m_calls.
    injected.removeAll(AppTitle);
    injected.removeAll(Icon);
    QCOMPARE(m_calls, injected);
    // The injected clock stamps the steps.
    QCOMPARE(sequence->log().first().atMs, 10);
    // One clock reading per step gives 10, 20 and so on. With the twelve steps listed above the
    // last stamp is 120, and an extra reading anywhere would move it.
    QCOMPARE(sequence->log().last().atMs, 10 * expected.size());
    QCOMPARE(m_prompts.prompts().size(), 0);
}

void TestStartupSequence::cancelledLoginEndsSilently()
{
    auto sequence = recordingSequence();
    // Throwing EAbort is how a login says that the user cancelled. Run has to catch it and end
    // without a message.
    sequence->steps().login = [this] {
        m_calls << Login;
        throw EAbort();
    };
    // The recording splash step makes no window, so one is put in the global by hand to give Run
    // something to free.
    SplashForm = TForm::Create<TSplashForm>(nullptr);
    QCOMPARE(sequence->Run(), 0);
    // The early end is logged as a step of its own, so the log shows where the program stopped.
    QCOMPARE(sequence->stepNames().last(), Stopped);
    QVERIFY(!m_calls.contains(TitleWindow));
    QCOMPARE(m_loops, 0);
    QCOMPARE(m_prompts.prompts().size(), 0);
    // The forms made so far are gone.
    QVERIFY(!sequence->mainWindow());
    QVERIFY(!SplashForm);
    QVERIFY(!Application->MainForm());
}

void TestStartupSequence::failedLoginIsReported_data()
{
    QTest::addColumn<bool>("inTitle");
    QTest::addColumn<QString>("message");
    // The two rows raise the same kind of error in different steps, because the title is also
    // worked out from the database. Both come before the services, so the outcome must be the
    // same.
    QTest::newRow("login") << false << "ERROR - Database Server not Found.";
    QTest::newRow("title") << true << "Your user name and password are not defined";
}

void TestStartupSequence::failedLoginIsReported()
{
    QFETCH(bool, inTitle);
    QFETCH(QString, message);
    auto sequence = recordingSequence();
    // The message is captured by copy, and so is fail itself in the title step, so the stored
    // functions do not depend on these locals.
    const auto fail = [message] { throw EDatabaseError(message); };
    if (inTitle)
        sequence->steps().setTitle = [fail](TForm *) { fail(); };
    else
        sequence->steps().login = fail;
    m_prompts.expectMessage(mrOk, message);
    // An error gives 1 where a cancel gives 0, and its text is shown unchanged as the only
    // message.
    QCOMPARE(sequence->Run(), 1);
    QCOMPARE(m_prompts.messageTexts(), QStringList{message});
    QCOMPARE(m_loops, 0);
    QVERIFY(!m_calls.contains(CreateServices));
    QVERIFY(!sequence->mainWindow());
}

void TestStartupSequence::foreignErrorsPassThrough()
{
    auto sequence = recordingSequence();
    sequence->steps().login = [] { throw std::runtime_error("not ours"); };
    // Only cancels and database errors are turned into an exit code. Any other exception must
    // reach the caller with no message shown.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, sequence->Run());
    QCOMPARE(m_prompts.prompts().size(), 0);
    // The test frees the window itself here; in the cancelled and reported cases Run is expected
    // to have done so.
    delete sequence->mainWindow();
}

void TestStartupSequence::adminFolderStopsAtLogin()
{
    // The folder is really made, and the program file is moved into it before the create steps
    // run, because they work out the program's folder from that path.
    QDir(m_programDir->path()).mkdir(QStringLiteral("Admin"));
    m_environment->setProgramFile(m_programDir->filePath(QStringLiteral("Admin/tallyhall")));
    auto sequence = recordingSequence();
    // The program's own create steps and login: the login ends at once, as cancelled.
    sequence->steps().createSteps = [](const QStringList &params) {
        return RunStartupCreateSteps(params);
    };
    // The recording login is replaced by the program's own check, which shows the admin-folder
    // message and then ends like a cancel, hence the exit code 0 below.
    sequence->steps().login = [] { SecurityOK(); };
    m_prompts.expectMessage(mrOk, SAdminDirectory);
    QCOMPARE(sequence->Run(), 0);
    QCOMPARE(m_prompts.messageTexts(), QStringList{SAdminDirectory});
    QCOMPARE(sequence->stepNames().last(), Stopped);
    QCOMPARE(m_loops, 0);
    QVERIFY(!ExecutedAtZBV);
    // The debug log was made beside the program before the check.
    QVERIFY(DebugLogger);
    // Only the folders are compared. The x is a made-up file name that gives absolutePath
    // something to strip.
    QCOMPARE(QFileInfo(DebugLogger->FileName()).absolutePath(),
             QFileInfo(m_programDir->filePath(QStringLiteral("Admin/x"))).absolutePath());
}

void TestStartupSequence::adminFolderOnDevelopmentWorkstation()
{
    m_environment->setProgramFile(m_programDir->filePath(QStringLiteral("Admin/tallyhall")));
    // The program path is in Admin, just as in the test above; this variable is what lets the run
    // go on to the end.
    m_environment->setVariable(DevelopmentWorkstationVariable, QStringLiteral("/src"));
    auto sequence = recordingSequence();
    sequence->steps().createSteps = [](const QStringList &params) {
        return RunStartupCreateSteps(params);
    };
    // The login is still the recording one, so this covers what the create steps decide, not
    // SecurityOK.
    QCOMPARE(sequence->Run(), 7);
    QVERIFY(ExecutedAtZBV);
    QCOMPARE(m_prompts.prompts().size(), 0);
    QVERIFY(m_calls.contains(Login));
    // A second run of the create steps (the main window's handler) does nothing more.
    QVERIFY(RunStartupCreateSteps({QStringLiteral("tallyhall")}));
}

void TestStartupSequence::splashWindow()
{
    auto *splash = TForm::Create<TSplashForm>(nullptr);
    QCOMPARE(splash->Caption(), startup_texts::SSplashCaption);
    QCOMPARE(splash->size(), QSize(547, 587));
    QCOMPARE(splash->BorderStyle(), bsNone);
    QCOMPARE(splash->Label1->Caption(), startup_texts::SProgramTitle);
    QVERIFY(!splash->Label2->Caption().isEmpty());
    // The logo above two centred navy bold labels, painted as soon as it is shown.
    QVERIFY(!splash->Image1->Picture().isNull());
    // The image must end above the first label, so the two may not overlap by even one pixel row.
    QVERIFY(splash->Image1->geometry().bottom() < splash->Label1->geometry().top());
    const QColor navy(0x00, 0x00, 0x80);
    for (TLabel *label : {splash->Label1, splash->Label2}) {
        QVERIFY(label->font().bold());
        QCOMPARE(label->palette().color(QPalette::WindowText), navy);
        QCOMPARE(label->Alignment(), int(taCenter));
    }
    // The splash has to be visible while start-up keeps the event loop from running, so it must be
    // on screen when this call returns. The test handles no events before checking.
    splash->ShowPainted();
    QVERIFY(splash->windowHandle() && splash->windowHandle()->isExposed());
    const QImage shown = splash->grab(splash->Label1->geometry()).toImage();
    // Smoothed letter edges blend into the background, so one pixel of pure navy is enough to
    // prove that the text was drawn. The flag is in both loop conditions, so the search stops at
    // the first one.
    bool navyText = false;
    for (int y = 0; y < shown.height() && !navyText; ++y)
        for (int x = 0; x < shown.width() && !navyText; ++x)
            navyText = QColor(shown.pixel(x, y)) == navy;
    QVERIFY(navyText);
    delete splash;
}

QTEST_MAIN(TestStartupSequence)
#include "tst_startup_sequence.moc"
