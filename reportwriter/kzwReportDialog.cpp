/*
 * Runs a report editing window with four tabs (query, layout, SQL text, preview) and the component
 * that opens it. Execute prepares a working copy of the component's Report, hands it to the window
 * through SetReport and connects the callbacks that save it or copy it back. Inside the window the
 * tab switches go through ChangeTab, which writes the tab being left into the report, rebuilds the
 * SQL when needed and runs the report for the preview. Menu and toolbar controls reach their
 * handlers through a table of QActions filled by buildCommands. When the window closes,
 * windowClosed records its last state, lets go of the form and frees the working copy.
 */
#include "reportwriter/kzwReportDialog.h"

#include "controls/core/DpiScaling.h"
#include "framework/core/GenutilExport.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Menus.h"
#include "querytool/core/kqbUtil.h"
#include "querytool/kqbCtrls.h"
#include "querytool/kqbMenu.h"
#include "querytool/kqbModel.h"
#include "querytool/kqbUtilUI.h"
#include "querytool/kqbValue.h"
#include "reportwriter/core/kzwReport.h"
#include "reportwriter/frmKzwDesign.h"
#include "reportwriter/kzwLayout.h"
#include "reportwriter/kzwPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace kzwreportdialog;

namespace {

// Execute looks the tab sheets up by these captions, so they must equal the ones given to AddPage
// in the constructor. Their order also matches the `shows` and `views` arrays there.
const char *const dlgKTabCaptions[] = {"&Query", "&Layout", "&SQL", "&Preview"};

} // namespace

// ---- The window ------------------------------------------------------------------------------

