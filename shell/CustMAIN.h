#pragma once

// The generic layer of the program's main window: the MDI frame with its File, Edit, Reports,
// Records, Tools, Window and Help menus, the standard and zoom toolbars, the status bars, the
// hooks and timers, the way commands open child windows (with the redraw lock), the guard that
// keeps two commands from running at once, the window's placement, what closing saves, and the
// first show that finishes the start-up.

#include "framework/zbvScaledForm.h"
#include "framework/core/GenutilNames.h"
#include "platform/core/StringList.h"
#include "platform/ui/Menus.h"
#include "shell/core/MainWindowRules.h"
#include "shell/core/FrameCommandRules.h"
#include "framework/core/ReportLauncherRules.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class IRBSQL;
class IReportPackReport;
class IZorvViewer;
class IzbvQueryBuilder;
class QTimer;
class TAction;
class TActionList;
class TAppHooks;
class TCheckBox;
class TcsPropertySaver;
class TDataSet;
class TDataSource;
class TField;
class TEdit;
class TImageList;
class TLabel;
class TOpenDialog;
class TPanel;
class TPrintDialog;
class TPrinterSetupDialog;
class TQuery;
class TSaveDialog;
class TWaitCursor;
class TSpinEdit;
class TStatusBar;
class TToolBar;
class TToolButton;
class TzbvDBLookupDlg;
class TzbvOptions;
struct TFormType;

/// Member header parts shown in window captions (the options ShowMemberID ... ShowMemberType),
/// in the order the options list them.
using TzbvHeaderList = QList<TzbvHeaderType>;

class TCustomMainForm;

/// What the frame needs of subsystems that are made elsewhere: the options form's silent load,
/// the communications and government-ID services, the central data module's hidden audit, the
/// printer routing and the bar-code form. Start-up installs the real services; the defaults do
/// nothing.
class TMainWindowServices
{
public:
    virtual ~TMainWindowServices();
    /// Loads every option on the options form without showing it.
    virtual void LoadOptionsForm(TForm *OptionsForm);
    /// The options form's file of personal values differs from the options' current one.
    virtual bool OptionsFileChanged(TForm *OptionsForm);
    /// A communications service for the database (owned by `Owner`), or nullptr.
    virtual QObject *CreateCommunicationsService(const QString &DatabaseName, QObject *Owner);
    virtual void InitializeSSNHelper(const QString &UnionInits, const QString &LocalNumber);
    virtual void SetupHiddenAudit();
    virtual void SetPrinterDebugButton(bool Visible);
    virtual void SetPreferredPdfPrinter(const QString &PrinterName);
    virtual void HidePrinterDefaultChoice(bool Hide);
    virtual void CreateBarCodeForm();
    /// The options form's auto-shutdown exemption (administrators keep no limit).
    virtual void ShutdownSetup();
    /// Refreshes the database permissions.
    virtual void CloneRights();
    /// The mail component's header texts.
    virtual void SetMailHeaderTexts(const QString &Union, const QString &LocalNumber,
                                    const QString &AppAgent, const QString &SenderEmail);
};
/// Receives the mail component's header texts (the base SetMailHeaderTexts calls it); the
/// communications subsystem installs it at start-up.
using TMailHeaderTextsHandler =
    std::function<void(const QString &Union, const QString &LocalNumber, const QString &AppAgent,
                       const QString &SenderEmail)>;
void SetMailHeaderTextsHandler(TMailHeaderTextsHandler handler);
/// Makes the communications service (the base CreateCommunicationsService calls it); the
/// communications subsystem installs it at start-up.
using TCommunicationsServiceFactory =
    std::function<QObject *(const QString &DatabaseName, QObject *Owner)>;
void SetCommunicationsServiceFactory(TCommunicationsServiceFactory factory);

/// The services in force (never nullptr: the do-nothing default until one is set). Not owned.
TMainWindowServices *MainWindowServices();
void SetMainWindowServices(TMainWindowServices *services);
/// Gives the entry forms the main window's query-builder binding (database, data model and
/// query folder) and its report viewer set-up.
void InstallEntryMainWindowServices();

/// The option ImportExportDirectory with a trailing separator, or "c:\" when it cannot be read.
extern QString ImportExportPath;

