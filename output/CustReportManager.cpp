/*
 * Shows the report catalogue as pages of lists and turns the chosen entries, one by one or as a
 * batch, into prints, previews, files, PDFs or e-mails. A button or menu item reaches
 * RunSelectedClick, a batch button RunBatch; both put the entry, its file name, its type and the
 * print mode into the Current fields and then call ProcessReport, which takes no arguments and
 * reads those fields. ProcessReport finds the report file, prepares the report, sets the printer,
 * writes the audit and hands over to the produce method of that report type. Entries belong to the
 * report control, while batch lines refer to them by address, so a change made in the batch also
 * changes the catalogue entry.
 */
#include "output/CustReportManager.h"

#include "comms/CustYvqEmail.h"
#include "controls/HookMouseUniversal.h"
#include "controls/frmValidatedPopup.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/GenutilPrinting.h"
#include "framework/core/CustomForm.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/zbvOptions.h"
#include "output/OutputInstall.h"
#include "output/ReportEmail.h"
#include "output/ReportListing.h"
#include "output/ReportManager.h"
#include "output/core/ReportManagerSetup.h"
#include "output/core/ReportOutput.h"
#include "output/core/zbvPrinter.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/Registry.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"
#include "shell/core/MainWindowRules.h"
#include "framework/core/ReportServices.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace rmmsg = output::report_manager_messages;
namespace rrm = output::report_run_messages;
using namespace output;

namespace {

// The job type SetPrinter routes when an entry has no printer name of its own.
const QString SReportsJob = QStringLiteral("Reports");
// SetSortMode writes the sort order under this key and value, and FormShow reads it back; both
// must use the same pair or the user's choice is lost between windows.
const QString SSortKey = QStringLiteral("Software\\ZBV\\Tallyhall\\ReportManagerForm");
const QString SSortValue = QStringLiteral("zbvReportControl1.ReportSortMode");
const QString SFullSSNNoun = QStringLiteral("reports");

// Makes a folder ready to have a file name appended: "D:\Docs" becomes "D:/Docs/", and "D:/Docs/"
// stays as it is. An empty folder stays empty, because a lone slash would turn a bare file name
// into a path at the root.
QString withSlash(QString folder)
{
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// A missing option and one whose reading raises an Exception both come back as an empty string, so
// a caller cannot tell them from an option that is set to nothing.
QString optionText(const QString &name)
{
    try {
        return OptionExists(name) ? GlobalOptionByName(name)->AsString() : QString();
    } catch (const Exception &) {
        return QString();
    }
}

// The yes/no counterpart of optionText: a missing option, or one that cannot be read as a flag,
// counts as off.
bool optionFlag(const QString &name)
{
    try {
        return OptionExists(name) && GlobalOptionByName(name)->AsBoolean();
    } catch (const Exception &) {
        return false;
    }
}

/// The managers open now, so the batch service finds the one the user has.
QList<QPointer<TCustomReportManagerForm>> &openManagers()
{
    // The list holds weak pointers and owns nothing. The constructor appends a form and the
    // destructor takes it out, so the order is that of creation and OpenManager returns the oldest
    // manager still alive.
    static QList<QPointer<TCustomReportManagerForm>> list;
    return list;
}

// Lets batch processing work through a manager window without knowing its class: it reuses one
// that is open, or makes one and says so.
class ReportManagerService : public processes::IReportManagerService
{
public:
    processes::IReportBatchManager *OpenManager(bool &createdHere) override
    {
        // Cleared first, so every early return reports that nothing was made. It ends true only
        // when this call created the form, which is how the caller can tell its own manager from
        // the user's window.
        createdHere = false;
        for (const auto &manager : openManagers())
            if (manager)
                return manager.data();
        // The lookup goes by class name, so it finds nothing until InstallReportManager has
        // registered TReportManagerForm; the caller then gets null.
        const TFormType type = FindFormType(QStringLiteral("TReportManagerForm"));
        if (!type)
            return nullptr;
        // The cast gives null when the created form is not a report manager, and createdHere then
        // stays false as well.
        auto *form =
            qobject_cast<TCustomReportManagerForm *>(TFormUtility::CreateDefaultForm(type));
        createdHere = form != nullptr;
        return form;
    }
    void FreeManager(processes::IReportBatchManager *manager) override
    {
        // A null pointer, or a manager that is not this kind of form, fails the cast and is left
        // alone.
        if (auto *form = dynamic_cast<TCustomReportManagerForm *>(manager))
            form->Free();
    }
};

} // namespace

void SetRBPrinterToCurrent(IReportPackReport *Report)
{
    // SetPrinter passes null for each type other than rtReportBuilder, so a missing report is a
    // normal case here and not an error.
    if (!Report)
        return;
    TRBPrinterSetup setup;
    SetRBPrinterToCurrentPrinter(setup, &PrinterControl(), QString());
    Report->SetPrinterName(setup.PrinterName);
    Report->SetPrinterName(PrinterSystem().PrinterName());
}

void CreateRBAutoHeader(IReportPackReport *Report, const QString &ReportName, const QString &Line1,
                        const QString &UserCode)
{
    if (Report)
        Report->CreateAutoHeader(ReportName, Line1, UserCode);
}

void CreateKZWAutoHeader(IZorvViewer *Viewer)
{
    if (Viewer)
        Viewer->CreateKZWAutoHeader();
}

// ---------------------------------------------------------------------------------- creation

TCustomReportManagerForm::TCustomReportManagerForm(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("CustomReportManagerForm"));
    SetCaption(rmmsg::SCaption);
    SetHelpContext(62410);
    SetFormStyle(fsMDIChild);
    resize(740, 430);
    // The controls must exist before the menus: buildMenus attaches the batch menu to
    // SelectedListView, and its "Add to batch" item clicks AddButton.
    buildControls();
    buildMenus();
    openManagers().append(this);
}

TCustomReportManagerForm::~TCustomReportManagerForm()
{
    // The form takes itself out while its address is still valid, then sweeps out entries whose
    // form has gone, so OpenManager has nothing stale to walk through.
    openManagers().removeAll(this);
    openManagers().removeAll(nullptr);
    delete m_hooker;
}

// Makes a button, names it and puts it into its parent's layout if there is one. The order of the
// calls in buildControls is therefore the order of the button column, and the object name matters
// because ModeOfSender looks the print mode up by it.
TButton *TCustomReportManagerForm::button(QWidget *parent, const char *name, const QString &caption,
                                          const std::function<void()> &click)
{
    auto *b = new TButton(parent);
    b->setObjectName(QLatin1String(name));
    b->SetCaption(caption);
    b->OnClick = [click](TObject *) { click(); };
    if (parent && parent->layout())
        parent->layout()->addWidget(b);
    return b;
}

