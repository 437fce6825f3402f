#pragma once

// The union-administration layer of the main window: the Financial, Members and Other menus and
// the layer's items in the frame's menus, the Forms toolbars, the window tabs over the MDI area,
// the start-up forms opened once after the first show, the printer routing's test print and the
// reconciliation of the member window with the payments window.

#include "shell/CustMAIN.h"
#include "shell/core/EditionMainRules.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <optional>

class QTabBar;
class TLabel;
class TPopupMenu;

/// What the layer needs of the member, money and administration subsystems. Each subsystem
/// overrides what it supplies and installs the object at start-up; the defaults do nothing.
class TUnionWindowServices
{
public:
    virtual ~TUnionWindowServices();
    // ---- the member window (TMemberForm)
    /// Verifies the address of a pending edit and applies the window's updates.
    virtual void VerifyAddressAndApplyUpdates(TForm *MemberForm);
    /// Runs the window's member search; "SEARCHANDGO" searches and opens the chosen member.
    virtual void GetMemberRecord(TForm *MemberForm, const QString &TargetID);
    virtual void UpdateButtonState(TForm *MemberForm);
    /// The window's member dataset holds a record (false after a cancelled or empty search).
    virtual bool HasMemberRecord(TForm *MemberForm);
    /// The names of the user's authorised divisions; nothing when the member subsystem is not
    /// there to say.
    virtual std::optional<QStringList> AuthorizedDivisionNames();
    // ---- the money subsystem
    /// Opens the payments window (with its data module) on the user's last batch; false when
    /// the money subsystem is not there.
    virtual bool OpenDuesActivityForm(TForm *MainWindow);
    /// The central data module's user details and last batch.
    virtual void SetUserDetails();
    // ---- database administration
    /// Shows the database maintenance; false when it is not there.
    virtual bool ShowDBMaintenance(bool AdminMode, const QString &DatabaseName,
                                   const QString &ModificationTableName, double &ExistingVersion,
                                   double RequiredVersion);
};
/// A layer of the services that answers what it supplies and hands every other call to the
/// services installed before it (`next`, set when it is installed).
class TChainedUnionWindowServices : public TUnionWindowServices
{
public:
    TUnionWindowServices *next = nullptr;

    void VerifyAddressAndApplyUpdates(TForm *MemberForm) override;
    void GetMemberRecord(TForm *MemberForm, const QString &TargetID) override;
    void UpdateButtonState(TForm *MemberForm) override;
    bool HasMemberRecord(TForm *MemberForm) override;
    std::optional<QStringList> AuthorizedDivisionNames() override;
    bool OpenDuesActivityForm(TForm *MainWindow) override;
    void SetUserDetails() override;
    bool ShowDBMaintenance(bool AdminMode, const QString &DatabaseName,
                           const QString &ModificationTableName, double &ExistingVersion,
                           double RequiredVersion) override;
};

/// The services in force (never nullptr). Not owned.
TUnionWindowServices *UnionWindowServices();
void SetUnionWindowServices(TUnionWindowServices *services);

/// The member window, the payments window and its data module as the reconciliation sees them.
/// The default finds the windows through the form utility and knows nothing of their contents.
yvqmain::ReconcileWindows *ReconcileWindows();
void SetReconcileWindows(yvqmain::ReconcileWindows *windows);

/// The process window of the last Processes command.
extern QPointer<TForm> ProcessForm;

/// The union-administration layer. Create it through TForm::Create or the form utility.
class TCustomYvqMainForm : public TCustomMainForm
{
    Q_OBJECT

public:
    explicit TCustomYvqMainForm(QWidget *AOwner = nullptr);
    ~TCustomYvqMainForm() override;