/// The nightly backup check on the main database: the warning when table ZBV_NIGHTLY exists and
/// its backups are not in order at `now`; nothing when the table is missing or cannot be read.
std::optional<QString> NightlyBackupWarningFromDatabase(TDateTime now);

/// Locks the client area's redraw and shows the hourglass for its lifetime (both are restored
/// also when the scope is left by an exception).
class ClientUpdateLock
{
public:
    explicit ClientUpdateLock(TCustomMainForm *form);
    ~ClientUpdateLock();
    ClientUpdateLock(const ClientUpdateLock &) = delete;
    ClientUpdateLock &operator=(const ClientUpdateLock &) = delete;

private:
    TCustomMainForm *m_form;
    std::unique_ptr<TWaitCursor> m_cursor;
};

/// The generic layer of the main window. Create it through TForm::Create or the form utility
/// (two-phase creation); the program's concrete class is TMainForm.
class TCustomMainForm : public TScaledForm
{
    Q_OBJECT

public:
    explicit TCustomMainForm(QWidget *AOwner = nullptr);
    ~TCustomMainForm() override;

    // ---- services other forms call
    /// Opens a child window through the form utility with the client area's redraw locked and
    /// the hourglass shown; both are restored also when the form utility raises.
    TForm *ShowForm(const TFormType &FormType, TWindowState FormState = wsNormal,
                    bool MakeVisibleIfNotAlready = true, bool ShowAction = true);
    /// Opens a tree-choice form and selects the node "KeyValue<TAB> (DescriptionValue)" at
    /// SearchLevel; "Record not found." when there is none.
    TForm *ShowTreeForm(const TFormType &FormClass, const QString &KeyValue, bool OpenDetailForm,
                        int SearchLevel, const QString &DescriptionValue);
    /// Opens a list-choice form on the record FieldName=Value; nothing for an empty Value.
    TForm *ShowListChoiceForm(const TFormType &FormClass, const QString &FieldName,
                              const QString &Value);

    void LockClientWindowUpdate();
    void UnlockClientWindowUpdate();
    int LockClientWindowUpdateCount() const { return fLockClientWindowUpdate.Count(); }

    // ---- the command guard (used by the layers' commands; never shows a message)
    /// The item, its parent and the main window are visible and enabled.
    bool ItemIsAvailable(TMenuItem *item) const;
    /// Answers whether a command is running and marks one as running.
    bool InToolButtonClick();
    void SetToolbuttonFlagTrue() { InTBButtonClick = true; }
    void SetToolbuttonFlagFalse() { InTBButtonClick = false; }
    void ReEnableToolButton(QObject *Sender);
    /// Runs `command` when `item` is available and no other command runs; the flag is cleared
    /// afterwards, also when the command raises (the error passes on).
    void RunGuardedCommand(TMenuItem *item, const std::function<void()> &command);

    /// Binds a toolbar button to a menu item (click, action, hint, help context; enabled and
    /// visible as the item and its top-level item, never with tag 1), and keeps it bound.
    void SetUpTBButton(TToolButton *Button, TMenuItem *item, TMenuItem *TopItem);
    void SetUpLegacyButton(TToolButton *Button, TMenuItem *item, TMenuItem *TopItem);
    /// Width = the visible buttons' widths + ScaleInteger(5).
    void ResizeToolbar(TToolBar *Sender);

    /// Sets ShowFormComplete and applies a pending style (the edition layer's first show).
    void TriggerStyleSetup();
    virtual void ResetShowFlag() {}

    void SetUseLastReportFeature(bool Value) { FUseLastReportFeature = Value; }
    void SetRememberLastReportItems(bool Value) { FRememberLastReportItems = Value; }
    void SetFullSSNAuthorized(bool Value);
    void SetUserDocumentDeleteAuthorized(bool Value) { fUserDocumentDeleteAuthorized = Value; }
    bool FullSSNAuthorized() const { return fFullSSNAuhtorized; }

    // ---- debug mode
    /// Logs MessageString with the current user's name, in debug mode or with OverrideDebug.
    void LogDebugMessage(const QString &MessageString, bool OverrideDebug = false);
    /// The debug check box: debug mode follows it (the configuration message when there is no
    /// logger yet), then the government-ID right is decided again.
    void cbDebugClick(TObject *Sender);
    bool UserDocumentDeleteAuthorized() const { return fUserDocumentDeleteAuthorized; }

