/*
 * Builds the application's main window on top of the general frame: its menus, two sets of form
 * tool bars, a strip of tabs for the open child windows, and the sequence that runs after the
 * first show. The constructor makes the controls, FormCreate adds the tab shortcuts, and FormShow
 * sets visibility from options and ImageMode before starting Timer1, whose tick opens the start-up
 * forms. Commands find most windows by class name when clicked, so an unregistered class gives a
 * message. Work on member and payment windows goes through two replaceable service objects. The
 * tab methods share m_tabForms, kept index for index with the tab bar, and flags that block early,
 * late or nested syncing.
 */
#include "shell/CustYvqMAIN.h"
#include "shell/Startup.h"

#include "shell/core/MemberSearchHooks.h"
#include "framework/core/ReportServices.h"

#include "controls/DPIUtil.h"
#include "controls/ImageMap.h"
#include "data/zbvDatabase.h"
#include "framework/CustYvqMainOption.h"
#include "framework/Formutil.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/OptionUtil.h"
#include "framework/csPropertySaver.h"
#include "framework/zbvOptions.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/core/WindowTabs.h"
#include "shell/zbvHtmlHelpViewer.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <QWindow>

/// The process window of the last Processes command.
QPointer<TForm> ProcessForm;

namespace {

TUnionWindowServices defaultUnionServices;
// Not null at any time: it starts at the default object, and SetUnionWindowServices turns null
// back into it. Callers therefore use the result of UnionWindowServices() without a test.
TUnionWindowServices *currentUnionServices = &defaultUnionServices;

/// Finds the windows through the form utility; knows nothing of what they hold.
class FormUtilityReconcileWindows : public yvqmain::ReconcileWindows
{
public:
    QObject *memberWindow() override { return TFormUtility::GetForm(yvqmain::SMemberFormClass); }
    QObject *paymentsWindow() override
    {
        return TFormUtility::GetForm(yvqmain::SPaymentsFormClass);
    }
    QObject *paymentsData() override { return TFormUtility::GetForm(yvqmain::SPaymentsDataClass); }
    // With no knowledge of a window's contents the answers are neutral: member 0, no pending
    // updates, no changes, read-only payments. The click, cancel and reopen requests do nothing
    // until another object is installed through SetReconcileWindows.
    int memberWindowMemberID(QObject *) override { return 0; }
    bool memberWindowHasUpdates(QObject *) override { return false; }
    void clickMemberSave(QObject *) override {}
    void clickMemberRefresh(QObject *) override {}
    void cancelMemberEdits(QObject *) override {}
    int paymentsMemberID(QObject *) override { return 0; }
    bool paymentsChangesMade(QObject *) override { return false; }
    bool paymentsReadOnly(QObject *) override { return true; }
    void reopenTransactionDetails(QObject *) override {}
    void showWindow(QObject *window) override
    {
        // The cast gives null for a null pointer or an object that is not a TForm, and the request
        // is then ignored.
        if (auto *form = qobject_cast<TForm *>(window))
            form->BringToFront();
    }
    void warn(const QString &text) override { MessageDlg(text, mtWarning, TMsgDlgButtons(mbOK)); }
    bool isBeingDestroyed(QObject *) override { return false; }
};

FormUtilityReconcileWindows defaultReconcileWindows;
// Follows the same rule as currentUnionServices: null is replaced by the default, so
// ReconcileWindows() can be dereferenced directly.
yvqmain::ReconcileWindows *currentReconcileWindows = &defaultReconcileWindows;

} // namespace

// ---------------------------------------------------------------------------------------------
// Services of later subsystems

TUnionWindowServices::~TUnionWindowServices() = default;
void TUnionWindowServices::VerifyAddressAndApplyUpdates(TForm *) {}
void TUnionWindowServices::GetMemberRecord(TForm *, const QString &) {}
void TUnionWindowServices::UpdateButtonState(TForm *) {}
// The default answer is true because runMemberCommand deletes a window it has just created when
// this returns false. Answering false here would make every new member window vanish when no real
// service is installed.
bool TUnionWindowServices::HasMemberRecord(TForm *)
{
    return true;
}
std::optional<QStringList> TUnionWindowServices::AuthorizedDivisionNames()
{
    // The leading :: picks the free function. Without it the method would call itself without end.
    return ::AuthorizedDivisionNames();
}
// False means "not handled", and TCustomYvqMainForm::OpenDuesActivityForm then opens the payments
// window by class name.
bool TUnionWindowServices::OpenDuesActivityForm(TForm *)
{
    return false;
}
void TUnionWindowServices::SetUserDetails() {}
// Reports failure and leaves ExistingVersion as the caller passed it.
bool TUnionWindowServices::ShowDBMaintenance(bool, const QString &, const QString &, double &,
                                             double)
{
    return false;
}

// The chained class passes each call on to next, so a subclass overrides just the operations it
// takes over and the rest still reach the service behind it. next must be set before any call, as
// no method tests it.
void TChainedUnionWindowServices::VerifyAddressAndApplyUpdates(TForm *MemberForm)
{
    next->VerifyAddressAndApplyUpdates(MemberForm);
}
void TChainedUnionWindowServices::GetMemberRecord(TForm *MemberForm, const QString &TargetID)
{
    next->GetMemberRecord(MemberForm, TargetID);
}
void TChainedUnionWindowServices::UpdateButtonState(TForm *MemberForm)
{
    next->UpdateButtonState(MemberForm);
}
bool TChainedUnionWindowServices::HasMemberRecord(TForm *MemberForm)
{
    return next->HasMemberRecord(MemberForm);
}
std::optional<QStringList> TChainedUnionWindowServices::AuthorizedDivisionNames()
{
    return next->AuthorizedDivisionNames();
}
bool TChainedUnionWindowServices::OpenDuesActivityForm(TForm *MainWindow)
{
    return next->OpenDuesActivityForm(MainWindow);
}
void TChainedUnionWindowServices::SetUserDetails()
{
    next->SetUserDetails();
}
bool TChainedUnionWindowServices::ShowDBMaintenance(bool AdminMode, const QString &DatabaseName,
                                                    const QString &ModificationTableName,
                                                    double &ExistingVersion, double RequiredVersion)
{
    return next->ShowDBMaintenance(AdminMode, DatabaseName, ModificationTableName, ExistingVersion,
                                   RequiredVersion);
}

TUnionWindowServices *UnionWindowServices()
{
    return currentUnionServices;
}

// Keeps the bare pointer and takes no ownership: the object must stay alive until another one is
// set, and the one replaced is not deleted. Passing null restores the default services.
void SetUnionWindowServices(TUnionWindowServices *services)
{
    currentUnionServices = services ? services : &defaultUnionServices;
}

yvqmain::ReconcileWindows *ReconcileWindows()
{
    return currentReconcileWindows;
}

// Ownership is as in SetUnionWindowServices: the caller keeps the object alive, and null brings
// back the form utility version.
void SetReconcileWindows(yvqmain::ReconcileWindows *windows)
{
    currentReconcileWindows = windows ? windows : &defaultReconcileWindows;
}

// ---------------------------------------------------------------------------------------------
// Creation

TCustomYvqMainForm::TCustomYvqMainForm(QWidget *AOwner) : TCustomMainForm(AOwner)
{
    // The order of these three calls matters. The tool bars use MemberButtonPopup, Members1 and
    // other items made by the menus, and the tab band must enter ControlBarTop after FormsToolBar1
    // to stand to its right.
    buildLayerMenus();
    buildFormsToolbars();
    buildWindowTabs();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One start gives one tick. Timer1Timer starts it again itself while the window has not been
    // painted, so the 1 ms interval is also the pause between those attempts.
    Timer1->setSingleShot(true);
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this,
            [this] { RunGuarded(this, [this] { Timer1Timer(); }); });
}

TCustomYvqMainForm::~TCustomYvqMainForm()
{
    // Stopping the timer and clearing the flag makes SyncWindowTabs return at once if a late event
    // still reaches it while the window is being taken down.
    WindowTabsTimer->stop();
    FWindowTabsReady = false;
    // The client area reports activations while the window's children are hidden on the way
    // out; by then this layer is gone.
    if (ClientArea())
        ClientArea()->disconnect(this);
    // The handler chained before ours is the frame's own, which goes with this window.
    if (FWindowTabsHooked)
        Screen->OnActiveFormChange = {};
}

TNotifyEvent TCustomYvqMainForm::openByName(const QString &className, TWindowState state)
{
    // The name and state are captured by value because the handler outlives this call. The class
    // is looked up at each click, so a form type registered after the menus were built is still
    // found.
    return [this, className, state](TObject *) {
        const TFormType type = FindFormType(className);
        if (!type) {
            ShowMessage(custmain::SFeatureNotEnabled);
            return;
        }
        ShowForm(type, state);
    };
}

TNotifyEvent TCustomYvqMainForm::modalByName(const QString &className)
{
    // Like openByName, but the window runs modally and is deleted afterwards by RunModalForm.
    return [this, className](TObject *) { RunModalForm(className); };
}