void TCustomReportManagerForm::buildControls()
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    auto *left = new QVBoxLayout;
    outer->addLayout(left, 1);

    zbvReportControl1 = new TzbvReportControl(this);
    left->addWidget(zbvReportControl1, 3);
    DialogLabel = new TLabel(this);
    DialogLabel->setObjectName(QStringLiteral("DialogLabel"));
    left->addWidget(DialogLabel);
    DialogPageControl = new TPageControl(this);
    DialogPageControl->setObjectName(QStringLiteral("DialogPageControl"));
    // The pages are switched by the selected report through ChangeDialogPage, not by the user, so
    // the tabs stay out of sight.
    DialogPageControl->tabBar()->hide();
    DialogPageControl->setMinimumHeight(60);
    DefaultSheet = new TTabSheet(DialogPageControl);
    DefaultSheet->setObjectName(QStringLiteral("DefaultSheet"));
    UserQuestionsSheet = new TTabSheet(DialogPageControl);
    UserQuestionsSheet->setObjectName(QStringLiteral("UserQuestionsSheet"));
    left->addWidget(DialogPageControl, 1);

    BatchBox = new TGroupBox(this);
    BatchBox->setObjectName(QStringLiteral("BatchBox"));
    BatchBox->SetCaption(QStringLiteral("Batch"));
    auto *batchLayout = new QHBoxLayout(BatchBox);
    SelectedListView = new TListView(BatchBox);
    SelectedListView->setObjectName(QStringLiteral("SelectedListView"));
    SelectedListView->SetRowSelect(true);
    SelectedListView->SetMultiSelect(true);
    SelectedListView->setRootIsDecorated(false);
    // The order of these columns is a contract. refreshBatchLine fills them in the same order,
    // RunBatch reads the file name from column 2, and the batch menu writes copies to column 3,
    // the archive name to 4, the text file name to 5 and the printer to 6. A new column in the
    // middle would shift all of these.
    for (const char *caption :
         {"Name", "Description", "File Name", "Copies", "Archive", "Text File", "Printer"})
        SelectedListView->AddColumn(QLatin1String(caption), 80);
    TzbvReportControl::FitColumns(SelectedListView, false);
    batchLayout->addWidget(SelectedListView, 1);
    auto *batchButtons = new QWidget(BatchBox);
    auto *grid = new QGridLayout(batchButtons);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto batchButton = [&](const char *name, const QString &caption, int row, int column,
                                 const std::function<void()> &click) {
        TButton *b = button(batchButtons, name, caption, click);
        grid->addWidget(b, row, column);
        return b;
    };
    AddButton = batchButton("AddButton", QStringLiteral("Add"), 0, 0, [this] {
        zbvReportControl1->AddToSelected(zbvReportControl1->CurrentListView());
        SetBatchButtons();
    });
    RemoveButton =
        batchButton("RemoveButton", QStringLiteral("Remove"), 0, 1, [this] { RemoveFromBatch(); });
    ClearButton =
        batchButton("ClearButton", QStringLiteral("Clear"), 0, 2, [this] { ClearBatch(); });
    LoadBatchButton =
        batchButton("LoadBatchButton", QStringLiteral("Load"), 1, 0, [this] { OpenBatchFile(); });
    SaveBatchButton =
        batchButton("SaveBatchButton", QStringLiteral("Save"), 1, 1, [this] { SaveBatch(); });
    SaveAsBatchButton = batchButton("SaveAsBatchButton", QStringLiteral("Save As"), 1, 2,
                                    [this] { SaveAsBatchToFile(); });
    PrintBatchButton = batchButton("PrintBatchButton", QStringLiteral("Print"), 2, 0,
                                   [this] { RunBatch(pmPrint); });
    PreviewBatchButton = batchButton("PreviewBatchButton", QStringLiteral("Preview"), 2, 1,
                                     [this] { RunBatch(pmPreview); });
    ArchiveBatchButton = batchButton("ArchiveBatchButton", QStringLiteral("Archive"), 3, 0,
                                     [this] { RunBatch(pmCreateArchive); });
    TextBatchButton = batchButton("TextBatchButton", QStringLiteral("Text File"), 3, 1,
                                  [this] { RunBatch(pmCreateTextFile); });
    batchLayout->addWidget(batchButtons);
    left->addWidget(BatchBox, 2);

    ButtonPanel = new TPanel(this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    auto *column = new QVBoxLayout(ButtonPanel);
    column->setContentsMargins(4, 4, 4, 4);
    PrintButton = button(ButtonPanel, "PrintButton", QStringLiteral("&Print"),
                         [this] { RunSelected(pmPrint); });
    PreviewButton = button(ButtonPanel, "PreviewButton", QStringLiteral("Pre&view"),
                           [this] { RunSelected(pmPreview); });
    ArchiveButton = button(ButtonPanel, "ArchiveButton", QStringLiteral("&Archive"),
                           [this] { RunSelected(pmCreateArchive); });
    TextFileButton = button(ButtonPanel, "TextFileButton", QStringLiteral("&Text File"),
                            [this] { RunSelected(pmCreateTextFile); });
    ExcelButton = button(ButtonPanel, "ExcelButton", QStringLiteral("E&xcel File"),
                         [this] { RunSelected(pmCreateExcel); });
    // The empty function only fills the parameter: calling it would raise std::bad_function_call,
    // so the real handler has to replace OnClick before the button can be pressed.
    PDFButton = button(ButtonPanel, "PDFButton", QStringLiteral("P&DF"), {});
    // The button, unlike the menu's PDF, numbers the run and links member documents.
    PDFButton->OnClick = [this](TObject *) { RunSelectedClick(PDFButton); };
    EmailButton = button(ButtonPanel, "EmailButton", QStringLiteral("E&mail"),
                         [this] { RunSelected(pmCreateEMail); });
    EditButton =
        button(ButtonPanel, "EditButton", QStringLiteral("&Edit"), [this] { RunSelected(pmEdit); });
    ListButton =
        button(ButtonPanel, "ListButton", QStringLiteral("&List"), [this] { OpenReportListing(); });
    // Accepting the dialog marks the printer as the user's own choice. SetPrinter then keeps it
    // for entries without a printer name instead of routing the "Reports" job; the mark lasts
    // until the form is shown again.
    SetupButton = button(ButtonPanel, "SetupButton", QStringLiteral("&Setup"), [this] {
        TPrintDialog dialog;
        if (dialog.Execute())
            m_printerSetManually = true;
    });
    CustomButton = button(ButtonPanel, "CustomButton", QStringLiteral("C&ustom"), [] {
        if (MainForm && MainForm->CustomReports1)
            MainForm->CustomReports1->Click();
    });
    SheetButton = button(ButtonPanel, "SheetButton", QStringLiteral("S&heet"),
                         [this] { RunSelected(pmCreateSpreadsheet); });
    // The button is hidden, but its name must stay: RunSelected uses "SheetButton" to stand for
    // the spreadsheet mode that the pop-up menu still offers.
    SheetButton->SetVisible(false);
    FullSSNButton = button(ButtonPanel, "FullSSNButton", QStringLiteral("Full SSN"), [this] {
        // A checkable button has already changed state when its click runs, so an unchecked button
        // here means the user has just switched full numbers off, and the temporary table is
        // emptied.
        if (!FullSSNButton->isChecked()) {
            Genutil::ClearTempSSNTable();
            return;
        }
        const bool authorized = MainForm && MainForm->GetFullSSNAuthorized();
        const bool canada = MainForm && MainForm->ShowCanadaLast3SIN;
        // The button follows the result of the call: when authorization is refused, it springs
        // back up and does not claim that full numbers are on.
        FullSSNButton->setChecked(
            Genutil::SetFullSSNsIfAuthorized(authorized, SFullSSNNoun, canada));
    });
    FullSSNButton->setCheckable(true);
    // The stretch takes up the spare height, which pushes the Close button, added after it, to the
    // bottom of the column.
    column->addStretch(1);
    CloseButton = button(ButtonPanel, "CloseButton", QStringLiteral("&Close"), [this] { Close(); });
    outer->addWidget(ButtonPanel);

    PrinterCombo = new TComboBox(this);
    PrinterCombo->setObjectName(QStringLiteral("PrinterCombo"));
    PrinterCombo->hide();

    zbvReportControl1->SetDialogControl(DialogPageControl);
    zbvReportControl1->SetDialogLabel(DialogLabel);
    zbvReportControl1->SetDialogDefaultSheetName(QStringLiteral("DefaultSheet"));
    zbvReportControl1->SetSelectedListView(SelectedListView);
    // Keeps CurrentReportItem and ReportName in step with the selection. When no single entry
    // results, the item becomes null but ReportName keeps its last value, so code that needs to
    // know whether a report is selected must test the item.
    zbvReportControl1->OnItemChange = [this](TObject *, TListItem *, TzbvItemChange) {
        CurrentReportItem = GetCurrentReportItem();
        if (CurrentReportItem)
            ReportName = CurrentReportItem->FileName();
        SetPrintButtons();
    };
    // Goes through the Preview button so that a double click obeys the same rule: an entry that is
    // disabled cannot be opened this way either.
    zbvReportControl1->OnDblClick = [this](TObject *) {
        if (PreviewButton->isEnabled())
            PreviewButton->click();
    };
    // Selecting a batch line brings up the settings page of its report, as selecting it in the
    // catalogue does, and updates the Remove button, which depends on the batch selection.
    connect(SelectedListView, &QTreeWidget::itemSelectionChanged, this, [this] {
        zbvReportControl1->ChangeDialogPage(TzbvReportControl::SingleSelected(SelectedListView));
        SetBatchButtons();
    });
    connect(SelectedListView, &QTreeWidget::itemDoubleClicked, this, [this] { RemoveFromBatch(); });
}

void TCustomReportManagerForm::buildMenus()
{
    // Adds an item to the given parent item, or to the top level of the menu when the parent is
    // null. The item belongs to the menu either way.
    const auto item = [](TPopupMenu *menu, TMenuItem *parent, const char *name,
                         const QString &caption, const std::function<void()> &click) {
        auto *i = new TMenuItem(menu);
        i->SetName(QLatin1String(name));
        i->SetCaption(caption);
        // "Sort reports" passes no click because it only opens a submenu; leaving OnClick unset
        // avoids calling an empty function.
        if (click)
            i->OnClick = [click](TObject *) { click(); };
        (parent ? parent : menu->Items())->Add(i);
        return i;
    };
    ReportPopup = new TPopupMenu(this);
    ReportPopup->setObjectName(QStringLiteral("ReportPopup"));
    item(ReportPopup, nullptr, "Print1", QStringLiteral("Print"), [this] { RunSelected(pmPrint); });
    item(ReportPopup, nullptr, "Preview1", QStringLiteral("Preview"),
         [this] { RunSelected(pmPreview); });
    item(ReportPopup, nullptr, "Archive1", QStringLiteral("Archive"),
         [this] { RunSelected(pmCreateArchive); });
    item(ReportPopup, nullptr, "TextFile1", QStringLiteral("Text File"),
         [this] { RunSelected(pmCreateTextFile); });
    item(ReportPopup, nullptr, "Spreadsheet1", QStringLiteral("Spreadsheet"),
         [this] { RunSelected(pmCreateSpreadsheet); });
    item(ReportPopup, nullptr, "PDF1", QStringLiteral("PDF"), [this] {
        // The menu's PDF skips the batch number and the member documents.
        RunSelected(pmCreatePDF);
    });
    item(ReportPopup, nullptr, "email1", QStringLiteral("e-mail"),
         [this] { RunSelected(pmCreateEMail); });
    item(ReportPopup, nullptr, "EditReport1", QStringLiteral("Edit Report"),
         [this] { RunSelected(pmEdit); });
    List1 = item(ReportPopup, nullptr, "List1", QStringLiteral("List"),
                 [this] { OpenReportListing(); });
    SortReports1 = item(ReportPopup, nullptr, "SortReports1", QStringLiteral("Sort reports"), {});
    // The tag is cast to TzbvReportSortMode on click and compared with the current mode in
    // UpdateSortMenu, so the numbers 0 to 3 passed below must keep matching the values of that
    // enumeration.
    const auto sortItem = [&](const char *name, const QString &caption, int tag) {
        TMenuItem *i = item(ReportPopup, SortReports1, name, caption,
                            [this, tag] { SetSortMode(TzbvReportSortMode(tag)); });
        i->SetTag(tag);
        i->SetRadioItem(true);
        return i;
    };
    SortDefault1 = sortItem("InDefaultOrder1", QStringLiteral("In Default Order"), 0);
    SortByName1 = sortItem("ByReportName1", QStringLiteral("By Report Name"), 1);
    SortByDescription1 = sortItem("ByDescription1", QStringLiteral("By Description"), 2);
    SortByFileName1 = sortItem("ByFileName1", QStringLiteral("By File Name"), 3);
    // The marks and the visible choices are worked out each time the submenu opens, since the sort
    // mode and the shown columns can change after the menu is built.
    connect(SortReports1->SubMenu(), &QMenu::aboutToShow, this, [this] { UpdateSortMenu(); });
    AddToBatch1 = item(ReportPopup, nullptr, "AddToBatch1", QStringLiteral("Add to batch"),
                       [this] { AddButton->click(); });

    BatchPopup = new TPopupMenu(this);
    BatchPopup->setObjectName(QStringLiteral("BatchPopup"));
    item(BatchPopup, nullptr, "Copies1", QStringLiteral("Copies"), [this] { BatchCopiesClick(); });
    item(BatchPopup, nullptr, "ArchiveFileName1", QStringLiteral("Archive File Name"),
         [this] { BatchArchiveNameClick(); });
    item(BatchPopup, nullptr, "TextFileName1", QStringLiteral("Text File Name"),
         [this] { BatchTextNameClick(); });
    item(BatchPopup, nullptr, "PrinterName1", QStringLiteral("Printer Name"),
         [this] { BatchPrinterNameClick(); });
    SelectedListView->SetPopupMenu(BatchPopup);
    // The batch commands act on a selected line, so they are greyed out as the menu opens when
    // there is none.
    connect(BatchPopup->Items()->SubMenu(), &QMenu::aboutToShow, this, [this] {
        const bool any = !SelectedListView->selectedItems().isEmpty();
        for (int i = 0; i < BatchPopup->Items()->Count(); ++i)
            BatchPopup->Items()->Items(i)->SetEnabled(any);
    });

    ChangeValuePopup = new TPopupMenu(this);
    ChangeValuePopup->setObjectName(QStringLiteral("ChangeValuePopup"));
    // TargetControl is read when the item is chosen, not when the menu is built; the mouse hook
    // made in FormCreate has by then stored the control under the right click.
    item(ChangeValuePopup, nullptr, "ChangeThisReportValue1",
         QStringLiteral("Change This Report Value"), [this] { ChangeReportValue(TargetControl); });
}