    /// Fills StaffCode, StaffName and StaffOfficeCode for the user; Result stays empty.
    void GetStaffInfo(const QString &UserName, QString &Result);
    /// The six report folders from the options.
    void RefreshReportDirectoryOptions();
    void UpdateImportExportPath();
    /// The step names of the first show, in the order they ran.
    const QStringList &ShowStepLog() const { return m_showStepLog; }
    /// The command-line arguments (argument 0 the program).
    TStringList *ParamsList() const { return m_paramsList.get(); }
    /// Replaces the arguments (start-up passes its command line before the first show).
    void SetParams(const QStringList &arguments);
    /// Debug mode as the first show settled it.
    bool DebugModeOn() const { return m_debugMode; }

    // ---- virtual operations, in slot order
    virtual void GetUnionInits(QString &Result);
    virtual bool GetFullSSNAuthorized();
    virtual bool GetUserDocumentDeleteAuthorized();
    virtual void GetDebugDir(QString &Result);
    virtual TDataSource *GetDatasourceFromControl(QWidget *Control);
    virtual void GetDefaultZBVDirectoryPath(QString &Result);
    virtual void InitializeLocalOptionVariables() {}
    virtual void AfterInitializeZorvanForm() {}
    virtual void SizeMainOptionForm();
    virtual void BeforeAutoShutdown() {}
    virtual void SetOverrideDirectoryOptionEvent();
    virtual void AfterRefreshZorvanDataModel();
    virtual void SetUserIDOnFBManagerForm(const QString &OrigUserID) { Q_UNUSED(OrigUserID); }
    virtual void AddOptionsToValidationList() {}
    virtual void AfterRBLoadFromFile(const QString &MyReportFileName, QObject *CurrentReport)
    {
        Q_UNUSED(MyReportFileName);
        Q_UNUSED(CurrentReport);
    }
    virtual void SetToolbarImages(TToolBar *ToolBar);
    virtual void LoadMainFormSettings();
    virtual void SaveMainFormSettings();
    virtual void GetLocalNumberForVudoriVID(QString &Result) { Result = LocalNumber; }
    virtual bool OKToEditLookups(bool ReadOnly);
    virtual void OverrideDirectoryOptionEvent(QObject *Sender, QString &Value);
    virtual void SetTitle();
    virtual void GetDocumentDirectory(QString &Result);
    virtual bool BarCodeScanningEnabled();
    virtual void SetupTBButtons() {}
    virtual void ResizeToolbars();
    virtual void InitCommunications();
    virtual void InitSqlParsing();
    virtual void GetMPDChargeCode(const QString &ThisChargeCode, QString &Result)
    {
        Result = ThisChargeCode;
    }
    virtual void SetToolBarVisibility();
    virtual void SetAllToolbarImages();
    /// Applies the current style (the style manager's switch; the options form's style Apply).
    virtual void ApplyVisualStyle(const QString &StyleName);
    virtual void DoOptionalZorvAudit(const QString &AuditFileName) { Q_UNUSED(AuditFileName); }

    // ---- components (named as in the form definition)
    TMainMenu *MainMenu = nullptr;
    TActionList *MainActionList = nullptr;
    TAction *EditCut1 = nullptr, *EditCopy1 = nullptr, *EditPaste1 = nullptr, *EditUndo1 = nullptr;
    TAction *Print1 = nullptr, *Next = nullptr, *Previous = nullptr, *First = nullptr,
            *Last = nullptr, *Tile1 = nullptr, *Cascade1 = nullptr, *Arrange1 = nullptr,
            *Close1 = nullptr, *Lookup = nullptr;

    TPanel *TopTBDock = nullptr, *LeftTBDock = nullptr, *RightTBDock = nullptr,
           *BottomTBDock = nullptr, *ControlBarTop = nullptr, *ControlBarLeft = nullptr;
    TToolBar *StandardToolbar = nullptr, *ZoomToolbar = nullptr;
    TToolBar *StandardToolBar1 = nullptr, *ZoomToolBar1 = nullptr;
    TSpinEdit *ZoomSpin = nullptr, *ZoomSpin1 = nullptr;
    TCheckBox *cbDebug = nullptr;

