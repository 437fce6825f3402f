// The application hooks as the program runs them: the exception hook's messages and what follows
// the answers, the idle auto-shutdown under an injected clock with the countdown dialog scripted,
// user activity seen by the message hook, the bar-code recogniser on real key events, and the
// inbound-message callbacks arriving from another thread.

#include "framework/core/GenutilFiles.h"
#include "framework/core/zbvFileLogger.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/fb/Error.h"
#include "shell/AppHooks.h"
#include "shell/CustBarcode.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

namespace {

/// An inbound-message service whose requests answer from a thread of their own.
class ThreadedInboundService : public shell::IInboundMessageService
{
public:
    // Answers the next request when error is empty. A test may change the list between polls,
    // since each request takes its own copy.
    shell::TInboundMessageList messages;
    QString error;
    int requests = 0;
    // Makes the credentials lookup throw on the caller's thread, which is a different failure from
    // error: that one arrives through onError on the worker thread.
    bool failCredentials = false;

    shell::TTextCredentials GetTextCredentials(const QString &) override
    {
        if (failCredentials)
            throw Exception(QStringLiteral("no account"));
        return {QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("555")};
    }
    // The worker is joined before this returns, so the callback has already finished on the other
    // thread by then. A callback that waited for the calling thread would hang, because that
    // thread is blocked in join.
    void StartRecentInboundMessages(const shell::TTextCredentials &, int page, int perPage,
                                    shell::TInboundSuccessCallback onSuccess,
                                    shell::TInboundErrorCallback onError) override
    {
        // Counted ahead of the checks: a failing QCOMPARE returns from this method, so neither
        // callback would run, but the request would still show in the count.
        ++requests;
        QCOMPARE(page, 1);
        QCOMPARE(perPage, 1);
        // Local copies let the worker's closure, which captures by value, work without reading
        // this object's members.
        const auto list = messages;
        const QString err = error;
        std::thread([=] {
            if (err.isEmpty())
                onSuccess(list);
            else
                onError(err);
        }).join();
    }
};

} // namespace

class TestHooksApp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void exceptionHook_data();
    void exceptionHook();
    void noPermissionRefreshesRights();
    void engineCodeDecidesOverWording();
    void silentAbortAndLoggedTimestamp();
    void deferredErrorFromTheMessageHook();

    void idleShutdownExpires();
    void doNotShutDownRestartsTheCount();
    void keyPressResetsMouseMoveDoesNot();
    void countdownDialogDrivenToTheEnd();
    void countdownDialogButton();

    void barcodeOnRealKeyEvents();
    void inboundMessagesFromAnotherThread();
    void inboundFailuresAreQuiet();
    void transactionCheckWithoutConnection();

private:
    // Builds and installs a new set of hooks owned by m_hooks. The returned pointer is good until
    // cleanup() or another call of this method.
    TAppHooks *makeHooks();

    ScriptedPromptService m_prompts;
    SettableEnvironment m_env;
    // Exists from init() to cleanup(), so that the hooks are created, used and destroyed while
    // m_env is in place.
    std::unique_ptr<EnvironmentScope> m_envScope;
    std::unique_ptr<TAppHooks> m_hooks;
    // These three counters are raised by the host callbacks set in makeHooks() and zeroed in
    // init(), so a test can compare them with absolute numbers.
    int m_terminated = 0;
    int m_beforeShutdown = 0;
    int m_cloneRights = 0;
};

// Qt Test runs this before each test function and again before each data row, so no scripted
// answer or count carries over from one row to the next.
void TestHooksApp::init()
{
    m_prompts.clear();
    SetPromptService(&m_prompts);
    // Ten in the morning lies outside the 22:00 to 06:00 window used by
    // doNotShutDownRestartsTheCount(), which relies on starting by day.
    m_env.setNow(QDateTime(QDate(2024, 1, 15), QTime(10, 0)));
    m_envScope = std::make_unique<EnvironmentScope>(m_env);
    m_terminated = m_beforeShutdown = m_cloneRights = 0;
}

// Runs after a failed test as well, so the globals are put back here and not at the end of the
// tests. The hooks go first, while the prompt service and the environment they were working with
// are still installed.
void TestHooksApp::cleanup()
{
    m_hooks.reset();
    // Several tests leave a form in this global. Where none was created the pointer is null, and
    // deleting null does nothing.
    delete BarCodeForm.data();
    SetPromptService(nullptr);
    shell::SetInboundMessageService(nullptr);
    // The presenter set by a test captures that test's locals by reference, so it must not stay
    // installed once the test has returned.
    NotificationPresenter = nullptr;
    m_envScope.reset();
}