void TCustomYvqMainForm::RunModalForm(const QString &className)
{
    const TFormType type = FindFormType(className);
    if (!type) {
        ShowMessage(custmain::SFeatureNotEnabled);
        return;
    }
    // The pointer clears itself if the form is deleted while it is modal, so the guard below then
    // deletes null, which does nothing. It must be declared before the guard, which refers to it
    // and runs first on the way out.
    QPointer<TForm> form = TFormUtility::CreateDefaultForm(type);
    const th::ScopeGuard free([&form] { delete form.data(); });
    if (form)
        form->ShowModal();
}

void TCustomYvqMainForm::refreshAdministratorCommands()
{
    // The windows refuse anyone else ("Only an administrator may use this window."): the role's
    // rights rows cannot open them.
    static const char *const heldBack = "AdministratorOnlyHeldBack";
    // With no database object the user counts as no administrator, so the commands are held back.
    const bool administrator = AppDB && AppDB->IsAdminRole();
    for (TMenuItem *item : {DeleteOldHistory1, GeneratedCodes1}) {
        if (!item)
            continue;
        // The property marks an item that was enabled and that this method disabled. When an
        // administrator's role returns, just the marked items are enabled again. An item already
        // disabled for another reason gets no mark, so it stays disabled after the role change.
        if (!administrator && item->Enabled()) {
            item->SetEnabled(false);
            item->setProperty(heldBack, true);
        } else if (administrator && item->property(heldBack).toBool()) {
            item->SetEnabled(true);
            item->setProperty(heldBack, false);
        }
    }
}

// Opens the window by class name and starts its search through the meta-object, so this layer
// needs no header of the form. The result is null when the class is not registered or when the
// search closed the window, so callers must test it.
TForm *TCustomYvqMainForm::OpenWithSearch(const QString &className, const char *searchMethod)
{
    const TFormType type = FindFormType(className);
    if (!type) {
        ShowMessage(custmain::SFeatureNotEnabled);
        return nullptr;
    }
    ClientUpdateLock lock(this);
    // A search that ends without a choice closes the window.
    QPointer<TForm> form = ShowForm(type);
    // Asks first whether the form has the method: "GetDirectoryRecord" becomes the signature
    // "GetDirectoryRecord(QString)", and indexOfMethod gives -1 when it is absent. The window then
    // simply stays open without a search.
    if (form && form->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(
                    (QByteArray(searchMethod) + "(QString)").constData())) >= 0)
        QMetaObject::invokeMethod(form, searchMethod,
                                  Q_ARG(QString, QStringLiteral("SEARCHANDGO")));
    return form;
}