    TImageList *MainImageList = nullptr, *MainImageList24 = nullptr, *DisabledImageList24 = nullptr,
               *MainImageList32 = nullptr, *DisabledImageList32 = nullptr,
               *HotImageList32 = nullptr, *MainImageList64 = nullptr;

    TStatusBar *StatusBar = nullptr;
    TStatusBar *fcStatusBar = nullptr;

    TPrintDialog *PrintDialog = nullptr, *PrintDialog1 = nullptr;
    TPrinterSetupDialog *PrintSetupDialog = nullptr;
    TOpenDialog *OpenDialog1 = nullptr;
    TSaveDialog *ExportSaveDialog = nullptr;

    TcsPropertySaver *MainPropertySaver = nullptr;
    TcsPropertySaver *ToolbarPropertySaver = nullptr;

    /// The member look-ups: the member windows' search and the payments window's choice of a
    /// member (modal, key field MEMBER_TABLE_ID).
    TzbvDBLookupDlg *MemberSearchDlg = nullptr;
    TzbvDBLookupDlg *DuesActivity_MemberLookupDlg = nullptr;

    // Menus: File
    TMenuItem *File1 = nullptr, *PrintScreen1 = nullptr, *PrintForm1 = nullptr,
              *PrintTable1 = nullptr, *ExportTable1 = nullptr, *CopyTable1 = nullptr,
              *OpenTableasSpreadsheet1 = nullptr, *PrintSetup1 = nullptr, *AddUser1 = nullptr,
              *ChangeFBPassword1 = nullptr, *ChangePasswordForUser1 = nullptr,
              *ChangeRole1 = nullptr, *Exit1 = nullptr;
    // Edit
    TMenuItem *Edit1 = nullptr, *Undo1 = nullptr, *Cut1 = nullptr, *Copy1 = nullptr,
              *Paste1 = nullptr, *SelectColumns1 = nullptr,
              *AllowMultipleRecordSelection1 = nullptr;
    // Reports
    TMenuItem *Reports1 = nullptr, *CustomReports1 = nullptr, *CustomLabels1 = nullptr,
              *Queries1 = nullptr, *TaxStatement1 = nullptr, *BulkEmail1 = nullptr,
              *BulkText1 = nullptr, *BulkPushNotifications1 = nullptr, *LastReportDivider = nullptr,
              *LastReport1 = nullptr, *LastReport2 = nullptr, *LastReport3 = nullptr,
              *LastReport4 = nullptr, *LastReport5 = nullptr, *ClearAdvancedReportCache1 = nullptr;
    // Records
    TMenuItem *Records1 = nullptr, *Next1 = nullptr, *Previous1 = nullptr, *First1 = nullptr,
              *Last1 = nullptr, *Insert1 = nullptr, *Delete1 = nullptr, *Save1 = nullptr,
              *RefreshTable1 = nullptr, *Cancelchanges1 = nullptr, *RefreshLookupTables1 = nullptr,
              *RefreshForm1 = nullptr;
    // Tools
    TMenuItem *Tools1 = nullptr, *Security1 = nullptr, *LookupTables1 = nullptr,
              *Options1 = nullptr, *QuickReportDataModel1 = nullptr, *ConvertEncryptedSSN = nullptr,
              *RefreshDatabasePermissions1 = nullptr, *DataSurgery1 = nullptr,
              *MenuDesigner1 = nullptr, *ImportTextFiles1 = nullptr,
              *DatabaseMaintenance1 = nullptr, *UserDefinedExport1 = nullptr,
              *ExportParadox1 = nullptr, *ExportdBase1 = nullptr, *FirebirdManager1 = nullptr,
              *ConnectedUsers1 = nullptr, *AdvancedScreenTools1 = nullptr,
              *PushNotificationsContactsSync1 = nullptr, *ApplicationUpdate1 = nullptr,
              *CommitAnyUnsavedData1 = nullptr, *InboundTextMessages1 = nullptr;
    // Window
    TMenuItem *Window1 = nullptr, *Tile2 = nullptr, *Cascade2 = nullptr, *Arrange2 = nullptr,
              *CloseForm1 = nullptr, *CloseAll1 = nullptr;
    // Help
    TMenuItem *Help1 = nullptr, *ProgramHelp1 = nullptr, *SearchforHelpOn1 = nullptr,
              *About1 = nullptr, *SystemInformation1 = nullptr, *ClearFormSettings1 = nullptr,
              *InstallPDFDriver1 = nullptr;