TAppHooks *TestHooksApp::makeHooks()
{
    TAppHooksHost host;
    host.Terminate = [this] { ++m_terminated; };
    host.BeforeAutoShutdown = [this] {
        // The hook runs before the program is asked to end.
        QCOMPARE(m_terminated, 0);
        // A failed comparison above leaves the lambda before this increment, so a wrong order also
        // shows as a missing count in the calling test.
        ++m_beforeShutdown;
    };
    host.CloneRights = [this] { ++m_cloneRights; };
    m_hooks = std::make_unique<TAppHooks>(host);
    m_hooks->Install();
    return m_hooks.get();
}

// Each row gives the exception text, the button the scripted user presses, and the expected dialog
// type, wording and outcome. Rows with the same text and different answers show that the answer
// decides: a closed dataset ends the program on Yes but not on Retry. The last row resembles a
// lost connection, yet its text has to come through unchanged.
void TestHooksApp::exceptionHook_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("shownFragment");
    QTest::addColumn<bool>("terminates");
    QTest::newRow("lost, Yes") << "connection lost to database" << mrYes << int(mtError)
                               << "The server may have been shut down." << true;
    QTest::newRow("lost, No") << "connection lost to database" << mrNo << int(mtError)
                              << "Leave this program?" << false;
    QTest::newRow("object, Yes") << "Could not find object" << mrYes << int(mtError)
                                 << "Exit program?" << true;
    QTest::newRow("shutdown, Yes")
        << "database shutdown" << mrYes << int(mtError) << "locked to allow maintenance" << true;
    QTest::newRow("network, No") << "Unable to complete network request to host" << mrNo
                                 << int(mtError) << "Any unsaved changes are lost." << false;
    QTest::newRow("closed dataset, Retry") << "Cannot perform this operation on a closed dataset"
                                           << mrRetry << int(mtWarning) << "Try Again" << false;
    QTest::newRow("closed dataset, Yes") << "Cannot perform this operation on a closed dataset"
                                         << mrYes << int(mtWarning) << "endless loop" << true;
    QTest::newRow("access violation, Yes")
        << "Access violation at address 0" << mrYes << int(mtError) << "Continue (Retry)" << true;
    QTest::newRow("other") << "Lost the connection somehow" << mrOk << int(mtError)
                           << "Lost the connection somehow" << false;
}

void TestHooksApp::exceptionHook()
{
    QFETCH(QString, message);
    QFETCH(int, answer);
    QFETCH(int, type);
    QFETCH(QString, shownFragment);
    QFETCH(bool, terminates);
    makeHooks();
    // The answer has to be scripted before the exception is raised, because the hook asks its
    // question inside HandleException and acts on the reply before returning.
    m_prompts.expectMessage(answer, shownFragment);
    Application->HandleException(nullptr, std::make_exception_ptr(Exception(message)));
    // A failed QCOMPARE returns from the test, so this size check also protects the first() call
    // below from an empty list.
    QCOMPARE(m_prompts.prompts().size(), 1);
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(int(m_prompts.prompts().first().type), type);
    QCOMPARE(m_terminated, terminates ? 1 : 0);
    QCOMPARE(m_cloneRights, 0);
}

// A missing read permission is answered by refreshing the rights, not by offering to leave: one
// warning is shown, CloneRights runs once and the program keeps running.
void TestHooksApp::noPermissionRefreshesRights()
{
    makeHooks();
    m_prompts.expectMessage(mrOk, "A permissions update to the program is needed");
    Application->HandleException(
        nullptr, std::make_exception_ptr(Exception("no permission for read/select access to "
                                                   "TABLE MEMBER")));
    QCOMPARE(m_prompts.prompts().size(), 1); // no raw message follows
    QCOMPARE(int(m_prompts.prompts().first().type), int(mtWarning));
    QCOMPARE(m_cloneRights, 1);
    QCOMPARE(m_terminated, 0);
}

// The German text matches none of the English phrases in exceptionHook_data(), so the
// lost-connection question can come only from the engine code carried by the error. The scripted
// Yes must then end the program, as it does for the English wording.
void TestHooksApp::engineCodeDecidesOverWording()
{
    makeHooks();
    // A server speaking another language: the code still says the connection is gone.
    fb::Error engine(QStringLiteral("Verbindung zur Datenbank verloren"),
                     {shell::engine_codes::LostDbConnection}, -902, QStringLiteral("08003"), {});
    m_prompts.expectMessage(mrYes, "The connection has been lost to the database.");
    Application->HandleException(nullptr, std::make_exception_ptr(engine));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_terminated, 1);
}

