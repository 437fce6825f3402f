#include "reportwriter/kzwReportDialog.h"

#include "controls/core/DPIUtil.h"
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

const char *const dlgKTabCaptions[] = {"&Query", "&Layout", "&SQL", "&Preview"};

int dlgTagOf(QObject *sender)
{
    if (auto *item = qobject_cast<TMenuItem *>(sender))
        return item->Tag();
    return sender ? sender->property("Tag").toInt() : 0;
}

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
    mnuMain->OnFileNew = [this](TObject *) {
        ChangeTab(tabQuery);
        kzwLayout->ResetLayout(true);
        if (m_report)
            m_report->ClearObjects();
    };
    mnuMain->OnFileOpen = [this](TObject *) {
        kzwLayout->LoadReport();
        ChangeTab(tabQuery);
    };
    mnuMain->OnFileSave = [this](TObject *) { kzwLayout->SaveReport(); };
    mnuMain->OnExecute = [this](TObject *) { ChangeTab(tabPreview); };
    mnuMain->OnViewQuery = [this](TObject *) { ChangeTab(tabQuery); };
    mnuMain->OnViewCode = [this](TObject *) { ChangeTab(tabCode); };
    mnuMain->OnViewReport = [this](TObject *) { ChangeTab(tabPreview); };
    mnuMain->OnViewLayout = [this](TObject *sender) { viewCommand(dlgTagOf(sender)); };
    mnuMain->OnEditLayout = [this](TObject *sender) { editCommand(dlgTagOf(sender)); };
    mnuMain->OnInsertLayout = [this](TObject *sender) { insertCommand(dlgTagOf(sender)); };
    mnuMain->OnRefreshLayout = [this](TObject *) { RefreshLayout(); };
    mnuMain->OnPageSetup = [this] { return m_report && m_report->ShowSetup(); };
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
    tabMain->OnChange = [this](TObject *, int newTab, bool &allowChange) {
        allowChange = false;
        ChangeTab(newTab);
    };

    kzwLayout->OnFontChange = [this](QWidget *control) { fontChanged(control); };
    kzwLayout->OnModifyReport = [this](TKzwLayout *) { kqbQueryEditor->SetIsChanged(true); };
    kzwLayout->OnReportSetup = [this](TKzwLayout *) { ReportSetup(); };
    kzwLayout->OnRequestFields = [this](int, QStringList &list) {
        list.clear();
        if (!m_report || !m_report->GetQueries(0))
            return;
        m_report->GetQueries(0)->ListValues(list);
    };
    kzwLayout->OnRequestHelp = [this](int context) {
        if (m_report && m_report->DataModel())
            m_report->DataModel()->ShowHelp(kqbHelpReport, context);
    };
    kzwLayout->OnShowDesigner = [this](int page) { SetDesigner(page); };
    kzwLayout->pntPage->setAcceptDrops(true);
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
    kzwPreview->OnPageChange = [this](TkzwPreview *) {
        if (PageView())
            showPagePosition();
    };
    kzwPreview->OnZoomChange = [this](TkzwFrame *) {
        mnuMain->cmbZoom->setCurrentIndex(int(kzwPreview->Zoom()));
    };
    buildExportMenu();
    kzwLayout->ResetLayout(true);
    tabMain->SetPageIndex(tabQuery);
}

TfrmKzwReportDialog::~TfrmKzwReportDialog()
{
    delete m_designer.data();
    DataSource1->SetDataSet(nullptr);
}

void TfrmKzwReportDialog::buildExportMenu()
{
    ExportPopupMenu = new TPopupMenu(this);
    ExportPopupMenu->setObjectName(QStringLiteral("ExportPopupMenu"));
    const auto item = [this](const QString &caption, const char *name,
                             std::function<void()> action) {
        TMenuItem *made = NewItem(this, caption, QLatin1String(name));
        made->OnClick = [action](TObject *) { action(); };
        ExportPopupMenu->Items()->Add(made);
        return made;
    };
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
    ExportPopupMenu->Items()->Add(NewItem(this, QStringLiteral("-"), QStringLiteral("mnuSep")));
    mnuAllowSelection =
        item(QStringLiteral("Allow selection of records for export"), "mnuAllowSelection", [this] {
            const bool on = !mnuAllowSelection->Checked();
            mnuAllowSelection->SetChecked(on);
            PreviewGrid->setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                                             : QAbstractItemView::SingleSelection);
            if (!on)
                PreviewGrid->clearSelection();
        });
    mnuAllowSelection->SetHint(
        QStringLiteral("If checked, use Ctrl Click and Shift Click to Select Records"));
    PreviewGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PreviewGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QPoint global = PreviewGrid->viewport()->mapToGlobal(at);
        ExportPopupMenu->Popup(global.x(), global.y());
    });
}

