#pragma once

// "Firebird Database Manager": backs up the database and lets the database administrator shut
// it down and bring it back online, sweep it, change the sweep interval, validate it, switch
// forced writes. The work is done by gbak and gfix (see
// admin/core/FBManagerTools.h). While the window is open the program's own connection is closed,
// so that the tools can have the database to themselves; it is reopened when the window closes.

#include "admin/core/FBManagerTools.h"
#include "data/core/NoBDE.h"
#include "framework/zbvScaledForm.h"

#include <QPointer>

class TButton;
class TCheckBox;

class TEdit;
class TGroupBox;
class TMemo;
class TRadioGroup;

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

private:
    void buildControls();
    /// Runs one tool with the remembered login, the window disabled meanwhile.
    admin::ToolResult runTool(const QString &program, const QStringList &arguments);
    void showResult(const admin::ToolResult &result, const QString &failedCaption);

    QPointer<TDatabase> m_main;
    QString m_origParamUser;
    QString m_origParamPassword;
    QString m_reopenRole;
    int m_fbVersion = 150;
    bool m_adminGroups = false;
    bool m_abandon = false;
};

class TFBManagerForm : public TCustFBManagerForm
{
    Q_OBJECT
public:
    explicit TFBManagerForm(QWidget *AOwner = nullptr);
};
