/*
 * Runs upkeep on a Firebird database from one window: shutdown and restart, sweeping, validation,
 * forced writes and backup. Commands take one of two routes: a monitor client when the
 * TallyhallMonitorService option is on and the client could be made, otherwise the gfix and gbak
 * tools started from here. Both routes rely on the shared record from FBManagerVariables, which
 * holds the database name, login, tool paths and last output. The order matters: FormCreate takes
 * the login from the open main connection and then closes it, the commands run, and FormClose
 * opens it again with that login. DoDatabaseBackup also works without the window, as it fills in
 * missing variables itself.
 */
#include "admin/FBManager.h"

#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "framework/core/GenutilAdminPassword.h"
#include "framework/core/GenutilControls.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/fb/Attachment.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QVBoxLayout>

using admin::GfixCommand;

namespace {

// Reads an option as text. One that does not exist comes back empty, so callers can treat missing
// and blank alike.
QString managerOption(const QString &name)
{
    if (!OptionExists(name))
        return {};
    TzbvNoFormOptionItem *item = GlobalOptionByName(name);
    return item ? item->AsString() : QString();
}

// Trims and ignores case, so " Yes " counts as on. Whatever is not in the list, including an empty
// text, counts as off.
bool optionIsOn(const QString &text)
{
    const QString t = text.trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1") ||
           t == QLatin1String("yes") || t == QLatin1String("y");
}

TButton *managerButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new TButton(parent);
    b->setObjectName(QLatin1String(name));
    b->SetCaption(caption);
    return b;
}

TGroupBox *managerGroup(QWidget *parent, const char *name, const QString &caption)
{
    auto *g = new TGroupBox(parent);
    g->setObjectName(QLatin1String(name));
    g->SetCaption(caption);
    return g;
}

// Puts the shared closing question behind the given text. Only OK lets the command go on; every
// other answer counts as a refusal.
bool askToContinue(const QString &question)
{
    return MessageDlg(question + fbmanager_messages::SContinue, mtConfirmation,
                      TMsgDlgButtons(mbOK | mbCancel)) == mrOk;
}

/// Connects as the database administrator with the site's password to see every other
/// connection.
std::vector<admin::OtherConnection> defaultOtherConnections()
{
    // The main connection stays closed while the manager is open: only its database is taken.
    fb::ConnectionParams params;
    params.database = FBManagerVariables().DatabaseFileName;
    if (params.database.isEmpty())
        return {};
    params.user = QStringLiteral("SYSDBA");
    params.password = GetMeAnUnRecognizableString(admin::LocalSiteNumber());
    params.role.clear();
    fb::Attachment attachment;
    attachment.attach(params);
    std::vector<admin::OtherConnection> found = admin::OtherConnections(attachment);
    // The list is complete by now, so the attachment is given up before returning and does not
    // linger as one more connection to the database.
    attachment.detach();
    return found;
}

/// The resolver's reverse look-up, answered through the event loop.
void lookUpComputerName(const QString &address, QObject *context,
                        std::function<void(const QString &name)> named)
{
    // Returns at once; the answer comes later through the event loop. Because of the context
    // object, the answer is dropped if that object is destroyed first. A failed look-up is
    // reported as an empty name, which computerNamed ignores.
    QHostInfo::lookupHost(address, context, [named = std::move(named)](const QHostInfo &info) {
        named(info.error() == QHostInfo::NoError ? info.hostName() : QString());
    });
}

} // namespace

// One record for the whole process, made on first use. Its values outlive the window, so a later
// DoDatabaseBackup can start from the database name, login and tool paths found earlier.
TFBManagerVariables &FBManagerVariables()
{
    static TFBManagerVariables variables;
    return variables;
}

// The calls this code makes to the outside, gathered in one table. The reference is writable, so
// an entry can be replaced. The initialisers are matched by position, so their order must follow
// the fields of the struct.
TFBManagerServices &FBManagerServices()
{
    static TFBManagerServices services{OptionExists,
                                       managerOption,
                                       [] { return Environment().now(); },
                                       admin::RunFirebirdTool,
                                       []() -> TDatabase * { return AppDB.data(); },
                                       [](const QString &name, const QString &value) {
                                           // The value goes before the name here, the reverse of
                                           // this function's own parameters.
                                           UpdateAdminOption(value, name, true, AppDB.data());
                                       },
                                       [](const QString &baseUrl, const QString &database) {
                                           return std::make_unique<admin::TServerMonitorClient>(
                                               baseUrl, database);
                                       },
                                       defaultOtherConnections,
                                       lookUpComputerName,
                                       [] { Application->Terminate(); }};
    return services;
}

// Reads the login from the live attachment and not from the connection's parameters, because a
// login typed in the dialog is not left in those. Both callers check that the connection is open
// first, and FormCreate calls this before it closes the connection.
void TakeLoginOf(TDatabase &Database)
{
    TFBManagerVariables &vars = FBManagerVariables();
    const fb::ConnectionParams &params = Database.Attachment().params();
    vars.DatabaseFileName = params.database;
    vars.UserName = params.user;
    vars.Password = params.password;
    vars.HostSM = admin::HostServiceManager(vars.DatabaseFileName);
}

