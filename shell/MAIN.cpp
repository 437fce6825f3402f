/*
 * Builds the edition's main window on top of the base window: the constructor fills the menus,
 * adds the Jobs and Grievance buttons and hooks the member search dialogs. Most commands hold only
 * a form's class name as text, which is looked up when the command runs. The menu items have to
 * exist before SetupTBButtons, FormShow and AfterStartupForms run, because those use the items'
 * pointers without testing them. FormShow checks the database version, names the user to the
 * database session and prepares extra features for the system administrator. The remaining methods
 * serve other windows: role tests, the payment form, report printer selection and the member
 * look-up.
 */
#include "shell/MAIN.h"

#include "shell/EditionImports.h"
#include "shell/core/DebugMode.h"
#include "shell/core/MemberSearchHooks.h"
#include "framework/core/ReportServices.h"

#include "controls/DPIUtil.h"
#include "controls/ImageMap.h"
#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "framework/CustEmployerChoice.h"
#include "framework/Formutil.h"
#include "framework/GenutilPrinting.h"
#include "framework/MainEntry.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/HarborneUtil.h"
#include "framework/zbvDBLookupDlg.h"
#include "platform/core/SysUtils.h"
#include "platform/sql/TransactionScope.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

QPointer<TMainForm> MainForm;
// Assigned only when SafeOpenPaymentForm creates the form itself. A payment form that was already
// open leaves this pointer as it was, and QPointer turns it to nullptr when the form is destroyed.
QPointer<TForm> PaymentForm;

namespace {
/// The reports folder of a workstation without one of its own.
const QString SDefaultZBVDirectory = QStringLiteral("/opt/zbv/tallyhall/");
} // namespace

TMainForm::TMainForm(QWidget *AOwner) : TCustomYvqMainForm(AOwner)
{
    setObjectName(QStringLiteral("MainForm"));
    // Runs first so that JobsMenuItem, GrievanceSummary1 and the other items are set before
    // anything links a button to them.
    buildEditionMenus();

    // Buttons are made for both generations of the Forms toolbar, whichever is in use;
    // SetupTBButtons later links the set that matches ImageMode. Only the older bar gets a
    // Grievance button.
    JobsTBItem = new TToolButton(FormsToolbar);
    JobsTBItem->setObjectName(QStringLiteral("JobsTBItem"));
    JobsTBItem->SetCaption(QStringLiteral("Jobs"));
    JobsTBItem->SetImageIndex(images::toolbar::Jobs);
    GrievanceTBItem = new TToolButton(FormsToolbar);
    GrievanceTBItem->setObjectName(QStringLiteral("GrievanceTBItem"));
    GrievanceTBItem->SetCaption(QStringLiteral("Grievance"));
    GrievanceTBItem->SetImageIndex(images::toolbar::Grievance);
    JobsTB = new TToolButton(FormsToolBar1);
    JobsTB->setObjectName(QStringLiteral("JobsTB"));
    JobsTB->SetCaption(QStringLiteral("Jobs"));
    JobsTB->SetImageIndex(images::toolbar::Jobs);
    StdReportsTBItem->SetCaption(QStringLiteral("Reports"));
    // Tools > Import Text Files offers text files first here.
    TextImportDefaultExt = QStringLiteral("TXT");
    TextImportFilter = QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
    FormsToolbar->SetShowCaptions(true);
    // The edition's older Forms toolbar leaves these two to the menus.
    for (TToolButton *button : {CustReportsTBItem, OptionsTBItem}) {
        button->SetTag(1);
        // Hiding the widget is not enough once it sits on a tool bar, so FormShow hides the
        // matching actions as well.
        button->SetVisible(false);
    }
    // The member search form keeps every search to the user's divisions itself.
    MemberSearchDlg->AddExactSearch(QStringLiteral("FVOX_MEMBER_ID"));
    MemberSearchDlg->SetShowStyleChoice(false);
    // The handler is given the dialog's search form, not the object that raised the event.
    MemberSearchDlg->OnInsertBtnClick = [this](TObject *) {
        MemberSearchDlgInsertBtnClick(MemberSearchDlg->SearchForm());
    };
    // Remembers the member last picked in the dues look-up. Without a data set, or when it has no
    // MEMBER_TABLE_ID column, the earlier key is kept.
    DuesActivity_MemberLookupDlg->OnAfterRecordSelection = [this](TzbvDBLookupDlg *,
                                                                  TDataSet *DataSet) {
        if (TField *key = DataSet ? DataSet->FindField(QStringLiteral("MEMBER_TABLE_ID")) : nullptr)
            LastDuesTransactionMTID = key->AsInteger();
    };
}