void TCustomReportManagerForm::FormCreate()
{
    TScaledForm::FormCreate();
    // With this set, editing a ReportBuilder report hands the form's own report object to the
    // designer; see produceReportPack.
    ForceRBModal = true;
    // AuditReportAction writes nothing while this is false.
    AuditReports = false;
    DoMemberDocStorage = false;
    // Must be read before FormShow, which sets the button's visibility from ShowEditButton. Read
    // later, the rule would be fed its own answer. isVisibleTo is used because the form itself is
    // not on screen yet.
    m_editButtonDesigned = EditButton->isVisibleTo(this);
    // The settings pages' pop-ups act on the control under the right click.
    if (!m_hooker)
        m_hooker = TMouseControlHooker::Create(this, [this](QWidget *control, TMouseButton b) {
            if (b == mbRight)
                TargetControl = control;
        });
    DocStorageDirectory = withSlash(optionText(QStringLiteral("DocumentStorageDirectory")));
    // The catalogue fills the groups, so it has to be loaded before the loop below can give their
    // lists the pop-up menu.
    ReadFolders();
    LoadCatalogue();
    for (int i = 0; i < zbvReportControl1->GroupCount(); ++i) {
        if (TListView *view = zbvReportControl1->Groups(i)->ListView())
            view->SetPopupMenu(ReportPopup);
    }
    SetPrintButtons();
    SetBatchButtons();
}

void TCustomReportManagerForm::ReadFolders()
{
    // The main window's folders win; the options are asked only when there is no main window. The
    // import and export folder below comes from its option in both cases.
    if (MainForm) {
        Folders.Standard = MainForm->StandardReportPath;
        Folders.Custom = MainForm->CustomReportPath;
        Folders.Added = MainForm->AddedReportPath;
    } else {
        Folders.Standard = optionText(QStringLiteral("StandardReportDirectory"));
        Folders.Custom = optionText(QStringLiteral("CustomReportDirectory"));
        Folders.Added = optionText(QStringLiteral("AddedReportDirectory"));
    }
    ImportExportDirectory = ImportExportFolder(optionText(QStringLiteral("ImportExportDirectory")));
}

void TCustomReportManagerForm::FormShow()
{
    TScaledForm::FormShow();
    TRegistry registry;
    // Opened for reading only, so that showing the window does not create the key for a user who
    // has not chosen a sort order.
    if (registry.OpenKeyReadOnly(SSortKey) && registry.ValueExists(SSortValue)) {
        try {
            const int mode = registry.ReadInteger(SSortValue);
            // A stored number outside the known modes is ignored and the current order kept,
            // because casting it would give a mode the control does not know.
            if (mode >= rsmNone && mode <= rsmFileName)
                zbvReportControl1->ReportSortMode = TzbvReportSortMode(mode);
        } catch (const Exception &) {
        }
    }
    // Read again although FormCreate did so, so that the folders checked and used from here on are
    // the current ones.
    ReadFolders();
    validateFolderOptions();
    zbvReportControl1->ChangeDialogPage(nullptr);
    if (AppDB)
        AppDB->SetDataControls(this, false, false);
    EditButton->SetVisible(ShowEditButton());
    ListButton->SetVisible(ShowReportListButton());
    // The menu item copies the button's state. isVisibleTo answers as if the form were already
    // shown; isVisible would say no for as long as the form is hidden.
    List1->SetVisible(ListButton->isVisibleTo(this));
    m_printerSetManually = false;
    FullSSNButton->SetVisible(MainForm && MainForm->EncryptedSSN &&
                              MainForm->GetFullSSNAuthorized());
    fitListColumns();
    // The program's font reaches the form after its show: fit again once it has.
    QMetaObject::invokeMethod(
        this, [this] { fitListColumns(); }, Qt::QueuedConnection);
    if (TTabSheet *page = zbvReportControl1->ActivePage())
        if (page->OnShow)
            page->OnShow(page);
    SetPrintButtons();
    SetBatchButtons();
}

void TCustomReportManagerForm::fitListColumns()
{
    // A group may have a settings page but no list, hence the null test. The second argument tells
    // FitColumns that the name column is hidden.
    for (int i = 0; i < zbvReportControl1->GroupCount(); ++i)
        if (TListView *view = zbvReportControl1->Groups(i)->ListView())
            TzbvReportControl::FitColumns(view, !zbvReportControl1->ShowNameColumn);
    TzbvReportControl::FitColumns(SelectedListView, false);
}

void TCustomReportManagerForm::validateFolderOptions()
{
    auto *options = qobject_cast<TzbvOptions *>(MainOptions());
    if (!options)
        return;
    // The options object and its validation list are shared with the rest of the program. The list
    // is emptied before use, so leftover names are not checked here, and again afterwards, so
    // these four do not turn up in a later check.
    options->ClearValidationList();
    for (const char *name : {"StandardReportDirectory", "CustomReportDirectory",
                             "AddedReportDirectory", "ImportExportDirectory"})
        options->AddToValidationList(QLatin1String(name));
    // A bad folder only brings up a warning; the window still opens, and reports from the other
    // folders can still be run.
    if (!options->PerformValidations())
        MessageDlg(custmain::FolderValidationWarning(options->GetValidationMessage(),
                                                     options->OptionsMenuName),
                   mtWarning, TMsgDlgButtons(mbOK));
    options->ClearValidationList();
}

void TCustomReportManagerForm::FormClose(TCloseAction &Action)
{
    // The temporary table is emptied on closing too, so full numbers switched on here do not
    // outlast the window when the user forgets to release the button.
    if (FullSSNButton->isChecked())
        Genutil::ClearTempSSNTable();
    // Closing destroys the form, and its destructor then takes it off the list of open managers.
    Action = caFree;
}

void TCustomReportManagerForm::Show()
{
    TScaledForm::Show();
}

// ---------------------------------------------------------------------------------- catalogue

void TCustomReportManagerForm::LoadCatalogue()
{
    // Without a connection the window opens with an empty catalogue and raises no error.
    if (!AppDB || !AppDB->Connected())
        return;
    ApplicationType = AppDB->GetApplicationTypeString();
    fb::Attachment &db = AppDB->Attachment();
    const bool byType = ReportListingHasColumn(db, QStringLiteral("APPLICATION_TYPE"));
    // The groups are read in a first pass so that their pages exist, with their captions, before
    // the second pass assigns reports to them.
    for (const CatalogueRow &row : ReadCatalogue(db, ApplicationType, true))
        AddReportGroup(GroupNameOfItem(row.ItemName), row.ReportGroup.toString(), true);
    for (const CatalogueRow &row : ReadCatalogue(db, ApplicationType, false)) {
        // Without the application-type column group rows come with the reports; they are
        // groups already.
        if (!byType && IsGroupItemName(row.ItemName))
            continue;
        TzbvReportListItem *item = RefreshEntry(row);
        if (item)
            zbvReportControl1->SetupListItem(item);
    }
    // Only done when a page exists, since an empty catalogue has no first page to select.
    if (zbvReportControl1->PageCount() > 0)
        zbvReportControl1->SetActivePageIndex(0);
}

// Creates or updates the entry for one catalogue row, which lets the same method serve the first
// load and a later refresh. It returns null only for a row without a name.
TzbvReportListItem *TCustomReportManagerForm::RefreshEntry(const CatalogueRow &Row)
{
    if (Row.ItemName.isEmpty()) {
        ShowMessage(rmmsg::SBlankItemName);
        return nullptr;
    }
    // The name is the key: a second row with the same name overwrites the values of the first and
    // adds no second entry.
    TzbvReportListItem *item = zbvReportControl1->GetItemByName(Row.ItemName);
    if (!item)
        item = zbvReportControl1->AddItem();
    try {
        item->SetName(Row.ItemName);
        // An invalid variant means the row did not deliver the column, and the old value stays. A
        // valid but null one converts to an empty string, so it does clear the old value.
        const auto text = [](const QVariant &v, const QString &old) {
            return v.isValid() ? v.toString() : old;
        };
        item->ArchiveFileName = text(Row.ArchiveFileName, item->ArchiveFileName);
        item->AllowBatch = CatalogueFlag(Row.AllowBatch, item->AllowBatch);
        // The count is held to what 16 bits can take before it is narrowed: 70000 becomes 65535
        // and -3 becomes 0. Without the bounds, 70000 would wrap round to 4464.
        if (Row.Copies.isValid())
            item->SetCopies(quint16(qBound(0, Row.Copies.toInt(), 0xFFFF)));
        item->Enabled = CatalogueFlag(Row.Enabled, item->Enabled);
        item->SetFileName(text(Row.FileName, item->FileName()));
        item->PrinterName = text(Row.PrinterName, item->PrinterName);
        item->SetReportName(text(Row.ReportName, item->ReportName()));
        item->TextFileName = text(Row.TextFileName, item->TextFileName);
        // This flag, member document storage and the timestamp fall back to false, while the flags
        // around them fall back to the entry's old value. Refreshing from a row without these
        // columns therefore switches the three off.
        item->UseAutoHeader = CatalogueFlag(Row.UseAutoHeader, false);
        item->Visible = CatalogueFlag(Row.Visible, item->Visible);
        item->UseMemberDocStorage = CatalogueFlag(Row.UseMemberDocStorage, false);
        item->DoAttachTimestampToFile = CatalogueFlag(Row.AttachTimestamp, false);
        if (Row.ReportGroup.isValid())
            item->SetGroup(Row.ReportGroup.toString());
        if (Row.TabSheetName.isValid())
            item->SetTabSheetName(Row.TabSheetName.toString());
    } catch (const Exception &) {
        zbvReportControl1->RemoveLine(item);
    }
    return item;
}

void TCustomReportManagerForm::RemoveListItem(const QString &ItemName)
{
    if (TzbvReportListItem *item = zbvReportControl1->GetItemByName(ItemName)) {
        // Forgotten before the entry is removed, so that a later run or button update does not
        // work with an entry that has left the catalogue.
        if (CurrentReportItem == item)
            CurrentReportItem = nullptr;
        zbvReportControl1->RemoveItem(item);
        SetBatchButtons();
    }
}

void TCustomReportManagerForm::AddReportGroup(const QString &GroupName, const QString &Caption,
                                              bool AddListView)
{
    // A group that exists already is left as it is, caption included, so adding the same group
    // twice does no harm.
    if (zbvReportControl1->GetGroupByName(GroupName))
        return;
    TzbvReportGroupItem *group = zbvReportControl1->AddGroup();
    group->SetName(GroupName);
    group->SetCaption(Caption);
    group->Enabled = true;
    group->Visible = true;
    if (AddListView) {
        group->CreateListView();
        group->ListView()->SetPopupMenu(ReportPopup);
    }
    group->CreateTabSheet();
}

void TCustomReportManagerForm::RemoveReportGroup(const QString &GroupName)
{
    if (TzbvReportGroupItem *group = zbvReportControl1->GetGroupByName(GroupName))
        zbvReportControl1->RemoveGroup(group);
}

bool TCustomReportManagerForm::ReportNameIs(const QString &FileName) const
{
    return ReportName.compare(FileName, Qt::CaseInsensitive) == 0;
}

TzbvReportListItem *TCustomReportManagerForm::GetCurrentReportItem() const
{
    return TzbvReportControl::SingleSelected(zbvReportControl1->CurrentListView());
}

QStringList TCustomReportManagerForm::SettingsPageNames() const
{
    QStringList names;
    for (int i = 0; i < DialogPageControl->PageCount(); ++i)
        names << DialogPageControl->Pages(i)->objectName();
    return names;
}

// ---------------------------------------------------------------------------------- hooks

bool TCustomReportManagerForm::GetDoMemberDocStorage()
{
    return CurrentReportItem && CurrentReportItem->UseMemberDocStorage;
}