// Finds the tools and completes the shared variables. Returns false, after telling the user, when
// the tools are not found; the paths already held are then left as they were.
bool SetupVariables()
{
    TFBManagerVariables &vars = FBManagerVariables();
    const admin::FirebirdTools tools =
        admin::FindFirebirdTools(vars.FBFilesInAppFolder, Environment().programDirectory());
    if (!tools.found()) {
        ShowMessage(fbmanager_messages::SNotAvailable + fbmanager_messages::SNoUtilityFiles);
        return false;
    }
    vars.GBAKFileName = tools.gbak;
    vars.GFIXFileName = tools.gfix;
    // There may be no main database, or it may be closed, as it is while the manager window is
    // open. A database name that is already set is kept together with its login.
    TDatabase *main = FBManagerServices().mainDatabase();
    if (vars.DatabaseFileName.isEmpty() && main && main->Connected())
        TakeLoginOf(*main);
    // Worked out again even when TakeLoginOf has just done so, because the database name may have
    // been set by a caller without its host.
    vars.HostSM = admin::HostServiceManager(vars.DatabaseFileName);
    return true;
}

// The result has three meanings. Empty means the user backed out of the question or gave no
// folder, SFail means the set-up or the tool failed, and anything else is the log file's path.
// That path is returned even if the log could not be written, so callers must check that the file
// exists.
QString DoDatabaseBackup(bool AskForConfirmation, bool ShowCmdWindow, bool ShowCompletion,
                         bool MonthEndBackUp)
{
    // The tool's output always lands in the log file; there is no separate window to keep.
    Q_UNUSED(ShowCmdWindow);
    if (AskForConfirmation && MessageDlg(fbmanager_messages::SBackupQuestion, mtConfirmation,
                                         TMsgDlgButtons(mbOK | mbCancel)) != mrOk)
        return {};
    TWaitCursor hourglass;
    TFBManagerVariables &vars = FBManagerVariables();
    // SetupVariables runs only when the database name or the gbak path is missing. It shows its
    // own message when the tools are not found, so nothing more is said here.
    if ((vars.DatabaseFileName.isEmpty() || vars.GBAKFileName.isEmpty()) && !SetupVariables())
        return fbmanager_messages::SFail;
    const TFBManagerServices &services = FBManagerServices();
    // Without a backup folder the file would land in the program's working folder: ask once,
    // and keep the answer for the office.
    const QString backupFolderOption = QStringLiteral("BackupFolderServerName");
    if (services.option(backupFolderOption).trimmed().isEmpty()) {
        QString folder;
        // An empty HostSM means the database is on this computer, so its folders can be browsed. A
        // server's folders cannot be browsed from here, so the path has to be typed.
        if (vars.HostSM.isEmpty()) {
            folder = Prompts().chooseDirectory(fbmanager_messages::SChooseBackupFolder, QString());
        } else if (!Prompts().inputQuery(fbmanager_messages::SChooseBackupFolder,
                                         fbmanager_messages::SServerBackupFolder, folder)) {
            // Whatever was typed before cancelling is dropped, so that the test below sees no
            // answer.
            folder.clear();
        }
        if (folder.trimmed().isEmpty())
            return {};
        // The chosen folder is not handed on directly: the file names below are worked out through
        // the option look-up. It therefore has to be stored before BackupFilesFor runs.
        if (services.setOption)
            services.setOption(backupFolderOption, folder.trimmed());
    }
    admin::BackupSettings settings;
    settings.optionExists = services.optionExists;
    settings.option = services.option;
    settings.directoryExists = [](const QString &folder) {
        return !folder.isEmpty() && QFileInfo(folder).isDir();
    };
    const admin::BackupFiles files =
        admin::BackupFilesFor(vars.DatabaseFileName, services.now(), MonthEndBackUp, settings);
    // A folder on this computer is shown as a whole path; a server's is the server's own.
    vars.BackupFileName =
        vars.HostSM.isEmpty() ? QFileInfo(files.backupFile).absoluteFilePath() : files.backupFile;
    vars.LogFileName = files.logFile;
    vars.CmdString = admin::BackupArguments(vars.DatabaseFileName, vars.BackupFileName);
    const admin::ToolResult result =
        services.runTool(vars.GBAKFileName, vars.CmdString, vars.UserName, vars.Password);
    // Kept before success is tested, because BackupBtnClick shows this output when the backup has
    // failed.
    vars.LastOutput = result.output;
    // The report is the log, also of a failed run. A log that cannot be written leaves the
    // backup as it is: the window then says that no log file is available.
    QSaveFile log(vars.LogFileName);
    // QSaveFile writes to a temporary file and replaces the old log only on commit, so a broken
    // write leaves the earlier log whole. The text is written in the local 8-bit encoding, the one
    // BackupBtnClick reads it back with.
    if (log.open(QIODevice::WriteOnly)) {
        log.write(result.output.toLocal8Bit() + '\n');
        log.commit();
    }
    if (!result.succeeded())
        return fbmanager_messages::SFail;
    if (ShowCompletion)
        ShowMessage(fbmanager_messages::SBackupComplete + vars.BackupFileName);
    return vars.LogFileName;
}

