/*
 * Opens, designs, runs, shows, prints and exports reports in one form, and edits query files with
 * the same data model. Opening loads a file into kzwReport1; running sends its query through
 * runQuery to a worker, adopts the rows and hands them to the grid through DataSource1, and the
 * display, print, PDF and export methods build on that run. A report without layout objects is a
 * record list, shown on the grid page and printed from its rows, while one with objects is made
 * into pages. TotalCount and m_runCancelled carry the outcome of a run to the methods that called
 * it. At the end a shared engine keeps a single form and frees it while the application is
 * shutting down.
 */
#include "reportwriter/zorvviewer.h"

#include "controls/core/DpiScaling.h"
#include "controls/zbvDBGrid.h"
#include "framework/core/EntryServices.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/ReportLauncherRules.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/core/PrinterRouting.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/Registry.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Printers.h"
#include "platform/ui/StdCtrls.h"
#include "querytool/Kqbedit.h"
#include "querytool/QueryToolInstall.h"
#include "querytool/core/kqbQorlDataModel.h"
#include "querytool/core/zbvQueryBuilder.h"
#include "querytool/kqbModel.h"
#include "querytool/kqbPrintRecords.h"
#include "querytool/kqbUtilUI.h"
#include "reportwriter/core/ZorvReportObjects.h"
#include "reportwriter/core/kzwReport.h"
#include "reportwriter/kzwPreview.h"
#include "reportwriter/kzwPreviewToolbar.h"
#include "reportwriter/kzwReportDialog.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>

using namespace zorvviewer;