TfrmKzwReportDialog::TfrmKzwReportDialog(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("frmKzwReportDialog"));
    SetCaption(SReportWizard);
    SetKeyPreview(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(ScaleInteger(1057), ScaleInteger(670));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tabMain = new TkqbPageControl(this);
    tabMain->setObjectName(QStringLiteral("tabMain"));
    TkqbPageSheet *query = tabMain->AddPage(QStringLiteral("&Query"));
    TkqbPageSheet *design = tabMain->AddPage(QStringLiteral("&Layout"));
    TkqbPageSheet *sql = tabMain->AddPage(QStringLiteral("&SQL"));
    TkqbPageSheet *preview = tabMain->AddPage(QStringLiteral("&Preview"));

    kqbQueryEditor = new TkqbQueryEditor(query);
    kqbQueryEditor->setObjectName(QStringLiteral("kqbQueryEditor"));
    kqbQueryEditor->IsReport = true;
    auto *queryLayout = new QVBoxLayout(query);
    queryLayout->setContentsMargins(0, 0, 0, 0);
    queryLayout->addWidget(kqbQueryEditor);

    kzwLayout = new TKzwLayout(design);
    kzwLayout->setObjectName(QStringLiteral("kzwLayout"));
    kzwLayout->SetGrid(kzwGridNone);
    auto *designLayout = new QVBoxLayout(design);
    designLayout->setContentsMargins(0, 0, 0, 0);
    designLayout->addWidget(kzwLayout);

    memSQL = new QPlainTextEdit(sql);
    memSQL->setObjectName(QStringLiteral("memSQL"));
    QFont courier(QStringLiteral("Courier New"), 10);
    courier.setStyleHint(QFont::Monospace);
    memSQL->setFont(courier);
    memSQL->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *sqlLayout = new QVBoxLayout(sql);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    sqlLayout->addWidget(memSQL);

    nbkPreview = new QStackedWidget(preview);
    nbkPreview->setObjectName(QStringLiteral("nbkPreview"));
    // The grid reads through this source, so ChangeTab can attach and detach result rows without
    // touching the grid itself.
    DataSource1 = new TDataSource(this);
    PreviewGrid = new TDBGrid(nbkPreview);
    PreviewGrid->setObjectName(QStringLiteral("PreviewGrid"));
    PreviewGrid->SetDataSource(DataSource1);
    PreviewGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PreviewGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    PreviewGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont title = PreviewGrid->horizontalHeader()->font();
    title.setBold(true);
    PreviewGrid->horizontalHeader()->setFont(title);
    PreviewGrid->horizontalHeader()->setStyleSheet(QStringLiteral("color: navy"));
    ShowCaptionTitles(PreviewGrid);
    nbkPreview->addWidget(PreviewGrid);
    kzwPreview = new TkzwPreview(nbkPreview);
    kzwPreview->setObjectName(QStringLiteral("kzwPreview"));
    kzwPreview->SetZoom(kzwZoom100);
    nbkPreview->addWidget(kzwPreview);
    auto *previewLayout = new QVBoxLayout(preview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(nbkPreview);

    mnuMain = new TkqbMenu(this);
    mnuMain->QueryEditor = kqbQueryEditor;
    mnuMain->CodeEditor = memSQL;
    mnuMain->IsReport = true;
    layout->setMenuBar(mnuMain->CreateMenuBar(this));
    layout->addWidget(mnuMain->panToolbar);
    layout->addWidget(tabMain, 1);
    mnuMain->SetToolbarMode(kqbToolbarQuery);
    // The tab changes first because leaving the Layout tab saves the layout into the report. Doing
    // it after the reset would save once more into a report that is being emptied.
    mnuMain->OnFileNew = [this](TObject *) {
        ChangeTab(kzwTabQuery);
        kzwLayout->ResetLayout(true);
        if (m_report)
            m_report->ClearObjects();
    };
    // The layout is loaded before the tab changes: when the Layout tab is the one being left,
    // ChangeTab saves the layout, and that must already be the newly loaded one.
    mnuMain->OnFileOpen = [this](TObject *) {
        kzwLayout->LoadReport();
        ChangeTab(kzwTabQuery);
    };
    mnuMain->OnFileSave = [this](TObject *) { kzwLayout->SaveReport(); };
    mnuMain->OnExecute = [this](TObject *) { ChangeTab(kzwTabPreview); };
    mnuMain->OnViewQuery = [this](TObject *) { ChangeTab(kzwTabQuery); };
    mnuMain->OnViewCode = [this](TObject *) { ChangeTab(kzwTabCode); };
    mnuMain->OnViewReport = [this](TObject *) { ChangeTab(kzwTabPreview); };
    // Binds the menu's controls as they exist at this moment, so it has to follow CreateMenuBar. A
    // control made or replaced later has no command.
    buildCommands();
    mnuMain->OnViewLayout = [this](TObject *sender) {
        // Every view command first shows where the preview stands.
        if (PageView())
            showPagePosition();
        else
            mnuMain->labPage->setText(SReady);
        // A sender that was never bound gives a null action and the click is ignored.
        if (QAction *action = commandOf(sender))
            action->trigger();
    };
    mnuMain->OnEditLayout = [this](TObject *sender) {
        if (QAction *action = commandOf(sender))
            action->trigger();
    };
    mnuMain->OnInsertLayout = [this](TObject *sender) {
        kzwLayout->ShowCheckNameError = true;
        if (QAction *action = commandOf(sender))
            action->trigger();
    };
    mnuMain->OnRefreshLayout = [this](TObject *) { RefreshLayout(); };
    mnuMain->OnPageSetup = [this] { return m_report && m_report->ShowSetup(); };
    // Prints only while the pages are on view and there is at least one; with the record grid
    // showing, the command does nothing.
    mnuMain->OnPrint = [this] {
        if (PageView() && kzwPreview->PageCount() > 0)
            kzwPreview->PrintReport(true, 0, 0, QString());
    };
    mnuMain->OnExport = [this] {
        if (m_report)
            m_report->ShowExportDialog();
    };
    mnuMain->OnHelp = [this](int, int topic) {
        if (m_report && m_report->DataModel())
            m_report->DataModel()->ShowHelp(kqbHelpReport, topic);
    };
    mnuMain->mnuFileClose->OnClick = [this](TObject *) { close(); };
    kqbQueryEditor->OnUpdateCaption = [this] { UpdateCaption(); };
    AttachValueEditor(kqbQueryEditor);
    // The page control's own switch is refused because ChangeTab selects the page itself. A click
    // on a tab thus does the same saving, rebuilding and running as a menu command.
    tabMain->OnChange = [this](TObject *, int newTab, bool &allowChange) {
        allowChange = false;
        ChangeTab(TkzwWindowTab(newTab));
    };

    kzwLayout->OnFontChange = [this](QWidget *control) { fontChanged(control); };
    kzwLayout->OnModifyReport = [this](TKzwLayout *) { kqbQueryEditor->SetIsChanged(true); };
    kzwLayout->OnReportSetup = [this](TKzwLayout *) { ReportSetup(); };
    kzwLayout->OnRequestFields = [this](int, QStringList &list) {
        // Cleared before the checks, so the layout gets an empty list rather than its old entries
        // when there is no report or no query.
        list.clear();
        if (!m_report || !m_report->GetQueries(0))
            return;
        m_report->GetQueries(0)->ListValues(list);
    };
    kzwLayout->OnRequestHelp = [this](int context) {
        if (m_report && m_report->DataModel())
            m_report->DataModel()->ShowHelp(kqbHelpReport, context);
    };
    kzwLayout->OnShowDesigner = [this](int page) { SetDesigner(TfrmKzwDesign::TPage(page)); };
    kzwLayout->pntPage->setAcceptDrops(true);
    // Drag and drop onto the page is handled in eventFilter, not by the page widget.
    kzwLayout->pntPage->installEventFilter(this);
    kzwLayout->OnSelectionChange = [this](int count, TKzwControl *control) {
        if (!m_designer)
            return;
        // A placement disarms the tool: the Pointer is down again.
        if (kzwLayout->PlaceTool == kzwToolNone && m_designer->PlaceSender) {
            m_designer->PlaceSender = nullptr;
            m_designer->ToolButtons.first()->setChecked(true);
        }
        m_designer->SetSelectedCount(count);
        m_designer->SetSelectedObject(control);
        m_designer->LoadNames();
    };
    // While the grid is on view the label holds the record count, which a page change must not
    // overwrite.
    kzwPreview->OnPageChange = [this](TkzwPreview *) {
        if (PageView())
            showPagePosition();
    };
    kzwPreview->OnZoomChange = [this](TkzwFrame *) {
        mnuMain->cmbZoom->setCurrentIndex(int(kzwPreview->Zoom()));
    };
    buildExportMenu();
    kzwLayout->ResetLayout(true);
    tabMain->SetPageIndex(kzwTabQuery);
}

TfrmKzwReportDialog::~TfrmKzwReportDialog()
{
    // The designer was built on kzwLayout, so it is deleted here, while the layout still exists,
    // and not later among the other child widgets.
    delete m_designer.data();
    // The rows belong to the report's result data set, which this window does not own; detaching
    // it leaves no link from the grid's source.
    DataSource1->SetDataSet(nullptr);
}

void TfrmKzwReportDialog::buildExportMenu()
{
    ExportPopupMenu = new TPopupMenu(this);
    ExportPopupMenu->setObjectName(QStringLiteral("ExportPopupMenu"));
    // Creates an entry, wires its action and appends it, so the menu order is the order of these
    // calls.
    const auto item = [this](const QString &caption, const char *name,
                             std::function<void()> action) {
        TMenuItem *made = NewItem(this, caption, QLatin1String(name));
        made->OnClick = [action](TObject *) { action(); };
        ExportPopupMenu->Items()->Add(made);
        return made;
    };
    // The entries read mnuAllowSelection when clicked, by which time the member is set, although
    // its item is created further down.
    mnuCopySpreadsheet =
        item(QStringLiteral("Copy to clipboard as spreadsheet"), "mnuCopySpreadsheet",
             [this] { exportSelection([this](bool) { CopyGridAsSylk(PreviewGrid); }); });
    mnuOpenSpreadsheet = item(QStringLiteral("Open as spreadsheet"), "mnuOpenSpreadsheet", [this] {
        // A workbook of the rows, opened through the desktop.
        if (TDataSet *rows = DataSource1->DataSet())
            ExportDatasetToMSExcel(rows, QString());
    });
    mnuSaveCsv =
        item(QStringLiteral("Save as csv"), "mnuSaveCsv", [this] { saveGridDialog(false); });
    mnuSaveHtml =
        item(QStringLiteral("Save as html"), "mnuSaveHtml", [this] { saveGridDialog(true); });
    mnuOpenSylk = item(QStringLiteral("Open as spreadsheet (SLYK format)"), "mnuOpenSylk", [this] {
        exportSelection(
            [this](bool) { OpenAsSpreadsheet(PreviewGrid, mnuAllowSelection->Checked()); });
    });
    // The separator has no action, so it is added without the helper.
    ExportPopupMenu->Items()->Add(NewItem(this, QStringLiteral("-"), QStringLiteral("mnuSep")));
    mnuAllowSelection =
        item(QStringLiteral("Allow selection of records for export"), "mnuAllowSelection", [this] {
            // The check mark is switched by hand: the new state is the opposite of the present one
            // and then decides the grid's selection mode.
            const bool on = !mnuAllowSelection->Checked();
            mnuAllowSelection->SetChecked(on);
            PreviewGrid->setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                                             : QAbstractItemView::SingleSelection);
            // Rows marked while several could be selected would otherwise stay marked in single
            // selection mode.
            if (!on)
                PreviewGrid->clearSelection();
        });
    mnuAllowSelection->SetHint(
        QStringLiteral("If checked, use Ctrl Click and Shift Click to Select Records"));
    PreviewGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PreviewGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // For a scrolling view Qt gives this position in viewport coordinates, so the viewport has
        // to map it; mapping from the grid would be off by the height of the header.
        const QPoint global = PreviewGrid->viewport()->mapToGlobal(at);
        ExportPopupMenu->Popup(global.x(), global.y());
    });
}