// Creates the layer's items and stores them in members that later methods test or change. The
// frame must already have made Reports1, Tools1, File1 and Help1. Handlers capture this and read
// those members at click time, when the assignments here are long done.
void TCustomYvqMainForm::buildLayerMenus()
{
    TMenuItem *root = MainMenu->Items();
    auto hidden = [](TMenuItem *item) {
        item->SetVisible(false);
        return item;
    };
    auto disabled = [](TMenuItem *item) {
        item->SetEnabled(false);
        return item;
    };
    // Each insertion takes the place of Reports1 and pushes it one to the right, so the menus
    // appear in call order. With Reports1 at index 2, Financial goes to 2, Members to 3 and Other
    // to 4.
    auto topMenu = [&](const char *name, const QString &caption) {
        auto *item = new TMenuItem(this);
        item->setObjectName(QString::fromLatin1(name));
        item->SetCaption(caption);
        // The layer's menus stand between Edit and Reports.
        root->Insert(root->IndexOf(Reports1), item);
        return item;
    };
    // The name becomes the item's object name, by which openStartupForms later finds start-up
    // items with findChild. Renaming an item here can therefore break its start-up option without
    // any compile error.
    auto add = [this](TMenuItem *parent, const char *name, const QString &caption,
                      const QKeySequence &shortCut = {}, TNotifyEvent onClick = {}) {
        return addItem(parent, QString::fromLatin1(name), caption, shortCut, std::move(onClick));
    };
    auto open = [this](const char *className) {
        return openByName(QString::fromLatin1(className));
    };

    Dues1 = topMenu("Dues1", QStringLiteral("F&inancial"));
    PaymentsandActivities1 =
        add(Dues1, "PaymentsandActivities1", QStringLiteral("Payments"),
            QKeySequence(Qt::CTRL | Qt::Key_P), [this](TObject *) {
                RunGuardedCommand(PaymentsandActivities1, [this] { OpenDuesActivityForm(); });
            });
    Batches1 = add(Dues1, "Batches1", QStringLiteral("Ba&tches"), {}, [this](TObject *) {
        // openByName only builds a handler; the trailing (this) runs it at once, inside the guard.
        RunGuardedCommand(Batches1, [this] { openByName(QStringLiteral("TBatchNGoForm"))(this); });
    });
    BulkProcessing1 = add(Dues1, "BulkProcessing1", QStringLiteral("&Bulk Processing"));
    AutomaticActivities1 =
        add(BulkProcessing1, "AutomaticActivities1", QStringLiteral("Automatic &Activities..."), {},
            open("TAutoActivityChoiceForm"));
    AutomaticCharges1 =
        add(BulkProcessing1, "AutomaticCharges1", QStringLiteral("Automatic &Charges..."), {},
            open("TAutoChargeChoiceForm"));
    AutomaticChecks1 =
        add(BulkProcessing1, "AutomaticChecks1", QStringLiteral("Automatic C&hecks..."), {},
            open("TAutoCheckChoiceForm"));
    HistoryProcessing1 =
        add(BulkProcessing1, "HistoryProcessing1", QStringLiteral("&History Processing..."), {},
            open("TAutoHistoryChoiceForm"));
    ReportBatches1 = add(BulkProcessing1, "ReportBatches1", QStringLiteral("&Report Batches..."),
                         {}, open("TAutoReportChoiceForm"));
    DeleteChargesBatches1 =
        add(BulkProcessing1, "DeleteChargesBatches1", QStringLiteral("Delete Charges/Batches"), {},
            open("TChargesBatchesForm"));
    ApplyPayments1 = add(
        BulkProcessing1, "ApplyPayments1", QStringLiteral("Apply &Payments..."), {}, [](TObject *) {
            // Uses ShowFormModally directly instead of openByName, so the main window is blocked
            // until the form is closed.
            const TFormType type = FindFormType(QStringLiteral("TApplyPaymentsForm"));
            if (!type)
                ShowMessage(custmain::SFeatureNotEnabled);
            else
                TFormUtility::ShowFormModally(type);
        });
    Maintenance1 = add(Dues1, "Maintenance1", QStringLiteral("&Maintenance"));
    DeleteOldHistory1 = add(Maintenance1, "DeleteOldHistory1",
                            QStringLiteral("&Delete Old History"), {}, open("TDelOldHistoryForm"));

    MemberForms = topMenu("MemberForms", QStringLiteral("&Members"));
    Members1 = add(MemberForms, "Members1", QStringLiteral("Members"),
                   QKeySequence(Qt::CTRL | Qt::Key_M), [this](TObject *s) { MembersClick(s); });
    Member2 =
        add(MemberForms, "Member2", QStringLiteral("Member Form 2..."),
            QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M), [this](TObject *s) { Member2Click(s); });
    Merge1 = add(MemberForms, "Merge1", QStringLiteral("Merge..."), {},
                 modalByName(QStringLiteral("TMergeMemberForm")));
    Committees1 = add(MemberForms, "Committees1", QStringLiteral("&Committees..."), {},
                      open("TCommitteeChoiceForm"));
    Officers1 = add(MemberForms, "Officers1", QStringLiteral("&Officers..."), {},
                    open("TOfficeChoiceForm"));
    PoliticalDivisions1 =
        add(MemberForms, "PoliticalDivisions1", QStringLiteral("&Political Divisions..."), {},
            open("TDivisionChoiceForm"));
    Events1 =
        add(MemberForms, "Events1", QStringLiteral("E&vents..."), {}, open("TEventChoiceForm"));
    Skills1 =
        add(MemberForms, "Skills1", QStringLiteral("&Skills..."), {}, open("TSkillChoiceForm"));
    Codes1 = add(MemberForms, "Codes1", QStringLiteral("Co&des..."), {}, open("TCodeChoiceForm"));
    // Items wrapped in hidden() exist from the start, so their members are valid pointers, but
    // they take no room in the menu until something makes them visible.
    Education1 = hidden(add(MemberForms, "Education1", QStringLiteral("&Education"), {},
                            open("TEducationTreeForm")));
    EventOrganizing1 =
        hidden(add(MemberForms, "EventOrganizing1", QStringLiteral("Event Organizing..."), {},
                   open("TOrgEventChoiceForm")));
    // FormShow reveals this item and OnlineFormsConfig1 according to OnlineFormsVisibility.
    FormStack1 = hidden(add(MemberForms, "FormStack1", QStringLiteral("Online Forms"), {},
                            [this](TObject *s) { FormStack1Click(s); }));
    OnlineFormsConfig1 =
        hidden(add(MemberForms, "OnlineFormsConfig1", QStringLiteral("Online Forms Config"), {},
                   open("TFormstackConfigForm")));

    Others1 = topMenu("Others1", QStringLiteral("&Other"));
    Directory1 = add(Others1, "Directory1", QStringLiteral("&Directory..."), {}, [this](TObject *) {
        OpenWithSearch(QStringLiteral("TDirectoryForm"), "GetDirectoryRecord");
    });
    Reminders1 =
        add(Others1, "Reminders1", QStringLiteral("&Reminders..."), {}, open("TReminderForm"));
    ToDo1 = add(Others1, "ToDo1", QStringLiteral("&To Do..."), {}, open("TTaskForm"));
    Processes1 = add(Others1, "Processes1", QStringLiteral("Processes..."), {},
                     [this](TObject *s) { Processes1Click(s); });
    Verification1 = add(Others1, "Verification1", QStringLiteral("&Verification..."), {},
                        open("TAutoVerifyChoiceForm"));
    FlexImport1 = hidden(add(Others1, "FlexImport1", QStringLiteral("Flex Import"), {},
                             [this](TObject *s) { FlexImport1Click(s); }));
    ManageExternalEmails1 =
        hidden(add(Others1, "ManageExternalEmails1", QStringLiteral("Manage External Emails"), {},
                   open("TEmailSyncForm")));
    // The state is worked out at every opening of the menu, so Verification1 follows an option
    // changed during the session.
    connect(Others1->SubMenu(), &QMenu::aboutToShow, this, [this] { Others1Click(Others1); });

    StandardReports1 = add(Reports1, "StandardReports1", QStringLiteral("Standard &Reports..."),
                           QKeySequence(Qt::CTRL | Qt::Key_R), [this](TObject *) {
                               // Availability is tested again in the handler, because the command
                               // can also be started by its shortcut without the menu being
                               // opened.
                               if (ItemIsAvailable(StandardReports1))
                                   openByName(QStringLiteral("TReportManagerForm"))(this);
                           });
    // add() has no position argument, so an item that must stand elsewhere is taken out and
    // inserted again. Here it becomes the first entry of Reports.
    Reports1->Remove(StandardReports1);
    Reports1->Insert(0, StandardReports1);
    AutoLetters1 = add(Reports1, "AutoLetters1", QStringLiteral("&Auto Letters"), {},
                       open("TAutoLetterChoiceForm"));
    Reports1->Remove(AutoLetters1);
    // The index is read after the removal, so it is already the final position of CustomLabels1,
    // and adding 1 puts the item directly below it.
    Reports1->Insert(Reports1->IndexOf(CustomLabels1) + 1, AutoLetters1);

    ReminderSetup1 = add(Tools1, "ReminderSetup1", QStringLiteral("&Reminder Setup..."), {},
                         open("TReminderChoiceForm"));
    NoticeSetup1 = add(Tools1, "NoticeSetup1", QStringLiteral("&Notice Setup..."), {},
                       open("TNoticeChoiceForm"));
    GeneratedCodes1 = add(Tools1, "GeneratedCodes1", QStringLiteral("&Generated Codes..."), {},
                          open("TGeneratorChoiceForm"));
    // Opening a menu is where its commands' states are settled, after any role change.
    for (TMenuItem *menu : {Maintenance1, Tools1})
        connect(menu->SubMenu(), &QMenu::aboutToShow, this,
                [this] { refreshAdministratorCommands(); });
    ChargesandRates2 = add(Tools1, "ChargesandRates2", QStringLiteral("Flat Rate Charge Setup"), {},
                           open("TChargeEditForm"));
    // This command has no window behind it and answers with the message alone.
    Import1 = add(Tools1, "Import1", QStringLiteral("&Import"), {},
                  [](TObject *) { ShowMessage(custmain::SFeatureNotEnabled); });
    MailingExport1 = add(Tools1, "MailingExport1", QStringLiteral("Mailing &Export..."), {},
                         open("TAutoExportChoiceForm"));
    UpdatePoliticalDistrictTables1 =
        hidden(add(Tools1, "UpdatePoliticalDistrictTables1",
                   QStringLiteral("Update Political District Tables"), {},
                   modalByName(QStringLiteral("TUpdateDistrictDlg"))));
    ChargePropertyManager1 =
        add(Tools1, "ChargePropertyManager1", QStringLiteral("Charge Property Manager"), {},
            modalByName(QStringLiteral("TChargePropertyManagerDlg")));
    // Hidden together with its submenu until FormShow finds WebDuesEnabled switched on.
    WebSite1 = hidden(add(Tools1, "WebSite1", QStringLiteral("Web Site")));
    UserEdits1 = add(WebSite1, "UserEdits1", QStringLiteral("User Edits"), {},
                     modalByName(QStringLiteral("TWebModifyEditorForm")));
    DocumentManager1 = add(Tools1, "DocumentManager1", QStringLiteral("Document Manager"), {},
                           openByName(QStringLiteral("TAllDocumentManagerForm"), wsMaximized));

    ToolBars1 = add(File1, "ToolBars1", QStringLiteral("&ToolBars"));
    File1->Remove(ToolBars1);
    // Placed directly below Print Setup by the same remove and insert steps as the report items.
    File1->Insert(File1->IndexOf(PrintSetup1) + 1, ToolBars1);
    StandardToolbarItem = add(ToolBars1, "Standard1", QStringLiteral("Standard"), {},
                              [this](TObject *) { ToolbarToggleClick(StandardToolbarItem); });
    FormsToolbarItem = add(ToolBars1, "Forms1", QStringLiteral("Forms"), {},
                           [this](TObject *) { ToolbarToggleClick(FormsToolbarItem); });
    ZoomToolbarItem = add(ToolBars1, "Zoom1", QStringLiteral("Zoom"), {},
                          [this](TObject *) { ToolbarToggleClick(ZoomToolbarItem); });
    WindowTabs1 = add(ToolBars1, "WindowTabs1", QStringLiteral("Window Tabs"), {},
                      [this](TObject *s) { WindowTabs1Click(s); });
    // Matches FWindowTabsWanted, which FormCreate sets to true. WindowTabs1Click flips the flag
    // and copies it here.
    WindowTabs1->SetChecked(true);
    // The ticks are read from the bars each time the menu opens. ToolbarToggleClick relies on
    // this, as it flips the tick and then applies it to the bar.
    connect(ToolBars1->SubMenu(), &QMenu::aboutToShow, this, [this] { ToolBars1Click(ToolBars1); });

    ZBVRemoteAssistance1 =
        add(Help1, "ZBVRemoteAssistance1", QStringLiteral("Legacy ZWQ Remote Assistance"));
    AsAdminRecommended1 =
        add(ZBVRemoteAssistance1, "AsAdminRecommended1", QStringLiteral("As Admin(Recommended)"),
            {}, [this](TObject *s) { RemoteAssistanceClick(s); });
    AsCurrentUser1 = add(ZBVRemoteAssistance1, "AsCurrentUser1", QStringLiteral("As Current User"),
                         {}, [this](TObject *s) { RemoteAssistanceClick(s); });
    // Shown only when an address is configured; FormShow repeats the test.
    ZBVRemoteAssistance1->SetVisible(!remoteAssistanceUrl().isEmpty());

    MemberButtonPopup = new TPopupMenu(this);
    MemberButtonPopup->setObjectName(QStringLiteral("MemberButtonPopup"));
    TMenuItem *popupRoot = MemberButtonPopup->Items();
    // The same handler as the Members command, but with the pop-up item as sender, which
    // runMemberCommand hands on to ReEnableToolButton.
    Searchforamember1 = add(popupRoot, "Searchforamember1", QStringLiteral("Search for a member"),
                            {}, [this](TObject *s) { MembersClick(s); });
    Startanothermemberform1 =
        add(popupRoot, "Startanothermemberform1", QStringLiteral("Start another member form"), {},
            [this](TObject *s) { Member2Click(s); });
    Showmemberform1 = add(popupRoot, "Showmemberform1", QStringLiteral("Show member form"), {},
                          [this](TObject *s) { Showmemberform1Click(s); });
    // Has no handler, and is both hidden and disabled.
    Viewagroupofmembers1 = disabled(
        hidden(add(popupRoot, "Viewagroupofmembers1", QStringLiteral("View a group of members"))));
    // Copies the state of the menu commands just before the pop-up appears, so both offer the same
    // rights.
    connect(popupRoot->SubMenu(), &QMenu::aboutToShow, this,
            [this] { MemberButtonPopupPopup(MemberButtonPopup); });
}

void TCustomYvqMainForm::insertIntoBar(TPanel *bar, QWidget *widget)
{
    // In a bar without a box layout the widget is not placed; it stays a plain child of its
    // parent.
    auto *layout = qobject_cast<QBoxLayout *>(bar->layout());
    if (!layout)
        return;
    // Before the stretch that keeps the tool bars to the left.
    int at = layout->count();
    // Finds the first spacer. In a bar holding one tool bar and then a stretch, the index is 1, so
    // the new widget lands between them; a bar without a stretch gets it at the end.
    for (int i = 0; i < layout->count(); ++i) {
        if (layout->itemAt(i)->spacerItem()) {
            at = i;
            break;
        }
    }
    layout->insertWidget(at, widget);
}