// ---------------------------------------------------------------------------------------------

TCustFBManagerForm::TCustFBManagerForm(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("FBManagerForm"));
    SetCaption(fbmanager_messages::SCaption);
    buildControls();
}

TCustFBManagerForm::~TCustFBManagerForm() = default;

// Creates and places the controls and then connects them. It runs in the constructor, so every
// control pointer is set before FormCreate and FormShow use them.
void TCustFBManagerForm::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    layout->addLayout(top);

    DatabaseAccessGB = managerGroup(this, "DatabaseAccessGB", QStringLiteral("Database Access:"));
    RestartBtn = managerButton(DatabaseAccessGB, "RestartBtn", QStringLiteral("Restart"));
    ShutdownBtn = managerButton(DatabaseAccessGB, "ShutdownBtn", QStringLiteral("Shut down"));
    auto *access = new QHBoxLayout(DatabaseAccessGB);
    access->addWidget(RestartBtn);
    access->addWidget(ShutdownBtn);

    DatabaseCleanupGB =
        managerGroup(this, "DatabaseCleanupGB", QStringLiteral("Database Cleanup:"));
    SweepBtn = managerButton(DatabaseCleanupGB, "SweepBtn", QStringLiteral("Do Manual Sweep"));
    SweepIntervalBtn = managerButton(DatabaseCleanupGB, "SweepIntervalBtn",
                                     QStringLiteral("Change Sweep Interval"));
    SweepIntervalEdit = new TEdit(DatabaseCleanupGB);
    SweepIntervalEdit->setObjectName(QStringLiteral("SweepIntervalEdit"));
    // A starting value only. With the monitor, UpdateStatus replaces it with the database's real
    // interval; with the tools it stays until the user edits it.
    SweepIntervalEdit->SetText(QStringLiteral("20000"));
    SweepIntervalEdit->setToolTip(
        QStringLiteral("Increase to sweep more often. Set to Zero to disable automatic sweeping."));
    auto *cleanup = new QGridLayout(DatabaseCleanupGB);
    cleanup->addWidget(SweepBtn, 0, 0);
    cleanup->addWidget(SweepIntervalBtn, 1, 0);
    cleanup->addWidget(SweepIntervalEdit, 1, 1);

    DiagnosisGB =
        managerGroup(this, "DiagnosisGB", QStringLiteral("Database Diagnosis and Repair: "));
    ValidateBtn = managerButton(DiagnosisGB, "ValidateBtn", QStringLiteral("Validate"));
    auto *diagnosis = new QHBoxLayout(DiagnosisGB);
    diagnosis->addWidget(ValidateBtn);

    OtherActionsGB = managerGroup(this, "OtherActionsGB", QStringLiteral("Other Actions: "));
    ForcedWritesBtn =
        managerButton(OtherActionsGB, "ForcedWritesBtn", QStringLiteral("Forced Writes"));
    ForcedWritesRG = new TRadioGroup(OtherActionsGB);
    ForcedWritesRG->setObjectName(QStringLiteral("ForcedWritesRG"));
    ForcedWritesRG->SetCaption(QStringLiteral("Setting:"));
    // The order carries meaning: index 0 is on and index 1 is off. UpdateStatus,
    // updateCommandButtons and ForcedWritesBtnClick all depend on it.
    ForcedWritesRG->SetItems({QStringLiteral("On"), QStringLiteral("Off")});
    auto *other = new QHBoxLayout(OtherActionsGB);
    other->addWidget(ForcedWritesBtn);
    other->addWidget(ForcedWritesRG);

    GeneralOptionsGB = managerGroup(this, "GeneralOptionsGB", QStringLiteral("General Options:"));
    LeaveOpenCB = new TCheckBox(GeneralOptionsGB);
    LeaveOpenCB->setObjectName(QStringLiteral("LeaveOpenCB"));
    LeaveOpenCB->SetCaption(QStringLiteral("Leave command window open"));
    (new QHBoxLayout(GeneralOptionsGB))->addWidget(LeaveOpenCB);

    BackupGB = managerGroup(this, "BackupGB", QStringLiteral("Back up Database: "));
    BackupBtn = managerButton(BackupGB, "BackupBtn", QStringLiteral("Back up"));
    SendBackupBtn = managerButton(BackupGB, "SendBackupBtn", QStringLiteral("Send Backup to ZBV"));
    auto *backup = new QHBoxLayout(BackupGB);
    backup->addWidget(BackupBtn);
    backup->addWidget(SendBackupBtn);

    top->addWidget(DatabaseAccessGB, 0, 0);
    top->addWidget(DatabaseCleanupGB, 0, 1);
    top->addWidget(DiagnosisGB, 1, 0);
    top->addWidget(OtherActionsGB, 1, 1);
    top->addWidget(GeneralOptionsGB, 2, 0);
    top->addWidget(BackupGB, 2, 1);
    // These groups start hidden and FormShow reveals them for the database administrator only. The
    // backup group is not in the list, so it is there for every user.
    for (TGroupBox *g :
         {DatabaseAccessGB, DatabaseCleanupGB, DiagnosisGB, OtherActionsGB, GeneralOptionsGB})
        g->setVisible(false);

    CommandResultsMemo = new TMemo(this);
    CommandResultsMemo->setObjectName(QStringLiteral("CommandResultsMemo"));
    CommandResultsMemo->setReadOnly(true);
    CommandResultsMemo->setPlaceholderText(QStringLiteral("Command Results"));
    layout->addWidget(CommandResultsMemo, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    CloseBtn = managerButton(this, "CloseBtn", QStringLiteral("Close"));
    bottom->addWidget(CloseBtn);
    layout->addLayout(bottom);

    RestartBtn->OnClick = [this](TObject *) { RestartBtnClick(); };
    ShutdownBtn->OnClick = [this](TObject *) { ShutdownBtnClick(); };
    SweepBtn->OnClick = [this](TObject *) { SweepBtnClick(); };
    SweepIntervalBtn->OnClick = [this](TObject *) { SweepIntervalBtnClick(); };
    ValidateBtn->OnClick = [this](TObject *) { ValidateBtnClick(); };
    ForcedWritesBtn->OnClick = [this](TObject *) { ForcedWritesBtnClick(); };
    BackupBtn->OnClick = [this](TObject *) { BackupBtnClick(); };
    SendBackupBtn->OnClick = [this](TObject *) { SendBackupBtnClick(); };
    CloseBtn->OnClick = [this](TObject *) { Close(); };
    // Connected after the starting text and items are set. The handler only enables or disables
    // buttons and never writes to these controls, so UpdateStatus can fill them without setting
    // off a loop.
    SweepIntervalEdit->OnChange = [this](TObject *) { updateCommandButtons(); };
    ForcedWritesRG->OnClick = [this](TObject *) { updateCommandButtons(); };
    resize(620, 520);
}