void TfrmKzwReportDialog::SetReport(TkzwReport *report)
{
    // windowClosed passes null before it frees the working report. The handlers that test m_report
    // then do nothing.
    m_report = report;
    if (!report)
        return;
    // The window edits the query in slot 0. A report without one gets an empty "Step 1", so the
    // editor has a query to work on.
    TkqbQuery *step = report->GetQueries(0);
    if (!step)
        step = report->AddQuery(QStringLiteral("Step 1"));
    kqbQueryEditor->SetQuery(step, report->DataModel());
    if (report->DataModel()) {
        kqbQueryEditor->DefaultExtension = report->DataModel()->DefaultExtension;
        kqbQueryEditor->DefaultFolder = report->DataModel()->DefaultFolder;
    }
    kzwLayout->SetReport(report);
    // From here on, running the report writes its pages into this window's preview.
    report->SetPreview(kzwPreview);
}

void TfrmKzwReportDialog::UpdateCaption()
{
    const QString file = kqbQueryEditor->FileName;
    // With caption "Sales" and file "a.rpt" the title is "Sales: a.rpt"; without a file it is just
    // "Sales".
    SetCaption(IsBlank(file) ? WindowCaption : WindowCaption + QStringLiteral(": ") + file);
}

QString TfrmKzwReportDialog::PageLabel() const
{
    return mnuMain->labPage->text();
}

bool TfrmKzwReportDialog::PageView() const
{
    // Tells which of the two preview pages is on top, pages or record grid. It says nothing about
    // whether the Preview tab itself is selected.
    return nbkPreview->currentWidget() == kzwPreview;
}

void TfrmKzwReportDialog::showPagePosition()
{
    // Gives text such as "Page 2 of 5".
    mnuMain->labPage->setText(QStringLiteral("Page ") + QString::number(kzwPreview->PageNumber()) +
                              QStringLiteral(" of ") + QString::number(kzwPreview->PageCount()));
}

void TfrmKzwReportDialog::CloseDesigner()
{
    if (m_designer) {
        // The flag has to be set before close() so that the designer can see it while closing. The
        // window deletes itself on close, and the next SetDesigner builds a new one.
        m_designer->IsClosing = true;
        m_designer->close();
    }
    // Cleared so that coming back to the Layout tab does not reopen a designer that was closed for
    // good.
    m_designerHidden = false;
}

void TfrmKzwReportDialog::HideDesigner()
{
    // Only a visible designer is noted as hidden; one that was not open must not appear when the
    // Layout tab returns. Its text is written back first, because the tab change that hides it
    // goes on to save the layout.
    if (m_designer && m_designer->isVisible()) {
        m_designer->WriteBackText();
        m_designer->hide();
        m_designerHidden = true;
    }
}

void TfrmKzwReportDialog::SetDesigner(TfrmKzwDesign::TPage page)
{
    // Built on first use, and again after a close has deleted it; a merely hidden designer is
    // reused with its state.
    if (!m_designer) {
        m_designer = new TfrmKzwDesign(kzwLayout, this);
        m_designer->setAttribute(Qt::WA_DeleteOnClose);
        m_designer->OnClosed = [this] { m_designerHidden = false; };
        // Puts the designer inside the window's right edge: with a window 1057 wide and a designer
        // 300 wide, x is 1057 - 300 - 24 = 733, 80 pixels from the top.
        const QPoint corner = mapToGlobal(QPoint(width() - m_designer->width() - 24, 80));
        m_designer->move(corner);
    }
    m_designer->show();
    m_designer->ShowPage(page);
    // The designer may have missed selection changes while it was hidden or not yet built, so it
    // is given the current selection each time it is shown.
    m_designer->SetSelectedCount(kzwLayout->SelectedCount());
    m_designer->SetSelectedObject(kzwLayout->SelectedCount() > 0 ? kzwLayout->GetActiveControl()
                                                                 : nullptr);
    QStringList fields;
    kzwLayout->LoadFields(71, fields);
    // Refilled on each call, so the list follows the fields the layout reports now.
    m_designer->lstFields->clear();
    m_designer->lstFields->addItems(fields);
    m_designerHidden = false;
}

bool TfrmKzwReportDialog::runReport()
{
    // What the SQL page shows is what runs, edited or not.
    m_report->UserSQL = true;
    m_report->fSQL = memSQL->toPlainText().split(u'\n');
    // With objects on the layout the report's own Execute makes pages. Without them the qualified
    // call skips the report's version and runs just the base query, whose rows ChangeTab then
    // shows in the grid.
    const bool ran = m_report->ObjectCount() > 0 ? m_report->Execute(QString())
                                                 : m_report->TkqbBriskQuery::Execute(QString());
    // The flag covers this run only; BuildSQL and later runs start without it.
    m_report->UserSQL = false;
    return ran;
}