void TCustomYvqMainForm::buildFormsToolbars()
{
    // One entry describes the same command twice: the legacy fields are for the button on
    // FormsToolbar, the others for the one on FormsToolBar1. Hint and image are shared.
    struct ButtonDef
    {
        const char *legacyName;
        const char *name;
        const char *legacyCaption;
        const char *caption;
        const char *hint;
        int image;
    };
    namespace tb = images::toolbar;
    // The order must match the arrays legacy and newer below, since the entries are joined by
    // index alone.
    const ButtonDef defs[] = {
        {"MemberTBItem", "MemberTB", "Members", "Members", "Open the member form", tb::Members},
        {"BatchTBItem", "BatchTB", "Batches", "Batches", "Open Batch Form", tb::Batches},
        {"PaymentTBItem", "PaymentTB", "Payments", "Payments", "Open the Payment Form",
         tb::Payments},
        {"StdReportsTBItem", "StdReportsTB", "Std Reports", "Std Reports", "Open Standard Reports",
         tb::StandardReports},
        {"CustReportsTBItem", "CustReportsTB", "Custom Reports", "Cust Reports",
         "Open Custom Reports", tb::CustomReports},
        {"OptionsTBItem", "OptionsTB", "Options", "Options", "Open Options Form", tb::Options},
    };
    // Both sets are always created. ImageMode 0 shows FormsToolbar in the upper dock and ImageMode
    // 1 shows FormsToolBar1 in the control bar.
    FormsToolbar = new TToolBar(TopTBDock);
    FormsToolbar->setObjectName(QStringLiteral("FormsToolbar"));
    FormsToolbar->SetShowCaptions(true);
    FormsToolbar->SetList(true);
    insertIntoBar(TopTBDock, FormsToolbar);
    FormsToolBar1 = new TToolBar(ControlBarTop);
    FormsToolBar1->setObjectName(QStringLiteral("FormsToolBar1"));
    FormsToolBar1->SetShowCaptions(true);
    insertIntoBar(ControlBarTop, FormsToolBar1);
    // Holds the addresses of the member pointers, so the loop can store each new button in its own
    // member.
    TToolButton **legacy[] = {&MemberTBItem,     &BatchTBItem,       &PaymentTBItem,
                              &StdReportsTBItem, &CustReportsTBItem, &OptionsTBItem};
    TToolButton **newer[] = {&MemberTB,     &BatchTB,       &PaymentTB,
                             &StdReportsTB, &CustReportsTB, &OptionsTB};
    // The 6 must equal the length of all three arrays. A seventh button needs an entry in defs,
    // legacy and newer, a change of this number, and a binding in SetupTBButtons.
    for (int i = 0; i < 6; ++i) {
        auto *item = new TToolButton(FormsToolbar);
        item->setObjectName(QString::fromLatin1(defs[i].legacyName));
        item->SetCaption(QString::fromLatin1(defs[i].legacyCaption));
        item->SetHint(QString::fromLatin1(defs[i].hint));
        item->SetImageIndex(defs[i].image);
        *legacy[i] = item;
        auto *button = new TToolButton(FormsToolBar1);
        button->setObjectName(QString::fromLatin1(defs[i].name));
        button->SetCaption(QString::fromLatin1(defs[i].caption));
        button->SetHint(QString::fromLatin1(defs[i].hint));
        button->SetImageIndex(defs[i].image);
        *newer[i] = button;
    }
    // The menu commands carry the same pictures as their buttons.
    Members1->SetImageIndex(tb::Members);
    Batches1->SetImageIndex(tb::Batches);
    PaymentsandActivities1->SetImageIndex(tb::Payments);
    StandardReports1->SetImageIndex(tb::StandardReports);
    // The Members buttons drop down the member pop-up (search, another member form, show).
    for (TToolButton *button : {MemberTBItem, MemberTB}) {
        button->SetStyle(tbsDropDown);
        button->SetDropdownMenu(MemberButtonPopup);
    }
    // Adds the two bars' visibility to the properties the frame already saves. This has to be done
    // before Timer1Timer calls Load, or those two would not be read back.
    ToolbarPropertySaver->SetItems(ToolbarPropertySaver->Items()
                                   << QStringLiteral("FormsToolbar.Visible")
                                   << QStringLiteral("FormsToolBar1.Visible"));
}

// Makes the band, a help line above a tab bar, and leaves it hidden. The tabs themselves come from
// SyncWindowTabs, which does nothing until FormShow has set FWindowTabsReady.
void TCustomYvqMainForm::buildWindowTabs()
{
    WindowTabsPanel = new TPanel(ControlBarTop);
    WindowTabsPanel->setObjectName(QStringLiteral("WindowTabsPanel"));
    WindowTabsPanel->SetCaption(windowtabs::SBandCaption);
    WindowTabsPanel->SetBevelOuter(0);
    auto *column = new QVBoxLayout(WindowTabsPanel);
    column->setContentsMargins(ScaleInteger(6), ScaleInteger(3), 0, 0);
    column->setSpacing(0);
    WindowTabsHelpLabel = new TLabel(WindowTabsPanel);
    WindowTabsHelpLabel->setObjectName(QStringLiteral("WindowTabsHelpLabel"));
    WindowTabsHelpLabel->SetCaption(windowtabs::SHelpText);
    WindowTabsHelpLabel->SetHint(windowtabs::SHelpHint);
    QFont small = WindowTabsHelpLabel->font();
    small.setPixelSize(ScaleInteger(11));
    small.setBold(false);
    WindowTabsHelpLabel->setFont(small);
    QPalette grey = WindowTabsHelpLabel->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    WindowTabsHelpLabel->setPalette(grey);
    column->addWidget(WindowTabsHelpLabel);
    WindowTabs = new QTabBar(WindowTabsPanel);
    WindowTabs->setObjectName(QStringLiteral("WindowTabs"));
    // A click on a tab must not take the keyboard focus; ActivateWindowTab gives it to the chosen
    // form.
    WindowTabs->setFocusPolicy(Qt::NoFocus);
    WindowTabs->setExpanding(false);
    // Captions are kept whole, and the scroll buttons reach the tabs that no longer fit.
    WindowTabs->setElideMode(Qt::ElideNone);
    WindowTabs->setUsesScrollButtons(true);
    WindowTabs->setDocumentMode(true);
    // Without tracking, move events arrive only while a button is held, and eventFilter could not
    // update the hint as the pointer passes over the tabs.
    WindowTabs->setMouseTracking(true);
    // PositionWindowTabsBand computes the same sum. The two parts are scaled separately in both
    // places so that rounding gives equal results; change them together.
    WindowTabs->setFixedHeight(ScaleInteger(26) + ScaleInteger(6));
    WindowTabs->installEventFilter(this);
    column->addWidget(WindowTabs);
    insertIntoBar(ControlBarTop, WindowTabsPanel);
    // The large factor gives the band the spare width of the row instead of the stretch beside it.
    if (auto *layout = qobject_cast<QBoxLayout *>(ControlBarTop->layout()))
        layout->setStretchFactor(WindowTabsPanel, 100);
    WindowTabsPanel->setMinimumWidth(ScaleInteger(150));
    WindowTabsPanel->SetVisible(false);
    // Uses the click signal and not the change of current tab, because SyncWindowTabs sets the
    // current tab itself and must not activate a window by doing so. A click on the tab that is
    // already current is reported too.
    connect(WindowTabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (FUpdatingWindowTabs)
            return;
        TForm *form = WindowTabForm(index);
        // The tab may be older than the last sync, its form closed or hidden since. The strip is
        // then brought up to date and nothing is activated.
        if (!form || !windowTabCandidates().contains(form))
            SyncWindowTabs();
        else
            ActivateWindowTab(index);
    });

    WindowTabsTimer = new QTimer(this);
    WindowTabsTimer->setObjectName(QStringLiteral("WindowTabsTimer"));
    // Twice a second is enough to pick up changes that come with no activation, such as a new
    // caption. refreshWindowTabsState starts and stops the timer.
    WindowTabsTimer->setInterval(500);
    connect(WindowTabsTimer, &QTimer::timeout, this, [this] { SyncWindowTabs(); });
    WindowTabsActionList = new TActionList(this);
    WindowTabsActionList->setObjectName(QStringLiteral("WindowTabsActionList"));
}

void TCustomYvqMainForm::FormCreate()
{
    // Set before the frame's FormCreate, so any override of this class that reads these fields
    // during that call finds them set.
    FWindowTabsWanted = true;
    FWindowTabsHintIndex = -1;
    TCustomMainForm::FormCreate();
    SetToolbuttonFlagFalse();
    for (int tag = 1; tag <= windowtabs::ShortcutCount; ++tag) {
        auto *action = new TAction(this);
        action->setObjectName(windowtabs::SShortcutActionName + QString::number(tag));
        action->SetCaption(windowtabs::SShortcutActionCaption + QString::number(tag));
        action->SetTag(tag);
        // Key codes of the digits are consecutive, so tag 3 gives Ctrl+3. This holds for tags 1 to
        // 9 only: Key_0 + 10 is the colon key, so ShortcutCount must not exceed 9.
        action->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + tag)));
        action->setShortcutContext(Qt::WindowShortcut);
        // Stays disabled until the band is visible, so that Ctrl and a digit are not taken up
        // while there are no tabs to choose from.
        action->SetEnabled(false);
        action->OnExecute = [this, tag](TObject *) { WindowTabShortcutExecute(tag); };
        WindowTabsActionList->Add(action);
        // The action list is for switching all shortcuts together; Qt needs the action on a widget
        // as well before its shortcut can fire.
        addAction(action);
    }
    if (auto *preview = findChild<TMenuItem *>(QStringLiteral("UserExportPreview1")))
        preview->SetCaption(QStringLiteral("Preview"));
    // Activation syncs the strip at once instead of at the next timer tick. The destructor cuts
    // this connection.
    if (ClientArea())
        connect(ClientArea(), &QMdiArea::subWindowActivated, this, [this] { SyncWindowTabs(); });
}