    // ---- services other windows call
    /// Keeps the member window and the payments window on the same member; raises EAbort when
    /// an edit of the member window is refused.
    void KeepMemberAndDuesReconciled(TForm *SenderForm, bool Saving, int MemberTableID,
                                     bool Editing);
    virtual void OpenDuesActivityForm();
    /// Prepares the automatic activity of that code; raises when it is not set up.
    void RunMeAnAutoActivity(const QString &MyAutoActivityCode);
    void RunMeAnAutoCharge(const QString &MyAutoChargeCode);
    /// The printer routing's test print: only for "Screen Prints".
    void PrinterControlTestPrint(const QString &JobType, int Top, int Left,
                                 QObject *PrinterListItem, QObject *PrinterCDS);

    // ---- virtual operations
    void AddOptionsToValidationList() override;
    void SetupTBButtons() override;
    void ResizeToolbars() override;
    void SetToolBarVisibility() override;
    void SetAllToolbarImages() override;
    virtual void RunStartupForms();
    virtual void BeforeRunStartupForms() {}
    virtual bool SkipPeriodCheck() { return false; }

    /// The one-shot start-up timer's work (run by Timer1). While the window is shown but not
    /// yet on screen (and so not painted), it waits for that, a second at most.
    void Timer1Timer();

    // ---- window tabs
    void SyncWindowTabs();
    void WindowTabs1Click(TObject *Sender);
    void PositionWindowTabsBand();
    void SizeWindowTabsBand();
    /// Activates the window of tab `index` (restored when minimised).
    void ActivateWindowTab(int index);
    /// What the Ctrl+digit action with that tag does.
    void WindowTabShortcutExecute(int tag);
    /// The form of a tab, or nullptr.
    TForm *WindowTabForm(int index) const;
    bool WindowTabsBandShown() const;

    // ---- commands
    void MembersClick(TObject *Sender);
    void Member2Click(TObject *Sender);
    void Showmemberform1Click(TObject *Sender);
    void MemberButtonPopupPopup(TObject *Sender);
    virtual void Processes1Click(TObject *Sender);
    void FlexImport1Click(TObject *Sender);
    void FormStack1Click(TObject *Sender);
    void Others1Click(TObject *Sender);
    void Records1Click(TObject *Sender) override;
    void ToolBars1Click(TObject *Sender);
    void ToolbarToggleClick(TMenuItem *Item);
    void RemoteAssistanceClick(TObject *Sender);

    // ---- state
    bool PeriodStartupOK = false;
    QPointer<TForm> FormstackImport;
    yvqmain::ReconcileState FReconcile;
    bool FWindowTabsWanted = true;
    bool FWindowTabsReady = false;
    bool FWindowTabsHooked = false;
    TNotifyEvent FPrevActiveFormChange;
    bool FUpdatingWindowTabs = false;
    int FWindowTabsHintIndex = -1;

    // ---- components
    TToolBar *FormsToolbar = nullptr, *FormsToolBar1 = nullptr;
    TToolButton *MemberTBItem = nullptr, *BatchTBItem = nullptr, *PaymentTBItem = nullptr,
                *StdReportsTBItem = nullptr, *CustReportsTBItem = nullptr, *OptionsTBItem = nullptr;
    TToolButton *MemberTB = nullptr, *BatchTB = nullptr, *PaymentTB = nullptr,
                *StdReportsTB = nullptr, *CustReportsTB = nullptr, *OptionsTB = nullptr;
    TPanel *WindowTabsPanel = nullptr;
    TLabel *WindowTabsHelpLabel = nullptr;
    QTabBar *WindowTabs = nullptr;
    QTimer *WindowTabsTimer = nullptr;
    TActionList *WindowTabsActionList = nullptr;
    QTimer *Timer1 = nullptr;
    TPopupMenu *MemberButtonPopup = nullptr;