// Notes the state and login of the main connection, closes it, and then tries to reach the monitor
// if that route is chosen. Everything that needs the open connection has to be read before the
// Close call.
void TCustFBManagerForm::FormCreate()
{
    TScaledForm::FormCreate();
    const TFBManagerServices &services = FBManagerServices();
    FUseTallyhallMonitorService =
        services.optionExists(QStringLiteral("TallyhallMonitorService")) &&
        optionIsOn(services.option(QStringLiteral("TallyhallMonitorService")));
    m_main = services.mainDatabase();
    if (m_main) {
        OrigConnected = m_main->Connected();
        // The parameters are saved exactly as they stand, apart from the login really in use.
        // ReopenMainDatabase puts these values back after it has used the real login.
        m_origParamUser = m_main->Params().Values(QStringLiteral("User_Name"));
        m_origParamPassword = m_main->Params().Values(QStringLiteral("Password"));
        // A TzbvDatabase tracks its own current user, while another kind of database has only the
        // User_Name parameter to go by. The result decides in FormShow whether the administrator
        // groups appear, and it is set again after reopening.
        const auto *zbv = qobject_cast<TzbvDatabase *>(m_main.data());
        OrigLogin = zbv ? zbv->GetCurrentUserID() : m_origParamUser;
        OrigUserName = m_origParamUser;
        if (OrigConnected) {
            // Asked for while the connection is open, since the gfix switches are chosen by
            // version later, when the connection is closed.
            m_fbVersion = m_main->GetFBVersion();
            TakeLoginOf(*m_main);
            m_reopenRole = m_main->Attachment().params().role;
            // Work still in an open transaction is committed, so that closing the connection does
            // not lose it.
            if (m_main->InTransaction())
                m_main->Commit();
            m_main->Close();
        }
    }
    if (FUseTallyhallMonitorService) {
        try {
            const admin::DatabaseLocation location =
                admin::SplitDatabaseName(FBManagerVariables().DatabaseFileName);
            // The server part may carry a port after a slash, and only the name before it is
            // wanted, because the monitor listens on a port of its own. For example "dbhost/3050"
            // gives "dbhost", and an empty server gives "localhost".
            const QString server = location.server.isEmpty() ? QStringLiteral("localhost")
                                                             : location.server.section(u'/', 0, 0);
            m_monitorBase = admin::MonitorBaseUrl(server, admin::MonitorPort());
            m_monitorDatabase = location.path;
            m_client = services.makeMonitorClient(m_monitorBase, m_monitorDatabase);
            m_client->OnConnectedUsers = [this](admin::TServerMonitorClient *sender,
                                                admin::TConnectedUsers &users, bool &proceed) {
                CheckConnectedUsers(sender, users, proceed);
            };
            UpdateStatus(0);
        } catch (const Exception &error) {
            MessageDlg(fbmanager_messages::SMonitorNotResponding + error.Message(), mtError,
                       TMsgDlgButtons(mbOK));
            // With the flag off and the client gone, no later step can take the monitor route. The
            // window is not closed from here, as it is still being created; m_abandon makes
            // FormShow do it.
            FUseTallyhallMonitorService = false;
            m_client.reset();
            m_abandon = true;
        }
    }
}