QString TCustomReportManagerForm::ConfirmTextFileName(const QString &DefaultName, bool AllowChange)
{
    // Nothing is asked when there is no name to confirm or when no change is allowed; the name
    // comes back untouched. Otherwise a cancelled question aborts the whole run instead of
    // returning the default.
    if (DefaultName.isEmpty() || !AllowChange)
        return DefaultName;
    QString name = DefaultName;
    if (!InputQuery(rmmsg::SCaption, QStringLiteral("Text File Name:"), name))
        Abort();
    return name;
}

QString TCustomReportManagerForm::AdjustTextFileName(const QString &Name)
{
    if (!DoMemberDocStorage)
        return Name;
    // The name depends on PDFBatchID and the current date. MakeMemberDocumentLinks calls this
    // again to work out the name the run has used, so the batch number must not change between
    // producing the files and linking them.
    return MemberDocumentFileName(Name, DocStorageDirectory, PDFBatchID, QDate::currentDate());
}

bool TCustomReportManagerForm::GetDirectoryEnabled()
{
    return MainForm && MainForm->Directory1 && MainForm->Directory1->Enabled() &&
           MainForm->Directory1->Visible();
}

QString TCustomReportManagerForm::GetFullReportName(const QString &ReportFileName)
{
    try {
        // The namespace must be written out: without it the name would find this method itself and
        // not the free function that does the search.
        return output::GetFullReportName(ReportFileName, Folders);
    } catch (...) {
        // The error may bring up a message, so the cursor goes back to normal before the exception
        // travels on unchanged.
        if (ScreenObject())
            ScreenObject()->SetCursor(crDefault);
        throw;
    }
}

bool TCustomReportManagerForm::ReportBuilderAllowPrintToFile()
{
    // The general rule for ReportBuilder output. The text file and workbook modes of
    // produceReportPack override it with true, because they cannot work without writing a file.
    return AppDB && AppDB->IsAdminRole();
}

bool TCustomReportManagerForm::ValidateReport()
{
    // Only the two live report types can be saved as an archive; a file that is an archive already
    // is refused. The method either raises or returns true, and ProcessReport skips it when
    // editing.
    if (CurrentPrintMode == pmCreateArchive && CurrentReportType != rtZorvan &&
        CurrentReportType != rtReportBuilder)
        throw Exception(rmmsg::SCannotArchive);
    return true;
}

QString TCustomReportManagerForm::SetupReport()
{
    const QString name = FullReportName;
    // Worked out afresh for each report, because AdjustTextFileName and MakeMemberDocumentLinks
    // rely on it and must not see the previous entry's setting.
    DoMemberDocStorage = GetDoMemberDocStorage();
    if (CurrentReportType == rtZorvan) {
        // Member documents are not available for Zorvan reports. The user is told, and the flag is
        // dropped so that the run goes on with ordinary file names.
        if (DoMemberDocStorage) {
            ShowMessage(name + rrm::SMemberDocsOnlyForPack);
            DoMemberDocStorage = false;
        }
        // No job type here: SetPrinter routes the entry's own job type once the file is open.
        if (MainForm)
            MainForm->InitializeUserZorvanReport(name, QString());
        else
            zorvViewer()->OpenZorvaanReport(name, QString(), false, true);
        // The header needs both the entry's own flag and the general option. It comes after the
        // report has been opened; for ReportBuilder reports, ProcessReport does the same after
        // loading the template.
        if (CurrentReportItem && CurrentReportItem->UseAutoHeader &&
            optionFlag(QStringLiteral("StandardAutoHeader")))
            CreateAutoHeader();
    }
    return name;
}

// One reason is enough: an administrator role, the system database user, debug mode, or an Edit
// button that was visible before the form was first shown. In that last case every user gets the
// listing.
bool TCustomReportManagerForm::ShowReportListButton()
{
    if (AppDB && AppDB->IsAdminRole())
        return true;
    return (AppDB &&
            AppDB->GetCurrentUserID().compare(custmain::SysdbaUser, Qt::CaseInsensitive) == 0) ||
           (MainForm && MainForm->DebugModeOn()) || m_editButtonDesigned;
}

bool TCustomReportManagerForm::ShowEditButton()
{
    return ShowReportListButton();
}

// ---------------------------------------------------------------------------------- buttons

void TCustomReportManagerForm::SetPrintButtons()
{
    TzbvReportListItem *item = GetCurrentReportItem();
    // Anything but a single, enabled entry switches the output buttons off. Later conditions start
    // with this flag, which keeps them from touching a null item.
    const bool on = item && item->Enabled;
    for (TButton *b : {PrintButton, PreviewButton, ArchiveButton, TextFileButton, ExcelButton,
                       SheetButton, EmailButton, PDFButton})
        b->setEnabled(on);
    EditButton->setEnabled(on && ShowEditButton() &&
                           (CurrentReportType == rtZorvan || CurrentReportType == rtReportBuilder ||
                            CurrentReportType == rtZorvanBriskQuery));
    QWidget *focus = QApplication::focusWidget();
    const bool focusOnList =
        focus && (focus == zbvReportControl1 || zbvReportControl1->isAncestorOf(focus));
    // Adding also needs the keyboard focus inside the catalogue, so that the button does not act
    // on it while the user works in the batch list. An inactive window is let through, because the
    // focus is then elsewhere anyway.
    AddButton->setEnabled(on && item->AllowBatch && (focusOnList || !isActiveWindow()));
    for (int i = 0; i < ReportPopup->Items()->Count(); ++i) {
        TMenuItem *menuItem = ReportPopup->Items()->Items(i);
        // Sorting and the listing need no selected report and stay usable; "Add to batch" has a
        // rule of its own below the loop.
        if (menuItem != SortReports1 && menuItem != List1 && menuItem != AddToBatch1)
            menuItem->SetEnabled(on);
    }
    AddToBatch1->SetEnabled(on && item->AllowBatch);
}

void TCustomReportManagerForm::SetBatchButtons()
{
    // Running, saving and clearing need at least one line in the batch, while Remove needs a
    // selected one. Call this after each change to the batch list.
    const bool any = SelectedListView->ItemCount() > 0;
    for (TButton *b : {PrintBatchButton, PreviewBatchButton, ArchiveBatchButton, TextBatchButton,
                       SaveBatchButton, SaveAsBatchButton, ClearButton})
        b->setEnabled(any);
    RemoveButton->setEnabled(!SelectedListView->selectedItems().isEmpty());
}

// ---------------------------------------------------------------------------------- running

TzbvPrintMode TCustomReportManagerForm::ModeOfSender(QObject *Sender) const
{
    // Maps object names to print modes, so a button and its menu item lead to the same run.
    // Renaming a control without changing this table raises no error: the name is no longer found
    // and the click makes a text file.
    static const QHash<QString, TzbvPrintMode> modes{
        {QStringLiteral("PrintButton"), pmPrint},
        {QStringLiteral("Print1"), pmPrint},
        {QStringLiteral("PreviewButton"), pmPreview},
        {QStringLiteral("Preview1"), pmPreview},
        {QStringLiteral("ArchiveButton"), pmCreateArchive},
        {QStringLiteral("Archive1"), pmCreateArchive},
        {QStringLiteral("TextFileButton"), pmCreateTextFile},
        {QStringLiteral("TextFile1"), pmCreateTextFile},
        {QStringLiteral("SheetButton"), pmCreateSpreadsheet},
        {QStringLiteral("Spreadsheet1"), pmCreateSpreadsheet},
        {QStringLiteral("ExcelButton"), pmCreateExcel},
        {QStringLiteral("EmailButton"), pmCreateEMail},
        {QStringLiteral("email1"), pmCreateEMail},
        {QStringLiteral("EditButton"), pmEdit},
        {QStringLiteral("EditReport1"), pmEdit},
        {QStringLiteral("PDFButton"), pmCreatePDF},
        {QStringLiteral("PDF1"), pmCreatePDF}};
    return Sender ? modes.value(Sender->objectName(), pmCreateTextFile) : pmCreateTextFile;
}

void TCustomReportManagerForm::RunSelectedClick(QObject *Sender)
{
    CurrentInterfaceMode = imManual;
    CurrentPrintMode = ModeOfSender(Sender);
    TListView *view = zbvReportControl1->CurrentListView();
    // The selection is taken once, before the first report runs, so every report chosen at the
    // click is handled in this loop.
    const QList<QTreeWidgetItem *> selected =
        view ? view->selectedItems() : QList<QTreeWidgetItem *>();
    if (selected.isEmpty())
        throw Exception(rrm::SMustSelectReports);
    // The PDF button (not the menu's PDF) numbers the run's files and files them among the
    // member documents.
    const bool pdfButton = Sender && Sender == PDFButton;
    for (QTreeWidgetItem *line : selected) {
        TzbvReportListItem *item = TzbvReportControl::ItemOfLine(line);
        if (!item)
            continue;
        // ProcessReport works from these fields, so they must all be set for each entry before it
        // is called. An exception in one report ends the loop, and the remaining entries are not
        // run.
        CurrentReportItem = item;
        ReportName = item->FileName();
        CurrentReportType = ReportTypeOfFile(ReportName);
        if (pdfButton) {
            // Each report gets its own number: the time as seventeen digits, down to the
            // millisecond. It becomes part of the member document names and of the pattern that
            // finds them again.
            PDFBatchID = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
            // Cleared even when the run raises or is aborted, so that the next ordinary PDF does
            // not take over this number. It has to last until the links are made, which is why the
            // guard covers both calls.
            const auto clear = qScopeGuard([this] { PDFBatchID.clear(); });
            ProcessReport();
            MakeMemberDocumentLinks();
        } else {
            ProcessReport();
        }
    }
}

void TCustomReportManagerForm::RunSelected(TzbvPrintMode Mode)
{
    // RunSelectedClick expects a sender, so a temporary object carries the name that stands for
    // the mode. It need only live until the call returns, as the sender is not kept.
    const auto sender = std::make_unique<QObject>();
    // PDF maps to the menu item's name. The temporary object is not PDFButton itself either, so
    // such a run gets no batch number and no links. A mode missing here yields an empty name,
    // which ModeOfSender treats as a text file.
    static const QHash<int, QString> names{{pmPrint, QStringLiteral("PrintButton")},
                                           {pmPreview, QStringLiteral("PreviewButton")},
                                           {pmCreateArchive, QStringLiteral("ArchiveButton")},
                                           {pmCreateTextFile, QStringLiteral("TextFileButton")},
                                           {pmCreateSpreadsheet, QStringLiteral("SheetButton")},
                                           {pmCreateExcel, QStringLiteral("ExcelButton")},
                                           {pmCreateEMail, QStringLiteral("EmailButton")},
                                           {pmEdit, QStringLiteral("EditButton")},
                                           {pmCreatePDF, QStringLiteral("PDF1")}};
    sender->setObjectName(names.value(Mode));
    RunSelectedClick(sender.get());
}