void TfrmKzwReportDialog::ChangeTab(TkzwWindowTab index)
{
    // Kept in a local variable because the decisions below depend on the tab being left, while
    // tabMain already shows the new one.
    const int oldIndex = OldTabIndex;
    NewTabIndex = index;
    tabMain->SetPageIndex(index);
    // The value editor belongs to the Query tab and the design window to the Layout tab.
    if (auto *editor = findChild<TfrmKqbValueEditor *>()) {
        if (index != kzwTabQuery && editor->isVisible()) {
            editor->hide();
            // Remembered so that returning to the Query tab shows the editor again. std::exchange
            // clears the mark as it reads it, so an editor closed later does not come back by
            // itself.
            m_valueEditorHidden = true;
        } else if (index == kzwTabQuery && std::exchange(m_valueEditorHidden, false)) {
            editor->show();
        }
    }
    if (index != kzwTabLayout)
        HideDesigner();
    else if (m_designerHidden && m_designer)
        SetDesigner(TfrmKzwDesign::TPage(m_designer->pgcMain->currentIndex()));
    // Tabs without a case of their own get the preview toolbar.
    mnuMain->SetToolbarMode(index == kzwTabQuery    ? kqbToolbarQuery
                            : index == kzwTabLayout ? kqbToolbarLayout
                            : index == kzwTabCode   ? kqbToolbarCode
                                                    : kqbToolbarPreview);
    // Updates OldTabIndex on every return below, the early ones included. If one were missed, the
    // next call would save and rebuild for the wrong tab.
    const auto done = qScopeGuard([this] { OldTabIndex = tabMain->GetPageIndex(); });
    if (!m_report)
        return;
    // The grid lets go of the rows before their data set is closed. This happens on each tab
    // change with a report, so results do not outlive a move to another tab.
    DataSource1->SetDataSet(nullptr);
    if (TDataSet *result = m_report->ResultDataSet())
        result->Close();
    if (index == kzwTabPreview) {
        // Removes the pages of the last run, which would otherwise stay in view while the new one
        // executes or after it fails.
        kzwPreview->ClearCanvas();
        kzwPreview->RefreshPage();
    }
    if (oldIndex == kzwTabQuery && index != kzwTabQuery) {
        // Cleared before saving: if SaveQuery fails and the method stops here, the blank text
        // makes the next switch to Preview rebuild the SQL instead of running the old one.
        memSQL->clear();
        if (!kqbQueryEditor->SaveQuery())
            return;
    }
    // Must come before BuildSQL and the ObjectCount test below, which work on the report and not
    // on the layout.
    if (oldIndex == kzwTabLayout && index != kzwTabLayout)
        kzwLayout->SaveReport();
    // Leaving Query always rebuilds, and so does opening SQL from Layout. Going from Preview back
    // to SQL keeps the text, so statements edited by hand survive a test run. Preview rebuilds
    // only when the text is blank; coming from SQL it runs what was typed.
    const bool rebuild = (oldIndex == kzwTabQuery && index != kzwTabQuery) ||
                         (index == kzwTabCode && oldIndex != kzwTabPreview) ||
                         (index == kzwTabPreview && memSQL->toPlainText().trimmed().isEmpty());
    if (rebuild) {
        if (!TkqbBriskQuery::BuildSQL(*m_report))
            return;
        memSQL->setPlainText(m_report->fSQL.join(u'\n'));
    }
    // Only Preview runs anything, and blank SQL gives nothing to run.
    if (index != kzwTabPreview || memSQL->toPlainText().trimmed().isEmpty())
        return;
    // A report with layout objects is shown as pages, one without as plain rows. The stack page
    // and the two toggle buttons are set to match before the run.
    const bool pages = m_report->ObjectCount() > 0;
    nbkPreview->setCurrentWidget(pages ? static_cast<QWidget *>(kzwPreview) : PreviewGrid);
    mnuMain->cmdPreview->setChecked(pages);
    mnuMain->cmdRecords->setChecked(!pages);
    // Events are processed below before the run ends. With tabs and menu disabled, a click handled
    // then cannot enter ChangeTab a second time.
    tabMain->setEnabled(false);
    mnuMain->SetEnabled(false);
    mnuMain->labPage->setText(SExecutingReport);
    // Lets the window paint the new label before the run occupies the thread.
    QApplication::processEvents();
    const bool ran = runReport();
    if (!ran) {
        mnuMain->labPage->setText(SReady);
    } else if (pages) {
        showPagePosition();
    } else {
        TDataSet *rows = m_report->ResultDataSet();
        // A data set that did not open is not attached, and the label then reads "0 records
        // found".
        DataSource1->SetDataSet(rows && rows->Active() ? rows : nullptr);
        const int count = rows && rows->Active() ? rows->RecordCount() : 0;
        mnuMain->labPage->setText(QString::number(count) + QStringLiteral(" records found"));
    }
    tabMain->setEnabled(true);
    mnuMain->SetEnabled(true);
}

void TfrmKzwReportDialog::ProcessTabs()
{
    // Applies the start tab once per opening. Execute clears the flag when it reuses an open
    // window, so the tab is applied again.
    if (WindowTabbed)
        return;
    WindowTabbed = true;
    // Start tabs beyond Preview, the printing ones, open Preview first, since its run produces the
    // pages.
    ChangeTab(WindowTab <= kzwTabPreview ? WindowTab : kzwTabPreview);
    QApplication::processEvents();
    // OnPrint checks for pages itself, so a start tab that prints does nothing after a run without
    // pages.
    if ((WindowTab == kzwTabPreviewPrint || WindowTab == kzwTabRecordPrint) && mnuMain->OnPrint)
        mnuMain->OnPrint();
}

void TfrmKzwReportDialog::RefreshLayout()
{
    if (!m_report)
        return;
    kzwLayout->SetPageHeight(m_report->Page->PageHeight);
    kzwLayout->SetPageWidth(m_report->Page->PageWidth);
    const bool labels = m_report->Labels->Active;
    // The layout is reset only when label mode changes, with false on entering it and true on
    // leaving. With the mode unchanged, the present layout stays.
    if (!kzwLayout->LabelsActive() && labels)
        kzwLayout->ResetLayout(false);
    else if (kzwLayout->LabelsActive() && !labels)
        kzwLayout->ResetLayout(true);
    kzwLayout->SetLabelsActive(labels);
    TkqbPage *page = m_report->Page;
    if (page->ChangeTop != 0 || page->ChangeLeft != 0) {
        // The margin changes are in inches and are rounded to layout pixels: a quarter inch at 96
        // pixels per inch moves the objects by 24.
        const int top = int(std::lround(page->ChangeTop * zbvPixelsPerInch));
        const int left = int(std::lround(page->ChangeLeft * zbvPixelsPerInch));
        kzwLayout->AdjustTopLeft(0, top, 0, left);
        // The shift is applied once; without this the next refresh would move the objects again.
        page->ChangeTop = page->ChangeLeft = 0;
    }
    kzwLayout->ResizePage();
    kzwLayout->RefreshFrame();
    // The moved objects have to be in the report before BuildSQL and the run below use it.
    kzwLayout->SaveReport();
    const int current = tabMain->GetPageIndex();
    if (current == kzwTabCode || current == kzwTabPreview) {
        if (TkqbBriskQuery::BuildSQL(*m_report))
            memSQL->setPlainText(m_report->fSQL.join(u'\n'));
        // Runs the preview again. The old tab is Preview as well, so ChangeTab does not save the
        // query or layout but uses the text just set.
        if (current == kzwTabPreview)
            ChangeTab(kzwTabPreview);
    }
}

void TfrmKzwReportDialog::ReportSetup()
{
    if (!m_report || !m_report->ShowSetup())
        return;
    // Reached only when ShowSetup returned true; otherwise the report is not marked as changed and
    // the layout is left alone.
    kqbQueryEditor->SetIsChanged(true);
    RefreshLayout();
}

