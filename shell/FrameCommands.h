#pragma once

// What the main window's frame, edit and record commands need of later subsystems: the printer
// routing, the update and connection tools of the database administration, the object
// information dialogs, and the member form's own refresh. Start-up installs the real services;
// the defaults say "Feature not enabled" or do nothing. The commands themselves are methods of
// TCustomMainForm (shell/CustMAIN.h), defined in FrameCommands.cpp and RecordCommands.cpp.

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;
class TForm;

/// The outside services of the frame commands.
class TFrameCommandServices
{
public:
    virtual ~TFrameCommandServices();
    /// The printer routing's set-up dialog for a job type.
    virtual void ShowPrinterSetup(const QString &JobType);
    /// Makes the printer routed for the job type current; false when none could be set. Without
    /// a routing the program's default printer is used.
    virtual bool SetCurrentPrinter(const QString &JobType);
    /// The connected-users monitor of the main connection.
    virtual void ShowConnectedUsers();
    /// The self-update check for the user.
    virtual void CheckUpdateYvqApp(const QString &UserName);
    /// Runs the program update; Message tells what happened. Raises when it cannot run.
    virtual bool RunTallyhallUpdate(QString &Message);
    virtual void RestartApplication();
    /// The object information ("What is this Object?"), field information and special objects
    /// dialogs of the general utilities.
    virtual void ShowObjectInformation();
    virtual void ShowFieldInformation();
    virtual void ShowSpecialObjects();
    /// Runs the active form's own refresh command when it is a member-style main entry form;
    /// false when it is not one.
    virtual bool RefreshMemberStyleForm(TForm *Form);
    /// The aligned control the Advanced Screen Tools act on (found by the general utilities from
    /// the control under the mouse), or nullptr.
    virtual QWidget *AlignedControlForMenu(TForm *ActiveForm);
};
/// The services in force (never nullptr: the defaults until one is set). Not owned.
TFrameCommandServices *FrameCommandServices();
void SetFrameCommandServices(TFrameCommandServices *services);

/// The dialogs of Change Role, Firebird Manager, Menu Designer and Tax Statement while they are
/// open.
extern QPointer<TForm> RoleChangeDlg;
extern QPointer<TForm> FBManagerForm;
extern QPointer<TForm> MenuEditForm;
extern QPointer<TForm> TaxForm;

/// The yearly tax summary dialog of the dues subsystem: member key (-1: every member of the
/// division), division, member name and e-mail address; answers whether it left the member's
/// statement for e-mailing. Installed at start-up; the Tax Statement command runs it after the
/// tax statements window, for every member of division "1".
using TTaxSummaryRunner =
    std::function<bool(int MemberTableID, const QString &DivisionCode, const QString &MemberName,
                       const QString &EmailAddress)>;
void SetTaxSummaryRunner(TTaxSummaryRunner Runner);
