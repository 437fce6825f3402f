// The main window's report launcher: the dispatcher behind the Reports, Custom Labels, Queries and
// User Defined Export menus, the last-report menu, and the services feature forms call to load,
// print and export reports and to adjust report SQL. The engines are behind ReportServices.

#include "data/zbvDatabase.h"
#include "framework/core/PrinterRouting.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/Registry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "shell/CustMAIN.h"
#include "shell/CustomReport.h"
#include "shell/core/DebugMode.h"
#include "framework/core/ReportServices.h"

#include <QCheckBox>
#include <QFile>
#include <QScopeGuard>

using namespace reportlauncher;

namespace {

// The default branch is how raExportComma is handled, because it has no case of its own. The only
// caller, OpenZorvan, passes just the comma, tab, fixed, Paradox and dBase actions. An export
// action added later would be written as comma-separated unless it gets a case here.
TZorvExportType ExportTypeFor(TzbvReportAction Action)
{
    switch (Action) {
    case raExportTab:
        return zeTab;
    case raExportFixed:
        return zeFixed;
    case raExportParadox:
        return zeParadox;
    case raExportdBase:
        return zedBase;
    default:
        return zeComma;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Menu wiring

void TCustomMainForm::wireReportCommands()
{
    // Hidden, so it serves only as a place to keep the name of the file last picked in OpenReport.
    // Like LabelSource, it has the form as its parent and is destroyed with it.
    LastUsedReportLabel = new TLabel(this);
    LastUsedReportLabel->setObjectName(QStringLiteral("LastUsedReportLabel"));
    LastUsedReportLabel->setVisible(false);
    LabelSource = new TDataSource(this);
    LabelSource->setObjectName(QStringLiteral("LabelSource"));

    auto item = [this](const char *name) {
        return findChild<TMenuItem *>(QString::fromLatin1(name));
    };
    // Looks the item up by object name and quietly skips a name that is not found, so a form
    // without that menu entry still starts. A misspelt name therefore shows up only as a menu item
    // that does nothing.
    auto wire = [&](const char *name, std::function<void()> command) {
        if (TMenuItem *menuItem = item(name))
            menuItem->OnClick = [command = std::move(command)](TObject *) { command(); };
    };
    // Builds a command that calls OpenReport with the automatic header switched off. Only the
    // custom report dialog below lets the user ask for a header. The arguments are captured by
    // value because the command runs long after this method has returned.
    auto report = [this](TzbvReportType type, TzbvReportAction action, TzbvReportKind kind) {
        return [this, type, action, kind] { OpenReport(type, action, false, kind); };
    };

    CustomReports1->OnClick = [this](TObject *) {
        const std::unique_ptr<TCustomReportDialog> dialog(TForm::Create<TCustomReportDialog>(this));
        if (dialog->ShowModal() != mrOk)
            return;
        const TzbvReportChoice choice = dialog->ChoiceResult;
        // Indexed by the choice value further down, so the order here must match the numeric order
        // of TzbvReportChoice, starting at zero. Inserting a choice in the enum without a matching
        // entry would read the wrong check box or run past the end.
        const QCheckBox *headers[] = {dialog->PreviewHeaderCB, dialog->PrintHeaderCB,
                                      dialog->EditHeaderCB, dialog->NewQuickHeaderCB,
                                      dialog->NewAdvancedHeaderCB};
        // Only the two "new" choices have a template check box; preview, print and edit always
        // pass false.
        const bool useTemplate = choice == rcNewQuick ? dialog->NewQuickTemplateCB->isChecked()
                                 : choice == rcNewAdvanced
                                     ? dialog->NewAdvancedTemplateCB->isChecked()
                                     : false;
        RunCustomReportChoice(choice, headers[choice]->isChecked(), useTemplate);
    };

    // rtUnknown means the engine is not known until a file is picked, and OpenReport then derives
    // it from the file. Entries that create something new must name their engine, since there is
    // no existing file to judge by.
    wire("LabelPreview1", report(rtUnknown, raPreview, rkLabel));
    wire("LabelPrint1", report(rtUnknown, raPrint, rkLabel));
    wire("LabelEdit1", report(rtUnknown, raEdit, rkLabel));
    wire("QuickLabelBlank1", report(rtZorvan, raNewBlank, rkLabel));
    wire("QuickLabelTemplate1", report(rtZorvan, raNewTemplate, rkLabel));
    wire("AdvancedLabelBlank1", report(rtReportBuilder, raNewBlank, rkLabel));
    wire("AdvancedLabelDataTemplate1", report(rtReportBuilder, raNewTemplate, rkLabel));
    wire("LabelWizard1", [this] { RunLabelWizard(); });
    wire("QueryNew1", report(rtZorvanBriskQuery, raNewBlank, rkQuery));
    wire("QueryEdit1", report(rtZorvanBriskQuery, raEdit, rkQuery));

    wire("UserExportPreview1", report(rtZorvan, raExportPreview, rkReport));
    wire("UserExportPrint1", report(rtZorvan, raExportPrint, rkReport));
    wire("UserExportEdit1", report(rtZorvan, raExportEdit, rkReport));
    wire("UserExportNew1", report(rtZorvan, raExportNew, rkReport));
    wire("UserExportNewMember1", report(rtZorvan, raExportNewMember, rkReport));
    wire("ExportComma1", report(rtZorvan, raExportComma, rkReport));
    wire("ExportTab1", report(rtZorvan, raExportTab, rkReport));
    wire("ExportParadox1", report(rtZorvan, raExportParadox, rkReport));
    wire("ExportdBase1", report(rtZorvan, raExportdBase, rkReport));
    wire("ExportArchive1", report(rtZorvan, raExportArchive, rkReport));

    wire("RecreateDataModel1", [this] { UpdateDataModel(true); });
    wire("EditDataModel1", [this] { EditDataModel(); });
    wire("ReloadDefaultDataModel1", [this] { ReloadDefaultDataModel(); });

    // The five items share one handler, which tells them apart by Sender and reads what to run
    // from the clicked item itself.
    for (TMenuItem *last : {LastReport1, LastReport2, LastReport3, LastReport4, LastReport5})
        last->OnClick = [this](TObject *Sender) { LastReport1Click(Sender); };
    ClearAdvancedReportCache1->OnClick = [this](TObject *) { ClearAdvancedReportCache(); };
}

// Turns the dialog's answer into an engine and an action. For example, rcNewQuick with UseTemplate
// set becomes rtZorvan with raNewTemplate, and rcNewAdvanced without it becomes rtReportBuilder
// with raNewBlank. UseTemplate has no effect on the other choices.
void TCustomMainForm::RunCustomReportChoice(int Choice, bool AddAutoHeader, bool UseTemplate)
{
    switch (TzbvReportChoice(Choice)) {
    case rcPreview:
        OpenReport(rtUnknown, raPreview, AddAutoHeader, rkReport);
        break;
    case rcPrint:
        OpenReport(rtUnknown, raPrint, AddAutoHeader, rkReport);
        break;
    case rcEdit:
        OpenReport(rtUnknown, raEdit, AddAutoHeader, rkReport);
        break;
    case rcNewQuick:
        OpenReport(rtZorvan, UseTemplate ? raNewTemplate : raNewBlank, AddAutoHeader, rkReport);
        break;
    case rcNewAdvanced:
        OpenReport(rtReportBuilder, UseTemplate ? raNewTemplate : raNewBlank, AddAutoHeader,
                   rkReport);
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// The dispatcher

void TCustomMainForm::OpenReport(TzbvReportType ReportType, TzbvReportAction Action,
                                 bool AddAutoHeader, TzbvReportKind Kind)
{
    // The printer is settled first because the openers later read the routed printer as the
    // current one. Queries (rkQuery) pass neither test and so never ask for a printer.
    if (Kind == rkReport && !SelectRoutedPrinter(zbv_printer_jobs::Reports, true))
        return;
    if (Kind == rkLabel && !SelectRoutedPrinter(zbv_printer_jobs::BatchLabels, true))
        return;

    // Gathers the paths and option values at the moment of the call, so a changed option takes
    // effect on the next command. FoldersFor gets everything through this structure and decides
    // from it whether a file dialog is needed.
    ReportFolderOptions options;
    options.ReportTemplatePath = ReportTemplatePath;
    options.AddedReportPath = AddedReportPath;
    options.LabelReportPath = LabelReportPath;
    options.QueryFilePath = QueryFilePath;
    options.LabelTemplateDirectory = OptionText(QStringLiteral("LabelTemplateDirectory"));
    options.ExportFormatDirectory = OptionText(QStringLiteral("ExportFormatDirectory"));
    options.ImportExportDirectory = OptionText(QStringLiteral("ImportExportDirectory"));
    const ReportFolders folders = FoldersFor(Action, Kind, options);

    QString reportFile;
    if (folders.opensDialog) {
        if (folders.showsNew)
            LastUsedReportLabel->SetCaption(NewReportMarker);
        OpenDialog1->SetTitle(folders.title);
        OpenDialog1->SetFilter(ReportFilter(ReportType, Action));
        OpenDialog1->SetInitialDir(folders.openFolder);
        OpenDialog1->SetFileName(QString());
        LastUsedReportLabel->SetCaption(QString());
        if (!OpenDialog1->Execute())
            return;
        reportFile = OpenDialog1->FileName();
        LastUsedReportLabel->SetCaption(reportFile);
        // Remembers the action as well as the file, so choosing the entry later repeats the same
        // thing, such as previewing or printing, with the same header setting.
        AddToLastReportStack(reportFile, Action, AddAutoHeader);
    }

    // A type given by the caller wins over the file. Detection runs only for rtUnknown, as with
    // LabelPreview1, and a file that cannot be recognised raises an exception instead of being
    // guessed at.
    TzbvReportType engine = ReportType;
    if (engine == rtUnknown) {
        engine = reportlauncher::GetReportType(reportFile);
        if (engine == rtUnknown)
            throw Exception(SUnknownReportType);
    }
    switch (engine) {
    case rtZorvan:
        OpenZorvan(Action, reportFile, AddAutoHeader, folders.saveFolder);
        break;
    case rtReportBuilder:
        OpenReportBuilder(Action, reportFile, nullptr, AddAutoHeader, folders.saveFolder);
        break;
    case rtReportBuilderArchive:
        OpenReportBuilderArchive(Action, reportFile, folders.saveFolder);
        break;
    case rtZorvanBriskQuery:
        OpenZorvanBriskQuery(Action, reportFile, folders.saveFolder);
        break;
    // rtZorvanView has no opener here, so nothing happens for it. rtUnknown cannot arrive, because
    // the check above has already thrown.
    case rtZorvanView:
    case rtUnknown:
        break;
    }
}

// Reached from OpenReport and from RunLastReport, so ReportFile comes either from the dialog or
// from a menu caption. Actions without a case are ignored.
void TCustomMainForm::OpenZorvan(TzbvReportAction Action, const QString &ReportFile,
                                 bool AddAutoHeader, const QString &OpenFolder)
{
    Q_UNUSED(OpenFolder);
    // Sets the procedure in both cases. The viewer form is kept between reports, so without the
    // empty function a header procedure set for an earlier report would remain in place for this
    // one.
    auto headerProcedure = [this, AddAutoHeader] {
        ZorvViewerForm->SetHeaderProcedure(
            AddAutoHeader ? std::function<void()>([this] { CreateAutoHeader(); })
                          : std::function<void()>());
    };
    // Remembers a newly created report under raEdit, not the action that made it; otherwise
    // choosing it from the menu would start another new report. An empty name means there is no
    // file to remember.
    auto addResult = [this, AddAutoHeader](const QString &fileName) {
        if (!fileName.isEmpty())
            AddToLastReportStack(fileName, raEdit, AddAutoHeader);
    };
    switch (Action) {
    case raNewBlank:
        InitializeZorvanForm(false);
        headerProcedure();
        addResult(ZorvViewerForm->OpenCustomKZWReport(QStringLiteral("NEW"), true, QString()));
        break;
    // A template is opened the same way as an existing report, with "EDIT" and its file name; only
    // the blank case uses "NEW".
    case raNewTemplate:
    case raEdit:
    case raExportEdit:
        InitializeZorvanForm(false);
        headerProcedure();
        ZorvViewerForm->OpenCustomKZWReport(QStringLiteral("EDIT"), true, ReportFile);
        break;
    case raPrint:
    case raExportPrint:
    case raPreview:
    case raExportPreview: {
        // A report that did not open has nothing to show or print.
        if (!InitializeUserZorvanReport(ReportFile, zbv_printer_jobs::Reports))
            return;
        // The header goes in after the report has opened and before it is shown or printed. Here
        // CreateAutoHeader is called directly, while the editing cases hand it to the viewer as a
        // procedure.
        if (AddAutoHeader)
            CreateAutoHeader();
        const bool preview = Action == raPreview || Action == raExportPreview;
        // The arguments after preview are, in order: do not ask about the printer, keep the export
        // menu, do not stay quiet when empty, and check for records.
        DisplayOrPrintKZWReport(preview, false, false, false, true);
        break;
    }
    case raExportNew: {
        InitializeZorvanForm(false);
        ZorvViewerForm->SetLayoutPageVisible(false);
        // Brings the layout page back on every way out, including an exception. The viewer form is
        // reused, so a page left hidden would be missing for the next report too.
        auto layoutBack = qScopeGuard([this] { ZorvViewerForm->SetLayoutPageVisible(true); });
        addResult(ZorvViewerForm->OpenCustomKZWReport(QStringLiteral("NEW"), true, QString()));
        break;
    }
    case raExportNewMember:
        InitializeZorvanForm(false);
        headerProcedure();
        addResult(ZorvViewerForm->NewReportWithValues(
            QStringLiteral("Member"), QStringLiteral("Member"),
            {QStringLiteral("LAST_NAME"), QStringLiteral("FIRST_NAME"), QStringLiteral("MI"),
             QStringLiteral("ADDRESS_1"), QStringLiteral("ADDRESS_2"), QStringLiteral("CITY"),
             QStringLiteral("STATE"), QStringLiteral("ZIP"), QStringLiteral("PLUS_4")}));
        break;
    case raExportComma:
    case raExportTab:
    case raExportFixed:
    case raExportParadox:
    case raExportdBase: {
        ExportSaveDialog->SetInitialDir(OptionText(QStringLiteral("ImportExportDirectory")));
        InitializeZorvanForm(false);
        // The report has to be open before exporting, because ExportTable and ExportRecords
        // receive only a target and a format and work on what the viewer holds.
        if (!InitializeUserZorvanReport(ReportFile, zbv_printer_jobs::Reports))
            return;
        const QString extension = ExportExtension(Action);
        UpdateImportExportPath();
        ExportSaveDialog->SetDefaultExt(extension);
        ExportSaveDialog->SetFileName(ExportFileName(ImportExportPath, ReportFile, extension));
        // Cancelling here writes nothing, though the report has already been opened in the viewer.
        if (!ExportSaveDialog->Execute())
            return;
        const QString target = ExportSaveDialog->FileName();
        // Paradox and dBase are table formats and go through ExportTable. Comma, tab and fixed go
        // through ExportRecords.
        if (Action == raExportParadox || Action == raExportdBase)
            ZorvViewerForm->ExportTable(target, ExportTypeFor(Action));
        else
            ZorvViewerForm->ExportRecords(target, ExportTypeFor(Action));
        break;
    }
    default:
        break;
    }
}

void TCustomMainForm::OpenReportBuilder(TzbvReportAction Action, const QString &ReportFile,
                                        const std::shared_ptr<IReportPackReport> &UseThisReport,
                                        bool AddAutoHeader, const QString &OpenFolder)
{
    Q_UNUSED(OpenFolder);
    // ppReport1 must exist before the next line uses it. This throws when the report pack cannot
    // supply a report, so nothing below needs a null check.
    CreateReport();
    ppReport1->SetTemplateFileName(ReportFile);
    switch (Action) {
    case raNewBlank:
    case raNewTemplate:
    case raEdit: {
        const bool isNew = Action == raNewBlank || Action == raNewTemplate;
        TRBDesignRequest request;
        request.Action = Action;
        request.ReportFile = ReportFile;
        request.UseThisReport = UseThisReport;
        request.AddAutoHeader = AddAutoHeader;
        request.Caption = DesignReportCaption + (isNew ? UntitledReport : ReportFile);
        request.DesignerCaption = DesignerCaption;
        // Without a database object there is no role to test, so printing to a file stays off. The
        // null test must come first.
        request.AllowPrintToFile = AppDB && AppDB->IsAdminRole();
        request.DatabaseName = ReportDatabaseName;
        request.RoutedPrinter = ReportPrinting().CurrentPrinterName();
        // The designer reports the name the user saved under, which may differ from the one
        // opened. That is also how a blank design, which has no file at the start, gets onto the
        // last-report menu.
        request.SavedAs = [this](const QString &fileName) {
            AddToLastReportStack(fileName, raEdit, false);
        };
        // ReportFile is copied into the callback because the parameter is only a reference. The
        // cast crosses from the report interface to QObject and gives null if the implementation
        // is not a QObject.
        request.AfterLoad = [this, ReportFile](IReportPackReport *report) {
            AfterRBLoadFromFile(ReportFile, dynamic_cast<QObject *>(report));
        };
        if (Action != raNewBlank)
            AddToLastReportStack(ReportFile, raEdit, AddAutoHeader);
        ReportPackEngine().OpenDesigner(request);
        break;
    }
    // The template is loaded before the printer, header and device are set, so those settings and
    // the added header apply to the loaded report. Moving LoadTemplate later could replace them.
    case raPrint:
        ppReport1->LoadTemplate();
        ppReport1->SetShowPrintDialog(true);
        ppReport1->SetPrinterName(ReportPrinting().CurrentPrinterName());
        if (AddAutoHeader)
            ppReport1->CreateRBAutoHeader();
        ppReport1->SetDeviceType(QStringLiteral("Printer"));
        ppReport1->Print();
        break;
    case raPreview:
        ppReport1->LoadTemplate();
        ppReport1->SetPrinterName(ReportPrinting().CurrentPrinterName());
        ppReport1->SetDeviceType(QStringLiteral("Screen"));
        ppReport1->SetShowPrintDialog(true);
        ppReport1->SetStandardPreview();
        if (AddAutoHeader)
            ppReport1->CreateRBAutoHeader();
        ppReport1->Print();
        break;
    default:
        break;
    }
}

void TCustomMainForm::OpenReportBuilderArchive(TzbvReportAction Action, const QString &ReportFile,
                                               const QString &OpenFolder)
{
    Q_UNUSED(OpenFolder);
    // Only raPrint goes to the printer. Any other action, raEdit included, shows the archive on
    // screen.
    const QString device = Action == raPrint ? QStringLiteral("Printer") : QStringLiteral("Screen");
    ReportPackEngine().PrintArchive(ReportFile, device);
}

void TCustomMainForm::OpenZorvanBriskQuery(TzbvReportAction Action, const QString &ReportFile,
                                           const QString &OpenFolder)
{
    Q_UNUSED(OpenFolder);
    // A query can only be created or edited. Picking a query file under a preview or print
    // command, where the type comes from the file, ends in this exception.
    if (Action != raNewBlank && Action != raEdit)
        throw Exception(SQueriesOnlyEdited);
    InitializeZorvanForm(false);
    ZorvViewerForm->OpenZorvanBriskquery(
        Action == raNewBlank ? QStringLiteral("NEW") : QStringLiteral("EDIT"), true, ReportFile);
}

// ---------------------------------------------------------------------------------------------
// The last-report menu

namespace {
// Fixes the order of the menu: index 0 is LastReport1 and index 4 is LastReport5. The list copied
// in AddToLastReportStack uses the same positions, so it needs room for each item returned here.
QList<TMenuItem *> lastReportItems(const TCustomMainForm *form)
{
    return {form->LastReport1, form->LastReport2, form->LastReport3, form->LastReport4,
            form->LastReport5};
}

// The action is kept on the menu item as an integer property. An item that never had one reads as
// 0, the action whose enum value is zero.
TzbvReportAction lastReportAction(const TMenuItem *item)
{
    return TzbvReportAction(item->property(reportlauncher::LastReportActionProperty).toInt());
}
} // namespace

// The menu items themselves are the storage. Their state is copied into a plain list, the library
// function of the same name rearranges it, and the result is written back. RadioItem holds the
// automatic header setting, not a visual choice, as LastReport1Click shows.
void TCustomMainForm::AddToLastReportStack(const QString &ReportFileName,
                                           TzbvReportAction ReportAction, bool AddAutoHeader)
{
    if (!FUseLastReportFeature)
        return;
    const QList<TMenuItem *> items = lastReportItems(this);
    LastReportList list;
    for (int i = 0; i < items.size(); ++i)
        list[i] = {items[i]->Caption(), items[i]->Hint(), lastReportAction(items[i]),
                   items[i]->RadioItem(), items[i]->Visible()};
    // The namespace prefix is required, since the bare name would find this member function. A
    // false result means the menu is to be left as it is.
    if (!reportlauncher::AddToLastReportStack(list, ReportFileName, ReportAction, AddAutoHeader))
        return;
    for (int i = 0; i < items.size(); ++i) {
        items[i]->SetCaption(list[i].Caption);
        items[i]->SetHint(list[i].Hint);
        items[i]->setProperty(reportlauncher::LastReportActionProperty, int(list[i].Action));
        items[i]->SetRadioItem(list[i].RadioItem);
        items[i]->SetVisible(list[i].Visible);
    }
    LastReportDivider->SetVisible(true);
}

void TCustomMainForm::LastReport1Click(TObject *Sender)
{
    auto *item = qobject_cast<TMenuItem *>(Sender);
    if (!item)
        return;
    // The caption is the file name, but menus can carry accelerator marks in it, so these are
    // stripped before it is used as a path.
    RunLastReport(StripAccelerators(item->Caption()), lastReportAction(item), item->RadioItem());
}

// Goes straight to the openers, without the printer selection and file dialog of OpenReport. The
// empty folder is harmless because each opener ignores that argument. A file whose type is not
// recognised does nothing here, whereas OpenReport throws.
void TCustomMainForm::RunLastReport(const QString &ReportFileName, TzbvReportAction Action,
                                    bool AddAutoHeader)
{
    switch (GetReportType(ReportFileName)) {
    case rtZorvan:
        OpenZorvan(Action, ReportFileName, AddAutoHeader, QString());
        break;
    case rtReportBuilder:
        OpenReportBuilder(Action, ReportFileName, nullptr, AddAutoHeader, QString());
        break;
    case rtReportBuilderArchive:
        OpenReportBuilderArchive(Action, ReportFileName, QString());
        break;
    case rtZorvanBriskQuery:
        OpenZorvanBriskQuery(Action, ReportFileName, QString());
        break;
    default:
        break;
    }
}

TzbvReportType TCustomMainForm::GetReportType(const QString &ReportFileName) const
{
    return reportlauncher::GetReportType(ReportFileName);
}

void TCustomMainForm::GetReportHint(TzbvReportAction ReportAction, QString &Hint) const
{
    Hint = reportlauncher::GetReportHint(ReportAction);
}

// Visibility follows from the caption alone, so call this after captions have been changed or
// restored from elsewhere. An item with only spaces counts as empty.
void TCustomMainForm::SetupLastReportItems()
{
    for (TMenuItem *item : lastReportItems(this))
        item->SetVisible(!item->Caption().trimmed().isEmpty());
}

// Blanking the captions is enough to empty the menu, because SetupLastReportItems then hides each
// item without one.
void TCustomMainForm::ClearLastReportItems()
{
    for (TMenuItem *item : lastReportItems(this))
        item->SetCaption(QString());
    SetupLastReportItems();
}

// ---------------------------------------------------------------------------------------------
// Report-writer services

void TCustomMainForm::InitializeZorvanForm(bool UpdateFolders)
{
    if (!ZorvViewerForm) {
        TZorvViewerSetup setup;
        setup.DatabaseName = ReportDatabaseName;
        setup.DataModel = &QorlDataModel();
        setup.Printer = ReportPrinting().Routing();
        setup.PreventZorvanScaling = OptionOn(QStringLiteral("PreventZorvanScaling"));
        setup.DataModelFile = ReportTemplatePath + DataModelFileName;
        setup.ReportDialogCaption = ReportWizardCaption;
        setup.StandardNameFix = !IsSysdba();
        ZorvViewerForm = ZorvViewerEngine().InitializeZorvViewerForm(setup);
        // The pointer stays null after this failure, so the next call tries to create the form
        // again.
        if (!ZorvViewerForm)
            throw Exception(custmain::SFeatureNotEnabled);
        // A new form has not been given its folders yet, so they are sent even if the caller
        // passed false.
        UpdateFolders = true;
    }
    if (UpdateFolders) {
        ZorvViewerForm->UpdateDirectoryVars(StandardReportPath, CustomReportPath, QString(),
                                            QueryFilePath, AddedReportPath);
        ZorvViewerForm->SetNoScalingDuringDisplay(OptionOn(QStringLiteral("PreventZorvanScaling")));
    }
    // Runs on every call, not only when the form has just been created.
    AfterInitializeZorvanForm();
}

// The label is edited only if the report opened, and its text is LocalUnionPrefix followed by
// LocalNumber. Callers should test the result before going on to DisplayOrPrintKZWReport.
bool TCustomMainForm::InitializeZorvanReport(const QString &filename, bool AddLabels,
                                             bool IgnoreErrorMessage, const QString &TargetPrinter)
{
    InitializeZorvanForm(false);
    const bool opened =
        ZorvViewerForm->OpenZorvaanReport(filename, TargetPrinter, IgnoreErrorMessage, false);
    if (opened && AddLabels)
        ZorvViewerForm->EditReportLabel(LocalLabelName, LocalUnionPrefix + LocalNumber);
    return opened;
}

// Takes a full path, and unlike InitializeZorvanReport it never suppresses error messages and adds
// no local label.
bool TCustomMainForm::InitializeUserZorvanReport(const QString &FullPathFilename,
                                                 const QString &TargetPrinter)
{
    InitializeZorvanForm(false);
    return ZorvViewerForm->OpenZorvaanReport(FullPathFilename, TargetPrinter, false, true);
}

bool TCustomMainForm::DisplayOrPrintKZWReport(bool Preview, bool AskAboutPrinter,
                                              bool HideExportMenu, bool QuietWhenEmpty,
                                              bool CheckForRecords)
{
    // Initialises only when there is no form. An existing one may already hold the report to show,
    // and this avoids running AfterInitializeZorvanForm again on it.
    if (!ZorvViewerForm)
        InitializeZorvanForm(false);
    // The caller's wish is not final: debug mode and the program's command-line parameters also
    // take part in deciding whether records are checked.
    const bool check =
        EffectiveCheckForRecords(CheckForRecords, GetZBVDebug(), ParamsList()->toQStringList());
    return ZorvViewerForm->DisplayOrPrintZorvaanReport(Preview, AskAboutPrinter, HideExportMenu,
                                                       QuietWhenEmpty, check);
}

bool TCustomMainForm::GetSQLFromQueryFields(TField *QueryTextField, TField *QueryFileField,
                                            QString &SQL, bool AskForParams)
{
    if (!ZorvViewerForm)
        InitializeZorvanForm(false);
    return ZorvViewerForm->GetSQLFromQueryFields(QueryTextField, QueryFileField, SQL, AskForParams);
}

// Does nothing without a viewer form, as a header has no report to go into.
void TCustomMainForm::CreateAutoHeader()
{
    if (ZorvViewerForm)
        ZorvViewerForm->CreateKZWAutoHeader();
}

// ---------------------------------------------------------------------------------------------
// Report-pack services

void TCustomMainForm::CreateReport()
{
    if (!ppReport1)
        ppReport1 = ReportPackEngine().CreateReport();
    if (!ppReport1)
        throw Exception(custmain::SFeatureNotEnabled);
}

// Prepares a report without printing it. Feature forms can then change its SQL through ChangeRBSQL
// or EditRBSQL and finish with PrintReportBuilderReport, which prints whatever is loaded.
void TCustomMainForm::LoadReportBuilderReport(const QString &ReportFile)
{
    CreateReport();
    // Starts from an empty template because ppReport1 may still hold the previous report.
    ppReport1->NewTemplate();
    ppReport1->SetTemplateFileName(ReportFile);
    ppReport1->LoadTemplate();
    ppReport1->SetPrinterName(ReportPrinting().CurrentPrinterName());
    ppReport1->SetShowPrintDialog(true);
    ppReport1->SetStandardPreview();
}

// True only when a preferred PDF printer is configured and is also among the installed printers,
// ignoring case. An empty preference counts as unavailable.
bool TCustomMainForm::PDFAvailable()
{
    const QString preferred = ReportPrinting().PreferredPDFPrinterName();
    return !preferred.isEmpty() &&
           ReportPrinting().InstalledPrinters().contains(preferred, Qt::CaseInsensitive);
}

// PDF has three routes: the report pack's own writer, the Tallyhall driver, or the Microsoft
// printer. Other actions take their settings from ReportPackOutputFor. The template must already
// be loaded, as this method does not load one.
void TCustomMainForm::PrintReportBuilderReport(TzbvReportAction Action,
                                               const QString &ExportFileName)
{
    CreateReport();
    const ReportPackOutput output = ReportPackOutputFor(Action, IsSysdba());
    if (output.action == raExportPDF) {
        ppReport1->SetShowPrintDialog(false);
        // Past this test the preferred printer is known to be installed, so the code below need
        // not check for it again.
        if (!PDFAvailable() || UseSilentRBPDFPrinting) {
            // The report pack's own PDF writer makes exactly the requested file.
            ppReport1->SetDeviceType(output.device);
            ppReport1->SetTextFileName(ExportFileName);
            ppReport1->Print();
            return;
        }
        const QString pdfPrinter = ReportPrinting().PreferredPDFPrinterName();
        const bool ownDriver = pdfPrinter.compare(TallyhallPdfPrinter, Qt::CaseInsensitive) == 0;
        // Any preferred printer other than the Tallyhall one is replaced by the Microsoft printer,
        // which takes the target file as its port. With some third-party PDF printer preferred,
        // the Microsoft one must therefore be installed too, or this throws.
        if (!ownDriver) {
            if (!ReportPrinting().InstalledPrinters().contains(MicrosoftPdfPrinter,
                                                               Qt::CaseInsensitive))
                throw Exception(SMicrosoftPdfMissing);
            ppReport1->SetPrinterName(MicrosoftPdfPrinter);
            ppReport1->SetPrinterPort(ExportFileName);
        } else {
            ppReport1->SetPrinterName(pdfPrinter);
            // This driver takes its target from the registry, so both values must be written
            // before Print starts.
            TRegistry registry;
            registry.OpenKey(TallyhallPdfKey, true);
            registry.WriteString(ByPassSaveAsValue, QStringLiteral("1"));
            registry.WriteString(OutputFileValue, ExportFileName);
        }
        // The driver must ask again for the next print, whatever became of this one.
        auto resetBypass = qScopeGuard([ownDriver] {
            if (!ownDriver)
                return;
            TRegistry registry;
            registry.OpenKey(TallyhallPdfKey, true);
            registry.WriteString(ByPassSaveAsValue, QStringLiteral("0"));
        });
        ppReport1->SetDeviceType(QStringLiteral("Printer"));
        ppReport1->Print();
        return;
    }
    if (output.allowPrintToFile)
        ppReport1->SetAllowPrintToFile(true);
    if (output.allowPrintToArchive)
        ppReport1->SetAllowPrintToArchive(true);
    // From here on, an empty value means no opinion: the setting already on the shared report is
    // kept instead of being overwritten with a blank.
    if (!output.device.isEmpty())
        ppReport1->SetDeviceType(output.device);
    if (output.changesPrintDialog)
        ppReport1->SetShowPrintDialog(output.printDialog);
    if (!output.textFileType.isEmpty())
        ppReport1->SetTextFileType(output.textFileType);
    if (!ExportFileName.isEmpty())
        ppReport1->SetTextFileName(ExportFileName);
    ppReport1->Print();
}

// Never creates a report, so one must have been loaded first. It throws when there is no report or
// no query in it, which means callers always receive a usable pointer.
IRBSQL *TCustomMainForm::GetRBSQL()
{
    IRBSQL *sql = ppReport1 ? ppReport1->FirstQueryViewSQL() : nullptr;
    if (!sql)
        throw Exception(SReportSQLNotFound);
    return sql;
}

void TCustomMainForm::ChangeRBSQL(const QStringList &NewSQL)
{
    GetRBSQL()->SetSQLText(NewSQL);
}

void TCustomMainForm::EditRBSQL(int LineNo, const QString &NewSQL)
{
    try {
        IRBSQL *sql = GetRBSQL();
        // The edit is made on a copy and stored only once it succeeds, so a failing EditSQLLine
        // leaves the report's SQL unchanged.
        QStringList lines = sql->SQLText();
        EditSQLLine(lines, LineNo, NewSQL);
        sql->SetSQLText(lines);
    } catch (const Exception &) {
        // Callers see one message for any failure here; a missing report, for example, also
        // arrives as SSQLEditError and not as SReportSQLNotFound.
        throw Exception(SSQLEditError);
    }
}

IRBSQL *TCustomMainForm::GetPipelineRBSQL(const QString &PipelineName)
{
    // Finds the SQL by pipeline name through the engine, with this form passed along, and does not
    // use ppReport1. It therefore does not depend on a report having been loaded by CreateReport.
    IRBSQL *sql = ReportPackEngine().PipelineSQL(this, PipelineName);
    if (!sql)
        throw Exception(SReportSQLNotFound);
    return sql;
}

void TCustomMainForm::EditPipelineRBSQL(const QString &PipelineName, int LineNo,
                                        const QString &NewSQL)
{
    try {
        IRBSQL *sql = GetPipelineRBSQL(PipelineName);
        QStringList lines = sql->SQLText();
        EditSQLLine(lines, LineNo, NewSQL);
        sql->SetSQLText(lines);
    } catch (const Exception &) {
        throw Exception(SSQLEditError);
    }
}

void TCustomMainForm::GetReportDirectories(QString &Standard, QString &Custom, QString &Added) const
{
    Standard = StandardReportPath;
    Custom = CustomReportPath;
    Added = AddedReportPath;
}

void TCustomMainForm::ClearAdvancedReportCache()
{
    const QString cache = ExpandEnvironmentPath(AdvancedReportCacheFile);
    // The message appears only when a file was there and was really removed. A missing cache or a
    // failed removal, such as a file still in use, passes without a message.
    if (QFile::exists(cache) && QFile::remove(cache))
        ShowMessage(SCacheCleared);
}