void TfrmKzwReportDialog::buildCommands()
{
    // Finds buttons of the menu component by object name. A name that is not found gives null,
    // which bindCommand skips, so the command still works from its other sources.
    const auto named = [this](const char *name) {
        return mnuMain->findChild<QObject *>(QLatin1String(name));
    };
    const auto bind = [this](QAction *action, std::initializer_list<const QObject *> sources) {
        for (const QObject *source : sources)
            bindCommand(source, action);
    };
    // Each command is one QAction shared by its menu item and toolbar button, so both run the same
    // handler. The menu's callbacks look the action up by sender and trigger it.
    bind(command("actShowLayout", &TfrmKzwReportDialog::showLayoutTab), {mnuMain->mnuViewLayout});
    bind(command("actFirst", &TfrmKzwReportDialog::firstPageOrRow),
         {mnuMain->mnuViewFirst, mnuMain->cmdFirst});
    bind(command("actNext", &TfrmKzwReportDialog::nextPageOrRow),
         {mnuMain->mnuViewNext, mnuMain->cmdNext});
    bind(command("actPrior", &TfrmKzwReportDialog::priorPageOrRow),
         {mnuMain->mnuViewPrevious, mnuMain->cmdPrev});
    bind(command("actLast", &TfrmKzwReportDialog::lastPageOrRow),
         {mnuMain->mnuViewLast, mnuMain->cmdLast});
    bind(command("actZoomIn", &TfrmKzwReportDialog::zoomIn), {mnuMain->mnuViewZoomPlus});
    bind(command("actZoomOut", &TfrmKzwReportDialog::zoomOut), {mnuMain->mnuViewZoomMinus});
    bind(command("actZoom", &TfrmKzwReportDialog::zoomChosen), {mnuMain->cmbZoom});
    bind(command("actPageDesigner", &TfrmKzwReportDialog::showPageDesigner),
         {mnuMain->mnuViewPageDesigner, named("cmdPageDesigner")});
    bind(command("actShowPages", &TfrmKzwReportDialog::showPages), {mnuMain->cmdPreview});
    bind(command("actShowRows", &TfrmKzwReportDialog::showRows), {mnuMain->cmdRecords});
    bind(command("actFont", &TfrmKzwReportDialog::applyToolbarFont),
         {mnuMain->cmdBold, mnuMain->cmdItalics, mnuMain->cmdUnderline, mnuMain->cmbFontName,
          mnuMain->cmbFontSize});
    bind(command("actAlignLeft", &TfrmKzwReportDialog::alignLeft), {mnuMain->cmdLeft});
    bind(command("actAlignCenter", &TfrmKzwReportDialog::alignCenter), {mnuMain->cmdCenter});
    bind(command("actAlignRight", &TfrmKzwReportDialog::alignRight), {mnuMain->cmdRight});
    bind(command("actCancel", &TfrmKzwReportDialog::cancelCommand), {mnuMain->cmdCancel});
    bind(command("actCut", &TfrmKzwReportDialog::cutObjects),
         {mnuMain->mnuEditCut, named("cmdLayoutCut")});
    bind(command("actCopy", &TfrmKzwReportDialog::copyObjects),
         {mnuMain->mnuEditCopy, named("cmdLayoutCopy")});
    bind(command("actPaste", &TfrmKzwReportDialog::pasteObjects),
         {mnuMain->mnuEditPaste, named("cmdLayoutPaste")});
    bind(command("actDelete", &TfrmKzwReportDialog::deleteObjects), {mnuMain->mnuEditDelete});
    bind(command("actSelectAll", &TfrmKzwReportDialog::selectAllObjects), {mnuMain->mnuEditSelect});

    // The Insert menu's layout items in their order, separators aside.
    const QList<std::pair<const char *, std::function<void()>>> inserts{
        {"actInsertField", [this] { insertField(); }},
        {"actInsertLabel", [this] { kzwLayout->InsertLabel(); }},
        {"actInsertMemo", [this] { kzwLayout->InsertMemo(); }},
        {"actInsertRectangle", [this] { kzwLayout->InsertRectangle(); }},
        {"actInsertCircle", [this] { kzwLayout->InsertCircle(); }},
        {"actInsertHorzLine", [this] { kzwLayout->InsertHorzLine(); }},
        {"actInsertVertLine", [this] { kzwLayout->InsertVertLine(); }},
        {"actInsertImage", [this] { kzwLayout->InsertImage(); }},
        {"actInsertDate", [this] { kzwLayout->InsertDate(); }},
        {"actInsertTime", [this] { kzwLayout->InsertTime(); }},
        {"actInsertPageNumber", [this] { kzwLayout->InsertPageNumber(); }},
        {"actInsertPageCount", [this] { kzwLayout->InsertPageCount(); }}};
    // Advances only for items that receive a command, so separators do not shift the pairing.
    // Matching is by position: a new layout item needs an entry at the same place in `inserts`,
    // and items beyond the end of that list stay unbound.
    qsizetype next = 0;
    for (TMenuItem *item : std::as_const(mnuMain->mnuInsertLayout)) {
        if (item->Caption() == u"-" || next >= inserts.size())
            continue;
        auto *action = new QAction(this);
        action->setObjectName(QLatin1String(inserts.at(next).first));
        connect(action, &QAction::triggered, this, inserts.at(next).second);
        bindCommand(item, action);
        ++next;
    }
}

QAction *TfrmKzwReportDialog::command(const char *name, void (TfrmKzwReportDialog::*slot)())
{
    // The window owns the action, and the object name lets it be found among the window's
    // children.
    auto *action = new QAction(this);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, slot);
    return action;
}

void TfrmKzwReportDialog::bindCommand(const QObject *source, QAction *action)
{
    if (source)
        m_commands.insert(source, action);
}

QAction *TfrmKzwReportDialog::commandOf(const QObject *source) const
{
    // A source missing from the table yields null, which the callers test for.
    return m_commands.value(source);
}

void TfrmKzwReportDialog::showLayoutTab()
{
    ChangeTab(kzwTabLayout);
}

void TfrmKzwReportDialog::moveTo(bool (TkzwPreview::*page)(), void (TDataSet::*row)())
{
    // The navigation commands serve both preview pages: they turn report pages when pages are on
    // view and otherwise move the cursor of an open data set. With neither, nothing happens.
    TDataSet *rows = DataSource1->DataSet();
    if (PageView())
        (kzwPreview->*page)();
    else if (rows && rows->Active())
        (rows->*row)();
}

void TfrmKzwReportDialog::firstPageOrRow()
{
    moveTo(&TkzwPreview::PageFirst, &TDataSet::First);
}