    /// The hooks and timers (exception, message and hint hooks; the four timers).
    TAppHooks *AppHooks() const { return FAppHooks; }
    QTimer *ShutDownTimer() const;
    QTimer *OnMessageExceptionTimer() const;
    QTimer *MenuTimer() const;
    QTimer *InboundSmsTimer() const;

    // ---- fields, in declaration order
    TEdit *PassOldCaption = nullptr, *PassCaption1 = nullptr, *PassCaption2 = nullptr;
    QString CurrentExceptionMessage;
    bool FUseLastReportFeature = true;
    bool FRememberLastReportItems = true;
    bool fFullSSNAuhtorized = false;
    bool fUserDocumentDeleteAuthorized = false;
    QPointer<TForm> FSmsWizardForm, FPushNotificationsWizardForm, FEmailWizardForm;
    bool FIgnoreShutdownTimer = false;
    bool CountyLookupFailed = false;
    bool CountyFipsLookupFailed = false;
    QString ApplicationTitle;
    bool IsFirstTime = true;
    bool NavigationOn = false, EditModeOn = false, ReadOnlyOn = false, InsertOn = false,
         DeleteOn = false, UpdateOn = false;
    bool InTBButtonClick = false;
    bool UseSilentRBPDFPrinting = false;
    bool TrackDatabaseTransactionState = false;
    bool InitialSetStyleIsNeeded = false, OriginalStyleReset = false, OptionStyleReset = false,
         ShowFormComplete = false;
    bool EncryptedSSN = false, ShowCanadaLast3SIN = false, UseCountyLookupFromZip = false;
    QString SystemShortDateFormat;
    QString LocalNumber, UnionInits, DefaultZBVDirectoryPath;
    QString StaffCode, StaffName, StaffOfficeCode;
    int ShutDownDelay = 0, ShutdownCounter = 0;
    TDateTime ShutDownStart, ShutdownEnd;
    TzbvHeaderList HeaderTypes;
    double CurrentDBVersion = 0;
    QString StandardReportPath, CustomReportPath, AddedReportPath, QueryFilePath,
        ReportTemplatePath, LabelReportPath;
    QString ApplicationMsgName;
    QPointer<TForm> PassForm;
    QObject *FCommunicationsService = nullptr;
    QObject *FSqlParsingService = nullptr;
    QPointer<TDataSource> SourceVar;
    QPointer<QWidget> EditControl;
    /// The options form made at first show.
    QPointer<TForm> MainOptionForm;

    /// Runs the File, Exit command: closes the window without saving its placement.
    void Exit1Click(TObject *Sender);

    // ---- report launcher (reports, last-report menu, labels, letters, query builder, data model)
    /// Chooses the routed printer, the file (by action) and runs the report's engine; raises
    /// "Unknown report type" for an unknown extension.
    void OpenReport(TzbvReportType ReportType, TzbvReportAction Action, bool AddAutoHeader,
                    TzbvReportKind Kind);
    void OpenZorvan(TzbvReportAction Action, const QString &ReportFile, bool AddAutoHeader,
                    const QString &OpenFolder);
    void OpenReportBuilder(TzbvReportAction Action, const QString &ReportFile,
                           const std::shared_ptr<IReportPackReport> &UseThisReport,
                           bool AddAutoHeader, const QString &OpenFolder);
    void OpenReportBuilderArchive(TzbvReportAction Action, const QString &ReportFile,
                                  const QString &OpenFolder);
    /// Raises "Queries can only be edited" for actions other than new and edit.
    void OpenZorvanBriskQuery(TzbvReportAction Action, const QString &ReportFile,
                              const QString &OpenFolder);
    void AddToLastReportStack(const QString &ReportFileName, TzbvReportAction ReportAction,
                              bool AddAutoHeader);
    void RunLastReport(const QString &ReportFileName, TzbvReportAction Action, bool AddAutoHeader);
    TzbvReportType GetReportType(const QString &ReportFileName) const;
    void GetReportHint(TzbvReportAction ReportAction, QString &Hint) const;
    void SetupLastReportItems();
    void ClearLastReportItems();
    /// The click of every last-report item: runs the item's file, action and header choice.
    void LastReport1Click(TObject *Sender);
    /// Runs the Custom Reports dialog's choice.
    void RunCustomReportChoice(int Choice, bool AddAutoHeader, bool UseTemplate);