TMainForm::~TMainForm() = default;

// Adds the edition's commands to the base window's menus and adapts some items already there. It
// must run once only, since each call to add makes a new item and overwrites the member that held
// the previous one.
void TMainForm::buildEditionMenus()
{
    // This helper and the next return the item they change, so calls can be nested:
    // disabled(hidden(add(...))) creates an item, hides it, disables it and still yields the
    // pointer to store.
    auto hidden = [](TMenuItem *item) {
        item->SetVisible(false);
        return item;
    };
    auto disabled = [](TMenuItem *item) {
        item->SetEnabled(false);
        return item;
    };
    // The handler comes before the shortcut here, the other way round from addItem, because most
    // commands have a handler and few have a shortcut. Leaving out the handler gives an item that
    // does nothing when clicked.
    auto add = [this](TMenuItem *parent, const char *name, const QString &caption,
                      TNotifyEvent onClick = {}, const QKeySequence &shortCut = {}) {
        return addItem(parent, QString::fromLatin1(name), caption, shortCut, std::move(onClick));
    };
    // Both open and modal return a handler and show nothing themselves; the form is named now and
    // opened at the click.
    auto open = [this](const char *className, TWindowState state = wsNormal) {
        return openByName(QString::fromLatin1(className), state);
    };
    auto modal = [this](const char *className) {
        return modalByName(QString::fromLatin1(className));
    };

    // Financial.
    QuarterlyCharges1 = add(Dues1, "QuarterlyCharges1", QStringLiteral("Quarterly Charges"),
                            modal("TBatchChargesForm"));
    ImportPensionDuesDeductionAmounts1 =
        add(Dues1, "ImportPensionDuesDeductionAmounts1",
            QStringLiteral("Import Pension Dues Deduction Amounts"),
            [this](TObject *) { ImportPensionDuesDeductionAmounts(this); });
    ImportYearEndAdjustments1 =
        add(Dues1, "ImportYearEndAdjustments1", QStringLiteral("Import Year End Adjustments"),
            modal("TFormImportYearEndAdjustments"));
    DeleteYearEndAdustmentBATCH1 =
        add(Dues1, "DeleteYearEndAdustmentBATCH1",
            QStringLiteral("Delete Year End Adustment BATCH"), modal("TfmSelectBatch"));
    ImportPensionPCFAmounts1 =
        add(Dues1, "ImportPensionPCFAmounts1", QStringLiteral("Import Pension PCF Amounts"),
            [this](TObject *) { ImportPensionPCFAmounts(this); });
    DuesStructureSetup1 = add(Dues1, "DuesStructureSetup1", QStringLiteral("Dues Structure Setup"),
                              modal("TDuesStructureSetup"));
    YearEndBalanceAdjustment1 =
        add(Dues1, "YearEndBalanceAdjustment1", QStringLiteral("Year End Balance Adjustment"),
            open("TBalanceAdjustmentForm"));
    InactiveBalanceAdjustment1 =
        add(Dues1, "InactiveBalanceAdjustment1", QStringLiteral("Inactive Balance Adjustment"),
            open("TInactiveBalanceAdjustmentForm"));
    ImportYearEndVacationDues1 =
        add(Dues1, "ImportYearEndVacationDues1", QStringLiteral("Import Year End Vacation Dues"),
            [this](TObject *) { ImportYearEndVacationDues(this); });
    UpdateDuesCheckoff1 = add(Dues1, "UpdateDuesCheckoff1", QStringLiteral("Update Dues Checkoff"),
                              modal("TDCOCleanupDlg"));
    TerminationProcessing1 =
        add(Dues1, "TerminationProcessing1", QStringLiteral("Termination Processing"),
            open("TTerminationProcessingForm", wsMaximized));
    disabled(hidden(BulkProcessing1));
    disabled(hidden(Maintenance1));
    // These three are hidden but not disabled, so their enabled state stays as the base window set
    // it, unlike the two items above.
    for (TMenuItem *item : {AutomaticChecks1, ApplyPayments1, HistoryProcessing1})
        hidden(item);

    // Members
    MemberCards1 = add(MemberForms, "MemberCards1", QStringLiteral("Member Cards"),
                       open("TIdentificationCardsDlg"));
    ConvertApplicantsToMembers1 =
        add(MemberForms, "ConvertApplicantsToMembers1",
            QStringLiteral("Convert Applicants To Members"), open("TAppsToMembersDlg"));
    // Codes1 is reused rather than added: it gets a new caption, and assigning OnClick replaces
    // any handler it had.
    Codes1->SetCaption(QStringLiteral("Report Co&des"));
    Codes1->OnClick = open("TReportCodeGroupForm");
    JobsMenuItem = add(MemberForms, "JobsMenuItem", QStringLiteral("Available Jobs"),
                       modal("TJobDispatchDlg"), QKeySequence(Qt::CTRL | Qt::Key_J));
    Grievances1 =
        add(MemberForms, "Grievances1", QStringLiteral("Grievances..."), [this](TObject *) {
            // isVisible() asks about the main window, not the menu item, so the command does
            // nothing while the window is hidden, even if the handler is run from code.
            if (!isVisible() || !Grievances1->Enabled())
                return;
            // The cast gives nullptr when no form came back or the form is not a TMainEntryForm;
            // the button update is then skipped.
            if (auto *form = qobject_cast<TMainEntryForm *>(
                    OpenWithSearch(QStringLiteral("TGrievanceForm"), "GetGrievanceRecord")))
                form->UpdateButtonState();
        });
    GrievanceSummary1 = add(MemberForms, "GrievanceSummary1",
                            QStringLiteral("Grievance Summary ..."), open("TGrievanceSummaryForm"));
    hidden(Member2);
    for (TMenuItem *item : {Committees1, Officers1, PoliticalDivisions1, Education1, Events1,
                            Skills1, EventOrganizing1})
        disabled(item);

    // Other
    Others1->SetCaption(QStringLiteral("Other"));
    Contracts1 = disabled(hidden(add(Others1, "Contracts1", QStringLiteral("Contracts"))));
    ImportCourseData1 = add(Others1, "ImportCourseData1", QStringLiteral("Import Course Data"),
                            modal("TCourseDataImportForm"));
    ManageDispatchCourseRequirements1 = add(Others1, "ManageDispatchCourseRequirements1",
                                            QStringLiteral("Manage Dispatch Course Requirements "),
                                            modal("TManageCourseRequirementsDlg"));
    // The choice is made at each click, not when the menu is built, so registering
    // TAdvancedEmployerForm is enough to switch this command over to the search.
    Employers1 = add(Others1, "Employers1", QStringLiteral("Employers"), [this](TObject *) {
        // The employer tree stands in until the employer information form is part of the program.
        if (!FindFormType(QStringLiteral("TAdvancedEmployerForm")))
            ShowForm(FindFormType(QStringLiteral("TEmployerChoiceForm")));
        else
            OpenWithSearch(QStringLiteral("TAdvancedEmployerForm"), "GetEmpRecord");
    });
    KrqRepresentatives1 = add(Others1, "KrqRepresentatives1", QStringLiteral("KRQ Representatives"),
                              modal("TKrqRepresentativesDlg"));
    ExportAddressList1 = add(Others1, "ExportAddressList1", QStringLiteral("Export Address List"),
                             open("TCreateMemberExportForm"));
    // The handler is attached although the item is disabled, so enabling the item is all it takes
    // to make it work. ChargesandRates2 below is treated the same way.
    ManageStewards1 = disabled(
        add(Others1, "ManageStewards1", QStringLiteral("Manage &Stewards"), open("TStewardForm")));
    for (TMenuItem *item : {Directory1, Reminders1, ToDo1, Processes1})
        disabled(item);

    // Reports
    GeneralMemberQuery1 =
        add(Reports1, "GeneralMemberQuery1", QStringLiteral("General Member Query"),
            open("TGeneralMemberQueryForm"));
    AutoLetters1->SetCaption(QStringLiteral("&Merge Letters and Emails"));
    BulkEmail1->SetVisible(true);
    BulkText1->SetVisible(true);

    // Tools
    PCFLookup1 = add(Tools1, "PCFLookup1", QStringLiteral("PCF Lookup"), open("TPCFLookupForm"));
    Test1 = add(Tools1, "Test1", QStringLiteral("Test"),
                [](TObject *) { throw Exception(yvqmain::STestException); });
    ChargesandRates2->OnClick = open("TFlatRateChargeSetupForm");
    disabled(ChargesandRates2);
    GrievanceSetup1 =
        add(Tools1, "GrievanceSetup1", QStringLiteral("Grievance Setup"), open("TGrievSetupForm"));
    BasicDivisionDuesAmounts1 =
        add(Tools1, "BasicDivisionDuesAmounts1", QStringLiteral("Basic Division Dues Amounts"),
            modal("TManageChargeAmountsDlg"));
    // Names the same dialog class as Basic Division Dues Amounts above, so a change to that dialog
    // affects both commands.
    ManageBasicLocalDuesChargeAmounts1 =
        disabled(hidden(add(Tools1, "ManageBasicLocalDuesChargeAmounts1",
                            QStringLiteral("Manage Basic Local Dues Charge Amounts"),
                            modal("TManageChargeAmountsDlg"))));
    ExportTableData1 =
        add(Tools1, "ExportTableData1", QStringLiteral("Export Table Data"), [](TObject *) {
            ExportDataTables(QStringLiteral("Tallyhall32Q"), QStringLiteral("*.*"));
        });
    DatabaseMaintenance1->SetVisible(true);
    // Sender is passed on because DatabaseMaintenance1Click compares it with this item to tell a
    // user's click from the automatic check in FormShow.
    DatabaseMaintenance1->OnClick = [this](TObject *Sender) { DatabaseMaintenance1Click(Sender); };
    // The migration service is not part of the program: the command says so.
    MigrateData1 = add(Tools1, "MigrateData1", QStringLiteral("Migrate Data..."),
                       [](TObject *) { ShowMessage(custmain::SFeatureNotEnabled); });
    for (TMenuItem *item : {ReminderSetup1, NoticeSetup1, ChargePropertyManager1})
        disabled(item);

    // Help
    MyAuthorizedDivisions1 =
        add(Help1, "MyAuthorizedDivisions1", QStringLiteral("My Authorized Divisions"),
            [this](TObject *s) { MyAuthorizedDivisions1Click(s); });
    Debug1 = add(Help1, "Debug1", QStringLiteral("Debug"), [this](TObject *s) { Debug1Click(s); });
}

