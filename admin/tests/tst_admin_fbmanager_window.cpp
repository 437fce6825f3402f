// The Firebird database manager on a real database: the program's connection closed while it is
// open and reopened after; what SYSDBA and other users see (and that nothing offers to restore a
// backup over the live database); a backup with its log; shut down and back online; a failing
// tool shown as a failure.

#include "admin/DatabaseAdminInstall.h"
#include "admin/FBManager.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/Formutil.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/StdCtrls.h"

#include <QDir>
#include <QtTest>

// Drives the manager's form by mouse clicks on a real database. initTestCase() points the form's
// services at members of this class, so the main database, the options and the clock are the
// test's own, and init() puts the real tool runner back before each slot because one slot replaces
// it. Expected prompts are queued before the click that raises them. The form leaves its last
// backup name and command in FBManagerVariables(), where the slots read them. cleanup() closes the
// form, then checks that the program's connection is back and that no unexpected prompt came up.
class AdminFBManagerWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void connectionClosedWhileOpen();
    void groupsByUser_data();
    void groupsByUser();
    void backupThenShutDownAndOnline();
    void failingToolShownAsFailure();
    void firstBackupAsksForTheFolderAndShowsTheWholePath();

private:
    TCustFBManagerForm *open();
    QString backup();

    // Members are destroyed in reverse order, so the connection built on this database goes before
    // the database itself.
    testsupport::TestDatabase m_db;
    std::unique_ptr<facadetest::Connected> m_connected;
    QTemporaryDir m_backups;
    /// The option "BackupFolderServerName" of the test's office.
    QString m_backupFolder;
    ScriptedPromptService m_prompts;
    QStringList m_errors;
    // Becomes null if the form is deleted elsewhere, so cleanup() can test and delete it without
    // touching a dangling pointer.
    QPointer<TCustFBManagerForm> m_form;
    TFBManagerServices m_saved;
    // Seconds added to the fixed clock. It is not reset between slots, so backup names stay
    // distinct for the whole run.
    int m_second = 0;
};

void AdminFBManagerWindowTest::initTestCase()
{
    InstallDatabaseAdminForms();
    SetPromptService(&m_prompts);
    // Errors that reach the application are collected here instead of being shown, and the slots
    // check the list.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    m_connected = std::make_unique<facadetest::Connected>(m_db);
    // Copied before the callbacks are replaced, since they capture this object; cleanupTestCase()
    // puts the old set back.
    m_saved = FBManagerServices();
    TFBManagerServices &services = FBManagerServices();
    services.mainDatabase = [this] { return m_connected->database.get(); };
    services.optionExists = [](const QString &name) {
        return name == QLatin1String("BackupFolderServerName");
    };
    services.option = [this](const QString &name) {
        return name == QLatin1String("BackupFolderServerName") ? m_backupFolder : QString();
    };
    services.setOption = [this](const QString &name, const QString &value) {
        if (name == QLatin1String("BackupFolderServerName"))
            m_backupFolder = value;
    };
    // Each backup a second later, so that every one has a name of its own.
    services.now = [this] {
        return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)).addSecs(++m_second);
    };
}

void AdminFBManagerWindowTest::cleanupTestCase()
{
    FBManagerServices() = m_saved;
    SetPromptService(nullptr);
}

void AdminFBManagerWindowTest::init()
{
    FBManagerVariables() = TFBManagerVariables();
    FBManagerServices().runTool = admin::RunFirebirdTool;
    m_backupFolder = m_backups.path();
    m_errors.clear();
}

void AdminFBManagerWindowTest::cleanup()
{
    // Closing is what reconnects the main database, so it has to come before the check below.
    if (m_form)
        m_form->Close();
    delete m_form;
    QVERIFY(m_connected->database->Connected());
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    m_prompts.clear();
}

// Creates the form by its registered class name, which needs InstallDatabaseAdminForms() to have
// run. It is not shown yet, so a caller can still set the login first.
TCustFBManagerForm *AdminFBManagerWindowTest::open()
{
    m_form = qobject_cast<TCustFBManagerForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TFBManagerForm")), nullptr));
    return m_form;
}