void TfrmKzwReportDialog::nextPageOrRow()
{
    moveTo(&TkzwPreview::PageNext, &TDataSet::Next);
}

void TfrmKzwReportDialog::priorPageOrRow()
{
    moveTo(&TkzwPreview::PagePrior, &TDataSet::Prior);
}

void TfrmKzwReportDialog::lastPageOrRow()
{
    moveTo(&TkzwPreview::PageLast, &TDataSet::Last);
}

void TfrmKzwReportDialog::zoomIn()
{
    // Zoom steps are consecutive enumeration values, so one step up from 100% is 125%. At 200% or
    // during printing the zoom stays.
    if (!kzwPreview->IsPrinting && kzwPreview->Zoom() != kzwZoom200)
        kzwPreview->SetZoom(TKzwZoom(kzwPreview->Zoom() + 1));
    // Set even when the zoom did not change, so the list shows the zoom in use.
    mnuMain->cmbZoom->setCurrentIndex(int(kzwPreview->Zoom()));
}

void TfrmKzwReportDialog::zoomOut()
{
    if (!kzwPreview->IsPrinting && kzwPreview->Zoom() != kzwZoom025)
        kzwPreview->SetZoom(TKzwZoom(kzwPreview->Zoom() - 1));
    mnuMain->cmbZoom->setCurrentIndex(int(kzwPreview->Zoom()));
}

void TfrmKzwReportDialog::zoomChosen()
{
    // An empty selection has index -1, which is raised to 0, the smallest zoom; 7 is the last
    // step.
    kzwPreview->SetZoom(TKzwZoom(qBound(0, mnuMain->cmbZoom->currentIndex(), 7)));
}

void TfrmKzwReportDialog::showPageDesigner()
{
    SetDesigner(TfrmKzwDesign::pageArrange);
}

void TfrmKzwReportDialog::showPages()
{
    // Only changes which page of the stack is on top; the report is not run again.
    nbkPreview->setCurrentWidget(kzwPreview);
}

void TfrmKzwReportDialog::showRows()
{
    nbkPreview->setCurrentWidget(PreviewGrid);
}

void TfrmKzwReportDialog::applyToolbarFont()
{
    // The whole toolbar state is sent each time, whichever control was used, so one handler serves
    // the name, the size and the three style buttons.
    TFontStyles style;
    style.setFlag(fsBold, mnuMain->cmdBold->isChecked());
    style.setFlag(fsItalic, mnuMain->cmdItalics->isChecked());
    style.setFlag(fsUnderline, mnuMain->cmdUnderline->isChecked());
    int size = mnuMain->cmbFontSize->currentText().toInt();
    // Under dmWindows at other than 96 dpi the list shows scaled sizes, as fontChanged puts them
    // there. The size is scaled back before it reaches the layout.
    if (ActualWindowsDPI != 96 && DPIMode == dmWindows)
        size = ReverseScaleInteger(size);
    kzwLayout->EditFont(mnuMain->cmbFontName->currentText(), size, style, TColor(-1));
}

void TfrmKzwReportDialog::alignLeft()
{
    kzwLayout->EditAlignment(taLeftJustify);
}

void TfrmKzwReportDialog::alignCenter()
{
    kzwLayout->EditAlignment(taCenter);
}

void TfrmKzwReportDialog::alignRight()
{
    kzwLayout->EditAlignment(taRightJustify);
}

void TfrmKzwReportDialog::cancelCommand()
{
    ShowMessage(QStringLiteral("Cancel"));
}

void TfrmKzwReportDialog::cutObjects()
{
    kzwLayout->EditCut();
}

void TfrmKzwReportDialog::copyObjects()
{
    kzwLayout->EditCopy();
}

void TfrmKzwReportDialog::pasteObjects()
{
    kzwLayout->EditPaste();
}

void TfrmKzwReportDialog::deleteObjects()
{
    kzwLayout->EditDelete();
}

void TfrmKzwReportDialog::selectAllObjects()
{
    kzwLayout->EditSelectAll();
}

void TfrmKzwReportDialog::insertField()
{
    SetDesigner(TfrmKzwDesign::pagePlace);
}

void TfrmKzwReportDialog::fontChanged(QWidget *control)
{
    auto *label = qobject_cast<TKzwCustomLabel *>(control);
    // Shapes, images and an empty selection have no font to show, so the toolbar keeps its last
    // values.
    if (!label)
        return;
    mnuMain->cmbFontName->setCurrentText(label->Font->Name);
    const int size = label->Font->Size();
    // At 96 dpi the stored size is shown unchanged. The dmWindows branch is the counterpart of the
    // reverse scaling in applyToolbarFont, so the two must be changed together.
    const int shown = ActualWindowsDPI == 96 ? size
                      : DPIMode == dmWindows ? ScaleInteger(size)
                                             : ScaleIntegerSpecial(size, ActualWindowsDPI, 96);
    mnuMain->cmbFontSize->setCurrentText(QString::number(shown));
    mnuMain->cmdBold->setChecked(label->Font->Style.testFlag(fsBold));
    mnuMain->cmdItalics->setChecked(label->Font->Style.testFlag(fsItalic));
    mnuMain->cmdUnderline->setChecked(label->Font->Style.testFlag(fsUnderline));
    mnuMain->cmdLeft->setChecked(label->Alignment() == taLeftJustify);
    mnuMain->cmdCenter->setChecked(label->Alignment() == taCenter);
    mnuMain->cmdRight->setChecked(label->Alignment() == taRightJustify);
}

void TfrmKzwReportDialog::DropFieldsAt(const QPoint &at)
{
    if (!m_designer)
        return;
    const TKzwFieldDrop drop = m_designer->ChosenFields();
    if (drop.Fields.isEmpty())
        return;
    // The point is in coordinates of the layout's page widget, as the drop event delivers it.
    kzwLayout->DropFields(drop, at.x(), at.y());
    // The drop can add objects, so the designer's name list is read again.
    m_designer->LoadNames();
}

bool TfrmKzwReportDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The form previews keys through an application filter: it sees events while it is built.
    if (kzwLayout && watched == kzwLayout->pntPage && m_designer) {
        // Only drags that start in the designer's field list are taken; others go on to the base
        // class.
        const auto fromFields = [this](const QDropEvent *drop) {
            return drop->source() == m_designer->lstFields;
        };
        // Qt delivers a drop only after the drag has been accepted, so enter and move are answered
        // as well as the drop. Both event classes derive from QDropEvent, which makes the cast
        // valid.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *drag = static_cast<QDropEvent *>(event);
            if (fromFields(drag)) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            if (fromFields(drop)) {
                drop->acceptProposedAction();
                DropFieldsAt(drop->position().toPoint());
                return true;
            }
        }
    }
    return TForm::eventFilter(watched, event);
}