void TCustomYvqMainForm::FormDestroy()
{
    // Syncing ends before the frame takes down its own parts. The cleared flag, together with
    // ShowFormComplete, also makes KeepMemberAndDuesReconciled return early.
    WindowTabsTimer->stop();
    FWindowTabsReady = false;
    TCustomMainForm::FormDestroy();
}

// ---------------------------------------------------------------------------------------------
// Virtual operations

void TCustomYvqMainForm::AddOptionsToValidationList()
{
    TCustomMainForm::AddOptionsToValidationList();
    // Without an options object the list keeps just what the frame has added.
    TzbvOptions *options = MainOptions();
    if (!options)
        return;
    for (const char *name :
         {"StandardReportDirectory", "CustomReportDirectory", "AddedReportDirectory",
          "BackupFolderLocalName", "DocumentSearchDirectory", "DocumentStorageDirectory",
          "ExportFormatDirectory", "ImportExportDirectory", "LabelDirectory",
          "LabelTemplateDirectory", "PhotoStorageDirectory", "QueryDirectory",
          "ReportDataTemplateDirectory"})
        options->AddToValidationList(QString::fromLatin1(name));
}

void TCustomYvqMainForm::SetupTBButtons()
{
    TCustomMainForm::SetupTBButtons();
    // Ties one command to its button in either set and to the top menu it belongs to.
    struct Binding
    {
        TToolButton *legacy;
        TToolButton *button;
        TMenuItem *item;
        TMenuItem *top;
    };
    const Binding bindings[] = {
        {MemberTBItem, MemberTB, Members1, MemberForms},
        {PaymentTBItem, PaymentTB, PaymentsandActivities1, Dues1},
        {BatchTBItem, BatchTB, Batches1, Dues1},
        {StdReportsTBItem, StdReportsTB, StandardReports1, Reports1},
        {CustReportsTBItem, CustReportsTB, CustomReports1, Reports1},
        {OptionsTBItem, OptionsTB, Options1, Tools1},
    };
    // Sets up just the buttons of the set in use, each from its menu item and top menu.
    for (const Binding &binding : bindings) {
        if (ImageMode == 1)
            SetUpTBButton(binding.button, binding.item, binding.top);
        else
            SetUpLegacyButton(binding.legacy, binding.item, binding.top);
    }
}

void TCustomYvqMainForm::ResizeToolbars()
{
    TCustomMainForm::ResizeToolbars();
    if (ImageMode == 1) {
        // Runs after the frame has sized its own bars. The bar is then widened if its limit is too
        // small: with a limit of 400 and a need of 420 it is fixed at 420, while a limit of 500 is
        // left alone.
        ResizeToolbar(FormsToolBar1);
        // Qt's tool bar needs its margins and handle beside the buttons; less would fold the
        // last buttons into the overflow arrow.
        const int needed = FormsToolBar1->sizeHint().width();
        if (FormsToolBar1->maximumWidth() < needed)
            FormsToolBar1->setFixedWidth(needed);
    }
    // Comes last because the band is placed from the bars' final geometry.
    PositionWindowTabsBand();
}

void TCustomYvqMainForm::SetToolBarVisibility()
{
    TCustomMainForm::SetToolBarVisibility();
    FormsToolbar->SetVisible(ImageMode == 0);
    FormsToolBar1->SetVisible(ImageMode == 1);
    // The band needs both the user's wish and a suitable ImageMode; the helper decides from the
    // two. refreshWindowTabsState uses the same call, so the results agree.
    const bool band = windowtabs::WindowTabsBandVisible(FWindowTabsWanted, ImageMode);
    WindowTabsPanel->SetVisible(band);
    for (int i = 0; i < WindowTabsActionList->ActionCount(); ++i)
        WindowTabsActionList->Actions(i)->SetEnabled(band);
    // Must follow the visibility changes above, as it picks its target by whether FormsToolbar is
    // hidden.
    moveDebugBox();
}

void TCustomYvqMainForm::moveDebugBox()
{
    // isHidden tells whether the bar itself was hidden, whatever its parents' state, so the choice
    // is also right before the main window is on screen.
    TPanel *target = !FormsToolbar->isHidden() ? TopTBDock : ControlBarTop;
    if (cbDebug->parentWidget() == target)
        return;
    // Qt hides a widget when its parent changes, so the state is noted first and restored at the
    // end.
    const bool visible = !cbDebug->isHidden();
    cbDebug->setParent(target);
    if (auto *layout = qobject_cast<QBoxLayout *>(target->layout()))
        layout->addWidget(cbDebug);
    cbDebug->setVisible(visible);
}

void TCustomYvqMainForm::SetAllToolbarImages()
{
    TCustomMainForm::SetAllToolbarImages();
    // Only the set in use gets its images.
    SetToolbarImages(ImageMode == 1 ? FormsToolBar1 : FormsToolbar);
}

// ---------------------------------------------------------------------------------------------
// The first show and the start-up forms

void TCustomYvqMainForm::FormShow()
{
    TCustomMainForm::FormShow();
    // The menus refresh these commands when they open; this call settles them before any menu has
    // been opened.
    refreshAdministratorCommands();
    // From here on SyncWindowTabs may run, provided the band is shown.
    FWindowTabsReady = true;
    ResetShowFlag();
    // Emptied first, so that showing the window again does not enter a type twice.
    HeaderTypes.clear();
    const std::pair<const char *, TzbvHeaderType> headers[] = {{"ShowMemberID", htID},
                                                               {"ShowMemberName", htName},
                                                               {"ShowMemberBook", htBook},
                                                               {"ShowMemberStatus", htStatus},
                                                               {"ShowMemberType", htType}};
    // The list keeps the order of the table: with only ShowMemberStatus and ShowMemberID on, it is
    // htID and then htStatus.
    for (const auto &[option, type] : headers) {
        if (OptionOn(QString::fromLatin1(option)))
            HeaderTypes << type;
    }

    // Visibility comes first, then images, then buttons. The check that follows needs to know
    // which buttons are still shown after SetupTBButtons.
    SetToolBarVisibility();
    SetAllToolbarImages();
    SetupTBButtons();
    TToolBar *forms = ImageMode == 1 ? FormsToolBar1 : FormsToolbar;
    bool anyButton = false;
    for (TToolButton *button : forms->findChildren<TToolButton *>())
        anyButton = anyButton || !button->isHidden();
    // Hides a bar on which no button is left. It cannot bring back a bar that SetToolBarVisibility
    // has hidden, because both conditions must hold.
    forms->SetVisible(!forms->isHidden() && anyButton);
    ResizeToolbars();

    if (OptionOn(QStringLiteral("WebDuesEnabled"))) {
        WebSite1->SetVisible(true);
        WebSite1->SetEnabled(true);
    }
    const QString helpFolder = OptionText(QStringLiteral("HelpFileDirectory"));
    if (!helpFolder.isEmpty()) {
        const QString folder = IncludeTrailingPathDelimiter(helpFolder);
        // Both help files go into one string, separated by a semicolon. For the folder "H/" it
        // reads "H/KQBUSER.CHM;H/KZWUSER.CHM", so the delimiter at the end of folder is needed.
        QorlDataModel().SetHelpFile(folder + QStringLiteral("KQBUSER.CHM;") + folder +
                                    QStringLiteral("KZWUSER.CHM"));
    }
    ManageExternalEmails1->SetVisible(OptionOn(QStringLiteral("EnableExternalEmailMgmt")));

    // RunStartupForms tests this flag and clears it, so it must be set before the call below.
    IsFirstTime = true;
    if (auto *options = qobject_cast<TCustomYvqMainOptionForm *>(MainOptionForm.data()))
        options->IsFirstTime = true;
    RunStartupForms();

    const yvqmain::OnlineFormItems online =
        yvqmain::OnlineFormsVisibility(OptionExists(QStringLiteral("FormStackEnabled")),
                                       OptionOn(QStringLiteral("FormStackEnabled")), IsSysdba());
    // These two tests only reveal items; a false answer leaves the item as it is.
    if (online.onlineForms)
        FormStack1->SetVisible(true);
    if (online.config)
        OnlineFormsConfig1->SetVisible(true);
    // The document manager follows the rights on members: it appears only if the menu and its
    // Members command are visible and that command is enabled.
    DocumentManager1->SetVisible(MemberForms->Visible() && Members1->Visible() &&
                                 Members1->Enabled());
    ZBVRemoteAssistance1->SetVisible(!remoteAssistanceUrl().isEmpty());

    // Hooks once, however often the window is shown. A second round would store our own handler as
    // the previous one, and windowTabsActiveFormChange would then call itself without end.
    if (!FWindowTabsHooked) {
        FPrevActiveFormChange = Screen->OnActiveFormChange;
        Screen->OnActiveFormChange = [this](TObject *Sender) {
            windowTabsActiveFormChange(Sender);
        };
        FWindowTabsHooked = true;
    }
    // Placed after the flag, the bars and the hook are ready, because it positions the band, fills
    // the tabs and starts the timer.
    refreshWindowTabsState();
}