// Both answers are queued in advance because the click carries the backup through to its closing
// message before it returns. The queued text may be just a part of the message: the real one goes
// on with the file's path.
QString AdminFBManagerWindowTest::backup()
{
    m_prompts.expectMessage(mrOk, QStringLiteral("You are about to create a database backup."));
    m_prompts.expectMessage(mrOk, fbmanager_messages::SBackupComplete);
    QTest::mouseClick(m_form->BackupBtn, Qt::LeftButton);
    return FBManagerVariables().BackupFileName;
}

void AdminFBManagerWindowTest::connectionClosedWhileOpen()
{
    TDatabase *main = m_connected->database.get();
    QVERIFY(main->Connected());
    // The login dialog hands its credentials over without leaving them in the parameters.
    TStringList &params = main->Params();
    const QString user = params.Values(QStringLiteral("User_Name"));
    const QString password = params.Values(QStringLiteral("Password"));
    params.SetValues(QStringLiteral("User_Name"), QString());
    params.SetValues(QStringLiteral("Password"), QString());
    // Puts the login back on every way out, a failed check included, because the later slots use
    // the same database object.
    const th::ScopeGuard restore([&] {
        params.SetValues(QStringLiteral("User_Name"), user);
        params.SetValues(QStringLiteral("Password"), password);
    });

    open()->Show();
    QVERIFY(!main->Connected());
    m_form->Close();
    QVERIFY(main->Connected());
    // The parameters were blank, so the form must have taken the user from the open connection
    // before closing it. The two checks after this one make sure it does not write the login back
    // into them.
    QCOMPARE(main->Attachment().params().user, m_db.params().user);
    QCOMPARE(params.Values(QStringLiteral("User_Name")), QString());
    QCOMPARE(params.Values(QStringLiteral("Password")), QString());
}

void AdminFBManagerWindowTest::groupsByUser_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("adminGroups");
    // Written in lower case to show that the administrator is recognised whatever the case.
    QTest::newRow("database administrator") << "sysdba" << true;
    QTest::newRow("office user") << "MARY" << false;
}

void AdminFBManagerWindowTest::groupsByUser()
{
    QFETCH(QString, login);
    QFETCH(bool, adminGroups);
    TCustFBManagerForm *form = open();
    // Set before Show(), so the groups follow this login and not the one the test database uses.
    form->OrigLogin = login;
    form->Show();
    QVERIFY(form->BackupGB->isVisible());
    QVERIFY(form->CloseBtn->isVisible());
    for (QWidget *group : {form->DatabaseAccessGB, form->DatabaseCleanupGB, form->DiagnosisGB,
                           form->OtherActionsGB, form->GeneralOptionsGB})
        QCOMPARE(group->isVisible(), adminGroups);
    // A restore over the database in use could leave the office with none: not offered.
    QStringList captions;
    // findChildren() searches all levels and includes hidden buttons, so a restore button
    // concealed from this user would be found too.
    for (const TButton *button : form->findChildren<TButton *>())
        captions << button->Caption();
    QCOMPARE(captions.filter(QStringLiteral("Restore"), Qt::CaseInsensitive), QStringList());
    QCOMPARE(form->DiagnosisGB->findChildren<TButton *>(), QList<TButton *>{form->ValidateBtn});
}

void AdminFBManagerWindowTest::backupThenShutDownAndOnline()
{
    open()->Show();
    const QString file = backup();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QVERIFY(QFileInfo(file).size() > 0);
    QCOMPARE(QFileInfo(file).dir(), QDir(m_backups.path()));
    // The clock starts at 14:07:09 and adds a second before it answers, so its first reading is
    // 14:07:10. An earlier slot that reads the clock would shift this name.
    QVERIFY(QFileInfo(file).fileName().endsWith(QLatin1String("_030524140710.fbk")));
    // The memo shows the log gbak wrote.
    QVERIFY(m_form->CommandResultsMemo->Text().contains(QStringLiteral("finishing")));

    // Restart comes second, so the database is online again for later slots and the restart is the
    // last command, which is read below.
    for (TButton *button : {m_form->ShutdownBtn, m_form->RestartBtn}) {
        m_prompts.expectMessage(mrOk, QStringLiteral("Continue?"));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY2(m_form->CommandResultsMemo->Text().endsWith(fbmanager_messages::SCommandComplete),
                 qPrintable(m_form->CommandResultsMemo->Text()));
    }
    QCOMPARE(FBManagerVariables().CmdString.mid(0, 2), QStringList({"-online", "normal"}));
    // The login travels in the tool's environment, never on its command line.
    const QString command = FBManagerVariables().CmdString.join(' ');
    QVERIFY(!command.contains(QStringLiteral("-password"), Qt::CaseInsensitive));
    // A QString contains the empty string, so with a blank password this check would fail for no
    // reason.
    if (!m_db.params().password.isEmpty())
        QVERIFY(!command.contains(m_db.params().password));

    m_form->resize(640, 560);
    QCoreApplication::processEvents();
    // The picture is saved only when this variable names a folder; events are processed first so
    // that the new size takes effect.
    const QString dir = qEnvironmentVariable("TH_SHOTS_DIR");
    if (!dir.isEmpty())
        QVERIFY(m_form->grab().save(dir + "/adm.png"));
}

