// The Firebird database manager with the server monitor service (a local HTTP server standing
// in for it) on a real database: the buttons follow the service's status, "Shut down" is refused
// while others are connected and sends nothing, a database left shut down keeps the window
// open, "Send Backup to ZBV", and a service that does not answer.

#include "admin/DatabaseAdminInstall.h"
#include "admin/FBManager.h"
#include "controls/tests/HttpTestServer.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/Formutil.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>
#include <atomic>

namespace tst_admin_fbmanager_monitor {

// Wraps one result in the envelope the client reads: type "TSidResult" with its fields gives
// {"result":[{"type":"ServerMonitorResultTypes.TSidResult","id":1,"fields":{...}}]}, written
// without whitespace.
QByteArray monitorAnswer(const QString &type, const QJsonObject &fields)
{
    const QJsonArray array{
        QJsonObject{{"type", "ServerMonitorResultTypes." + type}, {"id", 1}, {"fields", fields}}};
    return QJsonDocument(QJsonObject{{"result", array}}).toJson(QJsonDocument::Compact);
}

/// The service: shut down after "/shutdown/", online after "/online/".
struct Service
{
    // Held through a shared pointer so that copies of the Service see one flag: the test can clear
    // it in its own copy and the server's handler answers accordingly. It also lets the const call
    // operator change the state.
    std::shared_ptr<std::atomic<bool>> down = std::make_shared<std::atomic<bool>>(false);

    TestResponse operator()(const TestRequest &request) const
    {
        TestResponse response;
        const QByteArray path = request.path;
        // The flag changes before the answer is built, so a status request that follows already
        // reports the new state.
        if (path.contains("/shutdown/"))
            *down = true;
        if (path.contains("/online/"))
            *down = false;
        // The order decides the answer: session requests first, then status requests, and whatever
        // is left counts as a command.
        if (path.endsWith("/sid")) {
            response.body = monitorAnswer("TSidResult", {{"FSID", "S"}, {"FResultCode", 0}});
        } else if (path.contains("/GetSweepInterval/")) {
            // The status travels as text in FMessage. "force write" appears in both variants, so a
            // shutdown changes just the last part, "multi-user" to "full shutdown".
            response.body =
                monitorAnswer("TDatabaseOperationResult",
                              {{"FOperation", "doSweepInterval"},
                               {"FValue", "20000"},
                               {"FMessage", *down ? "Attributes force write, full shutdown"
                                                  : "Attributes force write, multi-user"},
                               {"FResultCode", 0}});
        } else {
            // Any other path gets this same answer, so "/online/" and "/SendDatabaseHome/" are
            // also reported as doShutdown with "Command done".
            response.body = monitorAnswer(
                "TDatabaseOperationResult",
                {{"FOperation", "doShutdown"}, {"FMessage", "Command done"}, {"FResultCode", 0}});
        }
        return response;
    }
};

} // namespace tst_admin_fbmanager_monitor

using namespace tst_admin_fbmanager_monitor;

// One database connection serves the whole run, while the local server, the shutdown flag and the
// manager's variables are made afresh for each test. The manager reaches all of them through the
// replaced FBManagerServices callbacks.
class AdminFBManagerMonitorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void buttonsFollowTheStatus();
    void shutDownRefusedWhileOthersAreConnected();
    void refusalNamesComputersAsTheyArrive();
    void shutDownKeepsTheWindowUntilOnline();
    void sendBackupHome();
    void serviceNotResponding();

private:
    TCustFBManagerForm *open();
    qsizetype commandRequests() const;

    testsupport::TestDatabase m_db;
    std::unique_ptr<facadetest::Connected> m_connected;
    std::unique_ptr<HttpTestServer> m_server;
    Service m_service;
    ScriptedPromptService m_prompts;
    // Messages of exceptions that reach Application->OnException. A click gives the test no
    // exception to catch, so tests check that this list is empty afterwards.
    QStringList m_errors;
    // Becomes null when the form is deleted, so a test may delete the form itself and cleanup()
    // will not delete it twice.
    QPointer<TCustFBManagerForm> m_form;
    TFBManagerServices m_saved;
    bool m_failToConnect = false;
    // Not reset by init(), so it counts over the whole run; shutDownKeepsTheWindowUntilOnline()
    // compares it with absolute values and relies on no earlier test having ended the program.
    int m_terminated = 0;
};