void TCustomReportManagerForm::SetPrinter()
{
    if (!CurrentReportItem)
        return;
    // Only a ReportBuilder report carries a printer name of its own; for other types the routing
    // alone decides, and null is passed on.
    IReportPackReport *report = CurrentReportType == rtReportBuilder ? ppReport1.get() : nullptr;
    // The user's printer choice applies only to entries without a printer name; an entry that
    // names one is routed to it regardless.
    if (CurrentReportItem->PrinterName.isEmpty() && m_printerSetManually) {
        SetRBPrinterToCurrent(report);
        return;
    }
    // The entry's printer name is used as a job type: an entry with "Labels" routes the job
    // "Labels", an empty one routes "Reports".
    const QString job =
        CurrentReportItem->PrinterName.isEmpty() ? SReportsJob : CurrentReportItem->PrinterName;
    // When no printer can be selected the whole run is aborted, before anything is audited or
    // produced.
    if (!SelectRoutedPrinter(job, true))
        Abort();
    SetRBPrinterToCurrent(report);
}

void TCustomReportManagerForm::AuditReportAction()
{
    if (!AuditReports || !AppDB)
        return;
    WriteReportAudit(AppDB->Attachment(), AppDB->GetCurrentUserID(),
                     PrintModeWord(CurrentPrintMode), FullReportName);
}

void TCustomReportManagerForm::CreateAutoHeader()
{
    QString name = entryDescription();
    // The entry's name follows its description in brackets: description "Dues List" with name
    // "DL01" gives "Dues List (DL01)".
    if (CurrentReportItem && !CurrentReportItem->Name().isEmpty())
        name += QStringLiteral(" (") + CurrentReportItem->Name() + QLatin1Char(')');
    QString user;
    if (MainForm && OptionExists(QStringLiteral("IncludeUserInHeader")) &&
        GlobalOptionByName(QStringLiteral("IncludeUserInHeader"))->AsBoolean())
        user = MainForm->StaffName;
    // The viewer builds its header by itself, so the name and user worked out above reach only the
    // ReportBuilder header.
    if (CurrentReportType == rtZorvan) {
        if (IZorvViewer *viewer = zorvViewer())
            viewer->CreateKZWAutoHeader();
    } else if (CurrentReportType == rtReportBuilder) {
        CreateRBAutoHeader(ppReport1.get(), name, QString(), user);
    }
}

QString TCustomReportManagerForm::entryDescription() const
{
    return CurrentReportItem ? CurrentReportItem->ReportName() : ReportName;
}

QString TCustomReportManagerForm::stamped(const QString &FileName) const
{
    // An empty name stays empty. Callers rely on this: they test for an empty result to decide
    // whether to ask the user, and a timestamp alone would pass for a name.
    return CurrentReportItem && CurrentReportItem->DoAttachTimestampToFile && !FileName.isEmpty()
               ? AddTimestampToFilePath(FileName, QDateTime::currentDateTime())
               : FileName;
}

QString TCustomReportManagerForm::privateOutputFolder()
{
    // Made on first use and shared by later runs of this window. QTemporaryDir deletes its folder
    // when it is destroyed, so files placed here last no longer than the form; keep nothing here
    // that the user expects to find again.
    if (!m_outputFolder || !m_outputFolder->isValid())
        m_outputFolder = std::make_unique<QTemporaryDir>();
    if (!m_outputFolder->isValid())
        throw Exception(rrm::SProblemWriting + m_outputFolder->path());
    return m_outputFolder->path() + QLatin1Char('/');
}

IZorvViewer *TCustomReportManagerForm::zorvViewer()
{
    // With a main window its viewer is shared, and created first if need be, so a report opened
    // through MainForm and later export calls reach the same object. Only without one does the
    // form create and keep a viewer of its own.
    if (MainForm) {
        if (!MainForm->ZorvViewerForm)
            MainForm->InitializeZorvanForm(false);
        return MainForm->ZorvViewerForm.get();
    }
    if (!m_viewer) {
        TZorvViewerSetup setup;
        setup.DatabaseName = framework::MainDatabaseName;
        setup.Printer = &PrinterControl();
        m_viewer = ZorvViewerEngine().InitializeZorvViewerForm(setup);
    }
    return m_viewer.get();
}

QString TCustomReportManagerForm::OptionValue(const QString &Name)
{
    return optionText(Name);
}

void TCustomReportManagerForm::OpenOutputFile(const QString &FileName)
{
    OpenOrPrintFile(FileName, QStringLiteral("OPEN"), QString());
}

// Runs one report from the Current fields. The order matters: the file is located, the report
// loaded and its questions asked, then the printer is set, the run audited and the output made.
// Editing skips validation, loading and questions, since the designer opens the file by name.
void TCustomReportManagerForm::ProcessReport()
{
    if (CurrentPrintMode != pmEdit)
        ValidateReport();
    OutputFileName.clear();
    {
        TWaitCursor hourglass;
        // The wait cursor has a block of its own so that it is gone before a later step opens a
        // dialog.
        FullReportName = GetFullReportName(ReportName);
    }
    if (CurrentReportType == rtReportBuilder) {
        // Every run gets a new report object, so changes made for the last run, such as edited
        // SQL, do not carry over.
        ppReport1 = ReportPackEngine().CreateReport();
        if (CurrentPrintMode != pmEdit) {
            TWaitCursor hourglass;
            ppReport1->SetTemplateFileName(FullReportName);
            ppReport1->LoadTemplate();
            if (CurrentReportItem && CurrentReportItem->UseAutoHeader &&
                optionFlag(QStringLiteral("StandardAutoHeader")))
                CreateAutoHeader();
        }
    }
    if (CurrentPrintMode != pmEdit) {
        // Emptied before SetupReport, so that answers given for the previous report do not count
        // as supplied and suppress a question for this one.
        SuppliedParameters.clear();
        {
            TWaitCursor hourglass;
            FullReportName = SetupReport();
        }
        // The layout asks its own questions in a manual run: every parameter its query takes
        // that no settings page supplied, or the query would run unrestricted by NULLs.
        if (CurrentReportType == rtReportBuilder && ppReport1 && !FullReportName.isEmpty() &&
            CurrentInterfaceMode == imManual)
            output::edition::AskLayoutParameters(*ppReport1, ppReport1->TemplateFileName(),
                                                 entryDescription(), SuppliedParameters);
    }
    // Comes after the report has been created and loaded, since SetPrinter writes the printer name
    // into the current ppReport1.
    SetPrinter();
    AfterSetPrinter();
    // Written before the output is made, so the record stands even when printing or exporting
    // fails afterwards.
    AuditReportAction();
    // An empty name from SetupReport means there is nothing to produce, and the run ends here
    // without an error.
    if (FullReportName.isEmpty())
        return;
    switch (CurrentReportType) {
    case rtZorvan:
        produceZorvan();
        break;
    case rtReportBuilder:
        produceReportPack();
        break;
    case rtReportBuilderArchive:
        produceReportPackArchive();
        break;
    case rtZorvanView:
        throw Exception(rrm::SArchiveCannotRun.arg(ReportName));
    default:
        throw Exception(rrm::SUnknownReportType.arg(FullReportName));
    }
}

void TCustomReportManagerForm::produceZorvan()
{
    const bool manual = CurrentInterfaceMode == imManual;
    IZorvViewer *viewer = zorvViewer();
    switch (CurrentPrintMode) {
    case pmPrint:
    case pmPreview: {
        const bool preview = CurrentPrintMode == pmPreview;
        if (MainForm)
            MainForm->DisplayOrPrintKZWReport(preview, manual, false, !manual, true);
        else
            viewer->DisplayOrPrintZorvaanReport(preview, manual, false, !manual, true);
        break;
    }
    case pmCreateArchive: {
        QString file = CurrentReportItem ? CurrentReportItem->ArchiveFileName : QString();
        if (file.isEmpty())
            file = GetArchiveFileName(QString(), ReportName);
        OutputFileName = CreateOneZorvanArchive(file);
        break;
    }
    case pmCreateTextFile: {
        // With a stored name nothing is asked, and DisplayOutput keeps the answer from the last
        // prompt. Without one, the user types a name and the prompt's check box sets
        // DisplayOutput. A timestamp is added to the stored name only.
        QString file = stamped(CurrentReportItem ? CurrentReportItem->TextFileName : QString());
        file = file.isEmpty() ? GetTextFileName(QString()) : ConfirmTextFileName(file, false);
        OutputFileName = CreateOneZorvanTextFile(file, false);
        if (DisplayOutput)
            OpenOutputFile(OutputFileName);
        break;
    }
    case pmCreateSpreadsheet:
    case pmCreateExcel: {
        const bool excel = CurrentPrintMode == pmCreateExcel;
        // The file is named after the report file. completeBaseName cuts only the last suffix, so
        // "Dues.Q1.ext" gives "Dues.Q1" before FileNameOfDescription is applied.
        const QString file =
            stamped(privateOutputFolder() +
                    FileNameOfDescription(QFileInfo(ReportName).completeBaseName()) +
                    (excel ? QStringLiteral(".xlsx") : QStringLiteral(".csv")));
        // For this viewer a spreadsheet is a comma-separated text file, while Excel gets a real
        // workbook. The flag silences the message for the first; the second still reports the
        // finished file.
        OutputFileName =
            excel ? CreateOneZorvanExcelFile(file, false) : CreateOneZorvanTextFile(file, true);
        OpenOutputFile(OutputFileName);
        break;
    }
    case pmCreateEMail:
        SendByEmail(entryDescription());
        break;
    case pmEdit:
        viewer->OpenCustomKZWReport(QStringLiteral("EDIT"), true, FullReportName);
        break;
    case pmCreatePDF: {
        QString file = CurrentReportItem ? CurrentReportItem->TextFileName : QString();
        if (file.isEmpty())
            file = GetPDFFileName(QString());
        // The PDF job selects the PDF printer or raises; its result is always false.
        SelectRoutedPrinter(QStringLiteral("PDF"), true);
        OutputFileName = CreateOneZorvanPDFFile(stamped(file), false);
        if (DisplayOutput)
            OpenOutputFile(OutputFileName);
        break;
    }
    // These notices exist only for ReportBuilder reports, so this mode does nothing here.
    case pmCreateRBInternalEmails:
        break;
    }
}

QString TCustomReportManagerForm::CreateOneZorvanTextFile(const QString &FileName, bool Silent)
{
    const QString file = GetFinalFileName(FileName, ImportExportDirectory);
    {
        TWaitCursor hourglass;
        try {
            if (!zorvViewer()->ExportRecords(file, zeComma))
                throw Exception(rrm::SProblemWriting + file);
        } catch (const EAbort &) {
            // A cancelled export must stay an EAbort, which is not reported as an error. Its
            // handler has to come before the general one, which would otherwise turn it into a
            // "problem writing" message.
            throw;
        } catch (const Exception &) {
            throw Exception(rrm::SProblemWriting + file);
        }
    }
    // The message is for a person at the screen: batch runs and silent calls return the name
    // without stopping for it.
    if (CurrentInterfaceMode == imManual && !Silent)
        ShowMessage(file.toUpper() + rrm::SCreated);
    return file;
}