void TCustomYvqMainForm::RunStartupForms()
{
    // Called even when the tests below end the method.
    BeforeRunStartupForms();
    if (!IsFirstTime || !MainOptionForm)
        return;
    PeriodStartupOK = true;
    // The forms are not opened here. The timer lets FormShow finish and the event loop run first.
    Timer1->start();
    IsFirstTime = false;
}

bool TCustomYvqMainForm::startupTimerWaitsForPaint()
{
    constexpr int MaximumWaitMs = 1000;
    QWindow *window = windowHandle();
    // There is no waiting without a native window, or while it is hidden or minimized, since it
    // might not be exposed for a long time. An exposed window needs no wait either.
    if (!window || !isVisible() || isMinimized() || window->isExposed())
        return false;
    // Started at the first wait and not reset, so the limit covers all attempts together: at 999
    // ms the timer is started once more, at 1000 ms the start-up goes on unpainted.
    if (!m_startupTimerWait.isValid())
        m_startupTimerWait.start();
    return m_startupTimerWait.elapsed() < MaximumWaitMs;
}

void TCustomYvqMainForm::Timer1Timer()
{
    Timer1->stop();
    // The window paints as it is exposed, so the start-up forms and checks come after the user
    // sees it.
    if (startupTimerWaitsForPaint()) {
        Timer1->start();
        return;
    }
    StartupTraceMark(QStringLiteral("main window start-up timer"));
    // The steps are gathered as functions and handed to RunStartupTimer, which decides the order
    // and whether each one runs. Apart from skipPeriodCheck, which is evaluated right here,
    // nothing happens until that call.
    yvqmain::StartupTimerSteps steps;
    steps.loadToolbarPositions = [this] {
        try {
            ToolbarPropertySaver->Load();
        } catch (const Exception &) {
            // Positions that cannot be read keep the designed ones.
        }
    };
    steps.readResourceLimits = [this] {
        // The present value doubles as the default, so a missing option changes nothing.
        MinResources = OptionInteger(QStringLiteral("MinimumResources"), MinResources);
    };
    steps.skipPeriodCheck = SkipPeriodCheck();
    steps.periodStartup = [this] {
        auto *options = qobject_cast<TCustomMainOptionForm *>(MainOptionForm.data());
        // Without an option form there is no period work to do, and the step counts as passed.
        return options ? options->PeriodStartup(true) : true;
    };
    steps.autoStart = [this] {
        if (auto *options = qobject_cast<TCustomYvqMainOptionForm *>(MainOptionForm.data()))
            options->AutoStart();
    };
    // AfterStartupForms belongs to this step, so it runs only if the forms were opened without an
    // exception.
    steps.openStartupForms = [this] {
        openStartupForms();
        AfterStartupForms();
    };
    yvqmain::RunStartupTimer(steps, PeriodStartupOK);
}

void TCustomYvqMainForm::openStartupForms()
{
    for (const yvqmain::StartupForm &entry : yvqmain::StartupForms) {
        auto *item = findChild<TMenuItem *>(QString::fromLatin1(entry.itemName));
        // An entry is opened only if its menu item exists under that name, its option is on and
        // the item is available to this user. Otherwise it is passed over in silence.
        if (!item || !OptionOn(QString::fromLatin1(entry.option)) || !ItemIsAvailable(item))
            continue;
        if (item == Processes1) {
            // With the main window as sender, an empty scan stays quiet.
            if (item->OnClick)
                item->OnClick(this);
        } else {
            item->Click();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Window tabs

bool TCustomYvqMainForm::WindowTabsBandShown() const
{
    // Tests the panel's own hidden flag, so the answer does not depend on the main window being on
    // screen.
    return WindowTabsPanel && !WindowTabsPanel->isHidden() && ImageMode == 1;
}

QList<TForm *> TCustomYvqMainForm::windowTabCandidates() const
{
    QList<TForm *> candidates;
    for (TForm *child : MDIChildren()) {
        // Only visible child windows get a tab; hidden ones lose theirs at the next sync.
        if (child != this && child->isVisible() && child->FormStyle() == fsMDIChild)
            candidates << child;
    }
    return candidates;
}

TForm *TCustomYvqMainForm::WindowTabForm(int index) const
{
    // Gives null for an index out of range, including the -1 that tabAt returns beside the tabs,
    // and for a form already destroyed, whose pointer has cleared itself.
    return index >= 0 && index < m_tabForms.size() ? m_tabForms.at(index).data() : nullptr;
}

// Brings the tab bar and m_tabForms into line with the open windows: it removes stale tabs,
// appends new ones, corrects the captions and marks the active window. Tabs that remain keep their
// order, so they do not jump when another window is activated.
void TCustomYvqMainForm::SyncWindowTabs()
{
    if (FUpdatingWindowTabs || !FWindowTabsReady || !WindowTabsBandShown())
        return;
    // Blocks nested calls while the tabs are in flux. The old value returns on leaving the method,
    // even through an exception.
    QScopedValueRollback<bool> updating(FUpdatingWindowTabs, true);
    const QList<TForm *> candidates = windowTabCandidates();
    bool changed = false;
    // Runs from the end so that a removal does not shift entries still to be checked. Tab and list
    // entry are removed together, since both are addressed by the same index.
    for (int i = int(m_tabForms.size()) - 1; i >= 0; --i) {
        if (!m_tabForms.at(i) || !candidates.contains(m_tabForms.at(i).data())) {
            WindowTabs->removeTab(i);
            m_tabForms.removeAt(i);
            changed = true;
        }
    }
    // New windows are added from the end of the candidate list. If it holds C, B, A and there are
    // no tabs yet, the strip becomes A, B, C.
    for (auto it = candidates.crbegin(); it != candidates.crend(); ++it) {
        bool present = false;
        for (const QPointer<TForm> &form : m_tabForms)
            present = present || form.data() == *it;
        if (present)
            continue;
        // Taken before the append, so it is the index of the new tab. The number given here
        // assumes this tab is the last; the loop below corrects it once the count is final.
        const int index = int(m_tabForms.size());
        m_tabForms.append(*it);
        WindowTabs->addTab(windowtabs::WindowTabCaption(
            (*it)->Caption(), (*it)->objectName(), windowtabs::WindowTabNumber(index, index + 1)));
        changed = true;
    }
    const int count = int(m_tabForms.size());
    for (int i = 0; i < count; ++i) {
        // Not null, since the first loop dropped the entries whose form is gone.
        TForm *form = m_tabForms.at(i);
        const QString caption = windowtabs::WindowTabCaption(form->Caption(), form->objectName(),
                                                             windowtabs::WindowTabNumber(i, count));
        // Text is set only when it differs, because this runs twice a second and each change would
        // make the tab bar lay itself out again. Closing an earlier window renumbers the tabs
        // after it here.
        if (WindowTabs->tabText(i) != caption) {
            WindowTabs->setTabText(i, caption);
            changed = true;
        }
    }
    // If no listed form is active, the current tab stays where it was.
    TForm *active = ActiveMDIChild();
    for (int i = 0; i < count; ++i) {
        if (m_tabForms.at(i).data() == active) {
            WindowTabs->setCurrentIndex(i);
            break;
        }
    }
    // The tab under the pointer may now stand for another form. Resetting the index makes the next
    // mouse move rebuild the hint even if the position is the same.
    if (changed)
        FWindowTabsHintIndex = -1;
}

void TCustomYvqMainForm::ActivateWindowTab(int index)
{
    TForm *form = WindowTabForm(index);
    // The check is repeated because a form can close or hide between the last sync and this call.
    if (!form || !windowTabCandidates().contains(form))
        return;
    if (QMdiSubWindow *window = form->SubWindow()) {
        // A minimized window is restored first; activating it alone would leave it as an icon.
        if (window->isMinimized())
            window->showNormal();
        if (ClientArea())
            ClientArea()->setActiveSubWindow(window);
    }
    // Focus goes to the form only if it can accept it.
    if (form->isEnabled() && form->focusPolicy() != Qt::NoFocus)
        form->setFocus();
}

void TCustomYvqMainForm::WindowTabShortcutExecute(int tag)
{
    if (!WindowTabsBandShown())
        return;
    // The tabs are synced first, so that the number is applied to the windows open now and not to
    // those of the last tick.
    SyncWindowTabs();
    const int index = windowtabs::WindowTabForShortcut(tag, int(m_tabForms.size()));
    // A negative index means that no tab belongs to this shortcut.
    if (index >= 0)
        ActivateWindowTab(index);
}

void TCustomYvqMainForm::windowTabsActiveFormChange(TObject *Sender)
{
    // The frame's own handler goes first; it was stored by FormShow when ours took its place.
    if (FPrevActiveFormChange)
        FPrevActiveFormChange(Sender);
    SyncWindowTabs();
}

void TCustomYvqMainForm::WindowTabs1Click(TObject *)
{
    // Keeps the user's wish, which is separate from whether the band can be shown in the present
    // ImageMode.
    FWindowTabsWanted = !FWindowTabsWanted;
    WindowTabs1->SetChecked(FWindowTabsWanted);
    refreshWindowTabsState();
}

void TCustomYvqMainForm::refreshWindowTabsState()
{
    const bool band = windowtabs::WindowTabsBandVisible(FWindowTabsWanted, ImageMode);
    WindowTabsPanel->SetVisible(band);
    for (int i = 0; i < WindowTabsActionList->ActionCount(); ++i)
        WindowTabsActionList->Actions(i)->SetEnabled(band);
    // The timer runs only while the band is visible and the window is ready, so hidden tabs cost
    // nothing.
    if (band && FWindowTabsReady)
        WindowTabsTimer->start();
    else
        WindowTabsTimer->stop();
    if (band && FWindowTabsReady) {
        // Placed before the tabs are filled, as both calls need the panel already made visible
        // above.
        PositionWindowTabsBand();
        SyncWindowTabs();
    }
}

void TCustomYvqMainForm::PositionWindowTabsBand()
{
    if (!FWindowTabsReady || !WindowTabsBandShown())
        return;
    // The band sits in the control bar's row right of the tool bars; its height follows the
    // tallest of them, but never below the tab strip with its help line.
    QList<QRect> bars;
    // Only direct children count, and hidden bars are left out because their old geometry would
    // distort the result.
    for (TToolBar *bar : ControlBarTop->findChildren<TToolBar *>(Qt::FindDirectChildrenOnly)) {
        if (!bar->isHidden())
            bars << bar->geometry();
    }
    const int tabsHeight = ScaleInteger(26) + ScaleInteger(6);
    const QRect place = windowtabs::PlaceWindowTabsBand(
        bars, ScaleInteger(14), tabsHeight + WindowTabsHelpLabel->sizeHint().height(),
        ScaleInteger(150), ScaleInteger(2), ScaleInteger(54));
    // Only the height of the computed place is used. Position and width come from the bar's
    // layout.
    WindowTabsPanel->setMinimumHeight(place.height());
    SizeWindowTabsBand();
}

void TCustomYvqMainForm::SizeWindowTabsBand()
{
    // The control bar's layout gives the band the rest of the row (less the debug box when it
    // sits on the same bar); the band never gets narrower than this.
    WindowTabsPanel->setMinimumWidth(ScaleInteger(150));
}

void TCustomYvqMainForm::resizeEvent(QResizeEvent *event)
{
    TCustomMainForm::resizeEvent(event);
    // The bars' geometry may have changed with the new size, so the band is measured again.
    PositionWindowTabsBand();
    // Once the client area has taken its new size, the child windows that no longer fit are
    // brought back inside it, their buttons within reach.
    QTimer::singleShot(0, this, [this] {
        if (ClientArea())
            for (QMdiSubWindow *sub : ClientArea()->subWindowList())
                if (auto *form = qobject_cast<TForm *>(sub->widget()))
                    form->FitIntoClientArea();
    });
}

bool TCustomYvqMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == WindowTabs) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A middle click closes the form under the pointer. The release is consumed even
            // beside the tabs, where WindowTabForm gives null and nothing closes.
            if (mouse->button() == Qt::MiddleButton) {
                if (TForm *form = WindowTabForm(WindowTabs->tabAt(mouse->position().toPoint())))
                    form->Close();
                return true;
            }
        } else if (event->type() == QEvent::MouseMove) {
            const int index =
                WindowTabs->tabAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            // The hint is rebuilt only when the pointer reaches another tab, or after
            // SyncWindowTabs has reset the index. Beside the tabs the index is -1 and the hint
            // becomes empty.
            if (index != FWindowTabsHintIndex) {
                FWindowTabsHintIndex = index;
                TForm *form = WindowTabForm(index);
                const QString hint =
                    form ? windowtabs::WindowTabHint(
                               form->Caption(),
                               windowtabs::WindowTabNumber(index, int(m_tabForms.size())))
                         : QString();
                // By the usual convention a hint may hold two parts, as in "short|long": the first
                // serves as the tool tip, the second as the status text.
                WindowTabs->setToolTip(GetShortHint(hint));
                WindowTabs->setStatusTip(GetLongHint(hint));
            }
        }
    }
    return TCustomMainForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Services