void AdminFBManagerMonitorTest::initTestCase()
{
    InstallDatabaseAdminForms();
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    m_connected = std::make_unique<facadetest::Connected>(m_db);
    // The copy must be taken before the callbacks below are replaced, because cleanupTestCase()
    // puts it back.
    m_saved = FBManagerServices();
    TFBManagerServices &services = FBManagerServices();
    services.mainDatabase = [this] { return m_connected->database.get(); };
    // These two options switch the manager to the monitor service and give it the server's backup
    // folder; any other option counts as absent.
    services.optionExists = [](const QString &name) {
        return name == QLatin1String("TallyhallMonitorService") ||
               name == QLatin1String("BackupFolderServerName");
    };
    services.option = [](const QString &name) {
        if (name == QLatin1String("TallyhallMonitorService"))
            return QStringLiteral("True");
        return name == QLatin1String("BackupFolderServerName") ? QStringLiteral("D:\\Backups")
                                                               : QString();
    };
    // Runs when a form asks for its client, so it reads m_failToConnect and m_server as the
    // current test has set them, not as they were here.
    services.makeMonitorClient = [this](const QString &baseUrl, const QString &database) {
        if (m_failToConnect)
            throw Exception(QStringLiteral("Connection refused"));
        // The address the manager built names the local server and the service's path.
        if (!baseUrl.endsWith(QLatin1String("/datasnap/rest/TServerMonitor")))
            throw Exception(QStringLiteral("unexpected address ") + baseUrl);
        // The address has been checked by now and is swapped for the local server's, which changes
        // with each test.
        return std::make_unique<admin::TServerMonitorClient>(
            m_server->url(QStringLiteral("/datasnap/rest/TServerMonitor")), database);
    };
    // Counts the request instead of ending the test program.
    services.terminate = [this] { ++m_terminated; };
}

void AdminFBManagerMonitorTest::cleanupTestCase()
{
    // The installed callbacks capture this object and the prompt service is one of its members, so
    // neither may stay registered after the run.
    FBManagerServices() = m_saved;
    SetPromptService(nullptr);
}

void AdminFBManagerMonitorTest::init()
{
    FBManagerVariables() = TFBManagerVariables();
    // A new Service brings a new flag set to false. It has to be assigned before the server is
    // built from it, or the test and the server would hold different flags.
    m_service = Service();
    m_server = std::make_unique<HttpTestServer>(m_service);
    m_errors.clear();
    m_failToConnect = false;
}

void AdminFBManagerMonitorTest::cleanup()
{
    *m_service.down = false;
    if (m_form) {
        m_form->Close();
        delete m_form;
    }
    // The later tests use the same connection, so whatever the manager did to it must have been
    // undone by now.
    QVERIFY(m_connected->database->Connected());
    // Has to come before clear(), which drops the record it reports from.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    m_prompts.clear();
}

// Creates the form by its registered class name, so initTestCase() must have installed the forms.
// The form has no owner; m_form tracks it and cleanup() deletes it.
TCustFBManagerForm *AdminFBManagerMonitorTest::open()
{
    m_form = qobject_cast<TCustFBManagerForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TFBManagerForm")), nullptr));
    m_form->Show();
    return m_form;
}

// Counts what the server received apart from session and status requests. A shutdown, for example,
// adds one, while refreshing the status adds nothing.
qsizetype AdminFBManagerMonitorTest::commandRequests() const
{
    qsizetype count = 0;
    for (const TestRequest &request : m_server->requests())
        if (!request.path.endsWith("/sid") && !request.path.contains("/GetSweepInterval/"))
            ++count;
    return count;
}