void TMainForm::FormCreate()
{
    TCustomYvqMainForm::FormCreate();
    // Set after the base step, so code reached from the base FormCreate should not count on
    // MainForm. The caption follows for the same reason: it replaces one the base may have set.
    MainForm = this;
    SetCaption(QStringLiteral("Krq Tallyhall"));
}

// ---------------------------------------------------------------------------------------------
// Virtual operations

void TMainForm::GetUnionInits(QString &Result)
{
    Result = QStringLiteral("KRQ");
}

void TMainForm::GetDefaultZBVDirectoryPath(QString &Result)
{
    Result = SDefaultZBVDirectory;
}

// Links each toolbar button to the menu item it stands for. ImageMode 1 uses the newer bar's
// button; every other value uses the two legacy buttons.
void TMainForm::SetupTBButtons()
{
    TCustomYvqMainForm::SetupTBButtons();
    if (ImageMode == 1) {
        SetUpTBButton(JobsTB, JobsMenuItem, MemberForms);
    } else {
        SetUpLegacyButton(JobsTBItem, JobsMenuItem, MemberForms);
        // The Grievance button stands for the summary command, not for Grievances1 with its record
        // search.
        SetUpLegacyButton(GrievanceTBItem, GrievanceSummary1, MemberForms);
    }
}