void TCustFBManagerForm::FormShow()
{
    TScaledForm::FormShow();
    if (m_abandon) {
        // Queued, so that the window closes only after showing it has finished. A modal window is
        // ended through its result, any other is simply closed.
        QMetaObject::invokeMethod(
            this, [this] { Modal() ? SetModalResult(mrCancel) : Close(); }, Qt::QueuedConnection);
        return;
    }
    // Case and surrounding blanks do not matter, so "sysdba" also counts as the administrator.
    m_adminGroups = OrigLogin.trimmed().compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) == 0;
    for (TGroupBox *g :
         {DatabaseAccessGB, DatabaseCleanupGB, DiagnosisGB, OtherActionsGB, GeneralOptionsGB})
        g->setVisible(m_adminGroups);
    // This has to follow the loop above, because UpdateStatus hides the general options group that
    // the loop may just have shown. On the tool route the result of SetupVariables is not needed
    // here: each command checks for missing values again.
    if (FUseTallyhallMonitorService)
        UpdateStatus(0);
    else
        SetupVariables();
}

// Steps in only while the monitor reports the database as shut down; in every other case the base
// class's answer stands.
void TCustFBManagerForm::FormCloseQuery(bool &CanClose)
{
    TScaledForm::FormCloseQuery(CanClose);
    if (!FUseTallyhallMonitorService || !m_client || !m_client->Status().GetShutdown())
        return;
    // Refusal is the starting point, and only two Yes answers in a row overturn it. The whole
    // program then ends with the window, as the database it works on is shut down.
    CanClose = false;
    if (MessageDlg(fbmanager_monitor::SShutdownClose.arg(m_monitorDatabase), mtWarning,
                   TMsgDlgButtons(mbYes | mbNo)) == mrYes &&
        MessageDlg(fbmanager_monitor::SShutdownCloseSure, mtWarning,
                   TMsgDlgButtons(mbYes | mbNo)) == mrYes) {
        CanClose = true;
        if (FBManagerServices().terminate)
            FBManagerServices().terminate();
        return;
    }
    ShowMessage(fbmanager_monitor::SClickRestart);
}

// Brings the controls in line with the status held by the client. After a refused command nothing
// is touched, so an interval or setting the user has just entered stays in place.
void TCustFBManagerForm::UpdateStatus(int ResultCode)
{
    if (!m_client || ResultCode == monitor_messages::RefusedResultCode)
        return;
    const admin::TDatabaseStatus &status = m_client->Status();
    GeneralOptionsGB->setVisible(false);
    SweepIntervalEdit->SetText(QString::number(status.FSweepInterval));
    ForcedWritesRG->SetItemIndex(status.FForcedWrites ? 0 : 1);
    updateCommandButtons();
    // Exactly one of the two buttons is enabled, depending on whether the database is shut down.
    ShutdownBtn->setEnabled(!status.GetShutdown());
    RestartBtn->setEnabled(status.GetShutdown());
}

// Enables a change button only when its control differs from the database's present setting.
// Without a monitor client there is no status to compare with, so the buttons keep the state they
// have.
void TCustFBManagerForm::updateCommandButtons()
{
    if (!m_client)
        return;
    const admin::TDatabaseStatus &status = m_client->Status();
    bool number = false;
    int interval = SweepIntervalEdit->Text().trimmed().toInt(&number);
    // Text that is no number is treated as the present interval and so disables the button. With a
    // present interval of 20000, "5000" enables it, while "20000" and "abc" do not.
    if (!number)
        interval = status.FSweepInterval;
    SweepIntervalBtn->setEnabled(interval != status.FSweepInterval);
    const int wanted = ForcedWritesRG->ItemIndex();
    // No choice gives -1 and disables the button. With forced writes on, choosing On compares true
    // with true and leaves it disabled, while choosing Off compares false with true and enables
    // it.
    ForcedWritesBtn->setEnabled(wanted >= 0 && (wanted == 0) != status.FForcedWrites);
}