void AdminFBManagerMonitorTest::buttonsFollowTheStatus()
{
    TCustFBManagerForm *form = open();
    QVERIFY(form->FUseTallyhallMonitorService);
    QVERIFY(form->FServerMonitorClient());
    // The service starts with "multi-user", so shutting down is on offer and restarting is not.
    QVERIFY(form->ShutdownBtn->isEnabled());
    QVERIFY(!form->RestartBtn->isEnabled());
    // This is the FValue of the status answer; the command button beside it stays disabled while
    // the edit still holds that value.
    QCOMPARE(form->SweepIntervalEdit->Text(), QStringLiteral("20000"));
    QVERIFY(!form->SweepIntervalBtn->isEnabled());
    QCOMPARE(form->ForcedWritesRG->ItemIndex(), 0);
    QVERIFY(!form->ForcedWritesBtn->isEnabled());
    QVERIFY(form->GeneralOptionsGB->isHidden());
    // The picture shows the controls as the status set them.
    const QString shots = qEnvironmentVariable("TH_SHOTS");
    if (!shots.isEmpty()) {
        QVERIFY(QTest::qWaitForWindowExposed(form));
        form->layout()->activate();
        form->grab().save(QDir(shots).filePath(QStringLiteral("fbmanager-monitor.png")));
    }
    // A new interval or setting opens its command; the same one closes it again.
    form->SweepIntervalEdit->selectAll();
    // The selection is replaced by the typing, which gives 500 rather than 20000 with digits
    // added.
    QTest::keyClicks(form->SweepIntervalEdit, QStringLiteral("500"));
    QVERIFY(form->SweepIntervalBtn->isEnabled());
    form->SweepIntervalEdit->SetText(QStringLiteral("20000"));
    QVERIFY(!form->SweepIntervalBtn->isEnabled());
    form->ForcedWritesRG->SetItemIndex(1);
    QVERIFY(form->ForcedWritesBtn->isEnabled());
}

void AdminFBManagerMonitorTest::shutDownRefusedWhileOthersAreConnected()
{
    TCustFBManagerForm *form = open();
    // Both attachments live until the test returns, so they are open when the button is clicked
    // and make up the two users expected below.
    fb::Attachment first = m_db.attach(), second = m_db.attach();
    // Taken after the form has opened, so that requests sent while opening do not count against
    // the refusal.
    const qsizetype before = commandRequests();
    m_prompts.expectMessage(mrOk, fbmanager_monitor::SShutdown);
    m_prompts.expectMessage(mrOk, fbmanager_messages::SUsersMustDisconnect);
    QTest::mouseClick(form->ShutdownBtn, Qt::LeftButton);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    QCOMPARE(commandRequests(), before);
    QCOMPARE(form->CommandResultsMemo->Text(), monitor_messages::SShutdownRefused);
    QCOMPARE(form->FServerMonitorClient()->ConnectedUsers().size(), std::size_t(2));
    // The refusal leaves the controls as they were.
    QVERIFY(form->ShutdownBtn->isEnabled());
}

void AdminFBManagerMonitorTest::refusalNamesComputersAsTheyArrive()
{
    // Two workstations connected from their addresses, and a resolver that answers only when
    // the test says so.
    TFBManagerServices &services = FBManagerServices();
    const TFBManagerServices saved = services;
    // The callbacks set below refer to local variables of this test, so they must not remain
    // installed once it ends, even when a check fails and returns early.
    const auto restore = qScopeGuard([saved] { FBManagerServices() = saved; });
    services.otherConnections = [] {
        return std::vector<admin::OtherConnection>{
            {QStringLiteral("ANNA"), QStringLiteral("10.20.30.40"), QStringLiteral("tallyhall")},
            {QStringLiteral("BOB"), QStringLiteral("127.0.0.1"), QStringLiteral("isql")}};
    };
    QStringList asked;
    std::vector<std::function<void(const QString &)>> answer;
    // Keeps each callback without calling it, so a name arrives when the test chooses. The entries
    // of answer match those of asked by index.
    services.lookupComputerName = [&](const QString &address, QObject *,
                                      std::function<void(const QString &)> named) {
        asked << address;
        answer.push_back(std::move(named));
    };
    TCustFBManagerForm *form = open();

    // The refusal comes at once with the addresses; the server's own connection is asked for
    // under the server's name.
    m_prompts.expectMessage(mrOk, fbmanager_monitor::SShutdown);
    m_prompts.expectMessage(mrOk, QStringLiteral("Computer\t: 10.20.30.40"));
    QTest::mouseClick(form->ShutdownBtn, Qt::LeftButton);
    QCOMPARE(asked, QStringList({QStringLiteral("10.20.30.40"), QStringLiteral("localhost")}));
    // Index 1 is the refusal, after the shutdown question at index 0. The address still stands
    // there because no name has been given yet.
    QVERIFY(m_prompts.messageTexts().value(1).contains(QStringLiteral("Computer\t: 127.0.0.1")));

    // A refusal box that is showing takes the names as they arrive, and no computer is asked
    // for twice.
    WidgetPromptService boxes;
    // The scripted service shows no box, so real ones are needed here. The guard below is declared
    // after boxes and therefore runs first, taking the service out of use before it is destroyed.
    SetPromptService(&boxes);
    const auto scripted = qScopeGuard([this] { SetPromptService(&m_prompts); });
    QString before, after;
    // Queued before the blocking call below and run by the event loop of the open box. If no box
    // is showing, both texts stay empty and the checks fail.
    QTimer::singleShot(0, form, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        before = box->text();
        // These callbacks come from the first refusal, after the click, yet they must update the
        // box that is showing now.
        answer.at(0)(QStringLiteral("anna-pc"));
        answer.at(1)(QStringLiteral("dbserver"));
        after = box->text();
        // Closing the box lets CheckConnectedUsers() return.
        box->accept();
    });
    admin::TConnectedUsers users;
    // Starts as true so that a false afterwards can only come from the call.
    bool proceed = true;
    form->CheckConnectedUsers(form->FServerMonitorClient(), users, proceed);
    QVERIFY(!proceed);
    QVERIFY2(before.contains(QStringLiteral("Computer\t: 10.20.30.40")), qPrintable(before));
    QVERIFY2(after.contains(QStringLiteral("Computer\t: anna-pc")) &&
                 after.contains(QStringLiteral("Computer\t: dbserver")),
             qPrintable(after));
    QCOMPARE(asked.size(), 2);
}