void TCustomYvqMainForm::KeepMemberAndDuesReconciled(TForm *SenderForm, bool Saving,
                                                     int MemberTableID, bool Editing)
{
    // FWindowTabsReady is false before the first show as well, so ShowFormComplete is needed to
    // tell the end of the window from its beginning.
    if (!FWindowTabsReady && ShowFormComplete)
        return; // the main window is being destroyed
    if (!SenderForm)
        return;
    // FReconcile is passed to every call and so carries the state from one to the next. The sender
    // is identified by its class name, which spares this layer the form's type.
    yvqmain::KeepMemberAndDuesReconciled(FReconcile, *ReconcileWindows(), SenderForm,
                                         ClassNameOf(SenderForm->metaObject()), Saving,
                                         MemberTableID, Editing);
}

void TCustomYvqMainForm::OpenDuesActivityForm()
{
    // An installed service may open the window in its own way; true means it has done so.
    if (UnionWindowServices()->OpenDuesActivityForm(this))
        return;
    openByName(yvqmain::SPaymentsFormClass)(this);
}

namespace {
/// Runs an automatic activity or charge of the choice window's list by its code.
void runAutoEntry(TForm *owner, const QString &formClass, const char *datasetName,
                  const QString &codeField, const char *buttonName, const QString &code,
                  const QString &notSetUp)
{
    const TFormType type = FindFormType(formClass);
    if (!type) {
        ShowMessage(custmain::SFeatureNotEnabled);
        return;
    }
    // The form is never shown. It only serves to run its own button code, and the pointer deletes
    // it on every way out, including the exceptions below.
    std::unique_ptr<TForm> form(TFormUtility::CreateDefaultForm(type));
    Q_UNUSED(owner);
    auto *list = form->findChild<TDataSet *>(QString::fromLatin1(datasetName));
    if (!list)
        throw Exception(notSetUp);
    // Declared after the form, so the list is closed before the form that holds it is deleted. It
    // also covers a failure in Open.
    const th::ScopeGuard close([list] { list->Close(); });
    list->Open();
    // No locate options are given, so the code must match in full and in case.
    if (!list->Locate(codeField, code, {}))
        throw Exception(notSetUp);
    // The form's list view is moved to the same entry as the dataset, so both point at the
    // requested code when the button is clicked.
    if (auto *view = form->findChild<QListWidget *>(QStringLiteral("DBListViewer"))) {
        const auto found = view->findItems(code, Qt::MatchExactly);
        if (!found.isEmpty())
            view->setCurrentItem(found.first());
    }
    // click() runs the button's handler before it returns, so the form and the open list are still
    // there while the work is done.
    if (auto *button = form->findChild<QAbstractButton *>(QString::fromLatin1(buttonName)))
        button->click();
}
} // namespace

void TCustomYvqMainForm::RunMeAnAutoActivity(const QString &MyAutoActivityCode)
{
    // The dataset, field and button names must match the choice form's own. A dataset that is not
    // found and a code that is not in it raise the same "not set up" exception.
    runAutoEntry(this, QStringLiteral("TAutoActivityChoiceForm"), "AutoActivityLookupSDS",
                 QStringLiteral("AUTO_ACTIVITY_CODE"), "ActivityTB", MyAutoActivityCode,
                 yvqmain::AutoActivityNotSetUp(MyAutoActivityCode));
}

void TCustomYvqMainForm::RunMeAnAutoCharge(const QString &MyAutoChargeCode)
{
    // Same path as the automatic activity, with the names used by the charge window.
    runAutoEntry(this, QStringLiteral("TAutoChargeChoiceForm"), "AutoChargeLookupSDS",
                 QStringLiteral("AUTO_CHARGE_CODE"), "ChargeTB", MyAutoChargeCode,
                 yvqmain::AutoChargeNotSetUp(MyAutoChargeCode));
}

void TCustomYvqMainForm::PrinterControlTestPrint(const QString &JobType, int, int, QObject *,
                                                 QObject *)
{
    // Only the screen print job is tested here; other job types are left without any action.
    if (JobType != yvqmain::SScreenPrintsJob)
        return;
    const QString option = QStringLiteral("SpecialFormPrinting");
    auto setSpecial = [&option](bool on) {
        // An option that does not exist is not created, and both attempts then print the same way.
        if (OptionExists(option))
            GlobalOptionByName(option)->SetAsString(on ? QStringLiteral("True")
                                                       : QStringLiteral("False"));
    };
    // Tries ordinary printing first. A Yes ends here with the option at False. Otherwise it is set
    // to True and the form is printed again; the option then stays at True whatever the second
    // answer is, and a No only adds the message.
    setSpecial(false);
    PrintForm1->Click();
    if (MessageDlg(yvqmain::SDidFormPrint, mtConfirmation, TMsgDlgButtons(mbYes | mbNo)) == mrYes)
        return;
    setSpecial(true);
    PrintForm1->Click();
    if (MessageDlg(yvqmain::SDidFormPrintThisTime, mtConfirmation, TMsgDlgButtons(mbYes | mbNo)) ==
        mrNo)
        ShowMessage(yvqmain::SContactAdministrator);
}