bool TfrmKzwReportDialog::LayoutKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Layout shortcuts apply on the Layout tab only; elsewhere the key must stay available to the
    // query editor, the SQL text or the grid.
    if (tabMain->GetPageIndex() != kzwTabLayout)
        return false;
    return kzwLayout->KeyCommand(key, modifiers);
}

void TfrmKzwReportDialog::keyPressEvent(QKeyEvent *event)
{
    // F1 is handled before the layout sees the key, so it opens help on every tab.
    if (event->key() == Qt::Key_F1) {
        if (mnuMain->mnuHelpContents->OnClick)
            mnuMain->mnuHelpContents->OnClick(mnuMain->mnuHelpContents);
        return;
    }
    if (LayoutKey(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    TForm::keyPressEvent(event);
}

void TfrmKzwReportDialog::changeEvent(QEvent *event)
{
    TForm::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // The same call is made on deactivation and on closing. The callback is optional, so it is
        // tested each time.
        if (kqbQueryEditor->OnShowValueEditor)
            kqbQueryEditor->OnShowValueEditor(-2, -2);
        // Closed, not hidden: the designer does not come back by itself when the window is
        // restored.
        CloseDesigner();
        if (WindowMinimize)
            WindowMinimize(this);
    } else if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            if (WindowActivate)
                WindowActivate(this);
        } else {
            // Another window of this program took the focus: the floating windows of the
            // report window stay, any other window closes them.
            const QWidget *active = QApplication::activeWindow();
            // activeWindow() is null when another program has the focus. Neither branch below then
            // applies, and the floating windows stay open.
            const bool ours = active && (qobject_cast<const TfrmKzwDesign *>(active) ||
                                         qobject_cast<const TfrmKqbValueEditor *>(active));
            if (active && !ours) {
                // Each floating window belongs to one tab, so only the one for the current tab is
                // closed.
                if (tabMain->GetPageIndex() == kzwTabQuery && kqbQueryEditor->OnShowValueEditor)
                    kqbQueryEditor->OnShowValueEditor(-2, -2);
                if (tabMain->GetPageIndex() == kzwTabLayout)
                    CloseDesigner();
                if (WindowDeactivate)
                    WindowDeactivate(this);
            }
        }
    }
}

void TfrmKzwReportDialog::FormCloseQuery(bool &CanClose)
{
    // The layout goes into the report before FileSave, which would otherwise store the report
    // without the latest layout changes.
    if (kzwLayout->IsChanged)
        kzwLayout->SaveReport();
    // A false result keeps the window open.
    CanClose = kqbQueryEditor->FileSave(false, true);
}

void TfrmKzwReportDialog::FormClose(TCloseAction &Action)
{
    if (kqbQueryEditor->OnShowValueEditor)
        kqbQueryEditor->OnShowValueEditor(-2, -2);
    // The designer has to close before WindowClosed runs, because the component's handler frees
    // the working report.
    CloseDesigner();
    if (WindowClosed)
        WindowClosed(this);
    // The form deletes itself after closing, so nobody may keep using a plain pointer to it.
    Action = caFree;
}

void TfrmKzwReportDialog::exportSelection(const std::function<void(bool selectedOnly)> &write)
{
    // The check mark of mnuAllowSelection decides whether the writer works on the selected rows.
    WithGridSelection(PreviewGrid, mnuAllowSelection->Checked(), write);
}

bool TfrmKzwReportDialog::SaveGridAs(const QString &fileName, bool html)
{
    const bool written = SaveGridRows(PreviewGrid, mnuAllowSelection->Checked(), fileName, html);
    // The confirmation appears only after a successful write; the caller gets the result either
    // way.
    if (written)
        ShowMessage(QStringLiteral("File ") + fileName + QStringLiteral(" was saved."));
    return written;
}

void TfrmKzwReportDialog::saveGridDialog(bool html)
{
    const QString name = ChooseGridFileName(html);
    // No name, no file: the method ends quietly.
    if (!name.isEmpty())
        SaveGridAs(name, html);
}

// ---- The component ---------------------------------------------------------------------------

TkzwReportDialog::TkzwReportDialog(QObject *AOwner) : TComponent(AOwner) {}

TkzwReportDialog::~TkzwReportDialog()
{
    if (fForm) {
        windowClosed();
        delete fForm.data();
    }
}

void TkzwReportDialog::SetWindowState(TWindowState state)
{
    // -1 means "not set". Clearing the four values keeps Execute from moving or resizing a window
    // that is to open minimized or maximized.
    if (state == wsMinimized || state == wsMaximized)
        WindowTop = WindowLeft = WindowWidth = WindowHeight = -1;
    fWindowState = state;
}

void TkzwReportDialog::windowClosed()
{
    // Reached from the form's closing and from the destructor. The state is recorded only for a
    // window that was fully set up, and a second call finds fForm empty and skips this part.
    if (fForm && fIsActive) {
        fLastBounds = fForm->geometry();
        fLastCaption = fForm->windowTitle();
        fLastState = fForm->isMaximized()   ? wsMaximized
                     : fForm->isMinimized() ? wsMinimized
                                            : wsNormal;
        fFileName = fForm->kqbQueryEditor->FileName;
        fIsChanged = true;
        // Called while the form and the working report still exist, so a handler can read both.
        if (OnAfterExecute)
            OnAfterExecute(this);
        // The form drops the report before fEditReport is reset below; the form itself may live a
        // little longer than this call.
        fForm->SetReport(nullptr);
        fForm = nullptr;
    }
    fIsActive = false;
    fEditReport.reset();
}