    void InitializeZorvanForm(bool UpdateFolders);
    bool InitializeZorvanReport(const QString &filename, bool AddLabels, bool IgnoreErrorMessage,
                                const QString &TargetPrinter);
    bool InitializeUserZorvanReport(const QString &FullPathFilename, const QString &TargetPrinter);
    bool DisplayOrPrintKZWReport(bool Preview, bool AskAboutPrinter, bool HideExportMenu,
                                 bool QuietWhenEmpty, bool CheckForRecords);
    bool GetSQLFromQueryFields(TField *QueryTextField, TField *QueryFileField, QString &SQL,
                               bool AskForParams);
    void CreateAutoHeader();
    void CreateReport();
    void LoadReportBuilderReport(const QString &ReportFile);
    void PrintReportBuilderReport(TzbvReportAction Action, const QString &ExportFileName);
    bool PDFAvailable();
    /// Raise "Report SQL not found" when the report has no such query view.
    IRBSQL *GetRBSQL();
    void ChangeRBSQL(const QStringList &NewSQL);
    void EditRBSQL(int LineNo, const QString &NewSQL);
    IRBSQL *GetPipelineRBSQL(const QString &PipelineName);
    void EditPipelineRBSQL(const QString &PipelineName, int LineNo, const QString &NewSQL);
    void GetReportDirectories(QString &Standard, QString &Custom, QString &Added) const;
    void ClearAdvancedReportCache();

    void RunIndLabel(TDataSet *DataSet, bool Single, bool AutoMode, bool ShowSingleMultipleChoice,
                     const QString &TemplateName);
    void RunLabelWizard();
    void RunQuickLabel(TDataSet *DataSet, const QString &FullTemplateName);
    /// Ends the caller's command silently when letters cannot be merged or routed.
    void InitializeMergeForm(bool WordCheck);
    void FreeMergeForm();
    void InitializeQueryBuilder(IzbvQueryBuilder *QueryBuilder);
    void UpdateDataModel(bool ClearFirst);
    void EditDataModel();
    void ReloadDefaultDataModel();