// Called by the monitor client to learn who else is connected. Each connection found is added to
// the list and turns Proceed off; if there are none, Proceed keeps the value it came with. The
// refusal box is shown from inside this call, so the client gets its answer once the user closes
// the box.
void TCustFBManagerForm::CheckConnectedUsers(admin::TServerMonitorClient *Sender,
                                             admin::TConnectedUsers &ConnectedUsers, bool &Proceed)
{
    Q_UNUSED(Sender);
    const std::vector<admin::OtherConnection> others = FBManagerServices().otherConnections();
    for (const admin::OtherConnection &other : others) {
        ConnectedUsers.push_back({other.userName, other.machine, other.application});
        Proceed = false;
    }
    if (Proceed)
        return;
    // The box shows at once with the addresses; the names replace them as they arrive (a
    // reverse look-up can take seconds for an address nobody named).
    m_refusedConnections = others;
    lookUpComputerNames();
    // A filled m_shownRefusal tells computerNamed that the box is on screen. The guard empties it
    // when the box closes, also on an exception, and names arriving later then only go into the
    // cache.
    m_shownRefusal = activeConnectionsMessage();
    const th::ScopeGuard shown([this] { m_shownRefusal.clear(); });
    MessageDlg(m_shownRefusal, mtError, TMsgDlgButtons(mbOK));
}

namespace {

/// The computer a connection's address stands for: the loopback address is the database
/// server's own connection.
QString computerHost(const QString &address, const QString &monitorBase)
{
    if (address != QLatin1String("127.0.0.1"))
        return address;
    // Split at slashes, the address gives the scheme, an empty piece and then the host as piece
    // number 2. From "dbhost:8080" the cut at the colon leaves "dbhost".
    return monitorBase.section(u'/', 2, 2).section(u':', 0, 0);
}

} // namespace

// Builds the refusal text from the refused connections and the names known so far. It is called
// once for the box and again for each name that arrives, so it must give the same text for the
// same state.
QString TCustFBManagerForm::activeConnectionsMessage() const
{
    return admin::ActiveConnectionsMessage(
        m_monitorDatabase, m_refusedConnections, [this](const QString &address) {
            if (address.trimmed().isEmpty())
                return address;
            const QString name = m_computerNames.value(computerHost(address, m_monitorBase));
            // An empty entry, or none, means no name is known yet, so the address itself is shown.
            return name.isEmpty() ? address : name;
        });
}

// Starts one look-up for each host not asked about before. Two connections from the same machine,
// or a second refusal later, share the first answer.
void TCustFBManagerForm::lookUpComputerNames()
{
    const auto &lookup = FBManagerServices().lookupComputerName;
    if (!lookup)
        return;
    for (const admin::OtherConnection &connection : m_refusedConnections) {
        if (connection.machine.trimmed().isEmpty())
            continue;
        const QString host = computerHost(connection.machine, m_monitorBase);
        if (host.isEmpty() || m_computerNames.contains(host))
            continue;
        // Asked for once: an empty entry stands for a look-up under way or one that found no
        // name.
        m_computerNames.insert(host, QString());
        // The empty entry has to be in the cache before this call. If the service answered at
        // once, storing the blank afterwards would wipe out the name. Passing the window as
        // context ties the answer to its lifetime.
        lookup(host, this, [this, host](const QString &name) { computerNamed(host, name); });
    }
}

void TCustFBManagerForm::computerNamed(const QString &host, const QString &name)
{
    // A name equal to the host is the address handed back unresolved, so there is nothing better
    // to show.
    if (name.isEmpty() || name == host)
        return;
    m_computerNames.insert(host, name);
    if (m_shownRefusal.isEmpty())
        return;
    // The refusal box is the application's modal window while it shows.
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    // Another message box could be the active one, so the text is compared to make sure that this
    // is the refusal box.
    if (!box || box->text() != m_shownRefusal)
        return;
    // The stored text and the box's text must change together, otherwise the comparison above
    // would fail for the next name that arrives.
    m_shownRefusal = activeConnectionsMessage();
    box->setText(m_shownRefusal);
}

// The common path of the monitor commands: ask, run, show the message, refresh the status. The
// window is disabled meanwhile, and the guard enables it again even if the command throws. The
// command has to return a result object, as it is used without a test for null.
void TCustFBManagerForm::runMonitorCommand(
    const QString &question,
    const std::function<std::unique_ptr<admin::TDatabaseOperationResult>()> &command)
{
    if (!askToContinue(question))
        return;
    setEnabled(false);
    const th::ScopeGuard enable([this] { setEnabled(true); });
    std::unique_ptr<admin::TDatabaseOperationResult> result;
    {
        // The hourglass lasts only for this block, so the normal cursor is back before the result
        // is shown.
        TWaitCursor hourglass;
        result = command();
    }
    CommandResultsMemo->SetText(result->FMessage);
    UpdateStatus(result->FResultCode);
}

void TCustFBManagerForm::FormClose(TCloseAction &Action)
{
    TScaledForm::FormClose(Action);
    ReopenMainDatabase();
}