// ---------------------------------------------------------------------------------------------
// Commands

void TCustomYvqMainForm::MembersClick(TObject *Sender)
{
    RunGuardedCommand(Members1, [this, Sender] { runMemberCommand(Sender); });
}

void TCustomYvqMainForm::runMemberCommand(TObject *Sender)
{
    // Re-enables the tool button on every way out, including the early returns and exceptions.
    const th::ScopeGuard reEnable([this, Sender] { ReEnableToolButton(Sender); });
    const TFormType type = FindFormType(yvqmain::SMemberFormClass);
    if (!type) {
        ShowMessage(custmain::SFeatureNotEnabled);
        return;
    }
    ClientUpdateLock lock(this);
    bool created = false;
    // created tells whether this call made the window or found one already open. Only a window
    // made here may be deleted at the end.
    QPointer<TForm> form = TFormUtility::CreateOrShowForm(type, wsNormal, true, created);
    if (!form)
        return;
    TUnionWindowServices *services = UnionWindowServices();
    // Pending edits are dealt with before the search loads another member. Each of these calls may
    // close the window, so the pointer, which then clears itself, is tested before every next
    // step.
    services->VerifyAddressAndApplyUpdates(form);
    if (form)
        services->GetMemberRecord(form, QStringLiteral("SEARCHANDGO"));
    if (form)
        services->UpdateButtonState(form);
    // A window this command made stays only when the search found a member.
    if (created && form && !services->HasMemberRecord(form))
        delete form.data();
}

void TCustomYvqMainForm::Member2Click(TObject *)
{
    // The pop-up and the shortcut also lead here, so the command's availability is tested in the
    // handler itself.
    if (!ItemIsAvailable(Member2))
        return;
    const TFormType type = FindFormType(QStringLiteral("TMemberForm2"));
    if (!type) {
        ShowMessage(custmain::SFeatureNotEnabled);
        return;
    }
    // Unlike runMemberCommand, this keeps the window even if the search ends without a member.
    QPointer<TForm> form = ShowForm(type);
    TUnionWindowServices *services = UnionWindowServices();
    if (form)
        services->VerifyAddressAndApplyUpdates(form);
    if (form)
        services->GetMemberRecord(form, QStringLiteral("SEARCHANDGO"));
    if (form)
        services->UpdateButtonState(form);
}

void TCustomYvqMainForm::Showmemberform1Click(TObject *Sender)
{
    // An open member window is only brought forward, with its record left as it is. The search
    // starts only when there is none.
    if (TForm *form = TFormUtility::GetForm(yvqmain::SMemberFormClass))
        form->BringToFront();
    else
        MembersClick(Sender);
}

void TCustomYvqMainForm::MemberButtonPopupPopup(TObject *)
{
    // The pop-up entries have no rights of their own and mirror Members1 and Member2.
    Searchforamember1->SetEnabled(Members1->Enabled());
    Searchforamember1->SetVisible(Members1->Visible());
    Startanothermemberform1->SetEnabled(Member2->Enabled());
    Startanothermemberform1->SetVisible(Member2->Visible());
}

void TCustomYvqMainForm::Processes1Click(TObject *Sender)
{
    const TFormType type = FindFormType(QStringLiteral("TProcessForm"));
    if (!type) {
        // The message is for a user who chose the command. At start-up the main window is the
        // sender, and a missing form type is passed over quietly.
        if (Sender == Processes1)
            ShowMessage(custmain::SFeatureNotEnabled);
        return;
    }
    ProcessForm = TFormUtility::CreateDefaultForm(type);
    if (!ProcessForm)
        return;
    // Set before the scan so that the form can read it while scanning: true from the menu item,
    // false from the start-up call.
    ProcessForm->setProperty("NotifyIfNothing", Sender == Processes1);
    // Called by name, so this layer needs no header of the form. The window is not shown from
    // here.
    QMetaObject::invokeMethod(ProcessForm, "ScanProcesses");
}

void TCustomYvqMainForm::FlexImport1Click(TObject *)
{
    bool tablesExist = false;
    try {
        // Both tables are required. An error while asking counts as "not there", so the user gets
        // the message instead of an exception.
        tablesExist = Genutil::IBTableExists(QStringLiteral("IMPORT_SPECIFICATION")) &&
                      Genutil::IBTableExists(QStringLiteral("IMPORT_SPECIFICATION_DETAIL"));
    } catch (const Exception &) {
        tablesExist = false;
    }
    if (!tablesExist) {
        ShowMessage(yvqmain::SFlexImportNotEnabled);
        return;
    }
    openByName(QStringLiteral("TFlexImportForm"))(this);
}

void TCustomYvqMainForm::FormStack1Click(TObject *)
{
    const QString handlers = QStringLiteral("UseFormStackHandlers");
    // Without the option, or with it off, the plain online forms window is opened and the import
    // window is left out.
    if (!(OptionExists(handlers) && OptionOn(handlers))) {
        openByName(QStringLiteral("TFormStackForm"))(this);
        return;
    }
    const TFormType type = FindFormType(QStringLiteral("TFormStackImportForm"));
    if (!type) {
        ShowMessage(custmain::SFeatureNotEnabled);
        return;
    }
    TForm *form = TFormUtility::CreateDefaultForm(type);
    if (!form)
        return;
    FormstackImport = form;
    // Closing frees the window and clears FormstackImport, so the member is not left pointing at a
    // deleted form.
    form->OnClose = [this](TObject *, TCloseAction &Action) {
        Action = caFree;
        FormstackImport = nullptr;
    };
    // The window may cancel itself while it is being made; then it is not shown.
    if (form->ModalResult() == mrCancel) {
        // Deleting directly does not run the close handler, so the member must be cleared by hand.
        delete form;
        FormstackImport = nullptr;
        return;
    }
    form->Show();
}

void TCustomYvqMainForm::Others1Click(TObject *)
{
    const yvqmain::VerificationState state =
        yvqmain::VerificationItemState(OptionOn(QStringLiteral("BatchDivisionEnabled")),
                                       OptionOn(QStringLiteral("BatchAddressEnabled")));
    // The state and its hint come from the two batch options together.
    Verification1->SetEnabled(state.enabled);
    Verification1->SetHint(state.hint);
}

void TCustomYvqMainForm::Records1Click(TObject *Sender)
{
    // After the frame's handling, Refresh Form follows the active window.
    TCustomMainForm::Records1Click(Sender);
    TForm *active = ActiveMDIChild();
    // There must be an active child window other than the main window, and the payments window is
    // excluded by its class name.
    RefreshForm1->SetEnabled(active && active != this &&
                             ClassNameOf(active->metaObject()) != yvqmain::SPaymentsFormClass);
}

void TCustomYvqMainForm::ToolBars1Click(TObject *)
{
    // Only one bar of each pair belongs to the current ImageMode, so a tick means that either of
    // them is shown.
    StandardToolbarItem->SetChecked(!StandardToolbar->isHidden() || !StandardToolBar1->isHidden());
    FormsToolbarItem->SetChecked(!FormsToolbar->isHidden() || !FormsToolBar1->isHidden());
    ZoomToolbarItem->SetVisible(false);
    WindowTabs1->SetVisible(ImageMode == 1);
    // Shows what is on screen, which can differ from the wish held in FWindowTabsWanted.
    WindowTabs1->SetChecked(WindowTabsBandShown());
}

void TCustomYvqMainForm::ToolbarToggleClick(TMenuItem *Item)
{
    const bool newer = ImageMode == 1;
    TToolBar *bar = nullptr;
    if (Item == StandardToolbarItem)
        bar = newer ? StandardToolBar1 : StandardToolbar;
    else if (Item == FormsToolbarItem)
        bar = newer ? FormsToolBar1 : FormsToolbar;
    else
        bar = newer ? ZoomToolBar1 : ZoomToolbar;
    // The zoom item is switched by the state of its bar, since the tick may not be current. The
    // other items flip their tick, which ToolBars1Click has just set from the bars.
    if (Item == ZoomToolbarItem) {
        bar->SetVisible(bar->isHidden());
        Item->SetChecked(!bar->isHidden());
    } else {
        Item->SetChecked(!Item->Checked());
        bar->SetVisible(Item->Checked());
    }
    // Showing or hiding a bar can change the height the band has to follow.
    PositionWindowTabsBand();
}

QString TCustomYvqMainForm::remoteAssistanceUrl() const
{
    try {
        // A value of blanks only counts as empty, and a registry error gives an empty string too,
        // so callers have one test for "not configured".
        return GetGenericRegistryKey(framecmd::RemoteAssistanceUrlValue, QString()).trimmed();
    } catch (const Exception &) {
        return QString();
    }
}

void TCustomYvqMainForm::RemoteAssistanceClick(TObject *)
{
    // Read again at each click, since the value may have changed after the menu was built. Both
    // entries of the submenu use this handler and open the same address.
    const QString url = remoteAssistanceUrl();
    if (url.isEmpty()) {
        ShowMessage(custmain::SFeatureNotEnabled);
        return;
    }
    OpenWithDesktop(QUrl(url), [] { ShowMessage(custmain::SFeatureNotEnabled); });
}