// Two kinds of exception must not disturb the user. An abort leaves no trace whether it comes
// through the application or straight into the hook, while the timestamp error is written to the
// log without a prompt.
void TestHooksApp::silentAbortAndLoggedTimestamp()
{
    makeHooks();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TzbvFileLogger logger(dir.path());
    logger.SetFileName(dir.filePath("debug.txt"));
    // The global now points at a local object, so it is cleared right after the last exception and
    // before the next check; a failing check returns at once and would otherwise leave it
    // dangling.
    DebugLogger = &logger;

    Application->HandleException(nullptr, std::make_exception_ptr(EAbort()));
    TAppHooks &hooks = *m_hooks;
    EAbort abort;
    hooks.AppException(nullptr, abort);
    Application->HandleException(
        nullptr, std::make_exception_ptr(Exception("'0.0' is not a valid timestamp")));
    DebugLogger = nullptr;

    QVERIFY(m_prompts.prompts().isEmpty());
    QFile log(dir.filePath("debug.txt"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    QVERIFY2(text.contains("'0.0' is not a valid timestamp"), qPrintable(text));
    // Three exceptions went in and one line came out, which shows that neither abort was logged.
    QCOMPARE(text.count('\n'), 1);
}

// An exception thrown while a message is being filtered is not shown from inside the hook. Its
// text is kept and OnMessageExceptionTimer is started, and the timer's handler shows it later. The
// handler is called directly here, so the test does not wait for the interval.
void TestHooksApp::deferredErrorFromTheMessageHook()
{
    TAppHooks *hooks = makeHooks();
    struct ThrowingBarCodeForm : TCustBarCodeForm
    {
        using TCustBarCodeForm::TCustBarCodeForm;
        QString next;
        // The value of next picks the outcome: empty returns normally, "abort" raises the silent
        // abort, and anything else is thrown as an ordinary exception with that text.
        void ProcessMessage(QEvent *, bool &) override
        {
            if (next == "abort")
                Abort();
            if (!next.isEmpty())
                throw Exception(next);
        }
    };
    auto *form = TForm::Create<ThrowingBarCodeForm>(nullptr);
    // ApplicationMessage reaches the form through this global. The form has no parent, so
    // cleanup() is what deletes it.
    BarCodeForm = form;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    bool handled = false;

    // An abort is dropped at once, so it must not start the timer.
    form->next = "abort";
    hooks->ApplicationMessage(nullptr, &key, handled);
    QVERIFY(!hooks->OnMessageExceptionTimer->isActive());

    form->next = "first";
    hooks->ApplicationMessage(nullptr, &key, handled);
    form->next = "second"; // overwrites the one not yet shown
    hooks->ApplicationMessage(nullptr, &key, handled);
    QVERIFY(hooks->OnMessageExceptionTimer->isActive());
    QVERIFY(m_prompts.prompts().isEmpty());

    m_prompts.expectMessage(mrOk, "second");
    // Handling the tick also stops the timer, so the kept error is shown once and not on every
    // interval.
    hooks->OnMessageExceptionTimerTimer();
    QVERIFY(!hooks->OnMessageExceptionTimer->isActive());
    QCOMPARE(m_prompts.messageTexts(), QStringList{"second"});
}

// Ten minutes are 600 seconds, and each tick of the 5000 ms timer adds 5, so tick 120 is the one
// that opens the dialog. Calling the handler directly replaces ten minutes of waiting.
void TestHooksApp::idleShutdownExpires()
{
    TAppHooks *hooks = makeHooks();
    int dialogs = 0;
    // Stands in for the modal dialog. mrAbort means the countdown ran out and the shutdown goes
    // ahead; mrOk, used in other tests, means the user chose to stay.
    hooks->RunShutdownDialog = [&] {
        ++dialogs;
        return mrAbort;
    };
    // Empty times set no window, so the limit applies at the fixed hour of 10:00 too.
    hooks->SetupShutdownMonitor(10, {}, {});
    QVERIFY(hooks->ShutDownTimer->isActive());
    QCOMPARE(hooks->ShutDownTimer->interval(), 5000);
    // Ticks 1 to 119 give 595 seconds, one step short of the limit.
    for (int tick = 1; tick < 120; ++tick)
        hooks->ShutDownTimerTimer();
    QCOMPARE(dialogs, 0);
    hooks->ShutDownTimerTimer(); // 600 seconds
    QCOMPARE(dialogs, 1);
    QCOMPARE(m_beforeShutdown, 1);
    QCOMPARE(m_terminated, 1);
    QVERIFY(!hooks->ShutDownTimer->isActive());
}

void TestHooksApp::doNotShutDownRestartsTheCount()
{
    TAppHooks *hooks = makeHooks();
    int dialogs = 0;
    hooks->RunShutdownDialog = [&] {
        ++dialogs;
        return mrOk;
    };
    // A night window: nothing happens by day however long the count grows.
    hooks->SetupShutdownMonitor(1, QTime(22, 0), QTime(6, 0));
    // Thirty ticks are 150 seconds, well over the one-minute limit, but at 10:00 the window holds
    // the dialog back.
    for (int tick = 0; tick < 30; ++tick)
        hooks->ShutDownTimerTimer();
    QCOMPARE(dialogs, 0);
    // Half past midnight is inside a window whose start, 22:00, is later than its end, 06:00, so
    // this also covers a window that crosses midnight.
    m_env.setNow(QDateTime(QDate(2024, 1, 16), QTime(0, 30)));
    // One tick is enough, because the seconds counted by day were kept: 150 plus 5 is already past
    // 60.
    hooks->ShutDownTimerTimer();
    QCOMPARE(dialogs, 1);
    QCOMPARE(hooks->ShutdownCounter(), 0);
    QVERIFY(hooks->ShutDownTimer->isActive());
    QCOMPARE(m_terminated, 0);
    QCOMPARE(m_beforeShutdown, 0);
    // The count restarted at zero, so eleven ticks reach 55 seconds and the twelfth, below,
    // reaches 60 and asks again.
    for (int tick = 1; tick < 12; ++tick)
        hooks->ShutDownTimerTimer();
    QCOMPARE(dialogs, 1);
    hooks->ShutDownTimerTimer();
    QCOMPARE(dialogs, 2);

    // A limit of zero minutes switches the monitor off and stops its timer.
    hooks->SetupShutdownMonitor(0, {}, {});
    QVERIFY(!hooks->ShutDownTimer->isActive());
}

// Events are sent to a real, visible widget so that they pass through the installed message hook.
// Key presses and left clicks count as activity; mouse moves and right clicks do not.
void TestHooksApp::keyPressResetsMouseMoveDoesNot()
{
    TAppHooks *hooks = makeHooks();
    hooks->RunShutdownDialog = [] { return mrOk; };
    hooks->SetupShutdownMonitor(10, {}, {});
    QLineEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));

    // 100 ticks of 5 seconds make 500, which stays below the 600-second limit, so the dialog does
    // not open and reset the count by itself.
    for (int tick = 0; tick < 100; ++tick)
        hooks->ShutDownTimerTimer();
    QCOMPARE(hooks->ShutdownCounter(), 500);
    QTest::mouseMove(&edit, QPoint(5, 5));
    QTest::mouseMove(&edit, QPoint(15, 8));
    QCOMPARE(hooks->ShutdownCounter(), 500);
    QTest::mouseClick(&edit, Qt::RightButton);
    QCOMPARE(hooks->ShutdownCounter(), 500);
    QTest::mouseClick(&edit, Qt::LeftButton);
    QCOMPARE(hooks->ShutdownCounter(), 0);

    for (int tick = 0; tick < 10; ++tick)
        hooks->ShutDownTimerTimer();
    QTest::keyClick(&edit, Qt::Key_X);
    QCOMPARE(hooks->ShutdownCounter(), 0);
    // The hook observes the key without consuming it, so the letter still arrives in the field.
    QCOMPARE(edit.text(), QStringLiteral("x"));
}