QString TCustomReportManagerForm::CreateOneZorvanArchive(const QString &FileName)
{
    const QString file = GetFinalFileName(FileName, ImportExportDirectory);
    TWaitCursor hourglass;
    zorvViewer()->SaveReportArchive(file);
    return file;
}

QString TCustomReportManagerForm::CreateOneZorvanExcelFile(const QString &FileName, bool Silent)
{
    const QString file = GetFinalFileName(FileName, ImportExportDirectory);
    {
        TWaitCursor hourglass;
        try {
            zorvViewer()->ExportToWorkbook(file);
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &E) {
            // This message says the feature is switched off. It is passed on unchanged, because
            // the general text would send the user looking for a fault in the file.
            if (E.Message() == custmain::SFeatureNotEnabled)
                throw;
            throw Exception(rrm::SProblemWriting + file);
        }
    }
    if (CurrentInterfaceMode == imManual && !Silent)
        ShowMessage(file.toUpper() + rrm::SCreated);
    return file;
}

QString TCustomReportManagerForm::CreateOneZorvanPDFFile(const QString &FileName, bool Silent)
{
    const QString file = GetFinalFileName(FileName, ImportExportDirectory);
    {
        TWaitCursor hourglass;
        zorvViewer()->PrintZorvaanReportToPDF(file, true, QString());
    }
    // Unlike the text and workbook exports, only Silent decides here; the interface mode plays no
    // part.
    if (!Silent)
        ShowMessage(file.toUpper() + rrm::SCreated);
    return file;
}

void TCustomReportManagerForm::produceReportPackArchive()
{
    // Only printing and previewing choose a device. In any other mode ArchiveReaderDevice keeps
    // the value it had.
    if (CurrentPrintMode == pmPrint)
        ArchiveReaderDevice = QStringLiteral("Printer");
    else if (CurrentPrintMode == pmPreview)
        ArchiveReaderDevice = QStringLiteral("Screen");
    ReportPackEngine().PrintArchive(FullReportName, ArchiveReaderDevice,
                                    CurrentReportItem ? int(CurrentReportItem->Copies()) : 1);
}

void TCustomReportManagerForm::ReportInitializeParameters()
{
    // The lists are applied in this order, and each works on the SQL text the one before has left:
    // first sorting, then grouping, then selection.
    const std::pair<QStringList *, FieldListKind> lists[] = {
        {&SortFieldList, FieldListKind::Sort},
        {&GroupFieldList, FieldListKind::Group},
        {&SelectFieldList, FieldListKind::Select}};
    for (const auto &entry : lists) {
        QStringList *list = entry.first;
        if (list->isEmpty())
            continue;
        // Each list serves one run. It is emptied even if the change raises or the report has no
        // SQL, so the next report does not inherit these fields.
        const auto empty = qScopeGuard([list] { list->clear(); });
        IRBSQL *sql = ppReport1 ? ppReport1->FirstQueryViewSQL() : nullptr;
        if (sql)
            sql->SetSQLText(
                ApplyFieldList(sql->SQLText().join(QLatin1Char('\n')), entry.second, *list)
                    .split(QLatin1Char('\n')));
    }
}

void TCustomReportManagerForm::produceReportPack()
{
    IReportPackReport *report = ppReport1.get();
    const bool manual = CurrentInterfaceMode == imManual;
    const TzbvPrintMode mode = CurrentPrintMode;
    // Editing leaves before any output setting is touched. With ForceRBModal the designer gets
    // this form's report object along with the file name.
    if (mode == pmEdit) {
        TRBDesignRequest request;
        request.Action = raEdit;
        request.ReportFile = FullReportName;
        if (ForceRBModal)
            request.UseThisReport = ppReport1;
        ReportPackEngine().OpenDesigner(request);
        return;
    }
    report->SetCopies(CurrentReportItem ? int(CurrentReportItem->Copies()) : 1);
    report->SetDocumentName(entryDescription());
    // Reset first; each branch that writes a file puts its own name in below.
    report->SetTextFileName(QString());
    report->SetAllowPrintToFile(ReportBuilderAllowPrintToFile());
    report->SetAllowPrintToArchive(true);
    // The default for a manual run. The workbook and PDF branches switch the dialog off again,
    // because their target is already settled.
    report->SetShowPrintDialog(manual && mode != pmCreateEMail);
    AfterSetupRBReport();

    bool open = false;
    switch (mode) {
    case pmPrint:
        report->SetDeviceType(QStringLiteral("Printer"));
        break;
    case pmPreview:
        report->SetDeviceType(QStringLiteral("Screen"));
        break;
    case pmCreateArchive: {
        QString file = CurrentReportItem ? CurrentReportItem->ArchiveFileName : QString();
        if (file.isEmpty())
            file = GetArchiveFileName(QString(), ReportName);
        file = stamped(GetFinalFileName(file, ImportExportDirectory));
        report->SetTextFileName(file);
        // The stored name decides the device: "Minutes.pdf" is printed as a PDF, "Minutes.raf" as
        // an archive file. The test ignores case and looks anywhere in the full name.
        const bool pdf = file.toUpper().contains(QLatin1String(".PDF"));
        report->SetDeviceType(pdf ? QStringLiteral("PDF") : QStringLiteral("ArchiveFile"));
        OutputFileName = file;
        break;
    }
    case pmCreateTextFile: {
        QString file = CurrentReportItem ? CurrentReportItem->TextFileName : QString();
        if (file.isEmpty())
            file = GetTextFileName(QString());
        file = stamped(GetFinalFileName(file, ImportExportDirectory));
        report->SetAllowPrintToFile(true);
        report->SetDeviceType(QStringLiteral("TextFile"));
        report->SetTextFileName(file);
        OutputFileName = file;
        open = DisplayOutput;
        break;
    }
    case pmCreateSpreadsheet:
    case pmCreateExcel: {
        // Both are workbooks the desktop opens.
        const QString file =
            stamped(privateOutputFolder() +
                    FileNameOfDescription(QFileInfo(ReportName).completeBaseName()) +
                    QStringLiteral(".xlsx"));
        report->SetAllowPrintToFile(true);
        report->SetDeviceType(mode == pmCreateExcel ? QStringLiteral("XlsxData")
                                                    : QStringLiteral("XLSData"));
        report->SetTextFileName(file);
        report->SetShowPrintDialog(false);
        OutputFileName = file;
        open = true;
        break;
    }
    case pmCreateEMail:
        // SendByEmail picks its own device and file and prints the report itself, so this branch
        // must return and not fall through to the Print call below.
        SendByEmail(entryDescription());
        return;
    case pmCreatePDF: {
        // For member documents the name is first turned into the numbered form; other runs keep
        // the entry's name. An empty result leads to the prompt.
        QString file =
            AdjustTextFileName(CurrentReportItem ? CurrentReportItem->TextFileName : QString());
        if (file.isEmpty())
            file = GetPDFFileName(QString());
        file = stamped(GetFinalFileName(file, ImportExportDirectory));
        report->SetDeviceType(QStringLiteral("PDF"));
        report->SetTextFileName(file);
        report->SetShowPrintDialog(false);
        OutputFileName = file;
        open = DisplayOutput;
        break;
    }
    case pmCreateRBInternalEmails:
        report->SetShowPrintDialog(false);
        report->SetTextFileName(privateOutputFolder() + QStringLiteral("Termination Notice.pdf"));
        report->SetDeviceType(QStringLiteral("PDF"));
        break;
    case pmEdit:
        break;
    }
    if (mode == pmPreview)
        SetRBPrinterToCurrent(report);
    // The field lists change the SQL text, so they must be applied before Print runs the query.
    ReportInitializeParameters();
    report->Print();
    if (mode == pmCreateTextFile && manual) {
        // A negative count means the number of records is not known, and the plain message is
        // shown. Otherwise the count is grouped in English style whatever the desktop's language:
        // 12345 appears as "12,345".
        const int count = report->RecordCount();
        ShowMessage(count >= 0
                        ? OutputFileName.toUpper() +
                              rrm::SCreatedWithCount.arg(QLocale(QLocale::English).toString(count))
                        : OutputFileName.toUpper() + rrm::SCreated);
    }
    // One is taken off the record count, and the result is kept from going below zero: 5 records
    // are reported as 4, while 0 or an unknown count of -1 gives 0.
    if (mode == pmCreateRBInternalEmails)
        ShowMessage(rrm::SInternalEmails.arg(qMax(0, report->RecordCount() - 1)));
    if (open)
        OpenOutputFile(OutputFileName);
}

// Asks for an output file name until one is accepted or the user cancels, which aborts the run.
// ShowFile goes in as the check box's first state and is written back only when a text or PDF name
// is accepted.
QString TCustomReportManagerForm::PromptOutputFileName(OutputNameKind Kind,
                                                       const QString &DefaultName, bool &ShowFile)
{
    const bool pdf = Kind == OutputNameKind::PDF;
    const bool archive = Kind == OutputNameKind::Archive;
    auto *edit = new TEdit;
    edit->setObjectName(archive ? QStringLiteral("ArchiveFileEdit")
                        : pdf   ? QStringLiteral("PDFFileEdit")
                                : QStringLiteral("TextFileEdit"));
    edit->SetText(DefaultName);
    // The popup only borrows its rows and hands them back to their parent, which these have not:
    // they are this prompt's own.
    auto rowOwner = std::make_unique<QWidget>();
    auto *row = rowOwner.get();
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(edit, 1);
    auto *ellipsis = new TButton(row);
    ellipsis->setObjectName(QStringLiteral("BrowseButton"));
    ellipsis->SetCaption(QStringLiteral("..."));
    ellipsis->setFixedWidth(ellipsis->fontMetrics().horizontalAdvance(QStringLiteral("...")) +
                            ellipsis->fontMetrics().averageCharWidth() * 4);
    rowLayout->addWidget(ellipsis);
    // The popup lays its rows out by their controls' sizes: room for a full path, one line high.
    row->resize(edit->fontMetrics().averageCharWidth() * 56,
                qMax(edit->sizeHint().height(), ellipsis->sizeHint().height()));
    // Archives start in the custom report folder, other files in the import and export folder. The
    // same folder is handed to CheckOutputFileName below, so the dialog and the check agree.
    const QString initialDir = archive ? Folders.Custom : ImportExportDirectory;
    ellipsis->OnClick = [edit, pdf, archive, initialDir](TObject *) {
        TSaveDialog dialog;
        dialog.SetTitle(archive ? rmmsg::SChooseArchiveTitle
                        : pdf   ? rrm::SPDFDialogTitle
                                : rrm::STextDialogTitle);
        dialog.SetFilter(archive ? rmmsg::SChooseArchiveFilter
                         : pdf   ? rrm::SPDFDialogFilter
                                 : rrm::STextDialogFilter);
        dialog.SetDefaultExt(archive ? QStringLiteral("qxv")
                             : pdf   ? QStringLiteral("pdf")
                                     : QStringLiteral("csv"));
        dialog.SetInitialDir(initialDir);
        if (dialog.Execute())
            edit->SetText(dialog.FileName());
    };
    TCheckBox *display = nullptr;
    std::unique_ptr<TCheckBox> displayOwner;
    // Declared after the row and check box owners on purpose: locals are destroyed in reverse
    // order, so the popup goes first, while the widgets it has borrowed still exist.
    TfrmValidatedPopup popup(this);
    popup.SetCaption(archive ? rrm::SArchivePromptCaption
                     : pdf   ? rrm::SPDFPromptCaption
                             : rrm::STextPromptCaption);
    popup.AddQuestion(archive ? rrm::SArchivePromptRow
                      : pdf   ? rrm::SPDFPromptRow
                              : rrm::STextPromptRow,
                      row);
    // An archive is not opened after it is made, so it gets no check box and ShowFile is left
    // alone.
    if (!archive) {
        displayOwner = std::make_unique<TCheckBox>();
        display = displayOwner.get();
        display->setObjectName(QStringLiteral("DisplayCheck"));
        display->SetCaption(rrm::SDisplay);
        display->setChecked(ShowFile);
        popup.AddCheckBox(display);
    }
    for (;;) {
        if (popup.ShowModal() != mrOk)
            Abort();
        QString name = edit->Text();
        if (archive)
            return name;
        switch (CheckOutputFileName(name, pdf ? QStringLiteral("pdf") : QStringLiteral("csv"),
                                    initialDir)) {
        case OutputNameCheck::Accept:
            ShowFile = display && display->isChecked();
            return name;
        // The prompt comes back with the name as the check left it, so the user can correct it
        // instead of typing it again.
        case OutputNameCheck::KeepOpen:
            edit->SetText(name);
            continue;
        case OutputNameCheck::Cancel:
            Abort();
        }
    }
}