// Does nothing if there is no main database, if it was closed when the manager opened, or if it is
// open already. Calling it a second time is therefore harmless.
void TCustFBManagerForm::ReopenMainDatabase()
{
    if (!m_main || !OrigConnected || m_main->Connected())
        return;
    // The login dialog hands its credentials to the connection without leaving them in its
    // parameters: the connection is reopened with the login it had, and the parameters are put
    // back as they were afterwards.
    TStringList &params = m_main->Params();
    const QString origRole = params.Values(QStringLiteral("RoleName"));
    const TFBManagerVariables &vars = FBManagerVariables();
    const bool prompt = m_main->LoginPrompt();
    // Set up before the first parameter is changed, so the old values and the prompt setting
    // return even when Open throws.
    const th::ScopeGuard restore([this, &params, prompt, origRole] {
        params.SetValues(QStringLiteral("User_Name"), m_origParamUser);
        params.SetValues(QStringLiteral("Password"), m_origParamPassword);
        params.SetValues(QStringLiteral("RoleName"), origRole);
        m_main->SetLoginPrompt(prompt);
    });
    params.SetValues(QStringLiteral("User_Name"), vars.UserName);
    params.SetValues(QStringLiteral("Password"), vars.Password);
    params.SetValues(QStringLiteral("RoleName"), m_reopenRole);
    // The login is already known, so the connection opens without asking the user again.
    m_main->SetLoginPrompt(false);
    m_main->Open();
    if (auto *zbv = qobject_cast<TzbvDatabase *>(m_main.data()))
        zbv->SetCurrentUserID(OrigLogin);
}

// Runs a tool with the shared login and keeps its output. CmdString receives the arguments only;
// the user name and password are passed to the runner separately.
admin::ToolResult TCustFBManagerForm::runTool(const QString &program, const QStringList &arguments)
{
    TFBManagerVariables &vars = FBManagerVariables();
    vars.CmdString = arguments;
    // The tool runs while window messages flow: no second command may start meanwhile.
    setEnabled(false);
    const th::ScopeGuard enable([this] { setEnabled(true); });
    TWaitCursor hourglass;
    const admin::ToolResult result =
        FBManagerServices().runTool(program, arguments, vars.UserName, vars.Password);
    vars.LastOutput = result.output;
    return result;
}

// On success the memo shows the output followed by the completion line. On failure the caption
// comes first and the same lines also appear in a box; the memo is filled before that, so the text
// remains once the box is closed.
void TCustFBManagerForm::showResult(const admin::ToolResult &result, const QString &failedCaption)
{
    QStringList lines;
    if (!result.output.isEmpty())
        lines << result.output;
    if (result.succeeded()) {
        lines << fbmanager_messages::SCommandComplete;
        CommandResultsMemo->SetLines(lines);
        return;
    }
    lines.prepend(failedCaption);
    CommandResultsMemo->SetLines(lines);
    MessageDlg(lines.join(QStringLiteral("\r\n")), mtError, TMsgDlgButtons(mbOK));
}

// Asks first and clears the memo only after OK, so a refused question leaves the previous result
// readable.
void TCustFBManagerForm::RunGFIXCommand(GfixCommand Command)
{
    if (!askToContinue(admin::GfixQuestion(Command)))
        return;
    CommandResultsMemo->Clear();
    TFBManagerVariables &vars = FBManagerVariables();
    // Covers the case where FormShow could not find the tools or the database name. If they are
    // still missing, no tool is started.
    if ((vars.GFIXFileName.isEmpty() || vars.DatabaseFileName.isEmpty()) && !SetupVariables())
        return;
    // The database name is added after the switches, as the last argument.
    const QStringList arguments =
        admin::GfixSwitches(Command, m_fbVersion, SweepIntervalEdit->Text())
        << vars.DatabaseFileName;
    showResult(runTool(vars.GFIXFileName, arguments), fbmanager_messages::SCommandFailed);
}

// Like the other command buttons, this prefers the monitor and falls back to gfix. Both the flag
// and the client are tested, since the flag comes from an option and does not by itself prove that
// a client exists.
void TCustFBManagerForm::RestartBtnClick()
{
    if (FUseTallyhallMonitorService && m_client) {
        runMonitorCommand(fbmanager_monitor::SRestart, [this] { return m_client->Online(); });
        return;
    }
    RunGFIXCommand(GfixCommand::Restart);
}

void TCustFBManagerForm::ShutdownBtnClick()
{
    if (FUseTallyhallMonitorService && m_client) {
        runMonitorCommand(fbmanager_monitor::SShutdown, [this] { return m_client->Shutdown(); });
        return;
    }
    RunGFIXCommand(GfixCommand::ShutDown);
}

void TCustFBManagerForm::SweepBtnClick()
{
    if (FUseTallyhallMonitorService && m_client) {
        runMonitorCommand(fbmanager_monitor::SSweep, [this] { return m_client->Sweep(); });
        return;
    }
    RunGFIXCommand(GfixCommand::Sweep);
}

// Checks the text before choosing a route, so both get a valid number. Without the check, text
// such as "12x" would convert to 0, and zero turns automatic sweeping off. A typed "0" is a valid
// number and passes.
void TCustFBManagerForm::SweepIntervalBtnClick()
{
    bool number = false;
    SweepIntervalEdit->Text().trimmed().toInt(&number);
    if (!number)
        throw Exception(fbmanager_messages::SSweepNeedsNumber);
    if (FUseTallyhallMonitorService && m_client) {
        const int interval = SweepIntervalEdit->Text().trimmed().toInt();
        runMonitorCommand(fbmanager_monitor::SSweepInterval,
                          [this, interval] { return m_client->ChangeSweepInterval(interval); });
        return;
    }
    RunGFIXCommand(GfixCommand::SweepInterval);
}

