#pragma once

// "Firebird Database Manager": backs up the database and lets the database administrator shut
// it down and bring it back online, sweep it, change the sweep interval, validate it, switch
// forced writes. The work is done by gbak and gfix (see
// admin/core/FBManagerTools.h). While the window is open the program's own connection is closed,
// so that the tools can have the database to themselves; it is reopened when the window closes.

#include "admin/core/FBManagerTools.h"
#include "admin/core/ServerMonitorClient.h"
#include "data/core/NoBDE.h"
#include "framework/zbvScaledForm.h"

#include <QHash>
#include <QPointer>
#include <memory>

class TButton;
class TCheckBox;

class TEdit;
class TGroupBox;
class TMemo;
class TRadioGroup;

namespace fbmanager_monitor {
inline const QString SRestart = QStringLiteral("You are about to restart the database.");
inline const QString SShutdown = QStringLiteral("You are about to shut down the database.");
inline const QString SSweep = QStringLiteral("You are about to perform a database sweep.");
inline const QString SSweepInterval = QStringLiteral("You are about to change the sweep interval.");
inline const QString SValidate = QStringLiteral("You are about to validate the database.");
inline const QString SForcedWritesOn = QStringLiteral("You are about to enable forced writes.");
inline const QString SForcedWritesOff = QStringLiteral("You are about to disable forced writes.");
inline const QString SBackup = QStringLiteral("You are about to backup your database.");
inline const QString SSendFailed = QStringLiteral("Sending Backup to ZBV did not succeed:");
inline const QString SSent = QStringLiteral("Backup sent to ZBV");
inline const QString SShutdownClose = QStringLiteral(
    "The %1 database is shutdown.  It is not possible to leave this screen and return to the "
    "application.  \r\n\r\nDo you want to Close the program?  Press \"Yes\" to exit the program, "
    "press \"No\" to remain on Firebird Database Manager screen.");
inline const QString SShutdownCloseSure = QStringLiteral(
    "You will not be able to restart the application until you bring the database back "
    "online\r\n\r\nAre you sure you want to Close the program?  Please call Dorrinval, Inc. if you "
    "need assistance.\r\n\r\nPress \"Yes\" to exit the program, press \"No\" to stay on Firebird "
    "Database Manager screen.");
inline const QString SClickRestart =
    QStringLiteral("You must click the \"Restart\" button to bring the database back online.");
} // namespace fbmanager_monitor

/// The state the backup and the commands share: the tools, the database and the login.
struct TFBManagerVariables
{
    QString GBAKFileName;
    QString GFIXFileName;
    /// The main connection's database: server, colon and path, or a local path.
    QString DatabaseFileName;
    QString BackupFileName;
    QString LogFileName;
    QString UserName;
    /// Held in memory only: it reaches the tools through their environment.
    QString Password;
    QString HostSM;
    /// The last command's arguments (never holding the password).
    QStringList CmdString;
    /// Look for the tools beside the program first.
    bool FBFilesInAppFolder = false;
    /// What the last tool run wrote.
    QString LastOutput;
};
TFBManagerVariables &FBManagerVariables();

/// What the manager takes from the rest of the program; tests replace the parts they need.
struct TFBManagerServices
{
    std::function<bool(const QString &)> optionExists;
    std::function<QString(const QString &)> option;
    std::function<QDateTime()> now;
    admin::ToolRunner runTool;
    /// The program's main connection (AppDB).
    std::function<TDatabase *()> mainDatabase;
    /// Stores an office-wide option (the backup folder chosen at the first backup).
    std::function<void(const QString &name, const QString &value)> setOption;
    /// Makes the monitor service's client for a base address and the database's path.
    std::function<std::unique_ptr<admin::TServerMonitorClient>(const QString &baseUrl,
                                                               const QString &database)>
        makeMonitorClient;
    /// The other connections to the database the main connection names (the connected-users
    /// check before the monitor service's commands).
    std::function<std::vector<admin::OtherConnection>()> otherConnections;
    /// Looks a computer's name up from its address without waiting for the answer: `named`
    /// gets the name (empty when there is none) later on `context`'s thread, unless `context`
    /// has gone by then.
    std::function<void(const QString &address, QObject *context,
                       std::function<void(const QString &name)> named)>
        lookupComputerName;
    /// Ends the program (the database left shut down).
    std::function<void()> terminate;
};
TFBManagerServices &FBManagerServices();