namespace {

// Common exit for requests this viewer does not serve. Being marked as never returning, it lets
// callers use it as a guard with no return after it.
[[noreturn]] void notEnabled()
{
    throw Exception(report_services::SFeatureNotEnabled);
}

/// The program-wide screen density is 96 while a report is shown or printed, when asked.
class ScalingOff
{
public:
    // The old density is read before it is changed, whether or not scaling is to be turned off.
    explicit ScalingOff(bool on) : m_on(on), m_saved(zbvPixelsPerInch)
    {
        if (m_on)
            zbvPixelsPerInch = 96;
    }
    // Runs on every way out of the scope, exceptions included, so the changed density cannot
    // outlast one run.
    ~ScalingOff()
    {
        if (m_on)
            zbvPixelsPerInch = m_saved;
    }
    // A copy would put the saved density back a second time, perhaps after someone else had
    // changed it.
    ScalingOff(const ScalingOff &) = delete;
    ScalingOff &operator=(const ScalingOff &) = delete;

private:
    bool m_on;
    int m_saved;
};

// A missing field reads as empty text, which lets GetSQLFromQueryFields be called with one of its
// two fields null.
QString fieldText(TField *field)
{
    return field ? field->AsString() : QString();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The form

TZorvViewerForm::TZorvViewerForm(QWidget *AOwner) : TKzwScaledForm(AOwner)
{
    // Components are children of the form and are deleted with it. The order matters further down:
    // buildPages makes the preview and the grid, which buildExportMenu and SetPreview then use.
    setObjectName(QStringLiteral("ZorvViewerForm"));
    SetCaption(SReportWizardCaption);
    SetClientWidth(740);
    SetClientHeight(480);
    kzwReport1 = new TkzwReport(this);
    kzwReport1->setObjectName(QStringLiteral("kzwReport1"));
    kqbBriskQuery1 = new TkqbBriskQuery(this);
    kqbBriskQuery1->setObjectName(QStringLiteral("kqbBriskQuery1"));
    DataSource1 = new TDataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    zbvQueryBuilder1 = new TzbvQueryBuilder(this);
    zbvQueryBuilder1->setObjectName(QStringLiteral("zbvQueryBuilder1"));
    zbvQueryBuilder1->AutoSetup = false;
    zbvQueryBuilder1->AutoValidate = false;
    zbvQueryBuilder1->UsePathInFilename = false;
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->SetDefaultExt(QStringLiteral("*.kzw"));
    OpenDialog1->SetTitle(SOpenReportTitle);
    OpenDialog1->SetFilter(SReportFilesFilter);
    OpenDialog1->SetOptions(OpenDialog1->Options() | ofFileMustExist);
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->SetDefaultExt(QStringLiteral("*.kzw"));
    SaveDialog1->SetTitle(SSaveReportTitle);
    SaveDialog1->SetOptions(SaveDialog1->Options() | ofOverwritePrompt);
    buildPages();
    buildExportMenu();
    kzwReport1->SetPreview(kzwPreview);
    // Queries the report executes come back to this form, which is how both record lists and
    // laid-out reports get the worker and the cancel flag.
    kzwReport1->Runner = [this](TkqbBriskQuery &query) { return runQuery(query); };
    // The program-wide audit is looked up at the time of the call, so one set after the form was
    // built is still used, and an empty one is skipped.
    OnAudit = [](const QString &FileName) {
        if (const auto &audit = zorvviewer::ReportAudit())
            audit(FileName);
    };
    // The queue wait reaches the printer and the clock through these two functions, so either can
    // be replaced without touching the printing methods.
    QueueWait.IsPrinterQueueEmpty = [this](const QString &name) {
        return IsPrinterQueueEmpty(name);
    };
    QueueWait.Sleep = [](int milliseconds) { QThread::msleep(ulong(milliseconds)); };
}

TZorvViewerForm::~TZorvViewerForm()
{
    // The rows belong to the report, which is a child of the form like the data source. Letting go
    // of them first keeps the data source from pointing at rows that are already destroyed.
    DataSource1->SetDataSet(nullptr);
}

void TZorvViewerForm::buildPages()
{
    // Builds the two pages that a run chooses between: the preview for reports with layout
    // objects, the grid for record lists.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    TabbedNotebook1 = new TPageControl(this);
    TabbedNotebook1->setObjectName(QStringLiteral("TabbedNotebook1"));
    layout->addWidget(TabbedNotebook1);

    PreviewPage = new TTabSheet(TabbedNotebook1);
    PreviewPage->setObjectName(QStringLiteral("Preview"));
    PreviewPage->SetCaption(QStringLiteral("&Preview"));
    auto *previewLayout = new QVBoxLayout(PreviewPage);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    kzwPreviewToolbar1 = new TkzwPreviewToolbar(PreviewPage);
    kzwPreviewToolbar1->setObjectName(QStringLiteral("kzwPreviewToolbar1"));
    kzwPreview = new TkzwPreview(PreviewPage);
    kzwPreview->setObjectName(QStringLiteral("kzwPreview"));
    kzwPreviewToolbar1->SetPreview(kzwPreview);
    // Opening and saving from the toolbar are switched off; this form opens reports through its
    // own methods, which also keep the folders, the caption and the audit in step.
    kzwPreviewToolbar1->SetEnableOpen(false);
    kzwPreviewToolbar1->SetEnableSave(false);
    previewLayout->addWidget(kzwPreviewToolbar1);
    previewLayout->addWidget(kzwPreview, 1);

    // The count over the grid follows the page named "Grid".
    RecordsPage = new TTabSheet(TabbedNotebook1);
    RecordsPage->setObjectName(QStringLiteral("Grid"));
    RecordsPage->SetCaption(QStringLiteral("&Records"));
    auto *recordsLayout = new QVBoxLayout(RecordsPage);
    recordsLayout->setContentsMargins(0, 0, 0, 0);
    recordsLayout->setSpacing(0);
    RecordCountPanel = new TPanel(RecordsPage);
    RecordCountPanel->setObjectName(QStringLiteral("RecordCountPanel"));
    RecordCountPanel->setMinimumHeight(CalcPixels(25));
    auto *panelLayout = new QHBoxLayout(RecordCountPanel);
    panelLayout->setContentsMargins(CalcPixels(4), 1, CalcPixels(4), 1);
    RecordCountLabel = new TLabel(RecordCountPanel);
    RecordCountLabel->setObjectName(QStringLiteral("RecordCountLabel"));
    GridPrintButton = new TButton(RecordCountPanel);
    GridPrintButton->setObjectName(QStringLiteral("GridPrintButton"));
    GridPrintButton->SetCaption(QStringLiteral("Print records on the grid"));
    EditButton = new TButton(RecordCountPanel);
    EditButton->setObjectName(QStringLiteral("EditButton"));
    EditButton->SetCaption(QStringLiteral("Edit"));
    EditButton->setVisible(false);
    panelLayout->addWidget(RecordCountLabel, 1);
    panelLayout->addWidget(GridPrintButton);
    panelLayout->addWidget(EditButton);
    // Hidden until DisplayOrPrintZorvaanReport shows a preview and sets it by ShowRecordCount.
    RecordCountPanel->setVisible(false);
    PreviewGrid = new TkqbResultGrid(RecordsPage);
    PreviewGrid->setObjectName(QStringLiteral("PreviewGrid"));
    PreviewGrid->SetReadOnly(true);
    PreviewGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    PreviewGrid->setWordWrap(true);
    PreviewGrid->SetDataSource(DataSource1);
    recordsLayout->addWidget(RecordCountPanel);
    recordsLayout->addWidget(PreviewGrid, 1);

    // Prints from the report as it was last run, without running it again. The last argument is
    // the place where the printing methods pass AskAboutPrinter.
    GridPrintButton->OnClick = [this](TObject *) { PrintRecords(*kzwReport1, 1, 999, true); };
    EditButton->OnClick = [](TObject *) { notEnabled(); };
    // The connection belongs to the selection model the grid has at this point. Qt gives a view a
    // new one when its model is set, and the count would then stop following the cursor until
    // connected again.
    connect(PreviewGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { updateRecordCount(); });
}

void TZorvViewerForm::buildExportMenu()
{
    ExportPopupMenu = new TPopupMenu(this);
    ExportPopupMenu->setObjectName(QStringLiteral("ExportPopupMenu"));
    // Makes one menu entry and wraps its action so that the sender is dropped. The item is
    // returned because the selection switch has to be kept for later.
    auto item = [this](const char *name, const QString &caption, std::function<void()> run) {
        auto *made = new TMenuItem(ExportPopupMenu);
        made->SetName(QString::fromLatin1(name));
        made->SetCaption(caption);
        made->OnClick = [run = std::move(run)](TObject *) { run(); };
        ExportPopupMenu->Items()->Add(made);
        return made;
    };
    item("CopySylk1", QStringLiteral("Copy to clipboard as spreadsheet (.slk format)"),
         [this] { CopyGridAsSylk(PreviewGrid); });
    item("CopyCsv1", QStringLiteral("Copy to clipboard as spreadsheet (.csv format)"),
         [this] { CopyGridAsSylk(PreviewGrid); });
    item("OpenSpreadsheet1", QStringLiteral("Open as spreadsheet"),
         [this] { OpenAsSpreadsheet(PreviewGrid, AllowSelection1->Checked()); });
    // The click handler reads the AllowSelection1 member, not a local, because the item is
    // assigned to it after the handler is made. Switching back to single selection also clears the
    // grid, so that no rows picked earlier stay marked.
    AllowSelection1 =
        item("AllowSelection1", QStringLiteral("Allow selection of records for export"), [this] {
            AllowSelection1->SetChecked(!AllowSelection1->Checked());
            PreviewGrid->setSelectionMode(AllowSelection1->Checked()
                                              ? QAbstractItemView::ExtendedSelection
                                              : QAbstractItemView::SingleSelection);
            if (!AllowSelection1->Checked())
                PreviewGrid->clearSelection();
        });
    AllowSelection1->SetHint(
        QStringLiteral("If checked, use Ctrl Click and Shift Click to Select Records"));
    item("OpenSylk1", QStringLiteral("Open as spreadsheet (SLYK format)"),
         [this] { OpenAsSpreadsheet(PreviewGrid, AllowSelection1->Checked()); });
    PreviewGrid->SetPopupMenu(ExportPopupMenu);
}

void TZorvViewerForm::InitializeZorvViewerForm(const TZorvViewerSetup &Setup, TkqbModel *Model)
{
    // An empty database name stands for the launcher's report database. The report, the query and
    // the query builder all get the same name and the same model, so what one of them changes in
    // the model the others see.
    const QString database =
        Setup.DatabaseName.isEmpty() ? reportlauncher::ReportDatabaseName : Setup.DatabaseName;
    kzwReport1->DatabaseName = database;
    kqbBriskQuery1->DatabaseName = database;
    kzwReport1->SetDataModel(Model);
    kqbBriskQuery1->SetDataModel(Model);
    zbvQueryBuilder1->DatabaseName = database;
    zbvQueryBuilder1->DataModel = Model;
    DefaultPrinter = Setup.DefaultPrinter;
    TurnOffScalingDuringReportDisplay = Setup.PreventZorvanScaling;
    if (!Setup.ReportDialogCaption.isEmpty())
        ReportDialogCaption = Setup.ReportDialogCaption;
    // The model file is optional: with no model, no name or no such file, the form goes on with
    // the model as it was handed in.
    if (Model && !Setup.DataModelFile.isEmpty() && QFileInfo(Setup.DataModelFile).isFile())
        Model->LoadFromFile(Setup.DataModelFile);
    // Only this spelling of the routing's preferred name takes the system printer's route.
    UseMicrosoftPrintToPDF =
        ReportPrinting().PreferredPDFPrinterName() == QStringLiteral("Microsoft Print To PDF");
    // The file name is cleared before the caption is made from it, so the title starts without a
    // report name.
    OpenFileName.clear();
    UpdateZorvCaption();
}

void TZorvViewerForm::UpdateZorvCaption()
{
    // An open file is appended after a colon, so callers set or clear OpenFileName before they ask
    // for the caption.
    SetCaption(OpenFileName.isEmpty() ? ReportDialogCaption
                                      : ReportDialogCaption + QStringLiteral(": ") + OpenFileName);
}

void TZorvViewerForm::UpdateDirectoryVars(const QString &Standard, const QString &Custom,
                                          const QString &Custom2, const QString &Query,
                                          const QString &Added)
{
    // The helper takes the folders in another order: Added is third and Custom2 last. They are all
    // strings, so the compiler would not notice a swap.
    zorvviewer::UpdateDirectoryVars(m_folders, Standard, Custom, Added, Query, Custom2);
    kzwPreview->ReportFolder = m_folders.Added;
    zbvQueryBuilder1->QueryFolder = m_folders.Query;
}

void TZorvViewerForm::SetHeaderProcedure(std::function<void()> Procedure)
{
    // Kept for one report: the next PRINT or PREVIEW through OpenCustomKZWReport uses it up.
    FHeaderProcedure = std::move(Procedure);
}

void TZorvViewerForm::runHeaderProcedure()
{
    // The member is emptied before the call, so the procedure runs once even if it throws, and it
    // may set a new one for the next report while it runs.
    if (auto procedure = std::exchange(FHeaderProcedure, {}))
        procedure();
}

void TZorvViewerForm::audit(const QString &FileName)
{
    if (OnAudit)
        OnAudit(FileName);
}

// ---------------------------------------------------------------------------------------------
// Opening

bool TZorvViewerForm::OpenZorvaanReport(const QString &FileName, const QString &TargetPrinter,
                                        bool IgnoreErrorMessage, bool UserReport)
{
    // Pages, file name, grid rows and count of the previous report go first. If a later step
    // fails, nothing of the old report is left to be taken for the new one.
    kzwPreview->CloseReport();
    kzwReport1->FileName.clear();
    DataSource1->SetDataSet(nullptr);
    TotalCount = 0;
    // An unroutable printer ends the call before the file is looked for. An empty name leaves the
    // current printer alone.
    if (!TargetPrinter.isEmpty() && !SelectRoutedPrinter(TargetPrinter, true))
        return false;
    // A user report's name is taken as it is given; other names are searched for in the report
    // folders, and an empty result means not found.
    const QString file = UserReport ? FileName : FindReportFile(m_folders, FileName);
    if (file.isEmpty()) {
        if (!IgnoreErrorMessage)
            MessageDlg(SReportFileStart + FileName + SReportNotFoundEnd, mtError,
                       TMsgDlgButtons(mbOK));
        return false;
    }
    OpenFileName = file;
    // Recorded before loading, so an attempt that fails to load is in the audit too.
    audit(file);
    const bool loaded = kzwReport1->LoadFromFile(file);
    // Set after the load and whatever its result, since default PDF names are made from it. The
    // return value tells the caller whether the load worked.
    kzwReport1->FileName = file;
    UpdateZorvCaption();
    return loaded;
}

QString TZorvViewerForm::OpenCustomKZWReport(const QString &Mode, bool ShowDesigner,
                                             const QString &FileName)
{
    // NEW and EDIT go to the designer, PRINT and PREVIEW run an existing file. Modes are compared
    // without case, and another mode, or printing with no file name, throws.
    const QString mode = Mode.toUpper();
    if (mode == QLatin1String("NEW") || mode == QLatin1String("EDIT"))
        return designReport(mode == QLatin1String("NEW"), ShowDesigner, FileName);
    if ((mode != QLatin1String("PRINT") && mode != QLatin1String("PREVIEW")) || FileName.isEmpty())
        notEnabled();
    // A full path is used directly. When the search finds nothing, the bare name goes to
    // OpenZorvaanReport as a non-user report, so its own search fails again and shows the message
    // with the name the caller used.
    const QString file =
        QFileInfo(FileName).isAbsolute() ? FileName : FindReportFile(m_folders, FileName);
    if (!OpenZorvaanReport(file.isEmpty() ? FileName : file, QString(), false, !file.isEmpty()))
        return QString();
    // Called between loading and running: the header it adds must be part of the report before the
    // pages are made, and loading would have replaced it.
    runHeaderProcedure();
    // The outcome is not passed on: the caller gets the file name even when the run was cancelled
    // or found no rows.
    DisplayOrPrintZorvaanReport(mode == QLatin1String("PREVIEW"), true, false, false, true);
    return OpenFileName;
}

QString TZorvViewerForm::NewReportWithValues(const QString &Table, const QString &Alias,
                                             const QStringList &Fields)
{
    // newReport makes sure that a first step exists, which is why the step fetched next is used
    // without a check.
    newReport();
    TkqbQuery *step = kzwReport1->GetQueries(0);
    // The table goes in before its fields, because the values are added by the table's alias.
    step->AddTable(Table, Alias, false);
    for (const QString &field : Fields)
        step->AddValue(Alias, field, QString());
    return runReportDialog(QString(), kzwTabQuery);
}

void TZorvViewerForm::newReport()
{
    // Leaves an empty report with at least one query step. The names are cleared too, so the
    // caption and the default PDF name cannot refer to the report that was open before.
    kzwReport1->FileNew();
    kzwReport1->ClearObjects();
    kzwReport1->ClearSections(false);
    kzwReport1->FileName.clear();
    // A step that is still there is reused; adding another would leave the report with two.
    if (!kzwReport1->GetQueries(0))
        kzwReport1->AddQuery(QStringLiteral("Step 1"));
    OpenFileName.clear();
    audit(SNewReportAudit);
}

QString TZorvViewerForm::designReport(bool isNew, bool ShowDesigner, const QString &FileName)
{
    QString file;
    if (isNew) {
        newReport();
    } else {
        // EDIT with a name that is not found passes that name on unchanged, so the dialog deals
        // with it. A new report keeps the empty name and is audited in newReport.
        file = QFileInfo(FileName).isAbsolute() ? FileName : FindReportFile(m_folders, FileName);
        if (file.isEmpty())
            file = FileName;
        audit(file);
    }
    // The layout tab comes first for an existing report when the designer is asked for. A new
    // report has no fields to lay out yet, so it starts on the query tab.
    return runReportDialog(file, ShowDesigner && !isNew ? kzwTabLayout : kzwTabQuery);
}

QString TZorvViewerForm::runReportDialog(const QString &file, int startTab)
{
    TkzwReportDialog dialog;
    dialog.setObjectName(QStringLiteral("kzwReportDialog1"));
    // The dialog works on the form's own report, not on a copy, so its changes are there for the
    // next run.
    dialog.Report = kzwReport1;
    dialog.WindowCaption = ReportDialogCaption;
    dialog.ShowLayout = LayoutPageVisible;
    // With the layout page hidden, the requested start tab is overruled: the dialog must not open
    // on a page it does not show.
    dialog.WindowTab = LayoutPageVisible ? TkzwWindowTab(startTab) : kzwTabQuery;
    dialog.SetWindowState(wsMaximized);
    // Called after the settings above and before the dialog opens, so the hook can change any of
    // them.
    if (ReportDialogHook)
        ReportDialogHook(&dialog);
    // An empty result means the dialog did not end with success; otherwise the name it ended with
    // is returned, which can differ from the one passed in.
    if (!dialog.Execute(file))
        return QString();
    return dialog.FileName();
}

void TZorvViewerForm::OpenZorvanBriskquery(const QString &Mode, bool Execute,
                                           const QString &TargetFileName)
{
    if (TkqbModel *model = kqbBriskQuery1->DataModel())
        model->DefaultFolder = m_folders.Query;
    // The first step is reused if there is one and emptied below. A query from an earlier call
    // would otherwise mix with the new one.
    TkqbQuery *step = kqbBriskQuery1->GetQueries(0);
    if (!step)
        step = kqbBriskQuery1->AddQuery(QStringLiteral("Step 1"));
    step->ClearTables();
    step->ClearJoins();
    step->ClearValues();
    kqbBriskQuery1->FileName.clear();
    if (Mode.compare(QLatin1String("EDIT"), Qt::CaseInsensitive) == 0) {
        QString name = TargetFileName;
        if (name.isEmpty()) {
            OpenDialog1->SetInitialDir(m_folders.Query);
            OpenDialog1->SetFileName(QString());
            // Changes the working folder of the whole process, not just of the dialog.
            if (!m_folders.Query.isEmpty())
                QDir::setCurrent(m_folders.Query);
            // By this point the previous query has been emptied, so backing out leaves an empty
            // step, not the old query.
            if (!OpenDialog1->Execute())
                return;
            name = OpenDialog1->FileName();
        }
        // A file that did not load has said why; the designer would only show an empty query.
        if (!kqbBriskQuery1->LoadFromFile(name))
            return;
        kqbBriskQuery1->FileName = name;
        OpenFileName = name;
    } else {
        OpenFileName.clear();
    }
    UpdateZorvCaption();
    // Without Execute the query is just loaded into kqbBriskQuery1 and the designer stays closed.
    if (!Execute)
        return;
    TkqbQueryDialog dialog;
    dialog.setObjectName(QStringLiteral("kqbQueryDialog1"));
    dialog.BriskQuery = kqbBriskQuery1;
    dialog.WindowCaption = SQueryBuilderCaption;
    // Saves made in the designer go through CustomSaveDialog, which writes the file and sets the
    // names used below.
    dialog.OnSaveDialog = [this](bool saveAs, QString &fileName) {
        CustomSaveDialog(saveAs, fileName);
    };
    dialog.Execute(QString());
    // Picks up the name of a query that was saved while the dialog was open. An unsaved new query
    // has none and leaves OpenFileName empty.
    if (!kqbBriskQuery1->FileName.isEmpty())
        OpenFileName = kqbBriskQuery1->FileName;
    UpdateZorvCaption();
}

void TZorvViewerForm::CustomSaveDialog(bool, QString &DesignerFileName)
{
    // The statement is brought up to date before the file is written. The flag that tells a plain
    // save from "save as" is unnamed and unused: both ask for a file name.
    TkqbBriskQuery::BuildSQL(*kqbBriskQuery1);
    const QString current = kqbBriskQuery1->FileName;
    // A query that has a file starts the dialog in that file's folder, a new one in the query
    // folder.
    const QString folder = current.isEmpty() ? m_folders.Query : QFileInfo(current).path();
    SaveDialog1->SetFilter(SQueriesDialogFilter);
    SaveDialog1->SetInitialDir(folder);
    SaveDialog1->SetFileName(QFileInfo(current).fileName());
    // The report extension of the dialog is not a query's: the query adds its own.
    const QString reportExtension = SaveDialog1->DefaultExt();
    SaveDialog1->SetDefaultExt(QString());
    // SaveDialog1 belongs to the form and is shared, so the report extension and the empty filter
    // come back on every way out, a cancelled dialog and a failed save included.
    const auto restore = qScopeGuard([this, reportExtension] {
        SaveDialog1->SetDefaultExt(reportExtension);
        SaveDialog1->SetFilter(QString());
    });
    if (!folder.isEmpty())
        QDir::setCurrent(folder);
    if (!SaveDialog1->Execute())
        Abort();
    const QString chosen = TkqbBriskQuery::QueryFileName(SaveDialog1->FileName(), false);
    // The names are changed after a successful save, so a failure leaves the query and the
    // designer with the old ones.
    if (!kqbBriskQuery1->SaveToFile(chosen))
        Abort();
    kqbBriskQuery1->FileName = chosen;
    OpenFileName = chosen;
    DesignerFileName = chosen;
}

bool TZorvViewerForm::OpenzbvQueryBuilder(const QString &sFileName, bool FullPathName)
{
    if (TkqbModel *model = zbvQueryBuilder1->DataModel.data())
        model->DefaultFolder = m_folders.Query;
    zbvQueryBuilder1->QueryFolder = m_folders.Query;
    // No name means a new query: the builder is opened with its old file name cleared as well.
    if (sFileName.isEmpty()) {
        OpenFileName.clear();
        zbvQueryBuilder1->FileName.clear();
        return zbvQueryBuilder1->Activate(QString());
    }
    // A full path goes to the builder unchecked; a short name is joined to the query folder below
    // and must exist there.
    if (FullPathName)
        return zbvQueryBuilder1->Activate(sFileName);
    const QString file = GetSafeDirectoryName(m_folders.Query) + sFileName;
    if (!QFileInfo::exists(file)) {
        MessageDlg(SReportFileStart + sFileName + SQueryNotFoundEnd, mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    return zbvQueryBuilder1->Activate(file);
}

void TZorvViewerForm::CreateKZWAutoHeader()
{
    // A record list prints its own title and captions: a header's labels would turn it into a
    // laid-out report with nothing in its detail band.
    if (IsRecordList())
        return;
    // A header line whose option is missing or cannot be read counts as empty, so a faulty option
    // does not stop the report.
    const auto option = [](const QString &name) {
        try {
            return OptionExists(name) ? GlobalOptionByName(name)->AsString() : QString();
        } catch (const Exception &) {
            return QString();
        }
    };
    const QString name = QFileInfo(OpenFileName).fileName();
    const QString line1 = option(QStringLiteral("Line1Info"));
    const QString line2 = option(QStringLiteral("Line2Info"));
    const QString line3 = option(QStringLiteral("Line3Info"));
    // Refreshed before the first ScaleInteger call, so that the positions below are scaled with
    // current screen values.
    UpdateDPIVariables();
    // The page is measured in inches; the report's positions are pixels of a 96-DPI screen.
    const auto scaled = [](double pixels) { return int(quint16(ScaleInteger(qRound(pixels)))); };
    const TkqbPage *page = kzwReport1->PageObject();
    // The margins are in inches. Before scaling, half an inch gives 0.5 * 96 + 2 = 50 pixels, the
    // 2 keeping the labels just inside the margin.
    const int t = scaled(page->MarginTop * 96 + 2);
    const int l = scaled(page->MarginLeft * 96 + 2);
    const int r = scaled(page->MarginRight * 96 + 2);
    const int p = scaled(page->PageWidth * 96);
    const int s24 = scaled(24), s48 = scaled(48), s72 = scaled(72), s96 = scaled(96),
              s196 = scaled(196);
    // Keeps the title lines centred on the page. Unscaled, 8.5 inches with half-inch margins gives
    // p = 816, l = r = 50 and a width of 816 - 196 - 100 = 520; starting at l + 96 = 146 it ends
    // at 666, with its middle at 406 against the page's 408. A change to the left offset needs a
    // matching change here.
    const int middleWidth = p - s196 - l - r;
    const auto add = [this](const QString &label, const QString &caption, int left, int top,
                            int width, int height, TAlignment alignment, int points, bool bold) {
        // AddLabel takes the height before the width, the reverse of this helper's own parameters.
        const int index = kzwReport1->AddLabel(label, caption, left, top, height, width);
        auto *object = qobject_cast<TkqbLabel *>(kzwReport1->GetObjects(index));
        if (!object)
            return;
        object->Alignment = alignment;
        object->Font->Name = QStringLiteral("Arial");
        object->Font->SetSize(points);
        object->Font->Style = bold ? TFontStyles(fsBold) : TFontStyles();
        object->Font->Color = clBlack;
    };
    add(QStringLiteral("DateTimeInfo"), QStringLiteral("@date\r\n@time"), l, t, s96, s48,
        taLeftJustify, 10, false);
    // The viewer's header has no user code: its "UserInfo" label (at l + 106, 150 wide) is
    // never made.
    add(QStringLiteral("ReportName"), name, l + s96, t, middleWidth, s24, taCenter, 12, true);
    add(QStringLiteral("Line1"), line1, l + s96, t + s24, middleWidth, s24, taCenter, 10, true);
    // The second and third lines are left out when empty, but keep fixed places: a missing second
    // line leaves a gap and does not move the third one up. The first line is made even when it is
    // empty.
    if (!line2.isEmpty())
        add(QStringLiteral("Line2"), line2, l + s96, t + s48, middleWidth, s24, taCenter, 10, true);
    if (!line3.isEmpty())
        add(QStringLiteral("Line3"), line3, l + s96, t + s72, middleWidth, s24, taCenter, 10,
            false);
    // The box ends at the right margin. With the page above it starts at 816 - 50 - 196 = 570 and
    // ends at 766, and the text is aligned to that edge.
    add(QStringLiteral("PageInfo"), QStringLiteral("Page @PageNo of @PageCount"), p - r - s196, t,
        s196, s24, taRightJustify, 10, false);
}

void TZorvViewerForm::RunDataModelDialog()
{
    TkqbDataModelDialog dialog;
    dialog.setObjectName(QStringLiteral("kqbDataModelDialog1"));
    // The query and the report were given the same model, so edits made here apply to reports as
    // well.
    dialog.DataModel = kqbBriskQuery1->DataModel();
    dialog.Execute();
}

// ---------------------------------------------------------------------------------------------
// Report changes and query files

void TZorvViewerForm::EditReportLabel(const QString &LabelName, const QString &Caption)
{
    ::EditReportLabel(*kzwReport1, LabelName, Caption);
}

// The filter methods here share their names with free functions. The leading colons in the calls
// pick the free ones; without them the member would be found and hide the function.
void TZorvViewerForm::SetFirstQueryFilter(const QString &ValueName, const QString &Value)
{
    ::SetZorvaanFilter(*kzwReport1, ValueName, 1, kzwIsEqual, Value, QString(), false);
}

// The two ends travel as a two-item list, lower end first, in the place where a single value goes
// otherwise.
void TZorvViewerForm::SetFirstQueryFilterBetween(const QString &ValueName, const QString &From,
                                                 const QString &To)
{
    ::SetZorvaanFilter(*kzwReport1, ValueName, 1, kzwIsBetween, QStringList{From, To}, QString(),
                       false);
}

void TZorvViewerForm::SetZorvaanFilter(const QString &ValueName, const QStringList &Values,
                                       TZorvFilterOperator Operator)
{
    // Indexed directly by the operator's number, so the four entries must stay in the order of
    // TZorvFilterOperator, and a new operator there needs an entry here.
    static constexpr TOldZorvOperator operators[] = {kzwIsEqual, kzwISGE, kzwIsLT, kzwIsBetween};
    ::SetZorvaanFilter(*kzwReport1, ValueName, 1, operators[Operator], Values, QString(), false);
}

void TZorvViewerForm::DeleteZorvaanFilter(const QString &ValueName)
{
    ::DeleteZorvaanFilter(*kzwReport1, ValueName);
}

// False passes kqbSortNone, which stands for no sorting and not for descending order.
void TZorvViewerForm::SetZorvaanSort(const QString &ValueName, bool Ascending)
{
    ::SetZorvaanSort(*kzwReport1, ValueName, Ascending ? kqbSortAscending : kqbSortNone);
}

bool TZorvViewerForm::GetSQLFromQueryFields(TField *QueryTextField, TField *QueryFileField,
                                            QString &SQL, bool AskForParams)
{
    // SQL is overwritten in every case. The result is false when it comes back blank, so a caller
    // can test the result instead of the text.
    SQL = ::GetSQLFromQueryFields(*kqbBriskQuery1, m_folders.Query, fieldText(QueryTextField),
                                  fieldText(QueryFileField), AskForParams);
    return !SQL.trimmed().isEmpty();
}

QString TZorvViewerForm::GetSQLFromQueryFile(const QString &QueryFileName, bool AskForParams)
{
    // Works through kqbBriskQuery1, the same object the query designer edits, and not through the
    // report's query.
    return ::GetSQLFromQueryFile(*kqbBriskQuery1, m_folders.Query, QueryFileName, AskForParams);
}

QString TZorvViewerForm::GetJSONFromQueryFile(const QString &QueryFileName, bool AskForParams)
{
    return ::GetJSONFromQueryFile(*kqbBriskQuery1, m_folders.Query, QueryFileName, AskForParams);
}

// ---------------------------------------------------------------------------------------------
// Running and output

bool TZorvViewerForm::IsRecordList() const
{
    // The test that splits running, showing and printing into two ways. Adding a single label is
    // enough to turn a record list into a laid-out report.
    return kzwReport1->ObjectCount() == 0;
}

int TZorvViewerForm::RecordCount() const
{
    // Rows of a finished run come first. Without an active result, the rows the program handed to
    // the report are counted, and a negative count from them is taken as 0.
    TDataSet *rows = kzwReport1->ResultDataSet();
    if (rows && rows->Active())
        return rows->RecordCount();
    reportwriter::ReportRows *handed = kzwReport1->DataQuery();
    return handed ? std::max(0, handed->RecordCount()) : 0;
}

bool TZorvViewerForm::RunReport()
{
    // The grid lets go of the old rows before the run replaces them. For a record list the base
    // class's Execute is named outright, which skips the report's own and so makes no pages.
    DataSource1->SetDataSet(nullptr);
    // Cleared here as well as in runQuery, because a run can end before it gets that far and would
    // then show the last run's cancel.
    m_runCancelled = false;
    // A report without layout objects has no pages to make: its rows are the output.
    const bool ran = IsRecordList() ? kzwReport1->TkqbBriskQuery::Execute(QString())
                                    : kzwReport1->Execute(QString());
    TotalCount = RecordCount();
    showRows();
    // Comes after showRows, which writes a record count into the same label and would overwrite
    // the cancelled text.
    if (m_runCancelled) {
        RecordCountLabel->SetCaption(kqbedit_messages::SQueryCancelled);
        kzwPreview->SetStatus(kqbedit_messages::SQueryCancelled, 0);
        return false;
    }
    return ran;
}

bool TZorvViewerForm::runQuery(TkqbBriskQuery &query)
{
    // Decides how the rows are got: handed rows are used directly, a statement set by the caller
    // is run as it stands, and in other cases the statement is built from the query steps.
    m_runCancelled = false;
    // Rows the program handed the report: nothing runs.
    if (!query.DataModel() && query.DataQuery() && !query.UserSQL)
        return TkqbBriskQuery::RunQuery(query);
    // Built here, on the window's thread: building asks the run-time questions.
    if (query.UserSQL ? !query.ValidateComponents() : !TkqbBriskQuery::BuildSQL(query))
        return false;
    // A caller's own statement counts for one run. The flag is dropped before the worker starts,
    // so a cancelled or failed run uses it up too, and the next run builds the report's own
    // statement again.
    query.UserSQL = false;
    return openOnWorker(query, query.fSQL.join(QStringLiteral("\r\n")));
}

bool TZorvViewerForm::openOnWorker(TkqbBriskQuery &query, const QString &sql)
{
    // The last run's rows (and their connection) go before the next are read.
    query.AdoptResult(nullptr);
    // Pages are made from every row: they are all read on the worker. A record list's grid
    // reads rows as it scrolls, so the worker only counts them.
    querytool::WorkerRunResult run =
        querytool::RunOnWorker(query.DatabaseName, sql, ReportDialogCaption, !IsRecordList());
    // Cancelling sets the flag so that callers can tell it from a failure; a failure, with no
    // rows, just returns false.
    if (run.cancelled) {
        m_runCancelled = true;
        return false;
    }
    if (!run.rows)
        return false;
    // Done while run still owns the rows: the next line moves them into the query, and run.rows
    // may not be used after that.
    query.FormatResultColumns(*run.rows);
    query.AdoptResult(std::move(run.rows));
    // Judged by columns, not by rows: an empty result with columns is still a successful run, and
    // callers look at TotalCount for the rest.
    return query.ResultDataSet()->FieldCount() > 0;
}

void TZorvViewerForm::showRows()
{
    // A missing or inactive result empties the grid. An active one is put on its first row, so
    // that the count starts there.
    TDataSet *rows = kzwReport1->ResultDataSet();
    DataSource1->SetDataSet(rows && rows->Active() ? rows : nullptr);
    if (rows && rows->Active())
        rows->First();
    updateRecordCount();
}

void TZorvViewerForm::updateRecordCount()
{
    // The grid's current row is the cursor the user sees.
    const QModelIndex at = PreviewGrid->currentIndex();
    // With no rows the position is 0. With rows but no current cell it is 1, and a cursor on grid
    // row 4 gives 5, since grid rows count from 0.
    const int current = TotalCount == 0 ? 0 : at.isValid() ? at.row() + 1 : 1;
    // The total is written with the locale's digit grouping, the position without: the second of
    // 1234 rows reads "2" before and "1,234" after the middle text in US English.
    RecordCountLabel->SetCaption(QString::number(current) + SRecordsOf +
                                 QLocale().toString(TotalCount) + SRecordsEnd);
}

bool TZorvViewerForm::DisplayOrPrintZorvaanReport(bool Preview, bool AskAboutPrinter,
                                                  bool HideExportMenu, bool QuietWhenEmpty,
                                                  bool CheckForRecords)
{
    // Stays in force until the method returns, so the run, the making of the pages and the
    // printing use the same density.
    const ScalingOff scaling(TurnOffScalingDuringReportDisplay);
    // Attached again on each call, because an earlier preview with HideExportMenu may have taken
    // it off.
    PreviewGrid->SetPopupMenu(ExportPopupMenu);
    const bool ran = RunReport();
    // Checked before the row count: a cancelled run has no rows either, and the user should not be
    // told that no records match.
    if (m_runCancelled)
        return false;
    // Needs a result set, so handed rows that are empty do not bring up the message. With
    // CheckForRecords off, an empty but successful run goes on and is shown or printed.
    if (TotalCount == 0 && kzwReport1->ResultDataSet() && CheckForRecords) {
        if (!QuietWhenEmpty)
            ShowMessage(reportlauncher::SNoRecordsMeetCriteria);
        return false;
    }
    // A run that reported failure goes on if it left rows to show.
    if (!ran && TotalCount == 0)
        return false;
    if (Preview) {
        if (HideExportMenu)
            PreviewGrid->SetPopupMenu(nullptr);
        // Chosen by the kind of report, because a record list has made no pages for the preview.
        TabbedNotebook1->SetActivePage(IsRecordList() ? RecordsPage : PreviewPage);
        RecordCountPanel->setVisible(ShowRecordCount);
        // Back to the first row after the page change, so the count written next matches what the
        // user sees.
        if (TDataSet *rows = DataSource1->DataSet())
            rows->First();
        updateRecordCount();
        // A minimized window is brought back maximized before it is raised; raising alone would
        // leave it minimized.
        if (WindowState() == wsMinimized)
            SetWindowState(wsMaximized);
        if (!isVisible())
            Show();
        raise();
        activateWindow();
        return true;
    }
    if (IsRecordList())
        PrintRecords(*kzwReport1, 1, 999, AskAboutPrinter);
    else
        kzwReport1->PrintReport(AskAboutPrinter, 0, 0, QString());
    // Tells that printing was started, not how it went: neither print call's outcome is looked at.
    return true;
}

void TZorvViewerForm::PrintOneOfManyZorvaanReports(bool AskAboutPrinter)
{
    // The run's own result is ignored and the row count decides. An empty report is passed over
    // without a message, so a caller printing several is not held up.
    RunReport();
    if (TotalCount == 0)
        return;
    if (IsRecordList())
        PrintRecords(*kzwReport1, 1, 999, AskAboutPrinter);
    else
        kzwReport1->PrintReport(AskAboutPrinter, 0, 0, QString());
}

QString TZorvViewerForm::PdfFolder()
{
    // Made at first use and again if the earlier attempt failed. QTemporaryDir deletes its folder
    // when it is destroyed, so PDFs written under default names last no longer than the form.
    if (!m_pdfFolder || !m_pdfFolder->isValid())
        m_pdfFolder = std::make_unique<QTemporaryDir>();
    return m_pdfFolder->path();
}

bool TZorvViewerForm::IsPrinterQueueEmpty(const QString &APrinterName)
{
    // The logical PDF printer is answered for here and never looked up with lpstat.
    if (APrinterName.compare(LogicalPdfPrinter().Name, Qt::CaseInsensitive) == 0)
        return true;
    QProcess jobs;
    // The command lists the printer's waiting jobs, so empty output means an empty queue.
    jobs.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), APrinterName});
    // Not starting, taking longer than ten seconds, crashing or returning an error all throw.
    // Treating them as an empty queue would let a caller go on while jobs may still be waiting.
    if (!jobs.waitForFinished(10000) || jobs.exitStatus() != QProcess::NormalExit ||
        jobs.exitCode() != 0)
        throw Exception(SCouldNotOpenPrinter.arg(APrinterName));
    return jobs.readAllStandardOutput().trimmed().isEmpty();
}

QString TZorvViewerForm::PrintZorvaanReportToPDF(const QString &FileName, bool ExecuteReport,
                                                 const QString &PDFReportPrinterName)
{
    // The system printer has its own route, without the registry values used below;
    // PDFReportPrinterName plays no part in it.
    if (UseMicrosoftPrintToPDF)
        return PrintZorvaanReportToMicrosoftPDF(FileName, ExecuteReport);
    const QString jobType =
        PDFReportPrinterName.isEmpty() ? zbv_printer_jobs::PDF : PDFReportPrinterName;
    // The routing makes the preferred PDF printer current for job type "PDF" (and answers
    // false, as it does for that job); what counts is the printer it leaves current.
    if (TzbvPrinter *routing = ReportPrinting().Routing())
        routing->SetCurrentPrinter(jobType, true);
    const QString pdfPrinter = LogicalPdfPrinter().Name;
    const QString current = ReportPrinting().CurrentPrinterName();
    // Checked before anything is written or printed, so a wrong route cannot send the report to a
    // paper printer.
    if (pdfPrinter.isEmpty() || current.compare(pdfPrinter, Qt::CaseInsensitive) != 0)
        throw Exception(SPdfJobNotRouted.arg(current, pdfPrinter));

    const QString file =
        FileName.isEmpty()
            ? PdfFileNameFor(kzwReport1->FileName.isEmpty() ? OpenFileName : kzwReport1->FileName,
                             PdfFolder())
            : FileName;
    // An output left from an earlier print must go, or the check at the end would take it for this
    // one.
    QFile::remove(file);
    // The PDF printer writes the next job to the named file without asking while the bypass is
    // on; it asks again afterwards, whatever became of this print.
    {
        // The inner block ends this registry object before printing begins; the guard below opens
        // its own.
        TRegistry registry;
        registry.OpenKey(reportlauncher::TallyhallPdfKey, true);
        registry.WriteString(reportlauncher::ByPassSaveAsValue, QStringLiteral("1"));
        registry.WriteString(reportlauncher::OutputFileValue, file);
    }
    auto bypassOff = qScopeGuard([] {
        TRegistry registry;
        registry.OpenKey(reportlauncher::TallyhallPdfKey, true);
        registry.WriteString(reportlauncher::ByPassSaveAsValue, QStringLiteral("0"));
    });
    // Without ExecuteReport the rows and pages of the last run are printed again.
    if (ExecuteReport) {
        RunReport();
        if (TotalCount == 0) {
            // Someone who cancelled knows why there is no file. In both cases the empty name tells
            // the caller that nothing was printed, and the guard still turns the bypass off.
            if (!m_runCancelled)
                ShowMessage(reportlauncher::SNoRecordsMeetCriteria);
            return QString();
        }
    }
    if (IsRecordList())
        PrintRecords(*kzwReport1, 1, 999, false);
    else
        kzwReport1->PrintReport(false, 0, 0, QString());
    // The job has to leave the queue before the file is looked at; until then the file may be
    // missing or still empty.
    WaitForPrinterQueueToClear(current, QueueWait);
    if (FileIsEmpty(file))
        throw Exception(SPdfNotWritten.arg(file));
    return file;
}

QString TZorvViewerForm::PrintZorvaanReportToMicrosoftPDF(const QString &FileName,
                                                          bool ExecuteReport)
{
    QString printerName;
    // Compared without case, but the installed spelling is kept, and that is the name used from
    // here on.
    for (const QString &installed : Printer()->Printers())
        if (installed.compare(SMicrosoftPdfPrinter, Qt::CaseInsensitive) == 0)
            printerName = installed;
    if (printerName.isEmpty())
        throw Exception(SMicrosoftPdfNotInstalled);
    Printer()->SetPrinterName(printerName);
    // Variables in the path are expanded once, so the printer, the check in the loop and the
    // caller all use the same name.
    const QString file = ExpandEnvVars(
        FileName.isEmpty()
            ? PdfFileNameFor(kzwReport1->FileName.isEmpty() ? OpenFileName : kzwReport1->FileName,
                             PdfFolder())
            : FileName);
    if (ExecuteReport) {
        RunReport();
        if (TotalCount == 0) {
            if (!m_runCancelled)
                ShowMessage(reportlauncher::SNoRecordsMeetCriteria);
            return QString();
        }
    }
    // The printer's port is the file: its driver writes the job there, sometimes only on a
    // later try.
    Printer()->SetOutputFileName(file);
    // Sends later jobs back to the printer itself; with the file name left in place they would be
    // written to this file. The name is captured by copy for use when the method ends.
    const auto portBack = qScopeGuard([printerName] {
        Printer()->SetOutputFileName(QString());
        Printer()->SetPrinterName(printerName);
    });
    // Up to ten tries, each waiting for an empty queue before and after printing, and ending at
    // the first that leaves a file with content. After the tenth the name is returned without an
    // exception, so a caller who depends on the file has to look at it.
    for (int attempt = 1; attempt <= 10; ++attempt) {
        WaitForPrinterQueueToClear(printerName, QueueWait);
        if (IsRecordList())
            PrintRecords(*kzwReport1, 1, 999, false);
        else
            kzwReport1->PrintReport(false, 0, 0, QString());
        WaitForPrinterQueueToClear(printerName, QueueWait);
        if (!FileIsEmpty(file))
            break;
    }
    return file;
}

bool TZorvViewerForm::SaveZorvToFile(const QString &FileName)
{
    const bool ran = RunReport();
    // A cancelled run writes no file. Otherwise the export goes ahead, and the result returned is
    // that of the run, not of the export.
    if (m_runCancelled)
        return false;
    kzwReport1->ExportReport(FileName, QString());
    return ran;
}

bool TZorvViewerForm::GetMeADateRange(const QString &MyCaption, TDateTime &Date1, TDateTime &Date2,
                                      bool ShowTime)
{
    // The dialog is on the stack and owns its widgets and layouts, so they go when the method
    // returns.
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("DateRangeDialog"));
    dialog.setWindowTitle(SDateRangeCaption);
    auto *layout = new QVBoxLayout(&dialog);
    auto *caption = new QLabel(MyCaption, &dialog);
    caption->setObjectName(QStringLiteral("CaptionLabel"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    layout->addWidget(caption);
    auto *row = new QHBoxLayout;
    const TDateTime today = Date();
    // A date value counts days, so one below 1 holds no day and is taken as not set. The range
    // then starts 30 days before today and ends today.
    const QDateTime from = (Date1.value() < 1 ? TDateTime(today.value() - 30) : Date1).toDateTime();
    const QDateTime thru = (Date2.value() < 1 ? today : Date2).toDateTime();
    const auto picker = [&dialog, ShowTime](const char *name, const QDateTime &start) {
        auto *edit = new QDateTimeEdit(&dialog);
        edit->setObjectName(QLatin1String(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(ShowTime ? QStringLiteral("MM/dd/yyyy hh:mm AP")
                                        : QStringLiteral("MM/dd/yyyy"));
        edit->setDateTime(start);
        return edit;
    };
    QDateTimeEdit *fromEdit = picker("DateTimePicker1", from);
    QDateTimeEdit *thruEdit = picker("DateTimePicker2", thru);
    row->addWidget(fromEdit);
    row->addWidget(new QLabel(SDateRangeThru, &dialog));
    row->addWidget(thruEdit);
    layout->addLayout(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->setObjectName(QStringLiteral("Buttons"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Cancelling leaves both of the caller's dates as they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The two ends are handed back as entered; their order is not compared.
    Date1 = TDateTime::fromDateTime(fromEdit->dateTime());
    Date2 = TDateTime::fromDateTime(thruEdit->dateTime());
    return true;
}

bool TZorvViewerForm::ExportRecords(const QString &FileName, TZorvExportType Type)
{
    // A failed or cancelled run writes nothing. Of the export types, zeTab gives tabs and any
    // other value commas.
    if (!RunReport())
        return false;
    return kzwReport1->ExportRecords(FileName, Type == zeTab ? kqbExportTab : kqbExportComma, true,
                                     true);
}

bool TZorvViewerForm::ExportTable(const QString &FileName, TZorvExportType Type)
{
    if (!RunReport())
        return false;
    // A local copy is passed because FileName is const; a change to the name during the export
    // would stay in here.
    QString table = FileName;
    return kzwReport1->ExportTable(table, Type == zedBase ? kqbExportDbase : kqbExportParadox,
                                   true);
}

// ---------------------------------------------------------------------------------------------
// The engine and the entry forms' builder

namespace {

TkqbModel *modelOf(IQorlDataModel *model)
{
    // The cast gives null for a null model as well as for one of another kind, and then the
    // installed model is used. With neither, the form gets no model, which its setup allows for.
    if (auto *bound = dynamic_cast<TkqbQorlDataModel *>(model))
        return &bound->Model();
    if (TkqbQorlDataModel *installed = InstalledQorlDataModel())
        return &installed->Model();
    return nullptr;
}

} // namespace

std::shared_ptr<IZorvViewer>
TZorvViewerEngine::InitializeZorvViewerForm(const TZorvViewerSetup &Setup)
{
    // The first call's Setup decides. Later calls get the same form back and their Setup is
    // ignored until Free has been called.
    if (!m_form) {
        m_form.reset(TForm::Create<TZorvViewerForm>(nullptr));
        m_form->InitializeZorvViewerForm(Setup, modelOf(Setup.DataModel));
    }
    return m_form;
}

TZorvViewerForm *TZorvViewerEngine::Form() const
{
    return m_form.get();
}

void TZorvViewerEngine::Free()
{
    // Gives up the engine's share. A caller that still holds the viewer keeps the form alive,
    // while the next initialization makes a new one.
    m_form.reset();
}

namespace {
std::function<void(const QString &)> &reportAudit()
{
    // Created at first use, so the audit can be set from other start-up code without depending on
    // the order in which static objects are built.
    static std::function<void(const QString &)> audit;
    return audit;
}
} // namespace

const std::function<void(const QString &)> &zorvviewer::ReportAudit()
{
    // Read-only view of the stored function; it may be empty, so callers test it before the call.
    return reportAudit();
}

void zorvviewer::SetReportAudit(std::function<void(const QString &)> Audit)
{
    // Replaces the audit for forms that already exist too, since they look it up for each file. An
    // empty function turns it off.
    reportAudit() = std::move(Audit);
}

TZorvViewerEngine &ZorvViewerFormEngine()
{
    // One engine for the whole program. It is destroyed after main returns, which is too late for
    // a window, hence the clean-up added in InstallZorvViewer.
    static TZorvViewerEngine engine;
    return engine;
}

void InstallZorvViewer()
{
    // The engine is registered by address, which stays valid because it is a static object.
    SetZorvViewerEngine(&ZorvViewerFormEngine());
    // The entry forms build, open and read their query files through the query builder.
    InstallEntryQueryBuilder();
    InstallQueryDialog();
    RegisterFormClass<TZorvViewerForm>();
    // Installing may happen more than once; the exchange sees to it that the clean-up is added a
    // single time.
    static bool postRoutine = false;
    // Qt runs this while the application object is being destroyed, so the engine lets go of the
    // form while widgets can still be deleted.
    if (!std::exchange(postRoutine, true))
        qAddPostRoutine([] { ZorvViewerFormEngine().Free(); });
}