void TfrmKzwReportDialog::SetReport(TkzwReport *report)
{
    m_report = report;
    if (!report)
        return;
    TkqbQuery *step = report->GetQueries(0);
    if (!step)
        step = report->AddQuery(QStringLiteral("Step 1"));
    kqbQueryEditor->SetQuery(step, report->DataModel());
    if (report->DataModel()) {
        kqbQueryEditor->DefaultExtension = report->DataModel()->DefaultExtension;
        kqbQueryEditor->DefaultFolder = report->DataModel()->DefaultFolder;
    }
    kzwLayout->SetReport(report);
    report->SetPreview(kzwPreview);
}

void TfrmKzwReportDialog::UpdateCaption()
{
    const QString file = kqbQueryEditor->FileName;
    SetCaption(IsBlank(file) ? WindowCaption : WindowCaption + QStringLiteral(": ") + file);
}

QString TfrmKzwReportDialog::PageLabel() const
{
    return mnuMain->labPage->text();
}

bool TfrmKzwReportDialog::PageView() const
{
    return nbkPreview->currentWidget() == kzwPreview;
}

void TfrmKzwReportDialog::showPagePosition()
{
    mnuMain->labPage->setText(QStringLiteral("Page ") + QString::number(kzwPreview->PageNumber()) +
                              QStringLiteral(" of ") + QString::number(kzwPreview->PageCount()));
}

void TfrmKzwReportDialog::SetDesigner(int mode)
{
    if (mode == -2) {
        if (m_designer) {
            m_designer->IsClosing = true;
            m_designer->close();
        }
        m_designerHidden = false;
        return;
    }
    if (mode == -1) {
        if (m_designer && m_designer->isVisible()) {
            m_designer->WriteBackText();
            m_designer->hide();
            m_designerHidden = true;
        }
        return;
    }
    if (!m_designer) {
        m_designer = new TfrmKzwDesign(kzwLayout, this);
        m_designer->setAttribute(Qt::WA_DeleteOnClose);
        m_designer->OnClosed = [this] { m_designerHidden = false; };
        const QPoint corner = mapToGlobal(QPoint(width() - m_designer->width() - 24, 80));
        m_designer->move(corner);
    }
    m_designer->show();
    m_designer->ShowPage(mode);
    m_designer->SetSelectedCount(kzwLayout->SelectedCount());
    m_designer->SetSelectedObject(kzwLayout->SelectedCount() > 0 ? kzwLayout->GetActiveControl()
                                                                 : nullptr);
    QStringList fields;
    kzwLayout->LoadFields(71, fields);
    m_designer->lstFields->clear();
    m_designer->lstFields->addItems(fields);
    m_designerHidden = false;
}

bool TfrmKzwReportDialog::runReport()
{
    // What the SQL page shows is what runs, edited or not.
    m_report->UserSQL = true;
    m_report->fSQL = memSQL->toPlainText().split(u'\n');
    const bool ran = m_report->ObjectCount() > 0 ? m_report->Execute(QString())
                                                 : m_report->TkqbBriskQuery::Execute(QString());
    m_report->UserSQL = false;
    return ran;
}