// ---------------------------------------------------------------------------------------------
// Roles and services

QString TMainForm::CurrentRole() const
{
    // Without a database object the role is an empty string. The three tests below ask again on
    // each call, so they follow a change of role, and an override of this method changes all of
    // them.
    return AppDB ? AppDB->GetCurrentRole() : QString();
}

bool TMainForm::OffshoreUser() const
{
    return yvqmain::RoleIs(CurrentRole(), yvqmain::SOffshoreRole);
}

bool TMainForm::FVOXUser() const
{
    return yvqmain::RoleIs(CurrentRole(), yvqmain::SFVOXRole);
}

bool TMainForm::BrevalleUser() const
{
    return yvqmain::RoleIs(CurrentRole(), yvqmain::SBrevalleRole);
}

void TMainForm::SafeOpenPaymentForm()
{
    const TFormType type = FindFormType(QStringLiteral("TPaymentForm"));
    // A type that is not registered ends in a message, before any attempt to create or show the
    // form.
    if (!type) {
        ShowMessage(custmain::SFeatureNotEnabled);
        return;
    }
    // Creating only when no form of this type exists keeps a single payment form; ShowForm then
    // works by type and so reaches a form made elsewhere too.
    if (!TFormUtility::GetForm(type))
        PaymentForm = TFormUtility::CreateDefaultForm(type);
    ShowForm(type);
}