void TCustFBManagerForm::ValidateBtnClick()
{
    if (FUseTallyhallMonitorService && m_client) {
        runMonitorCommand(fbmanager_monitor::SValidate, [this] { return m_client->Validate(); });
        return;
    }
    RunGFIXCommand(GfixCommand::Validate);
}

void TCustFBManagerForm::ForcedWritesBtnClick()
{
    // The monitor route also requires a choice. With none, the index is -1 and control falls
    // through to the switch, whose default asks the user to choose.
    if (FUseTallyhallMonitorService && m_client && ForcedWritesRG->ItemIndex() >= 0) {
        const bool on = ForcedWritesRG->ItemIndex() == 0;
        runMonitorCommand(on ? fbmanager_monitor::SForcedWritesOn
                             : fbmanager_monitor::SForcedWritesOff,
                          [this, on] { return m_client->ChangeForcedWrites(on); });
        return;
    }
    switch (ForcedWritesRG->ItemIndex()) {
    case 0:
        RunGFIXCommand(GfixCommand::WritesOn);
        break;
    case 1:
        RunGFIXCommand(GfixCommand::WritesOff);
        break;
    default:
        ShowMessage(fbmanager_messages::SChooseSetting);
    }
}

void TCustFBManagerForm::BackupBtnClick()
{
    if (FUseTallyhallMonitorService && m_client) {
        QString folder = FBManagerServices().option(QStringLiteral("BackupFolderServerName"));
        // Adds a closing separator in the style of the path itself, because the folder belongs to
        // the server and not to this computer. "D:\Backup" contains no forward slash and gets a
        // backslash, while "/srv/backup" gets a forward slash.
        if (!folder.endsWith(u'\\') && !folder.endsWith(u'/'))
            folder += folder.contains(u'/') ? u'/' : u'\\';
        runMonitorCommand(fbmanager_monitor::SBackup,
                          [this, folder] { return m_client->Backup(folder); });
        return;
    }
    // DoDatabaseBackup calls the tool service directly and not through this window's runTool, so
    // the window has to be disabled here for the whole backup.
    setEnabled(false);
    const th::ScopeGuard enable([this] { setEnabled(true); });
    const QString log = DoDatabaseBackup(true, LeaveOpenCB->Checked(), true, false);
    // The user backed out, so the memo keeps what it showed before.
    if (log.isEmpty())
        return;
    // This test must come before the result is used as a path, because the failure text travels in
    // the same string as the log file's name.
    if (log == fbmanager_messages::SFail) {
        // A failed backup is never reported as done.
        CommandResultsMemo->SetLines(
            QStringList{fbmanager_messages::SBackupFailed, FBManagerVariables().LastOutput});
        return;
    }
    QFile file(log);
    if (QFileInfo(log).isFile() && file.open(QIODevice::ReadOnly)) {
        CommandResultsMemo->SetText(QString::fromLocal8Bit(file.readAll()));
        return;
    }
    // The backup itself succeeded and only its log cannot be read, so the user is told where to
    // look instead of being shown an error.
    CommandResultsMemo->SetLines(QStringList{fbmanager_messages::SBackupDone,
                                             fbmanager_messages::SNoLogFile,
                                             fbmanager_messages::SCheckBackupFolder});
}

// Works through the monitor only; there is no tool for it, so without a client the user gets an
// exception.
void TCustFBManagerForm::SendBackupBtnClick()
{
    if (!FUseTallyhallMonitorService || !m_client)
        throw Exception(fbmanager_messages::SSendNeedsMonitor);
    // A client of its own for the same address, as the command leaves the manager's status.
    std::unique_ptr<admin::TServerMonitorClient> sender;
    std::unique_ptr<admin::TDatabaseOperationResult> result;
    {
        TWaitCursor hourglass;
        // The new client has no OnConnectedUsers handler, so CheckConnectedUsers is not called for
        // this command.
        sender = FBManagerServices().makeMonitorClient(m_monitorBase, m_monitorDatabase);
        result =
            sender->SendToZBV(FBManagerServices().option(QStringLiteral("BackupFolderServerName")));
    }
    // Zero is the one code taken as success. For every other code the service's own message is
    // added to the failure text.
    if (result->FResultCode != 0)
        ShowMessage(fbmanager_monitor::SSendFailed + QStringLiteral("\r\n\r\n") + result->FMessage);
    else
        ShowMessage(fbmanager_monitor::SSent);
}

TFBManagerForm::TFBManagerForm(QWidget *AOwner) : TCustFBManagerForm(AOwner)
{
    SetPosition(poMainFormCenter);
}