    /// The report writer's viewer, made on first use.
    std::shared_ptr<IZorvViewer> ZorvViewerForm;
    /// The shared report-pack report, made on first use.
    std::shared_ptr<IReportPackReport> ppReport1;
    TLabel *LastUsedReportLabel = nullptr;
    TDataSource *LabelSource = nullptr;
    // ---- frame commands (File, Tools, Window and Help menus, zoom toolbar; Edit and Records
    // menus, grid printing and export, Advanced Screen Tools). Bodies in FrameCommands.cpp and
    // RecordCommands.cpp.
    void PrintSetup1Click(TObject *Sender);
    /// Asks to close the child windows when there are any, then opens the role-change dialog.
    void ChangeRole1Click(TObject *Sender);
    void BulkEmail1Click(TObject *Sender);
    void BulkText1Click(TObject *Sender);
    void BulkPushNotifications1Click(TObject *Sender);
    void TaxStatement1Click(TObject *Sender);
    void Security1Click(TObject *Sender);
    void LookupTables1Click(TObject *Sender);
    void Options1Click(TObject *Sender);
    void ConvertEncryptedSSNClick(TObject *Sender);
    void DataSurgery1Click(TObject *Sender);
    void MenuDesigner1Click(TObject *Sender);
    /// Imports a delimited file into the table named after it.
    void ImportTextFiles1Click(TObject *Sender);
    /// The file dialog of Import Text Files (the edition offers text files first).
    QString TextImportDefaultExt = framecmd::SImportDefaultExt;
    QString TextImportFilter = framecmd::SImportFilter;
    void FirebirdManager1Click(TObject *Sender);
    void ConnectedUsers1Click(TObject *Sender);
    void PushNotificationsContactsSync1Click(TObject *Sender);
    void ApplicationUpdate1Click(TObject *Sender);
    void InboundTextMessages1Click(TObject *Sender);
    void ProgramHelp1Click(TObject *Sender);
    void SearchforHelpOn1Click(TObject *Sender);
    void UpdateTallyhall1Click(TObject *Sender);
    void DatabaseConnectionInfo1Click(TObject *Sender);
    void VersionHistory1Click(TObject *Sender);
    void InstallPDFDriver1Click(TObject *Sender);
    void UseDefaultHeightandWidthProperties1Click(TObject *Sender);
    void ClearFormSettings1Click(TObject *Sender);
    void ZWQRemoteAssistance1Click(TObject *Sender);
    void RefreshLookupTables1Click(TObject *Sender);
    void CloseForm1Click(TObject *Sender);
    /// Closes every child window, the last created first.
    void CloseAll1Click(TObject *Sender);
    /// Menu openings: Window (Close Form enabling), Tools (Connected Users), Help (PDF driver).
    void Window1Click(TObject *Sender);
    void Tools1Click(TObject *Sender);
    void Help1Click(TObject *Sender);
    void ZoomApplyOneClick(TObject *Sender);
    void ZoomApplyAllClick(TObject *Sender) { Q_UNUSED(Sender); }
    void ZoomSaveClick(TObject *Sender);
    /// HeaderTypes from the options ShowMemberName ... ShowMemberType.
    void SetHeaderTypes();
    /// The county of the ZIP code's first five characters; empty for an empty code or after a
    /// failed look-up (which is not tried again while the program runs).
    void GetCountyFromZip(const QString &ZipCode, QString &Result);
    /// The county name (in capitals) of the FIPS code in the state, from CountyFIPSSDS.
    void GetCountyFromLookupTable(const QString &FIPSCode, const QString &StateCode,
                                  QString &Result);
    /// Activates the top-level window captioned ProgramName when there is one (answers 0);
    /// otherwise starts FileName and answers the shell's result (above 32 on success), telling
    /// the user why it failed. The administrator flag asks for no elevation here.
    int ExecuteFile(const QString &ProgramName, const QString &FileName, bool Administrator,
                    int ShowCommand, const QString &WorkingFolder, const QString &Parameters);

    /// The Records menu opens: SourceVar, the state flags, enabling and captions.
    virtual void Records1Click(TObject *Sender);
    void Next1Click(TObject *Sender);
    void Previous1Click(TObject *Sender);
    void First1Click(TObject *Sender);
    void Last1Click(TObject *Sender);
    void Insert1Click(TObject *Sender);
    void Delete1Click(TObject *Sender);
    void Save1Click(TObject *Sender);
    void Cancelchanges1Click(TObject *Sender);
    void RefreshTable1Click(TObject *Sender);
    void RefreshForm1Click(TObject *Sender);
    /// Re-reads the dataset; a batch dataset with pending changes or in edit is refused. Errors
    /// are shown with ShowExceptions, else dropped.
    void RefreshDataset(TDataSet *DataSet, bool ShowExceptions);
    /// The data source of the focused control of the active entry form, or nullptr.
    TDataSource *GetActiveDataSource();
    /// The Edit menu opens: EditControl, Undo, Select Columns, Allow Multiple Record Selection.
    void Edit1Click(TObject *Sender);
    void EditCopy1Execute(TObject *Sender);
    void EditCut1Execute(TObject *Sender);
    void EditPaste1Execute(TObject *Sender);
    /// Enables the Copy, Cut and Paste actions and items for the focused control.
    void UpdateEditCommands();
    bool ControlHasSelection(QWidget *Control);
    void SelectColumns1Click(TObject *Sender);
    void AllowMultipleRecordSelection1Click(TObject *Sender);
    /// The File menu opens: Print Form and the grid commands follow the active form.
    void File1Click(TObject *Sender);
    void PrintScreen1Click(TObject *Sender);
    void PrintForm1Click(TObject *Sender);
    void PrintTable1Click(TObject *Sender);
    void ExportTable1Click(TObject *Sender);
    void CopyTable1Click(TObject *Sender);
    void OpenTableasSpreadsheet1Click(TObject *Sender);
    void PrintTable(QWidget *Control, const QString &TitleText);
    void ExportTable(QWidget *Control);
    void AdvancedScreenTools1Click(TObject *Sender);
    void MoveToTop1Click(TObject *Sender);
    void MoveToBottom1Click(TObject *Sender);
    void MoveToLeft1Click(TObject *Sender);
    void MoveToRight1Click(TObject *Sender);
    /// Puts every visible splitter of the active form back next to the controls it resizes.
    void RestoreSplitters1Click(TObject *Sender);
    /// The rows of the county FIPS table, opened on first use.
    TQuery *CountyFIPSSDS = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormActivate() override;
    void FormClose(TCloseAction &Action) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    /// Records a step of the first show (the step log) and names it in the debug log.
    void ShowStep(const QString &name);
    /// The options component of the options form, or nullptr.
    TzbvOptions *MainOptions() const;
    /// An option's text; `fallback` when the option is not declared.
    QString OptionText(const QString &name, const QString &fallback = QString()) const;
    bool OptionOn(const QString &name) const;
    int OptionInteger(const QString &name, int fallback) const;
    /// Whether the current user is SYSDBA.
    bool IsSysdba() const;
    QString CurrentUserName() const;