    // Financial
    TMenuItem *Dues1 = nullptr, *PaymentsandActivities1 = nullptr, *Batches1 = nullptr,
              *BulkProcessing1 = nullptr, *AutomaticActivities1 = nullptr,
              *AutomaticCharges1 = nullptr, *AutomaticChecks1 = nullptr,
              *HistoryProcessing1 = nullptr, *ReportBatches1 = nullptr,
              *DeleteChargesBatches1 = nullptr, *ApplyPayments1 = nullptr, *Maintenance1 = nullptr,
              *DeleteOldHistory1 = nullptr;
    // Members
    TMenuItem *MemberForms = nullptr, *Members1 = nullptr, *Member2 = nullptr, *Merge1 = nullptr,
              *Committees1 = nullptr, *Officers1 = nullptr, *PoliticalDivisions1 = nullptr,
              *Events1 = nullptr, *Skills1 = nullptr, *Codes1 = nullptr, *Education1 = nullptr,
              *EventOrganizing1 = nullptr, *FormStack1 = nullptr, *OnlineFormsConfig1 = nullptr;
    // Other
    TMenuItem *Others1 = nullptr, *Directory1 = nullptr, *Reminders1 = nullptr, *ToDo1 = nullptr,
              *Processes1 = nullptr, *Verification1 = nullptr, *FlexImport1 = nullptr,
              *ManageExternalEmails1 = nullptr;
    // Reports, Tools, File, Help
    TMenuItem *StandardReports1 = nullptr, *AutoLetters1 = nullptr;
    TMenuItem *ReminderSetup1 = nullptr, *NoticeSetup1 = nullptr, *GeneratedCodes1 = nullptr,
              *ChargesandRates2 = nullptr, *Import1 = nullptr, *MailingExport1 = nullptr,
              *UpdatePoliticalDistrictTables1 = nullptr, *ChargePropertyManager1 = nullptr,
              *WebSite1 = nullptr, *UserEdits1 = nullptr, *DocumentManager1 = nullptr;
    TMenuItem *ToolBars1 = nullptr, *StandardToolbarItem = nullptr, *FormsToolbarItem = nullptr,
              *ZoomToolbarItem = nullptr, *WindowTabs1 = nullptr;
    TMenuItem *ZBVRemoteAssistance1 = nullptr, *AsAdminRecommended1 = nullptr,
              *AsCurrentUser1 = nullptr;
    // Pop-up of the Members button
    TMenuItem *Searchforamember1 = nullptr, *Startanothermemberform1 = nullptr,
              *Showmemberform1 = nullptr, *Viewagroupofmembers1 = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormDestroy() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    /// The edition's additions after the start-up forms (inside the timer's error scope).
    virtual void AfterStartupForms() {}
    /// A handler that opens the registered form class of that name through ShowForm.
    TNotifyEvent openByName(const QString &className, TWindowState state = wsNormal);
    /// A handler that creates the form class of that name, shows it modally and frees it;
    /// "Feature not enabled" when the class is not registered.
    TNotifyEvent modalByName(const QString &className);
    /// Creates, shows modally and frees a form of that class ("Feature not enabled" without it).
    void RunModalForm(const QString &className);
    /// Opens the form class and runs its search method ("SEARCHANDGO") when it has one.
    TForm *OpenWithSearch(const QString &className, const char *searchMethod);
    /// Whether the current user is SYSDBA.
    bool UserIsSysdba() const { return IsSysdba(); }

private:
    void buildLayerMenus();
    /// The commands whose windows only an administrator may use are disabled for other roles
    /// (whatever the role's rights rows say) and given back when the role is an administrator.
    void refreshAdministratorCommands();
    void buildFormsToolbars();
    void buildWindowTabs();
    void windowTabsActiveFormChange(TObject *Sender);
    QList<TForm *> windowTabCandidates() const;
    void refreshWindowTabsState();
    void moveDebugBox();
    void insertIntoBar(TPanel *bar, QWidget *widget);
    void openStartupForms();
    void runMemberCommand(TObject *Sender);
    QString remoteAssistanceUrl() const;
    /// Whether the start-up timer should wait for the window's first paint (re-armed then).
    bool startupTimerWaitsForPaint();

    QList<QPointer<TForm>> m_tabForms;
    QElapsedTimer m_startupTimerWait;
};