// Runs the real dialog. The zero timer is queued before the ticks but can fire only once an event
// loop runs, which first happens inside the modal dialog opened by the twelfth tick. The lambda
// then plays the countdown while that tick is still waiting for the dialog's result.
void TestHooksApp::countdownDialogDrivenToTheEnd()
{
    TAppHooks *hooks = makeHooks();
    hooks->SetupShutdownMonitor(1, {}, {});
    int ticks = 0;
    // The dialog's own timer is not waited for: its ticks are given here, one per second.
    QTimer::singleShot(0, this, [&] {
        // This finds the dialog only if it is a child of the application object; a window without
        // a parent has to be looked up among the top-level widgets.
        auto *dialog = qApp->findChild<TShutdownDlgForm *>();
        const auto widgets = QApplication::topLevelWidgets();
        for (QWidget *w : widgets)
            if (!dialog)
                dialog = qobject_cast<TShutdownDlgForm *>(w);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), TShutdownDlgForm::SCaption);
        QVERIFY(dialog->CountdownTimer()->isActive());
        // The dialog is expected to close itself, which ends the loop. The cap of 100 stops the
        // test from spinning forever if it stays open.
        while (dialog->isVisible() && ticks < 100) {
            dialog->CountdownTimerTimer();
            ++ticks;
        }
    });
    // Twelve ticks of 5 seconds reach the one-minute limit, and the last call does not return
    // until the dialog has closed.
    for (int tick = 0; tick < 12; ++tick)
        hooks->ShutDownTimerTimer();
    QCOMPARE(ticks, 60);
    QCOMPARE(m_beforeShutdown, 1);
    QCOMPARE(m_terminated, 1);
}