/// Takes the database and the login of an open connection into the shared state.
void TakeLoginOf(TDatabase &Database);
/// Finds the tools and takes the database and login from the main connection. Tells "This
/// function is not available. Firebird utility files are not available." and answers false when
/// a tool is missing.
bool SetupVariables();
/// Makes a backup with gbak into the folder of the option "BackupFolderServerName" (asked for
/// and stored when the option is empty); returns the log file's path, "FAIL" when gbak failed
/// (its message is in FBManagerVariables().LastOutput), or empty when the user declined or chose
/// no folder.
QString DoDatabaseBackup(bool AskForConfirmation, bool ShowCmdWindow, bool ShowCompletion,
                         bool MonthEndBackUp);

class TCustFBManagerForm : public TScaledForm
{
    Q_OBJECT

public:
    explicit TCustFBManagerForm(QWidget *AOwner = nullptr);
    ~TCustFBManagerForm() override;

    bool FUseTallyhallMonitorService = false;
    QString FBackupFileFolder;
    bool OrigConnected = false;
    QString OrigLogin;
    QString OrigUserName;

    /// Asks, then runs gfix with the command's switches and waits for it; the memo shows what
    /// it wrote and whether it succeeded.
    void RunGFIXCommand(admin::GfixCommand Command);
    void RestartBtnClick();
    void ShutdownBtnClick();
    void SweepBtnClick();
    void SweepIntervalBtnClick();
    void ValidateBtnClick();
    void ForcedWritesBtnClick();
    void BackupBtnClick();
    void SendBackupBtnClick();
    /// Reopens the main connection when it was open before the window.
    void ReopenMainDatabase();
    /// Whether the window shows the administrator's groups.
    bool ShowsAdminGroups() const { return m_adminGroups; }
    /// The monitor service's client (with the service on).
    admin::TServerMonitorClient *FServerMonitorClient() const { return m_client.get(); }
    /// The connected-users check the monitor client runs before shut-down, validation, forced
    /// writes and the sweep interval: others connected refuse the command and are shown.
    void CheckConnectedUsers(admin::TServerMonitorClient *Sender,
                             admin::TConnectedUsers &ConnectedUsers, bool &Proceed);
    /// The controls after a monitor service result (a refusal, -100, leaves them).
    void UpdateStatus(int ResultCode);

    TMemo *CommandResultsMemo;
    TGroupBox *DatabaseAccessGB, *DatabaseCleanupGB, *DiagnosisGB, *OtherActionsGB,
        *GeneralOptionsGB, *BackupGB;
    TButton *RestartBtn, *ShutdownBtn, *SweepBtn, *SweepIntervalBtn, *ValidateBtn, *ForcedWritesBtn,
        *BackupBtn, *SendBackupBtn, *CloseBtn;
    TEdit *SweepIntervalEdit;
    TRadioGroup *ForcedWritesRG;
    TCheckBox *LeaveOpenCB;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;
    void FormCloseQuery(bool &CanClose) override;

private:
    /// Asks, runs a monitor service command, shows its message and updates the controls.
    void runMonitorCommand(
        const QString &question,
        const std::function<std::unique_ptr<admin::TDatabaseOperationResult>()> &command);
    void updateCommandButtons();
    void buildControls();
    /// Runs one tool with the remembered login, the window disabled meanwhile.
    admin::ToolResult runTool(const QString &program, const QStringList &arguments);
    void showResult(const admin::ToolResult &result, const QString &failedCaption);
    /// The connections' refusal with the computers' names known so far (addresses for the
    /// rest).
    QString activeConnectionsMessage() const;
    /// Starts the name look-ups of the listed computers not known or asked for yet.
    void lookUpComputerNames();
    /// A name arrived: kept, and put into the refusal box while it shows.
    void computerNamed(const QString &host, const QString &name);

    QPointer<TDatabase> m_main;
    QString m_origParamUser;
    QString m_origParamPassword;
    QString m_reopenRole;
    int m_fbVersion = 150;
    std::unique_ptr<admin::TServerMonitorClient> m_client;
    QString m_monitorBase;
    QString m_monitorDatabase;
    bool m_adminGroups = false;
    bool m_abandon = false;
    /// The connections of the last refusal, the computers' names by address (empty while the
    /// look-up runs or when it found none) and the refusal text last shown.
    std::vector<admin::OtherConnection> m_refusedConnections;
    QHash<QString, QString> m_computerNames;
    QString m_shownRefusal;
};

class TFBManagerForm : public TCustFBManagerForm
{
    Q_OBJECT
public:
    explicit TFBManagerForm(QWidget *AOwner = nullptr);
};