bool TkzwReportDialog::Execute(const QString &sFileName)
{
    // Problems are collected first, so the user sees them in one list and not one per attempt.
    fList.clear();
    if (!Report)
        fList << QStringLiteral("Error 1: The Report property of ") + objectName() +
                     QStringLiteral(" has not been assigned");
    if (!IsBlank(sFileName) && !QFileInfo::exists(sFileName))
        fList << QStringLiteral("Error: File ") + sFileName + QStringLiteral(" does not exist");
    if (!ShowQuery && !ShowLayout && !ShowCode && !ShowPreview)
        fList << QStringLiteral(
            "Error: At least one of the tabs (Query, Layout, SQL, Preview) must be visible");
    if (!fList.isEmpty()) {
        ShowErrorList(fList, QStringLiteral("TkzwReportDialog"));
        return false;
    }
    if (!Report->ValidateComponents())
        return false;
    if (OnBeforeExecute)
        OnBeforeExecute(this);
    // A window still open from an earlier call is reused together with its working report; only a
    // new window gets a new one.
    const bool reopen = fForm != nullptr;
    if (!reopen) {
        fEditReport = std::make_unique<TkzwReport>();
        fEditReport->setObjectName(Report->objectName());
    }
    // Editing happens on this copy. The component's Report changes only when the editor calls
    // CopyToSource.
    TkzwReport *working = fEditReport.get();
    // These settings are passed by hand because they are needed on both paths below, and loading
    // from a file does not go through Assign.
    working->SetDataModel(Report->DataModel());
    working->DatabaseName = Report->DatabaseName;
    working->DisplayParams = Report->DisplayParams;
    working->SetDataQuery(Report->DataQuery());
    working->OnBeforeReport = Report->OnBeforeReport;
    working->OnAfterReport = Report->OnAfterReport;
    working->OnBeforePage = Report->OnBeforePage;
    working->OnAfterPage = Report->OnAfterPage;
    working->OnBeforeSection = Report->OnBeforeSection;
    working->OnAfterSection = Report->OnAfterSection;
    working->FileName = Report->FileName;
    QString fileName = sFileName;
    // Without a file name the design comes from the component's Report, and the page gets its
    // defaults if that report never had a file. With a name the file is loaded, and a failure ends
    // here before a window is created or changed.
    if (IsBlank(fileName)) {
        working->Assign(Report.data());
        if (IsBlank(Report->FileName))
            working->Page->SetDefaults();
        else
            fileName = Report->FileName;
    } else if (!working->LoadFromFile(fileName)) {
        return false;
    }
    bool anyActive = false;
    for (int slot = 0; slot < working->SectionCount(); ++slot)
        anyActive = anyActive || working->GetSections(slot)->IsActive;
    // A report with neither an active section nor labels has no layout to show yet, so its
    // sections are set up before the window loads it.
    if (!anyActive && !working->Labels->Active)
        working->ClearSections(true);

    try {
        if (!reopen)
            fForm = TForm::Create<TfrmKzwReportDialog>(ParentForm ? ParentForm.data() : nullptr);
        TfrmKzwReportDialog *form = fForm;
        TkqbQueryEditor *panel = form->kqbQueryEditor;
        panel->EnableExport = EnableExport;
        panel->EnablePrint = EnablePrint;
        panel->EnableSave = EnableSave;
        panel->FileName = fileName;
        panel->SaveMethod = SaveMethod;
        TkzwReport *source = Report.data();
        panel->CopyToSource = [source, working] {
            if (!source)
                return;
            // FileName is assigned on its own after Assign, so the source report ends up with the
            // name the working copy was last saved under.
            source->Assign(working);
            source->FileName = working->FileName;
        };
        panel->SaveToFile = [form, working](const QString &name) {
            // The layout is written into the working report first, so the file contains what the
            // Layout tab shows. If saving fails, the old file name stays.
            form->kzwLayout->SaveReport();
            if (!working->SaveToFile(name))
                return false;
            working->FileName = TkqbBriskQuery::QueryFileName(name, true);
            return true;
        };
        // SetReport gives the editor its query and must therefore come before LoadQuery.
        form->SetReport(working);
        // A reused window may still show rows of its last run.
        form->DataSource1->SetDataSet(nullptr);
        form->WindowCaption = WindowCaption;
        form->UpdateCaption();
        form->memSQL->setReadOnly(!EditSQL);
        panel->LoadQuery();
        // A reused window always starts again on the Query tab, and its position, tab visibility
        // and window callbacks stay as first set. The changed mark is cleared last, because
        // loading and switching tabs may set it.
        if (reopen) {
            form->WindowTab = kzwTabQuery;
            form->WindowTabbed = false;
            form->ProcessTabs();
            form->raise();
            form->activateWindow();
            panel->SetIsChanged(false);
            return true;
        }
        form->WindowTab = WindowTab;
        form->WindowClosed = [this](TObject *) { windowClosed(); };
        form->WindowActivate = OnWindowActivate;
        form->WindowDeactivate = OnWindowDeactivate;
        form->WindowMinimize = OnWindowMinimize;
        form->SetWindowState(fWindowState);
        // Either coordinate may be given alone: left 100 with top -1 moves the window to x 100 and
        // keeps its y. The size needs both values.
        if (WindowLeft != -1 || WindowTop != -1)
            form->move(WindowLeft == -1 ? form->x() : WindowLeft,
                       WindowTop == -1 ? form->y() : WindowTop);
        if (WindowWidth != -1 && WindowHeight != -1)
            form->resize(WindowWidth, WindowHeight);
        panel->SetIsChanged(false);
        // Set before the window appears, so windowClosed records its state even if an OnShowWindow
        // handler closes it at once.
        fIsActive = true;
        const bool shows[] = {ShowQuery, ShowLayout, ShowCode, ShowPreview};
        TMenuItem *views[] = {form->mnuMain->mnuViewQuery, form->mnuMain->mnuViewLayout,
                              form->mnuMain->mnuViewSQL, form->mnuMain->mnuViewPreview};
        // Hides the sheet and disables its menu entry together, so a hidden tab cannot be reached
        // through the View menu.
        for (int i = 0; i < 4; ++i) {
            if (TkqbPageSheet *sheet =
                    form->tabMain->PageByCaption(QString::fromLatin1(dlgKTabCaptions[i])))
                sheet->SetPageVisible(shows[i]);
            views[i]->SetEnabled(shows[i]);
        }
        form->tabMain->ReloadPages();
        if (WindowStyle == kzwStyleModal) {
            // The start tab applies once the window is up, inside its own loop.
            QTimer::singleShot(0, form, [form, panel] {
                form->ProcessTabs();
                panel->SetIsChanged(false);
            });
        }
        if (OnShowWindow)
            OnShowWindow(form);
        // The OnShowWindow handler may have closed the window, which empties fForm; showing the
        // form after that would use one about to be deleted.
        if (!fForm)
            return true;
        if (WindowStyle == kzwStyleModal) {
            // Returns only after the window has closed. By then windowClosed has freed the working
            // report, so nothing after this line may use `form`, `panel` or `working`.
            form->ShowModal();
        } else {
            form->show();
            form->ProcessTabs();
            panel->SetIsChanged(false);
        }
    } catch (const std::exception &error) {
        MsgBox(QString::fromUtf8(error.what()), mtError, TMsgDlgButtons(mbOK));
        // The form is missing if its creation failed or it has already closed. Closing it goes
        // through the normal path, which also releases the working report.
        if (fForm)
            fForm->close();
        return false;
    }
    return true;
}

void InstallReportDialog()
{
    RegisterFormClass<TfrmKzwReportDialog>();
}