QString TCustomReportManagerForm::GetTextFileName(const QString &DefaultName)
{
    // DisplayOutput is passed by reference, so the user's tick is kept and becomes the first state
    // of the next prompt, for text files and PDFs alike.
    return PromptOutputFileName(OutputNameKind::Text, DefaultName, DisplayOutput);
}

QString TCustomReportManagerForm::GetPDFFileName(const QString &DefaultName)
{
    return PromptOutputFileName(OutputNameKind::PDF, DefaultName, DisplayOutput);
}

QString TCustomReportManagerForm::GetArchiveFileName(const QString &DefaultName,
                                                     const QString &ReportFileName)
{
    QString name = DefaultName;
    const QString extension = ArchiveExtensionOf(ReportFileName);
    // Proposes the report's own base name with the archive extension in lower case: for "Dues.ext"
    // and an extension ".RAF" the prompt starts with "Dues.raf".
    if (name.isEmpty())
        name = QFileInfo(ReportFileName).completeBaseName() + extension.toLower();
    bool unused = false;
    return PromptOutputFileName(OutputNameKind::Archive, name, unused);
}

bool TCustomReportManagerForm::ExecuteEmailDialog(TReportEmailDlg &Dialog)
{
    return Dialog.ShowModal() == mrOk;
}

void TCustomReportManagerForm::EmailError(const QString &Address, const QString &Message,
                                          const QString &Status, const QString &Name)
{
    Prompts().messageDlg(MessageDlgCaption(mtError),
                         rrm::SEmailError.arg(Message, Status, Address, Name), mtError, mbOK, mbOK);
}

void TCustomReportManagerForm::SendByEmail(const QString &Description)
{
    TReportEmailDlg dialog(this);
    dialog.DoCreate();
    dialog.AddDirectoryButton->SetVisible(GetDirectoryEnabled());
    // Zorvan reports support only the first two file types of the list. Rows are removed from the
    // end, so the first two keep their places.
    if (CurrentReportType == rtZorvan)
        while (dialog.FileTypeCombo->count() > 2)
            dialog.FileTypeCombo->removeItem(dialog.FileTypeCombo->count() - 1);
    if (MainForm && !MainForm->PDFAvailable()) {
        // The PDF row is looked up by its value and not its position, since rows may have been
        // removed already. The first remaining type is then selected, so the box does not stay on
        // a removed one.
        const int pdfRow = dialog.FileTypeCombo->findData(QStringLiteral("PDFFile"));
        if (pdfRow >= 0)
            dialog.FileTypeCombo->removeItem(pdfRow);
        dialog.FileTypeCombo->setCurrentIndex(0);
    }
    if (!ExecuteEmailDialog(dialog))
        return;
    static const QHash<QString, QString> extensions{
        {QStringLiteral("TextFile"), QStringLiteral("csv")},
        {QStringLiteral("PDFFile"), QStringLiteral("pdf")},
        {QStringLiteral("RTFFile"), QStringLiteral("rtf")},
        {QStringLiteral("ExcelFile"), QStringLiteral("xlsx")},
        {QStringLiteral("ArchiveFile"), QStringLiteral("raf")},
        {QStringLiteral("HTMLFile"), QStringLiteral("htm")}};
    const QString type = dialog.FileTypeValue();
    QString file = privateOutputFolder() + FileNameOfDescription(Description);
    // A description may leave no usable characters for a file name; the report's base name then
    // takes its place, so the attachment is not called just ".pdf".
    if (FileNameOfDescription(Description).isEmpty())
        file += QFileInfo(ReportName).completeBaseName();
    file += QLatin1Char('.') + extensions.value(type);
    // The attachment is deleted on every way out, exceptions included. The mail form must
    // therefore be done with the file by the time zbvSendEmail returns.
    const auto removeFile = qScopeGuard([&file] { QFile::remove(file); });
    if (CurrentReportType == rtZorvan) {
        if (type == QLatin1String("PDFFile")) {
            SelectRoutedPrinter(QStringLiteral("PDF"), true);
            CreateOneZorvanPDFFile(file, true);
        } else {
            CurrentInterfaceMode = imBatch;
            CreateOneZorvanTextFile(file, true);
        }
    } else {
        IReportPackReport *report = ppReport1.get();
        static const QHash<QString, QString> devices{
            {QStringLiteral("PDFFile"), QStringLiteral("PDF")},
            {QStringLiteral("TextFile"), QStringLiteral("TextFile")},
            {QStringLiteral("ExcelFile"), QStringLiteral("XLSXData")},
            {QStringLiteral("RTFFile"), QStringLiteral("RTF")},
            {QStringLiteral("HTMLFile"), QStringLiteral("HTML")},
            {QStringLiteral("ArchiveFile"), QStringLiteral("ArchiveFile")}};
        report->SetDeviceType(devices.value(type));
        report->SetTextFileName(file);
        report->SetShowPrintDialog(false);
        ReportInitializeParameters();
        report->Print();
    }
    QStringList recipients;
    const int method = OptionValue(QStringLiteral("EMailMethod")).toInt();
    TDataSet *rows = dialog.RecipientCDS;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString address = rows->FieldByName(QStringLiteral("EMail"))->AsString().trimmed();
        const QString name = rows->FieldByName(QStringLiteral("FullName"))->AsString().trimmed();
        // The e-mail method decides the form of a recipient: 1 and 2 take the bare address, 4
        // takes the name followed by the address in square brackets. Other values add nothing to
        // the list, and a missing option reads as 0.
        if (method == 1 || method == 2)
            recipients << address;
        else if (method == 4)
            recipients << name + QStringLiteral(" [") + address + QLatin1Char(']');
    }
    std::unique_ptr<TCustzbvEmailForm> mail;
    // A factory, when set, replaces the mail form altogether; the default form is made here with
    // its BCC mode switched off. Either way the form is owned by this call.
    if (EmailFormFactory)
        mail.reset(EmailFormFactory());
    else {
        auto *own = TForm::Create<TCustYvqEmailForm>(nullptr);
        own->SetUseBCCMode(false);
        mail.reset(own);
    }
    const QStringList attachments{file};
    const QString subject = rrm::SSendingReport + Description;
    mail->zbvSendEmail(
        recipients.join(QLatin1Char(',')), OptionValue(QStringLiteral("EMailFrom")), subject,
        subject, QString(), QString(), &attachments,
        [this](const QString &Address, const QString &Message, const QString &Status,
               const QString &Name) { EmailError(Address, Message, Status, Name); },
        EmailAllowUserEdit, false, false, false);
}

void TCustomReportManagerForm::MakeMemberDocumentLinks()
{
    // DoMemberDocStorage still holds what SetupReport found for the report that has just run, so
    // this must be called straight after ProcessReport.
    if (!DoMemberDocStorage || !CurrentReportItem || !AppDB)
        return;
    const QString docName = AdjustTextFileName(CurrentReportItem->TextFileName);
    const QString pattern = MemberDocumentPattern(docName, PDFBatchID);
    QString description =
        DefaultMemberDocumentDescription(CurrentReportItem->TextFileName, QDate::currentDate());
    // Cancelling the description leaves the PDFs in place but makes no links to them.
    if (!Prompts().inputQuery(rrm::SAttachCaption, rrm::SAttachPrompt, description))
        return;
    // The description is cut to 50 characters before it goes to the database.
    const DocumentLinkSummary summary =
        LinkMemberDocuments(AppDB->Attachment(), pattern, description.left(50), PDFBatchID,
                            AppDB->GetCurrentUserID(), QDateTime::currentDateTime());
    ShowMessage(summary.Message());
}

IRBSQL *TCustomReportManagerForm::GetRBSQL()
{
    IRBSQL *sql = ppReport1 ? ppReport1->FirstQueryViewSQL() : nullptr;
    // A caller that asks for the SQL cannot go on without it, so a missing query raises here,
    // whereas ReportInitializeParameters just skips it.
    if (!sql)
        throw Exception(reportlauncher::SReportSQLNotFound);
    return sql;
}

void TCustomReportManagerForm::EditRBSQL(int LineNo, const QString &NewSQL)
{
    try {
        IRBSQL *sql = GetRBSQL();
        QStringList lines = sql->SQLText();
        reportlauncher::EditSQLLine(lines, LineNo, NewSQL);
        // The lines are edited in a copy and written back in one go, so when EditSQLLine raises,
        // the report keeps its old SQL. Every Exception in this block, a missing query included,
        // reaches the caller as the same message.
        sql->SetSQLText(lines);
    } catch (const Exception &) {
        throw Exception(reportlauncher::SSQLEditError);
    }
}

// ---------------------------------------------------------------------------------- batches

void TCustomReportManagerForm::addBatchLine(TzbvReportListItem *Item)
{
    auto *line = SelectedListView->AddItem(Item->Name());
    // The line stores only the address of the entry and does not own it. Copies, file names and
    // printer therefore belong to the entry, and two lines for the same report share them.
    line->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(Item)));
    refreshBatchLine(line, Item);
    TzbvReportControl::FitColumns(SelectedListView, false);
}

void TCustomReportManagerForm::refreshBatchLine(TListItem *Line, TzbvReportListItem *Item)
{
    // Sub-items start at column 1, as column 0 holds the entry's name; the file name thus lands in
    // column 2, where RunBatch reads it.
    Line->SetSubItems({Item->ReportName(), Item->FileName(), QString::number(Item->Copies()),
                       Item->ArchiveFileName, Item->TextFileName, Item->PrinterName});
}