void AdminFBManagerMonitorTest::shutDownKeepsTheWindowUntilOnline()
{
    TCustFBManagerForm *form = open();
    m_prompts.expectMessage(mrOk, fbmanager_monitor::SShutdown);
    QTest::mouseClick(form->ShutdownBtn, Qt::LeftButton);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    QCOMPARE(form->CommandResultsMemo->Text(), QStringLiteral("Command done"));
    QVERIFY(form->FServerMonitorClient()->Status().GetShutdown());
    QVERIFY(!form->ShutdownBtn->isEnabled());
    QVERIFY(form->RestartBtn->isEnabled());
    // Leaving is refused while the database is shut down, unless the user ends the program.
    m_prompts.expectMessage(mrNo, QStringLiteral("database is shutdown."));
    // Answering No to the first question leads to the hint to restart, and the window stays open.
    m_prompts.expectMessage(mrOk, fbmanager_monitor::SClickRestart);
    form->Close();
    QVERIFY(form->isVisible());
    QCOMPARE(m_terminated, 0);
    // It takes two confirmations to leave with the database shut down; then termination is
    // requested once.
    m_prompts.expectMessage(mrYes, QStringLiteral("database is shutdown."));
    m_prompts.expectMessage(mrYes, QStringLiteral("You will not be able to restart"));
    form->Close();
    QCOMPARE(m_terminated, 1);
    delete m_form;
    // The service still reports the shutdown, so the new form starts with restarting on offer.
    // From here on the test must use m_form, because form points to the deleted window.
    open();
    m_prompts.expectMessage(mrOk, fbmanager_monitor::SRestart);
    QTest::mouseClick(m_form->RestartBtn, Qt::LeftButton);
    QVERIFY(!m_form->FServerMonitorClient()->Status().GetShutdown());
    QVERIFY(m_form->ShutdownBtn->isEnabled());
}

void AdminFBManagerMonitorTest::sendBackupHome()
{
    TCustFBManagerForm *form = open();
    m_prompts.expectMessage(mrOk, fbmanager_monitor::SSent);
    QTest::mouseClick(form->SendBackupBtn, Qt::LeftButton);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    bool sent = false;
    for (const TestRequest &request : m_server->requests())
        sent = sent || request.path.contains("/SendDatabaseHome/D:%5CBackups%5CNightlyBackups%5C/");
    QVERIFY(sent);
}

void AdminFBManagerMonitorTest::serviceNotResponding()
{
    // Both the failure and the expected message must be set before open(), because the client is
    // requested while the form opens.
    m_failToConnect = true;
    m_prompts.expectMessage(mrOk, QStringLiteral("Connection refused"));
    TCustFBManagerForm *form = open();
    QVERIFY(!form->FUseTallyhallMonitorService);
    QVERIFY(!form->FServerMonitorClient());
    // Waits through the event loop, since the window may close only after Show() has returned.
    QTRY_VERIFY(!form->isVisible());
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here as well.
QTEST_MAIN(AdminFBManagerMonitorTest)
#include "tst_admin_fbmanager_monitor.moc"