    /// Opens the registered form class of that name through ShowForm; "Feature not enabled"
    /// when no such class is registered.
    void OpenFormByName(const QString &className);
    /// Every command of the main menu that has neither a handler nor an action when it is chosen
    /// says "Feature not enabled" instead of nothing (through its Escape shortcut it stays quiet).
    /// Runs again for items added later; each item is wired once.
    void AnswerUnbuiltCommands();
    void FormResize();
    void CheckZBVNightly();
    void InitialStyleCheck();
    void SetTwoDigitYearOptions();
    void SetupMenuImages();

    /// The top-level items in menu order.
    QList<TMenuItem *> TopLevelItems() const;

    /// Adds a menu item under `parent`; `onClick` may be empty.
    TMenuItem *addItem(TMenuItem *parent, const QString &name, const QString &caption,
                       const QKeySequence &shortCut = {}, TNotifyEvent onClick = {});

private:
    // frame commands: menu wiring (FrameCommands.cpp, RecordCommands.cpp)
    /// Sets the item's click to the handler; a missing item is skipped.
    void wireMenuItem(TMenuItem *item, void (TCustomMainForm::*handler)(TObject *));
    /// A menu item found by its name, for the ones without a member.
    TMenuItem *menuItemNamed(const char *name) const;
    void wireFrameCommands();
    void wireRecordCommands();
    void buildMenus();
    /// Wires the Reports, Custom Labels, Queries, User Defined Export, data-model and
    /// last-report commands (report launcher).
    void wireReportCommands();
    void buildToolbars();
    void buildStatusBars();
    void buildComponents();
    void markHiddenItems(TMenuItem *item);
    QStringList paramsAsList() const;
    // The first show's steps, in their order (FormShow).
    /// The options: the default folder, the options form and its file, the directory override.
    void showLoadOptions();
    /// The communications service's commands, shown as the options turn them on.
    void showCommunicationsCommands();
    /// Debug mode and its check box, the government-ID and document rights.
    void showDebugAndRights();
    /// Years, database version, PDF printer, report folders, union initials and the government-ID
    /// service.
    void showOfficeSettings();
    /// The user's session: staff row, auto-shutdown, bar codes, the splash gone, last reports.
    void showSession();
    /// Toolbar images, zoom and scaling, toolbars.
    void showLookAndZoom();
    /// Audit, help, the active-form hook, saved toolbar positions and the menus that depend on
    /// rights and options.
    void showServicesAndMenus();
    /// Folder validation, the printer default choice and the transaction check.
    void showChecks();
    /// The window's size and place, the options form fitted to it, the logo.
    void showPlacement();
    /// The show marked complete, the style and saved settings, the inbound message poll.
    void completeShow();
    void activeFormChanged();
    void updateClock();
    bool rightsRowExists(const QString &subObject) const;
    void userManagementItems();
    void saveOnClose();

    std::unique_ptr<TStringList> m_paramsList;
    custmain::RedrawLockCount fLockClientWindowUpdate;
    QStringList m_showStepLog;
    TAppHooks *FAppHooks = nullptr;
    QTimer *m_clockTimer = nullptr;
    bool m_debugMode = false;
    bool m_closingThroughExit = false;
    bool m_closeSaved = false;
};