void TestHooksApp::countdownDialogButton()
{
    TAppHooks *hooks = makeHooks();
    hooks->SetupShutdownMonitor(1, {}, {});
    QTimer::singleShot(0, this, [&] {
        TShutdownDlgForm *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TShutdownDlgForm *>(w); d && d->isVisible())
                dialog = d;
        QVERIFY(dialog);
        // 59 of the 60 seconds are played, which leaves 1 on the label and the bar, so the button
        // is pressed at the last moment it can still prevent the shutdown.
        for (int i = 0; i < 59; ++i)
            dialog->CountdownTimerTimer();
        QCOMPARE(dialog->SecondsValueLabel()->text(), QStringLiteral("1"));
        QCOMPARE(dialog->ProgressBar()->value(), 1);
        QTest::mouseClick(dialog->DoNotShutDownButton(), Qt::LeftButton);
    });
    for (int tick = 0; tick < 12; ++tick)
        hooks->ShutDownTimerTimer();
    QCOMPARE(m_terminated, 0);
    QCOMPARE(hooks->ShutdownCounter(), 0);
    QVERIFY(hooks->ShutDownTimer->isActive());
}

// The recogniser judges the gaps between keys by the injected clock, so the delays here are exact
// and cost no real time. A scan is framed by ~| and ^ and ends with Return; its keys are withheld
// from the focused field and reported as one code without the frame.
void TestHooksApp::barcodeOnRealKeyEvents()
{
    makeHooks();
    TCustBarCodeForm *form = CreateBarCodeForm();
    QVERIFY(form && form->BarCodeScanningEnabled());
    // A second call returns the existing form instead of making another.
    QCOMPARE(CreateBarCodeForm(), form);
    QStringList codes;
    form->SetOnBarCodeScanned([&](TObject *sender, const QString &code, int memTableId) {
        QCOMPARE(sender, form);
        QCOMPARE(memTableId, 0);
        codes << code;
    });
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&edit));

    auto type = [&](QChar ch, int afterMs) {
        // The clock moves before the key is sent, so afterMs is the gap since the previous key.
        m_env.advance(afterMs);
        QTest::keyClick(&edit, ch.toLatin1());
    };
    type('~', 1000);
    type('|', 10);
    type('A', 40);
    type('B', 150);
    type('^', 60);
    m_env.advance(100);
    QTest::keyClick(&edit, Qt::Key_Return);
    // The gaps of 10, 40, 150, 60 and 100 ms all still count as one scan, and the field stays
    // empty.
    QCOMPARE(codes, QStringList{"AB"});
    QCOMPARE(edit.text(), QString());

    // A person typing a tilde and then text a second later.
    type('~', 2000);
    type('h', 1000);
    type('i', 300);
    // The second's pause after the tilde breaks off the scan, so h and i reach the field. The
    // tilde had already been held back and does not appear.
    QCOMPARE(edit.text(), QStringLiteral("hi"));
    QCOMPARE(codes.size(), 1);
}