void TfrmKzwReportDialog::ChangeTab(int index)
{
    const int oldIndex = OldTabIndex;
    NewTabIndex = index;
    tabMain->SetPageIndex(index);
    // The value editor belongs to the Query tab and the design window to the Layout tab.
    if (auto *editor = findChild<TfrmKqbValueEditor *>()) {
        if (index != tabQuery && editor->isVisible()) {
            editor->hide();
            m_valueEditorHidden = true;
        } else if (index == tabQuery && std::exchange(m_valueEditorHidden, false)) {
            editor->show();
        }
    }
    if (index != tabLayout)
        SetDesigner(-1);
    else if (m_designerHidden && m_designer)
        SetDesigner(m_designer->pgcMain->currentIndex());
    mnuMain->SetToolbarMode(index == tabQuery    ? kqbToolbarQuery
                            : index == tabLayout ? kqbToolbarLayout
                            : index == tabCode   ? kqbToolbarCode
                                                 : kqbToolbarPreview);
    const auto done = qScopeGuard([this] { OldTabIndex = tabMain->GetPageIndex(); });
    if (!m_report)
        return;
    DataSource1->SetDataSet(nullptr);
    if (TDataSet *result = m_report->ResultDataSet())
        result->Close();
    if (index == tabPreview) {
        kzwPreview->ClearCanvas();
        kzwPreview->RefreshPage();
    }
    if (oldIndex == tabQuery && index != tabQuery) {
        memSQL->clear();
        if (!kqbQueryEditor->SaveQuery())
            return;
    }
    if (oldIndex == tabLayout && index != tabLayout)
        kzwLayout->SaveReport();
    const bool rebuild = (oldIndex == tabQuery && index != tabQuery) ||
                         (index == tabCode && oldIndex != tabPreview) ||
                         (index == tabPreview && memSQL->toPlainText().trimmed().isEmpty());
    if (rebuild) {
        if (!TkqbBriskQuery::BuildSQL(*m_report))
            return;
        memSQL->setPlainText(m_report->fSQL.join(u'\n'));
    }
    if (index != tabPreview || memSQL->toPlainText().trimmed().isEmpty())
        return;
    const bool pages = m_report->ObjectCount() > 0;
    nbkPreview->setCurrentWidget(pages ? static_cast<QWidget *>(kzwPreview) : PreviewGrid);
    mnuMain->cmdPreview->setChecked(pages);
    mnuMain->cmdRecords->setChecked(!pages);
    tabMain->setEnabled(false);
    mnuMain->SetEnabled(false);
    mnuMain->labPage->setText(SExecutingReport);
    QApplication::processEvents();
    const bool ran = runReport();
    if (!ran) {
        mnuMain->labPage->setText(SReady);
    } else if (pages) {
        showPagePosition();
    } else {
        TDataSet *rows = m_report->ResultDataSet();
        DataSource1->SetDataSet(rows && rows->Active() ? rows : nullptr);
        const int count = rows && rows->Active() ? rows->RecordCount() : 0;
        mnuMain->labPage->setText(QString::number(count) + QStringLiteral(" records found"));
    }
    tabMain->setEnabled(true);
    mnuMain->SetEnabled(true);
}

void TfrmKzwReportDialog::ProcessTabs()
{
    if (WindowTabbed)
        return;
    WindowTabbed = true;
    switch (WindowTab) {
    case kzwTabQuery:
        ChangeTab(tabQuery);
        break;
    case kzwTabLayout:
        ChangeTab(tabLayout);
        break;
    case kzwTabCode:
        ChangeTab(tabCode);
        break;
    default:
        ChangeTab(tabPreview);
        break;
    }
    QApplication::processEvents();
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
    if (!kzwLayout->LabelsActive() && labels)
        kzwLayout->ResetLayout(false);
    else if (kzwLayout->LabelsActive() && !labels)
        kzwLayout->ResetLayout(true);
    kzwLayout->SetLabelsActive(labels);
    TkqbPage *page = m_report->Page;
    if (page->ChangeTop != 0 || page->ChangeLeft != 0) {
        const int top = int(std::lround(page->ChangeTop * zbvPixelsPerInch));
        const int left = int(std::lround(page->ChangeLeft * zbvPixelsPerInch));
        kzwLayout->AdjustTopLeft(0, top, 0, left);
        page->ChangeTop = page->ChangeLeft = 0;
    }
    kzwLayout->ResizePage();
    kzwLayout->RefreshFrame();
    kzwLayout->SaveReport();
    const int current = tabMain->GetPageIndex();
    if (current == tabCode || current == tabPreview) {
        if (TkqbBriskQuery::BuildSQL(*m_report))
            memSQL->setPlainText(m_report->fSQL.join(u'\n'));
        if (current == tabPreview)
            ChangeTab(tabPreview);
    }
}

void TfrmKzwReportDialog::ReportSetup()
{
    if (!m_report || !m_report->ShowSetup())
        return;
    kqbQueryEditor->SetIsChanged(true);
    RefreshLayout();
}