void AdminFBManagerWindowTest::failingToolShownAsFailure()
{
    // A tool that starts and then fails, so the failure path runs without harming the database.
    FBManagerServices().runTool = [](const QString &, const QStringList &, const QString &,
                                     const QString &) {
        admin::ToolResult result;
        result.started = true;
        result.exitCode = 1;
        result.output = QStringLiteral("I/O error during open");
        return result;
    };
    open()->Show();
    // Two boxes are expected, the confirmation and then the tool's own message, so the user sees
    // the reason as well as the memo's heading.
    m_prompts.expectMessage(mrOk, QStringLiteral("validate"));
    m_prompts.expectMessage(mrOk, QStringLiteral("I/O error during open"));
    QTest::mouseClick(m_form->ValidateBtn, Qt::LeftButton);
    const QString memo = m_form->CommandResultsMemo->Text();
    QVERIFY(memo.startsWith(fbmanager_messages::SCommandFailed));
    QVERIFY(!memo.contains(fbmanager_messages::SCommandComplete));

    // The confirmation alone is queued: a "backup complete" box after a failed run would be
    // unexpected and fail in cleanup().
    m_prompts.expectMessage(mrOk, QStringLiteral("backup"));
    QTest::mouseClick(m_form->BackupBtn, Qt::LeftButton);
    QCOMPARE(m_form->CommandResultsMemo->Lines().first(), fbmanager_messages::SBackupFailed);

    m_form->SweepIntervalEdit->SetText(QStringLiteral("often"));
    QTest::mouseClick(m_form->SweepIntervalBtn, Qt::LeftButton);
    // The text is refused before any prompt. Comparing the whole list also shows that the two
    // failed tools above raised no exception.
    QCOMPARE(m_errors, QStringList({fbmanager_messages::SSweepNeedsNumber}));
}

void AdminFBManagerWindowTest::firstBackupAsksForTheFolderAndShowsTheWholePath()
{
    m_backupFolder.clear();
    open()->Show();
    // No folder chosen: nothing is written to the working folder.
    m_prompts.expectMessage(mrOk, QStringLiteral("You are about to create a database backup."));
    // An empty answer stands for a cancelled folder choice; neither a backup name nor the option
    // may be set after it.
    m_prompts.expectFile(QString());
    QTest::mouseClick(m_form->BackupBtn, Qt::LeftButton);
    QVERIFY(FBManagerVariables().BackupFileName.isEmpty());
    QVERIFY(m_backupFolder.isEmpty());

    m_prompts.expectMessage(mrOk, QStringLiteral("You are about to create a database backup."));
    m_prompts.expectFile(m_backups.path());
    m_prompts.expectMessage(mrOk, fbmanager_messages::SBackupComplete);
    QTest::mouseClick(m_form->BackupBtn, Qt::LeftButton);
    const QString file = FBManagerVariables().BackupFileName;
    // The folder chosen in the dialog has been stored through setOption, so it is there for the
    // next backup.
    QCOMPARE(m_backupFolder, m_backups.path());
    QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(m_backups.path()).absoluteFilePath());
    QVERIFY(QFileInfo::exists(file));
    QVERIFY(m_prompts.messageTexts().contains(fbmanager_messages::SBackupComplete + file));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
}

QTEST_MAIN(AdminFBManagerWindowTest)
#include "tst_admin_fbmanager_window.moc"
