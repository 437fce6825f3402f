#pragma once

// The self-update's windows and commands: the "Updates Are Available" dialog, the folder update
// started by "Application Update", the package update and the restart.

#include "admin/core/SelfUpdate.h"
#include "framework/zbvScaledForm.h"

#include <functional>

class QTableWidget;
class TButton;
class TLabel;

namespace yvqupdate {
/// The folder update's mode (named so beside the class library's provider update mode).
enum class TUpdateMode { umUser, umAdmin };
} // namespace yvqupdate

namespace yvqupdate_messages {
inline const QString SSourceMissing = QStringLiteral(
    "Your application is not configured correctly; contact ZWQ Support.\r\rThe \"SourcePath\" "
    "switch is missing in the shortcut or in vercheck.ini.\rThis means you may not have the "
    "latest version of the application.\r\rIMPORTANT: ZWQ recommends that you do not proceed "
    "until this problem is fixed.\r\rClose the Application?\r\rChoose Close to exit the "
    "application (Recommended).");
inline const QString SSourceUnavailable = QStringLiteral(
    "Your application is not configured correctly; contact ZWQ Support.\r\rThe \"SourcePath\" "
    "switch is set to a path \"%1\" that is not available.\rPlease verify you are able to "
    "connect to this folder in Windows Explorer.\rIf you are unable to connect, you may need to "
    "reconnect a mapped drive, log in to your server, change security or ask your network "
    "administrator for assistance.\rThis means you may not have the latest version of the "
    "application.\rIMPORTANT: ZWQ Recommends that you DO NOT proceed until you can connect to "
    "the update folder.\rClose the Application?\rChoose Close to exit the application "
    "(Recommended).");
inline const QString SRetryLast =
    QStringLiteral("\rChoose Retry to try to update from the last known Source Path of \"%1\" "
                   "(Not Recommended)");
inline const QString SChooseNo =
    QStringLiteral("\rChoose No to continue without updating (Not Recommended).");
inline const QString SNoFiles = QStringLiteral(
    "No specified update files were found in the update folder \"%1\".\rYou may not have the "
    "current version of the software.\rIMPORTANT: ZWQ Recommends that you DO NOT proceed until "
    "a current version of the software is installed in the update path.\rClose the "
    "Application?\rChoose Close to exit the application (Recommended).\rChoose No to continue "
    "without updating (Not Recommended).");
inline const QString SSimplePrompt = QStringLiteral(
    "Application updates are available.\r\n\r\nUpdate Source Folder: %1\r\nWorkstation Folder: "
    "%2\r\n\r\nChoose OK to update and restart the application.\r\nChoose Close to cancel the "
    "update and resume work.");
} // namespace yvqupdate_messages

/// "Updates Are Available": one row per candidate file.
class TYvqUpdateDlgForm : public TScaledForm
{
    Q_OBJECT

public:
    explicit TYvqUpdateDlgForm(QWidget *AOwner = nullptr);

    /// Fills the rows: an ordinary user sees only the marked files, read-only, details hidden;
    /// the administrator every file with its check box, details shown.
    void SetCandidates(const QList<admin::TUpdateCandidate> &Candidates,
                       yvqupdate::TUpdateMode Mode);
    /// The rows as the user left them (DoUpdate from the check boxes).
    QList<admin::TUpdateCandidate> Candidates() const;
    void SetFolders(const QString &Source, const QString &Target);
    void ShowDetails(bool Show);

    TLabel *SourceLabel, *TargetLabel, *StartupText, *InProcessText1, *InProcessText2,
        *InProcessText3;
    QTableWidget *FilesGrid;
    TButton *NoUpdateBtn, *CloseBtn, *UpdateBtn, *DetailsBtn;

private:
    QList<admin::TUpdateCandidate> m_candidates;
    int m_gridHeight = 0;
};

/// What the folder update needs of the running program; tests give their own.
struct TFolderUpdateHooks
{
    QStringList commandLine;
    QString runningProgram;
    /// Asks with the update dialog; true goes ahead (the candidates as the user left them).
    std::function<bool(QList<admin::TUpdateCandidate> &, const QString &source,
                       const QString &target, yvqupdate::TUpdateMode)>
        askWithDialog;
    /// Starts the updated program; ends the running one.
    std::function<void(const QString &program, const QString &arguments)> restart;
    std::function<void()> terminate;
    /// The main window's open child windows, and closing them all (none when unset).
    std::function<int()> childWindowCount;
    std::function<void()> closeChildWindows;
};
TFolderUpdateHooks ProgramFolderUpdateHooks();

/// The folder update: compares, asks, copies; may end the program. Returns the copy's result.
/// The main window's child windows are closed, after the user agrees, before anything is copied.
admin::TFolderCopyResult UpdateYvqApp(yvqupdate::TUpdateMode Mode, const TFolderUpdateHooks &Hooks);
/// `UpdateYvqApp` for the user: the administrator's mode for SYSDBA.
void CheckUpdateYvqApp(const QString &UserName);
/// Starts the program again with its own command line and ends this one.
void RestartApplication();