// In this edition dues activity is handled by the payment form, so both requests lead to the same
// window.
void TMainForm::OpenDuesActivityForm()
{
    SafeOpenPaymentForm();
}

void TMainForm::SetRBPrinter(IReportPackReport *MyRBReport, bool DoShowPrintDialog, bool DoDebug)
{
    if (!MyRBReport)
        return;
    TRBPrinterSetup setup;
    SetRBPrinterToCurrentPrinter(setup, ReportPrinting().Routing(), QString());
    MyRBReport->SetPrinterName(setup.PrinterName);
    const QString systemPrinter = ReportPrinting().CurrentPrinterName();
    // Kept apart from differs, which the loop overwrites, so that the first result is still known
    // when the dialog is decided.
    const bool differedAtFirst = MyRBReport->PrinterName() != systemPrinter;
    bool differs = differedAtFirst;
    // The name is read back after each try, since a report may not accept what it is given. With
    // "A" from the routing and "B" as the system printer, the first try sets "B", reads "B" and
    // ends the loop. LayoutReport stores the name unchanged, so one try is enough there.
    for (int attempt = 0; differs && attempt < 3; ++attempt) {
        MyRBReport->SetPrinterName(systemPrinter);
        differs = MyRBReport->PrinterName() != systemPrinter;
    }
    // Shown after the tries, so the report printer named is the final one and not the routing's
    // first choice.
    if (DoDebug)
        ShowMessage(QStringLiteral("System printer: ") + systemPrinter +
                    QStringLiteral("\r\nReport printer: ") + MyRBReport->PrinterName());
    // Reached with differs still true only after three tries have failed; the user then has to
    // pick the printer. When a try succeeded, only the caller's request opens the dialog.
    if (DoShowPrintDialog || (differedAtFirst && differs))
        MyRBReport->SetShowPrintDialog(true);
}

int TMainForm::GetMTIDFromSSNAndDivision(const QString &InSSN, const QString &DivisionCode,
                                         TQuery *MemberDivisionQuery)
{
    if (InSSN.isEmpty() || !MemberDivisionQuery)
        return -1;
    // Closed first because the caller's query may still be open with the previous parameter
    // values.
    MemberDivisionQuery->Close();
    MemberDivisionQuery->Params().Items(0).SetAsString(InSSN);
    // The second parameter is touched only for a given division, so a query with just one
    // parameter works when the division is empty. With two, an empty division searches with the
    // value the parameter already holds.
    if (!DivisionCode.isEmpty())
        MemberDivisionQuery->Params().Items(1).SetAsString(DivisionCode);
    MemberDivisionQuery->Open();
    // Closes the query on every way out from here, including an exception. The key in the last
    // return is read before the guard runs, so closing does not disturb it.
    const th::ScopeGuard close([MemberDivisionQuery] { MemberDivisionQuery->Close(); });
    if (MemberDivisionQuery->IsEmpty() || MemberDivisionQuery->FieldCount() == 0)
        return -1;
    // The key is the first column of the first row; the query has to select it there, and further
    // rows are ignored.
    return MemberDivisionQuery->Fields().Fields(0)->AsInteger();
}

// ---------------------------------------------------------------------------------------------
// The first show and the start-up timer