void TfrmKzwReportDialog::viewCommand(int tag)
{
    if (PageView())
        showPagePosition();
    else
        mnuMain->labPage->setText(SReady);
    TDataSet *rows = DataSource1->DataSet();
    switch (tag) {
    case 1:
        ChangeTab(tabLayout);
        break;
    case 2:
    case 3:
    case 4:
    case 5:
        if (PageView()) {
            if (tag == 2)
                kzwPreview->PageFirst();
            else if (tag == 3)
                kzwPreview->PageNext();
            else if (tag == 4)
                kzwPreview->PagePrior();
            else
                kzwPreview->PageLast();
        } else if (rows && rows->Active()) {
            if (tag == 2)
                rows->First();
            else if (tag == 3)
                rows->Next();
            else if (tag == 4)
                rows->Prior();
            else
                rows->Last();
        }
        break;
    case 6:
        if (!kzwPreview->IsPrinting && kzwPreview->Zoom() != kzwZoom200)
            kzwPreview->SetZoom(TKzwZoom(kzwPreview->Zoom() + 1));
        mnuMain->cmbZoom->setCurrentIndex(int(kzwPreview->Zoom()));
        break;
    case 7:
        if (!kzwPreview->IsPrinting && kzwPreview->Zoom() != kzwZoom025)
            kzwPreview->SetZoom(TKzwZoom(kzwPreview->Zoom() - 1));
        mnuMain->cmbZoom->setCurrentIndex(int(kzwPreview->Zoom()));
        break;
    case 8:
        SetDesigner(0);
        break;
    case 20:
        nbkPreview->setCurrentWidget(kzwPreview);
        break;
    case 21:
        nbkPreview->setCurrentWidget(PreviewGrid);
        break;
    case 30:
    case 31:
    case 32:
    case 36:
        applyToolbarFont(tag);
        break;
    case 33:
        kzwLayout->EditAlignment(taLeftJustify);
        break;
    case 34:
        kzwLayout->EditAlignment(taCenter);
        break;
    case 35:
        kzwLayout->EditAlignment(taRightJustify);
        break;
    case 40:
        kzwPreview->SetZoom(TKzwZoom(qBound(0, mnuMain->cmbZoom->currentIndex(), 7)));
        break;
    case 50:
        ShowMessage(QStringLiteral("Cancel"));
        break;
    default:
        break;
    }
}

void TfrmKzwReportDialog::applyToolbarFont(int)
{
    TFontStyles style;
    style.setFlag(fsBold, mnuMain->cmdBold->isChecked());
    style.setFlag(fsItalic, mnuMain->cmdItalics->isChecked());
    style.setFlag(fsUnderline, mnuMain->cmdUnderline->isChecked());
    int size = mnuMain->cmbFontSize->currentText().toInt();
    if (ActualWindowsDPI != 96 && DPIMode == dmWindows)
        size = ReverseScaleInteger(size);
    kzwLayout->EditFont(mnuMain->cmbFontName->currentText(), size, style, TColor(-1));
}

void TfrmKzwReportDialog::fontChanged(QWidget *control)
{
    auto *label = qobject_cast<TKzwCustomLabel *>(control);
    if (!label)
        return;
    mnuMain->cmbFontName->setCurrentText(label->Font->Name);
    const int size = label->Font->Size();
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

void TfrmKzwReportDialog::editCommand(int tag)
{
    switch (tag) {
    case 1:
        kzwLayout->EditCut();
        break;
    case 2:
        kzwLayout->EditCopy();
        break;
    case 3:
        kzwLayout->EditPaste();
        break;
    case 4:
        kzwLayout->EditDelete();
        break;
    case 5:
        kzwLayout->EditSelectAll();
        break;
    default:
        break;
    }
}

void TfrmKzwReportDialog::insertCommand(int tag)
{
    kzwLayout->ShowCheckNameError = true;
    switch (tag) {
    case 1:
        SetDesigner(1);
        break;
    case 2:
        kzwLayout->InsertLabel();
        break;
    case 3:
        kzwLayout->InsertMemo();
        break;
    case 4:
        kzwLayout->InsertRectangle();
        break;
    case 5:
        kzwLayout->InsertCircle();
        break;
    case 6:
        kzwLayout->InsertHorzLine();
        break;
    case 7:
        kzwLayout->InsertVertLine();
        break;
    case 8:
        kzwLayout->InsertImage();
        break;
    case 9:
        kzwLayout->InsertDate();
        break;
    case 10:
        kzwLayout->InsertTime();
        break;
    case 11:
        kzwLayout->InsertPageNumber();
        break;
    case 12:
        kzwLayout->InsertPageCount();
        break;
    default:
        break;
    }
}

void TfrmKzwReportDialog::DropFieldsAt(const QPoint &at)
{
    if (!m_designer)
        return;
    const TKzwFieldDrop drop = m_designer->ChosenFields();
    if (drop.Fields.isEmpty())
        return;
    kzwLayout->DropFields(drop, at.x(), at.y());
    m_designer->LoadNames();
}

bool TfrmKzwReportDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The form previews keys through an application filter: it sees events while it is built.
    if (kzwLayout && watched == kzwLayout->pntPage && m_designer) {
        const auto fromFields = [this](const QDropEvent *drop) {
            return drop->source() == m_designer->lstFields;
        };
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
    if (tabMain->GetPageIndex() != tabLayout)
        return false;
    return kzwLayout->KeyCommand(key, modifiers);
}

void TfrmKzwReportDialog::keyPressEvent(QKeyEvent *event)
{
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
        if (kqbQueryEditor->OnShowValueEditor)
            kqbQueryEditor->OnShowValueEditor(-2, -2);
        SetDesigner(-2);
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
            const bool ours = active && (qobject_cast<const TfrmKzwDesign *>(active) ||
                                         qobject_cast<const TfrmKqbValueEditor *>(active));
            if (active && !ours) {
                if (tabMain->GetPageIndex() == tabQuery && kqbQueryEditor->OnShowValueEditor)
                    kqbQueryEditor->OnShowValueEditor(-2, -2);
                if (tabMain->GetPageIndex() == tabLayout)
                    SetDesigner(-2);
                if (WindowDeactivate)
                    WindowDeactivate(this);
            }
        }
    }
}