void TCustomReportManagerForm::LoadBatchFromFile(const QString &FileName)
{
    CurrentBatchFile = FileName;
    SelectedListView->ClearItems();
    std::vector<processes::ReportBatchEntry> entries;
    // Used on both ways out of the reading below: when the file turns out bad halfway, the entries
    // read up to there still appear in the batch before the error is passed on.
    const auto addRead = [this, &entries] {
        for (const processes::ReportBatchEntry &entry : entries) {
            TzbvReportListItem *item = zbvReportControl1->GetItemByName(entry.Name);
            // The values from the file are written into the catalogue entry itself, so they also
            // apply when the report is later run on its own.
            item->SetCopies(quint16(entry.Copies));
            item->ArchiveFileName = entry.ArchiveFileName;
            item->TextFileName = entry.TextFileName;
            item->PrinterName = entry.PrinterName;
            addBatchLine(item);
        }
        SetBatchButtons();
    };
    try {
        processes::ReadReportBatchFile(
            FileName,
            [this](const QString &name) { return zbvReportControl1->GetItemByName(name); },
            entries);
    } catch (...) {
        addRead();
        throw;
    }
    addRead();
}

int TCustomReportManagerForm::BatchCount() const
{
    return SelectedListView->ItemCount();
}

std::vector<processes::ReportBatchEntry> TCustomReportManagerForm::batchEntries() const
{
    std::vector<processes::ReportBatchEntry> entries;
    for (int i = 0; i < SelectedListView->ItemCount(); ++i) {
        // The saved values come from the entries and not from the visible columns; a line without
        // an entry is left out of the file.
        const TzbvReportListItem *item = TzbvReportControl::ItemOfLine(SelectedListView->Items(i));
        if (!item)
            continue;
        entries.push_back({item->Name(), item->Copies(), item->ArchiveFileName, item->TextFileName,
                           item->PrinterName});
    }
    return entries;
}

void TCustomReportManagerForm::SaveBatchToFile(const QString &FileName)
{
    WriteReportBatchFile(FileName, batchEntries());
}

void TCustomReportManagerForm::OpenBatchFile()
{
    TOpenDialog dialog;
    dialog.SetTitle(rmmsg::SLoadBatchTitle);
    dialog.SetFilter(rmmsg::SBatchFilter);
    dialog.SetInitialDir(Folders.Custom);
    if (dialog.Execute())
        LoadBatchFromFile(dialog.FileName());
}

void TCustomReportManagerForm::SaveAsBatchToFile()
{
    TSaveDialog dialog;
    dialog.SetTitle(rmmsg::SSaveBatchTitle);
    dialog.SetFilter(rmmsg::SBatchFilter);
    dialog.SetDefaultExt(QStringLiteral("srb"));
    dialog.SetOptions(ofOverwritePrompt);
    dialog.SetInitialDir(Folders.Custom);
    if (dialog.Execute())
        SaveBatchToFile(dialog.FileName());
}

void TCustomReportManagerForm::SaveBatch()
{
    if (SelectedListView->ItemCount() == 0)
        throw Exception(rmmsg::SNoReportsInBatch);
    // A batch loaded from a file is saved back to it without asking; otherwise the user picks a
    // name.
    if (!CurrentBatchFile.isEmpty())
        SaveBatchToFile(CurrentBatchFile);
    else
        SaveAsBatchToFile();
}

void TCustomReportManagerForm::ClearBatch()
{
    SelectedListView->ClearItems();
    // The file is forgotten with the lines, so that saving the next batch asks for a name and does
    // not overwrite the old one.
    CurrentBatchFile.clear();
    SetBatchButtons();
}

void TCustomReportManagerForm::RemoveFromBatch()
{
    for (int i = SelectedListView->ItemCount() - 1; i >= 0; --i)
        if (SelectedListView->Items(i)->isSelected())
            delete SelectedListView->Items(i);
    SetBatchButtons();
}

void TCustomReportManagerForm::PrintBatch()
{
    RunBatch(pmPrint);
}

void TCustomReportManagerForm::RunBatch(TzbvPrintMode Mode)
{
    CurrentInterfaceMode = imBatch;
    CurrentPrintMode = Mode;
    // The form returns to manual mode even when a report raises and ends the batch early;
    // otherwise later single runs would show no questions and no messages.
    const auto back = qScopeGuard([this] { CurrentInterfaceMode = imManual; });
    for (int i = 0; i < SelectedListView->ItemCount(); ++i) {
        TListItem *line = SelectedListView->Items(i);
        CurrentReportItem = TzbvReportControl::ItemOfLine(line);
        if (!CurrentReportItem)
            continue;
        // Taken from the line's file name column, so the run uses the file that the batch shows.
        ReportName = line->text(2);
        CurrentReportType = ReportTypeOfFile(ReportName);
        SetPrinter();
        ProcessReport();
    }
}

void TCustomReportManagerForm::BatchCopiesClick()
{
    const QList<QTreeWidgetItem *> selected = SelectedListView->selectedItems();
    if (selected.isEmpty())
        return;
    // With several lines selected, only the first one returned is changed.
    auto *line = static_cast<TListItem *>(selected.front());
    TzbvReportListItem *item = TzbvReportControl::ItemOfLine(line);
    QString text = QString::number(item->Copies());
    if (!Prompts().inputQuery(rmmsg::SCopiesCaption.arg(line->Caption()), rmmsg::SCopiesPrompt,
                              text))
        return;
    // Checked before the column shows it: a refused number never appears as the copies.
    const quint16 copies = ParseCopies(text);
    // Entry and column are set together: the run and the saved file use the entry, while the user
    // sees the column.
    item->SetCopies(copies);
    line->setText(3, QString::number(copies));
}

void TCustomReportManagerForm::BatchArchiveNameClick()
{
    const QList<QTreeWidgetItem *> selected = SelectedListView->selectedItems();
    if (selected.isEmpty())
        return;
    auto *line = static_cast<TListItem *>(selected.front());
    TzbvReportListItem *item = TzbvReportControl::ItemOfLine(line);
    QString name = item->ArchiveFileName;
    if (!Prompts().inputQuery(QStringLiteral("Archive File Name"), line->text(2), name))
        return;
    item->ArchiveFileName = name;
    line->setText(4, name);
}

void TCustomReportManagerForm::BatchTextNameClick()
{
    const QList<QTreeWidgetItem *> selected = SelectedListView->selectedItems();
    if (selected.isEmpty())
        return;
    auto *line = static_cast<TListItem *>(selected.front());
    TzbvReportListItem *item = TzbvReportControl::ItemOfLine(line);
    QString name = item->TextFileName;
    if (!Prompts().inputQuery(QStringLiteral("Text File Name"), line->text(2), name))
        return;
    item->TextFileName = name;
    line->setText(5, name);
}

void TCustomReportManagerForm::BatchPrinterNameClick()
{
    const QList<QTreeWidgetItem *> selected = SelectedListView->selectedItems();
    if (selected.isEmpty())
        return;
    auto *line = static_cast<TListItem *>(selected.front());
    TzbvReportListItem *item = TzbvReportControl::ItemOfLine(line);
    QStringList jobs;
    // The choices are the configured job types and not device names, because SetPrinter routes the
    // entry's printer name as a job type.
    for (int i = 0; i < PrinterControl().PrinterList.Count(); ++i)
        jobs << PrinterControl().PrinterList.Items(i).JobType;
    auto *combo = new TComboBox;
    combo->setObjectName(QStringLiteral("PrinterCombo"));
    combo->SetItems(jobs);
    combo->SetText(item->PrinterName);
    TfrmValidatedPopup popup(this);
    popup.SetCaption(rmmsg::SSetPrinterCaption);
    popup.AddQuestion(rmmsg::SPrinterNameRow, combo);
    if (popup.ShowModal() != mrOk)
        Abort();
    try {
        item->PrinterName = combo->Text();
        line->setText(6, item->PrinterName);
    } catch (const Exception &) {
    }
}

// ---------------------------------------------------------------------------------- list, sort

void TCustomReportManagerForm::OpenReportListing()
{
    RunReportListing(this);
}

void TCustomReportManagerForm::SetSortMode(TzbvReportSortMode Mode)
{
    // The order applies to this window even if the registry cannot be written; only remembering it
    // for the next time fails then.
    zbvReportControl1->ReportSortMode = Mode;
    TRegistry registry;
    if (registry.OpenKey(SSortKey, true))
        registry.WriteInteger(SSortValue, int(Mode));
    // Only the group on the active page is sorted at once.
    for (int i = 0; i < zbvReportControl1->GroupCount(); ++i)
        if (zbvReportControl1->Groups(i)->TabSheet() == zbvReportControl1->ActivePage())
            zbvReportControl1->SortGroup(zbvReportControl1->Groups(i));
    UpdateSortMenu();
    if (Mode == rsmNone)
        ShowMessage(rmmsg::SRestoreSortOrder);
}

void TCustomReportManagerForm::UpdateSortMenu()
{
    // Sorting by a column the user cannot see is not offered.
    SortByName1->SetVisible(zbvReportControl1->ShowNameColumn);
    SortByFileName1->SetVisible(zbvReportControl1->ShowFileNameColumn);
    for (TMenuItem *i : {SortDefault1, SortByName1, SortByDescription1, SortByFileName1})
        i->SetChecked(i->Tag() == int(zbvReportControl1->ReportSortMode));
}

void TCustomReportManagerForm::ChangeReportValue(QWidget *Target)
{
    QString text;
    // Only edits and memos can be changed. For any other control, or when no control has been
    // clicked yet, both casts give null and the method returns without asking.
    auto *edit = qobject_cast<TEdit *>(Target);
    auto *memo = qobject_cast<TMemo *>(Target);
    if (edit)
        text = edit->Text();
    else if (memo)
        text = memo->toPlainText();
    else
        return;
    if (!Prompts().inputQuery(rmmsg::SChangeValueCaption, rmmsg::SChangeValuePrompt, text))
        return;
    if (edit)
        edit->SetText(text);
    else
        memo->setPlainText(text);
    if (!AppDB)
        return;
    fb::Attachment &db = AppDB->Attachment();
    fb::Transaction t(db);
    // The control's object name is the option code: "FooterEdit" is stored as "FOOTEREDIT".
    // Renaming such a control cuts it off from its saved value.
    const QString code = Target->objectName().toUpper();
    // Updates first and inserts only when no row was hit, both in one transaction. The stored code
    // is compared in upper case, so a row saved with other capitals is updated and not doubled.
    if (db.execute(t,
                   QStringLiteral("UPDATE OPTION_VALUE SET OPTION_VALUE = ? WHERE "
                                  "upper(OPTION_CODE) = ?"),
                   {text, code}) == 0)
        db.execute(t,
                   QStringLiteral("INSERT INTO OPTION_VALUE (OPTION_CODE, OPTION_VALUE) VALUES "
                                  "(?, ?)"),
                   {code, text});
    t.commit();
}

// ---------------------------------------------------------------------------------- install

void InstallReportManager()
{
    // Repeated calls do nothing, so the form type and the service are registered once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    RegisterFormType<TReportManagerForm>();
    // The service registry receives just a pointer, so the object is static and outlives this
    // call.
    static ReportManagerService service;
    processes::SetReportManagerService(&service);
}