// The answer arrives on a worker thread, is queued, and is presented on the main thread. What was
// already shown is tracked per user, so the same message appears once for ANNA and once more for
// BERT.
void TestHooksApp::inboundMessagesFromAnotherThread()
{
    TAppHooks *hooks = makeHooks();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    hooks->InboundFolderProvider = [&] { return dir.path(); };
    // Captured by reference below, so assigning a new name later acts as a change of user without
    // touching the hooks.
    QString user = QStringLiteral("ANNA");
    hooks->Host().CurrentUserName = [&] { return user; };
    ThreadedInboundService service;
    service.messages = {{"77", "555-1234", "hello", {}}};
    shell::SetInboundMessageService(&service);
    QStringList shown;
    NotificationPresenter = [&](const QString &name, const QString &title, const QString &text,
                                const QString &appId) {
        QCOMPARE(QThread::currentThread(), qApp->thread());
        QCOMPARE(name, QStringLiteral("Tallyhall"));
        QCOMPARE(appId, QStringLiteral("Tallyhall"));
        QCOMPARE(text, shell::InboundNotificationText);
        shown << title;
    };

    hooks->StartInboundSmsPoll();
    // A poll is due every minute; the test calls the handler itself instead of waiting.
    QCOMPARE(hooks->InboundSmsTimer->interval(), 60000);
    hooks->InboundSmsTimerTimer();
    QVERIFY(hooks->InboundSmsTimer->isActive());
    QVERIFY(shown.isEmpty()); // queued to the event loop, not run on the worker thread
    QTRY_COMPARE(shown, QStringList{"Inbound Text Message(77)"});

    hooks->InboundSmsTimerTimer();
    // The queued answer has to be delivered before the count is checked; otherwise the check would
    // pass without the repeat having been examined.
    QCoreApplication::processEvents();
    QCOMPARE(shown.size(), 1);
    user = QStringLiteral("BERT");
    hooks->InboundSmsTimerTimer();
    QTRY_COMPARE(shown.size(), 2);
    // Three requests gave two notifications, so the repeat was dropped after its answer came in
    // and not by skipping the request.
    QCOMPARE(service.requests, 3);

    // With error still empty, an empty list goes through the success callback and simply gives
    // nothing to present.
    service.messages.clear();
    hooks->InboundSmsTimerTimer();
    QCoreApplication::processEvents();
    QCOMPARE(shown.size(), 2);
}

// Covers both ways a poll can fail, an error answer from the service and an exception while
// fetching credentials. Neither may prompt the user; the error answer goes to the log file in the
// inbound folder.
void TestHooksApp::inboundFailuresAreQuiet()
{
    TAppHooks *hooks = makeHooks();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    hooks->InboundFolderProvider = [&] { return dir.path(); };
    ThreadedInboundService service;
    service.error = QStringLiteral("HTTP 500");
    shell::SetInboundMessageService(&service);
    hooks->InboundSmsTimerTimer();
    QTRY_VERIFY(QFile::exists(dir.filePath(shell::InboundLogFileName)));
    QFile log(dir.filePath(shell::InboundLogFileName));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("HTTP 500"));

    service.failCredentials = true;
    // The exception is thrown during this call, so reaching the next line shows that the handler
    // contained it, and the timer must still be running for the next poll.
    hooks->InboundSmsTimerTimer();
    QVERIFY(hooks->InboundSmsTimer->isActive());
    QVERIFY(m_prompts.prompts().isEmpty());
}

void TestHooksApp::transactionCheckWithoutConnection()
{
    TAppHooks *hooks = makeHooks();
    QColor dock;
    bool commitItem = false;
    // The host callbacks are replaced after Install(), which works because the hooks look them up
    // through Host() when they need them.
    hooks->Host().SetTopDockColor = [&](const QColor &c) { dock = c; };
    hooks->Host().ShowCommitMenuItem = [&](bool visible) { commitItem = visible; };
    hooks->InitializeTransactionCheckTimer();
    QVERIFY(commitItem);
    QCOMPARE(hooks->TransactionCheckTimer->interval(), 15000);
    QVERIFY(hooks->TransactionCheckTimer->isActive());
    hooks->TransactionCheckTimerEvent();
    QCOMPARE(dock, TAppHooks::NoTransactionColor);
    // Packs the colour with red in the lowest byte: 185 + 220 * 256 + 255 * 65536 = 16768185.
    // Swapping red and blue would give a different number.
    QCOMPARE(dock.red() | dock.green() << 8 | dock.blue() << 16, 16768185);
    m_prompts.expectMessage(mrOk, TAppHooks::SNothingToCommit);
    hooks->CommitAnyUnsavedData();
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

QTEST_MAIN(TestHooksApp)
#include "tst_hooks_app.moc"