void TfrmKzwReportDialog::FormCloseQuery(bool &CanClose)
{
    if (kzwLayout->IsChanged)
        kzwLayout->SaveReport();
    CanClose = kqbQueryEditor->FileSave(false, true);
}

void TfrmKzwReportDialog::FormClose(TCloseAction &Action)
{
    if (kqbQueryEditor->OnShowValueEditor)
        kqbQueryEditor->OnShowValueEditor(-2, -2);
    SetDesigner(-2);
    if (WindowClosed)
        WindowClosed(this);
    Action = caFree;
}

void TfrmKzwReportDialog::exportSelection(const std::function<void(bool selectedOnly)> &write)
{
    WithGridSelection(PreviewGrid, mnuAllowSelection->Checked(), write);
}

bool TfrmKzwReportDialog::SaveGridAs(const QString &fileName, bool html)
{
    const bool written = SaveGridRows(PreviewGrid, mnuAllowSelection->Checked(), fileName, html);
    if (written)
        ShowMessage(QStringLiteral("File ") + fileName + QStringLiteral(" was saved."));
    return written;
}

void TfrmKzwReportDialog::saveGridDialog(bool html)
{
    const QString name = ChooseGridFileName(html);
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
    if (state == wsMinimized || state == wsMaximized)
        WindowTop = WindowLeft = WindowWidth = WindowHeight = -1;
    fWindowState = state;
}

void TkzwReportDialog::windowClosed()
{
    if (fForm && fIsActive) {
        fLastBounds = fForm->geometry();
        fLastCaption = fForm->windowTitle();
        fLastState = fForm->isMaximized()   ? wsMaximized
                     : fForm->isMinimized() ? wsMinimized
                                            : wsNormal;
        fFileName = fForm->kqbQueryEditor->FileName;
        fIsChanged = true;
        if (OnAfterExecute)
            OnAfterExecute(this);
        fForm->SetReport(nullptr);
        fForm = nullptr;
    }
    fIsActive = false;
    fEditReport.reset();
}

bool TkzwReportDialog::Execute(const QString &sFileName)
{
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
    const bool reopen = fForm != nullptr;
    if (!reopen) {
        fEditReport = std::make_unique<TkzwReport>();
        fEditReport->setObjectName(Report->objectName());
    }
    TkzwReport *working = fEditReport.get();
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
            source->Assign(working);
            source->FileName = working->FileName;
        };
        panel->SaveToFile = [form, working](const QString &name) {
            form->kzwLayout->SaveReport();
            if (!working->SaveToFile(name))
                return false;
            working->FileName = TkqbBriskQuery::QueryFileName(name, true);
            return true;
        };
        form->SetReport(working);
        form->DataSource1->SetDataSet(nullptr);
        form->WindowCaption = WindowCaption;
        form->UpdateCaption();
        form->memSQL->setReadOnly(!EditSQL);
        panel->LoadQuery();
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
        if (WindowLeft != -1 || WindowTop != -1)
            form->move(WindowLeft == -1 ? form->x() : WindowLeft,
                       WindowTop == -1 ? form->y() : WindowTop);
        if (WindowWidth != -1 && WindowHeight != -1)
            form->resize(WindowWidth, WindowHeight);
        panel->SetIsChanged(false);
        fIsActive = true;
        const bool shows[] = {ShowQuery, ShowLayout, ShowCode, ShowPreview};
        TMenuItem *views[] = {form->mnuMain->mnuViewQuery, form->mnuMain->mnuViewLayout,
                              form->mnuMain->mnuViewSQL, form->mnuMain->mnuViewPreview};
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
        if (!fForm)
            return true;
        if (WindowStyle == kzwStyleModal) {
            form->ShowModal();
        } else {
            form->show();
            form->ProcessTabs();
            panel->SetIsChanged(false);
        }
    } catch (const std::exception &error) {
        MsgBox(QString::fromUtf8(error.what()), mtError, TMsgDlgButtons(mbOK));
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