void TMainForm::FormShow()
{
    TCustomYvqMainForm::FormShow();
    // The exception test is for developers: only with the debug word on the command line.
    QStringList params;
    for (int i = 0; i < ParamsList()->Count(); ++i)
        params << ParamsList()->Strings(i);
    Test1->SetVisible(ParamsListHas(params, DebugParam));
    // A widget without a limit has a very large maximum width, so this acts only on a bar that was
    // limited to less. setFixedWidth sets minimum and maximum together, so a repeat finds the
    // limit already met.
    if (FormsToolBar1->maximumWidth() < ScaleInteger(512))
        FormsToolBar1->setFixedWidth(ScaleInteger(512));

    // Passing the window as Sender keeps the automatic check quiet when the maintenance service
    // reports false.
    if (yvqmain::DatabaseMaintenanceNeeded(yvqmain::RequiredDBVersion, CurrentDBVersion))
        DatabaseMaintenance1Click(this);

    // Both are reset before SetUserDetails, so any value that call stores in them is kept.
    PortTimeDifference = 0;
    DSTAdjust = false;
    UnionWindowServices()->SetUserDetails();

    QuickLabelReportPath =
        custmain::WithTrailingSeparator(OptionText(QStringLiteral("LabelTemplateDirectory"))) +
        OptionText(QStringLiteral("QuickLabelReport"));
    StandardToolbar->SetVisible(false);
    // A widget on a Qt tool bar is shown and hidden through the bar's action for it.
    for (QAction *action : FormsToolbar->actions()) {
        QWidget *button = FormsToolbar->widgetForAction(action);
        if (button == CustReportsTBItem || button == OptionsTBItem)
            action->setVisible(false);
    }

    // An error from the database leaves FormShow here, and the steps below are then not carried
    // out.
    SetSessionUserName(CurrentUserName());

    // The conversion command and the SSN helper are set up for the system administrator only; the
    // helper needs the union's initials and the local number, fetched just before.
    if (UserIsSysdba()) {
        ConvertEncryptedSSN->SetVisible(true);
        QString localNumber;
        GetLocalNumberForVudoriVID(localNumber);
        MainWindowServices()->InitializeSSNHelper(UnionInits, localNumber);
    }
    TriggerStyleSetup();
}

void TMainForm::SetSessionUserName(const QString &UserName)
{
    // With no main database, or one not yet connected, there is no session to name the user to,
    // and the method returns without an error. It has to be called again after a new connection,
    // because the name belongs to the session.
    TDatabase *database = Session.FindDatabase(Genutil::MainDatabaseName);
    if (!database || !database->Connected())
        return;
    // The name travels as a parameter; the scope commits the statement's transaction or rolls
    // it back when the statement fails, and the error goes on to the caller.
    TransactionScope scope(*database);
    // Called for its effect on the session; the value it returns is not used.
    Genutil::GetThisGenericSQLReturnValue(yvqmain::SSetUserContext,
                                          {{QStringLiteral("USER_NAME"), UserName}},
                                          Genutil::MainDatabaseName);
    scope.commit();
}

void TMainForm::AfterStartupForms()
{
    // The role is tested first, so the option and the menu item are looked at for offshore users
    // only. Click runs the menu command's own handler, which keeps this start-up path and the
    // user's click the same.
    if (OffshoreUser() && OptionOn(QStringLiteral("AutoJobsStartup")) &&
        ItemIsAvailable(JobsMenuItem))
        JobsMenuItem->Click();
}

// ---------------------------------------------------------------------------------------------
// Commands

void TMainForm::DatabaseMaintenance1Click(TObject *Sender)
{
    // Either debug mode or the administrator's login is enough for the administrator view of the
    // maintenance window.
    const bool adminMode = DebugModeOn() || UserIsSysdba();
    const QString database = AppDB ? AppDB->DatabaseName() : Genutil::MainDatabaseName;
    // The service is called whoever the sender is; Sender matters only after it returns false,
    // when a click on the menu item gets a message.
    if (!UnionWindowServices()->ShowDBMaintenance(adminMode, database, yvqmain::SModificationTable,
                                                  CurrentDBVersion, yvqmain::RequiredDBVersion) &&
        Sender == DatabaseMaintenance1)
        ShowMessage(custmain::SFeatureNotEnabled);
}

void TMainForm::MyAuthorizedDivisions1Click(TObject *)
{
    const std::optional<QStringList> names = UnionWindowServices()->AuthorizedDivisionNames();
    // No value means the service cannot supply the list. An empty list is a valid answer and goes
    // on to AuthorizedDivisionsMessage.
    if (!names) {
        ShowMessage(custmain::SFeatureNotEnabled);
        return;
    }
    ShowMessage(yvqmain::AuthorizedDivisionsMessage(*names));
}

void TMainForm::Debug1Click(TObject *)
{
    // The printer routing's debug log follows this mark once the routing is there.
    Debug1->SetChecked(!Debug1->Checked());
}

// Has to run before the window is created by name. The employer choice forms are registered along
// with it, as the Employers command looks for TEmployerChoiceForm by name.
void RegisterMainWindowClasses()
{
    RegisterFormType<TMainForm>();
    RegisterEmployerChoiceForms();
}
