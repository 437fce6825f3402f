/*
 * Shows and files the documents of a host record in one of two modes. In table mode a query on the
 * host's key fills a grid with rows holding a path and a file name; in folder mode a list box
 * shows the files of a folder named after the record. Configure sets names and mode, and SetActive
 * then builds the query or hooks the host's scrolling. Adding, scanning, dropping and pasting end
 * in a file placed in storage, a row, or both, and a file just placed is taken back if its row
 * fails. Viewing and e-mailing rebuild full names from path and file name.
 */
#include "documents/zbvDocumentManager.h"

#include "controls/core/DpiScaling.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBNav.h"
#include "data/core/zbvDataSource.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/core/zbvTableList.h"
#include "documents/DocumentDialogs.h"
#include "documents/SaneScanner.h"
#include "documents/ScanPdf.h"
#include "documents/core/DocumentNaming.h"
#include "documents/core/ShellFileOp.h"
#include "documents/zbvDocumentScanPreviewDlg.h"
#include "framework/core/GenutilFiles.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/Field.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace msg = documents_messages;
using namespace documents;

namespace {

TButton *panelButton(TPanel *panel, const char *name, const QString &caption, const QString &hint,
                     int left)
{
    auto *button = new TButton(panel);
    button->setObjectName(QLatin1String(name));
    button->SetCaption(caption);
    button->SetHint(hint);
    button->SetShowHint(true);
    button->SetBounds(left, 5, 50, 25);
    return button;
}

// Made hidden and aligned to the whole client area, where the grid and the file list also sit, so
// the mode code has to show one of these at a time. The caption's label wraps because the texts
// given later can include a field name or a folder name.
TPanel *noticePanel(QWidget *parent, const char *name, const QString &caption)
{
    auto *panel = new TPanel(parent);
    panel->setObjectName(QLatin1String(name));
    panel->SetAlign(alClient);
    panel->SetCaption(caption);
    panel->SetVisible(false);
    if (auto *label = panel->findChild<QLabel *>())
        label->setWordWrap(true);
    return panel;
}

// Reads the file in a stream, so large documents are not loaded whole. A file that cannot be
// opened gives an empty array, which differs from the 32 bytes of a real SHA-256 digest.
QByteArray fileHash(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// Compares as text, ignoring case and a missing final separator: "/srv/Docs" equals "/srv/docs/".
// Links and relative parts are not resolved, so two spellings of one folder can still count as
// different.
bool sameFolder(const QString &a, const QString &b)
{
    return WithTrailingSeparator(a).compare(WithTrailingSeparator(b), Qt::CaseInsensitive) == 0;
}

const QString SAddHint = QStringLiteral("Insert a new document file into this list");

/// The grid's editors of the file name, path and type columns: the two names with an ellipsis
/// button that picks another file, the type as a list of the type codes.
class DocumentCellEditors : public QStyledItemDelegate
{
public:
    // The grid becomes the delegate's parent, so the panel's grid has to exist before this object
    // is made.
    explicit DocumentCellEditors(TzbvDocumentManager *panel)
        : QStyledItemDelegate(panel->DocumentGrid()), m_panel(panel)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        // The name comes back in upper case, which is why the configured names are raised before
        // each comparison. The column's field decides the editor, not its position, as the columns
        // can be reordered.
        const QString name = fieldName(index);
        if (name == m_panel->PathFieldName.toUpper() ||
            name == m_panel->DocumentFieldName.toUpper()) {
            auto *edit = new QLineEdit(parent);
            edit->setObjectName(name == m_panel->PathFieldName.toUpper()
                                    ? QStringLiteral("PathCustomEdit")
                                    : QStringLiteral("DocumentCustomEdit"));
            edit->setToolTip(QStringLiteral("Click button to edit file name and path."));
            QAction *pick = edit->addAction(edit->style()->standardIcon(QStyle::SP_DirOpenIcon),
                                            QLineEdit::TrailingPosition);
            // createEditor is const, but closeEditor is a signal of the non-const delegate, so the
            // cast is needed to emit it from the button.
            auto *self = const_cast<DocumentCellEditors *>(this);
            QObject::connect(pick, &QAction::triggered, edit, [self, edit, panel = m_panel] {
                // The row changes under the editor, so the editor goes first.
                emit self->closeEditor(edit, QAbstractItemDelegate::NoHint);
                // The zero-delay timer lets the click finish and the editor close before the file
                // dialog opens. The panel is the timer's context object, so the call is dropped if
                // the panel is destroyed first.
                QTimer::singleShot(
                    0, panel, [panel] { RunGuarded(panel, [panel] { panel->EditFileClick(); }); });
            });
            return edit;
        }
        // Without an open type table there are no codes to offer, and the cell falls through to
        // the standard text editor.
        if (name == m_panel->TypeFieldName.toUpper() && m_panel->TypeLookupTable()->Active()) {
            auto *combo = new TComboBox(parent);
            combo->setObjectName(QStringLiteral("TypeLookup"));
            documents::FillTypeCombo(combo, m_panel->TypeLookupTable());
            return combo;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The combo shows captions while the field holds a code, so both directions go through the
        // type helpers; the default code would put the visible text into the field. Other editors
        // keep the standard transfer.
        if (auto *combo = qobject_cast<TComboBox *>(editor))
            documents::ChooseTypeCode(combo, index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<TComboBox *>(editor))
            model->setData(index, documents::ChosenTypeCode(combo));
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    // Maps a grid column to its dataset field through the model. A column without a field gives an
    // empty string, so its cell gets the standard editor as long as the configured names are
    // filled in.
    QString fieldName(const QModelIndex &index) const
    {
        TField *field = m_panel->DocumentGrid()->Model()->fieldAt(index.column());
        return field ? field->FieldName().toUpper() : QString();
    }

    TzbvDocumentManager *m_panel;
};
const QString SAllFilesFilter = QStringLiteral("All Files (*)");

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TzbvDocumentManager::TzbvDocumentManager(QWidget *parent) : TMemberDocumentsPanel(parent)
{
    RemoveNotice();
    SetCaption(QString());
    setAcceptDrops(true);

    BottomPanel = new TPanel(this);
    BottomPanel->setObjectName(QStringLiteral("DocBottomPanel"));
    BottomPanel->SetAlign(alBottom);
    BottomPanel->SetHeight(40);
    BottomPanel->SetCaption(QString());
    BottomPanel->SetBevelOuter(bvNone);

    FDocumentTable = new TzbvSQLDataSet(this);
    FDocumentTable->setObjectName(QStringLiteral("DocumentTable"));
    // The panel's own handlers occupy the dataset's events. The host's BeforePost and BeforeDelete
    // hooks are separate members of the panel, called from these handlers after its own work.
    FDocumentTable->BeforePost = [this](TDataSet *DataSet) { TableBeforePost(DataSet); };
    FDocumentTable->BeforeDelete = [this](TDataSet *DataSet) { TableBeforeDelete(DataSet); };
    // The rows are read again whenever the host record is (its fields are made anew each time):
    // the columns' titles, widths and order are put back on every open.
    FDocumentTable->AfterOpen = [this](TDataSet *) {
        if (FStorageMode != smFolder)
            SetupGridColumns();
    };
    FDocumentSource = new TzbvDataSource(this);
    FDocumentSource->SetDataSet(FDocumentTable);
    FDocumentSource->OnDataChange = [this](TObject *, TField *) { DocumentSourceDataChange(); };

    FDocumentNavigator = new TzbvDBNavigator(BottomPanel);
    FDocumentNavigator->setObjectName(QStringLiteral("DocumentNavigator"));
    // Insert is left out of the navigator: new rows come from the panel's Add, Scan and drop
    // paths, which also see to the file behind the row.
    FDocumentNavigator->SetVisible(
        TzbvButtonSet{nbFirst, nbPrior, nbNext, nbLast, nbDelete, nbEdit, nbPost, nbCancel});
    FDocumentNavigator->SetDataSource(FDocumentSource);
    FDocumentNavigator->SetBounds(10, 35, 200, 20);

    FDocumentGrid = new TzbvDBGrid(this);
    FDocumentGrid->setObjectName(QStringLiteral("DocumentGrid"));
    FDocumentGrid->SetAlign(alClient);
    FDocumentGrid->SetDataSource(FDocumentSource);
    // Made here because its constructor takes the grid as parent. It is attached to columns later,
    // in SetupGridColumns, once the fields are known.
    FCellEditors = new DocumentCellEditors(this);
    FDocumentGrid->OnDblClick = [this](TObject *) { RunGuarded(this, [this] { ViewRecord(); }); };
    // Lets eventFilter see key presses in the grid, which is how files are pasted from the
    // clipboard.
    FDocumentGrid->installEventFilter(this);

    FTypeFilterLabel = new TLabel(BottomPanel);
    FTypeFilterLabel->SetCaption(QStringLiteral("Display Type:"));
    FTypeFilterLabel->SetBounds(370, 9, 80, 17);
    FTypeFilterLabel->SetVisible(false);
    FTypeFilter = new TComboBox(BottomPanel);
    FTypeFilter->setObjectName(QStringLiteral("TypeFilter"));
    FTypeFilter->SetStyle(csDropDownList);
    FTypeFilter->SetBounds(FTypeFilterLabel->Width() + 390, 6, 300, 23);
    FTypeFilter->SetVisible(false);
    // activated fires when the user picks an entry, not when the code sets the index, so filling
    // the list in SetupDataComponents does not start a filter run.
    connect(FTypeFilter, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { RunGuarded(this, [this] { TypeFilterCloseUp(); }); });
    FWebCheckBox = new TCheckBox(BottomPanel);
    FWebCheckBox->setObjectName(QStringLiteral("WebCheckBox"));
    FWebCheckBox->SetCaption(QStringLiteral("Add Web Documents"));
    FWebCheckBox->SetHint(QStringLiteral("Add Web Documents"));
    // In the type filter's place while that is hidden; beside the navigator once it shows.
    FWebCheckBox->SetBounds(FTypeFilterLabel->Left(), 5, 170, 25);
    connect(FWebCheckBox, &QCheckBox::toggled, this,
            [this](bool on) { RunGuarded(this, [this, on] { ToggleWebDocuments(on); }); });

    FTypeLookupTable = new TzbvSQLDataSet(this);
    FTypeLookupTable->setObjectName(QStringLiteral("TypeLookupTable"));

    auto *list = new TListBox(this);
    list->setObjectName(QStringLiteral("DocumentFileListBox"));
    list->SetAlign(alClient);
    list->SetVisible(false);
    FDocumentFileListBox = list;
    connect(list, &QListWidget::itemSelectionChanged, this, [this] { UpdateFolderButtons(); });
    connect(list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *) { RunGuarded(this, [this] { ViewRecord(); }); });
    FNoDocsPanel = noticePanel(this, "NoDocsPanel", msg::SNoDocuments);
    FNoKeyValuePanel = noticePanel(this, "NoKeyValuePanel", QString());

    AddButton = panelButton(BottomPanel, "AddButton", QStringLiteral("Add"), SAddHint, 10);
    ViewButton = panelButton(BottomPanel, "ViewButton", QStringLiteral("View"),
                             QStringLiteral("View this document"), 70);
    EditButton = panelButton(BottomPanel, "EditButton", QStringLiteral("Edit"),
                             QStringLiteral("Edit the document name and path"), 130);
    ScanButton = panelButton(BottomPanel, "ScanButton", QStringLiteral("Scan"),
                             QStringLiteral("Scan in new document"), 190);
    DeleteButton =
        panelButton(BottomPanel, "DeleteButton", QStringLiteral("Delete"),
                    QStringLiteral("Delete this document and store in Deleted subfolder"), 250);
    RefreshButton =
        panelButton(BottomPanel, "RefreshButton", QStringLiteral("Refresh"),
                    QStringLiteral("Refresh the list to reflect changes in documents folder"), 310);
    EmailButton = panelButton(BottomPanel, "EmailButton", QStringLiteral("Email"),
                              QStringLiteral("Email one or more of these documents"), 370);
    // These depend on a row or file being there, so they start disabled; DocumentSourceDataChange
    // in table mode and UpdateFolderButtons in folder mode enable them.
    for (TButton *b : {ViewButton, EditButton, DeleteButton, RefreshButton, EmailButton})
        b->SetEnabled(false);
    EmailButton->SetVisible(false);
    AddButton->OnClick = GuardedClick(this, &TzbvDocumentManager::AddRecords);
    ViewButton->OnClick = GuardedClick(this, &TzbvDocumentManager::ViewRecord);
    EditButton->OnClick = GuardedClick(this, &TzbvDocumentManager::EditRecord);
    DeleteButton->OnClick = GuardedClick(this, &TzbvDocumentManager::DeleteDocument);
    RefreshButton->OnClick = GuardedClick(this, &TzbvDocumentManager::RefreshListBox);
    EmailButton->OnClick = GuardedClick(this, &TzbvDocumentManager::EmailDocuments);
    ScanButton->OnClick = GuardedClick(this, &TzbvDocumentManager::DoScan);

    FPopupMenu = new TPopupMenu(this);
    OpenFileLocationMenuItem = new TMenuItem(FPopupMenu);
    OpenFileLocationMenuItem->setObjectName(QStringLiteral("OpenFileLocationMenuItem"));
    OpenFileLocationMenuItem->SetCaption(QStringLiteral("Open File Location"));
    OpenFileLocationMenuItem->OnClick = [this](TObject *) {
        RunGuarded(this, [this] { OpenFileLocationMenuClick(); });
    };
    FPopupMenu->Items()->Add(OpenFileLocationMenuItem);
    EmailMenuItem = new TMenuItem(FPopupMenu);
    EmailMenuItem->setObjectName(QStringLiteral("EmailDocumentsMenuItem"));
    EmailMenuItem->SetCaption(QStringLiteral("Email Document(s)..."));
    EmailMenuItem->OnClick = [this](TObject *) { RunGuarded(this, [this] { EmailDocuments(); }); };
    FPopupMenu->Items()->Add(EmailMenuItem);
    // Grid and file list share one menu, so its handlers look at the storage mode to find out
    // which of the two holds the current document.
    FDocumentGrid->SetPopupMenu(FPopupMenu);
    list->SetPopupMenu(FPopupMenu);

    SetupForMode();
}

// The handler put on the host's dataset captures this panel, so the host's earlier handler must be
// back before the panel is gone. The data source's handler is cleared for the same reason: closing
// the table during destruction could otherwise call into a panel that is partly destroyed.
TzbvDocumentManager::~TzbvDocumentManager()
{
    if (AfterScrollIsHooked && FHookedMaster)
        FHookedMaster->AfterScroll = FPriorAfterScroll;
    FDocumentSource->OnDataChange = nullptr;
}

TDataSet *TzbvDocumentManager::DocumentTable() const
{
    return FDocumentTable;
}

// ---------------------------------------------------------------------------------------------
// The host's settings

void TzbvDocumentManager::Configure(const TMemberDocumentsSettings &Settings)
{
    TMemberDocumentsPanel::Configure(Settings);
    DatabaseName = Settings.DatabaseName;
    TableName = QStringLiteral("DOCUMENT");
    MasterSource = Settings.MasterSource;
    KeyFieldName = Settings.KeyFieldName;
    PathFieldName = QStringLiteral("DOCUMENT_PATH");
    DocumentFieldName = QStringLiteral("FILE_NAME");
    DescriptionFieldName = QStringLiteral("DESCRIPTION");
    DateFieldName = QStringLiteral("DOCUMENT_DATE");
    TypeFieldName = QStringLiteral("DOCUMENT_TYPE_CODE");
    TypeLookupTableName = QStringLiteral("DOCUMENT_TYPE");
    UserFieldName = Settings.UserField;
    DefaultUser = Settings.DefaultUser;
    ScanningEnabled = Settings.ScanningEnabled;
    DisplayFields =
        Settings.DisplayField.isEmpty() ? QStringList() : QStringList{Settings.DisplayField};
    DocumentSearchDirectory = Settings.SearchDirectory;
    SetDocumentStorageDirectory(Settings.StorageDirectory);
    SetCentralDocuments(Settings.CentralDocuments);
    // A storage mode of 1 means folder mode and any other value means table mode. In folder mode
    // the storage field, when given, takes the key's place, because KeyFieldName is then the field
    // whose value names the record's folder.
    if (Settings.StorageMode == 1) {
        if (!Settings.StorageFieldName.isEmpty())
            KeyFieldName = Settings.StorageFieldName;
        SetStorageMode(smFolder);
    } else {
        SetStorageMode(smTable);
    }
    // Checked after the mode is settled, because the folder branch may have replaced the key name.
    // A caller that gets this exception has a panel with the other settings already applied.
    if (KeyFieldName.trimmed().isEmpty())
        throw Exception(msg::SKeyFieldBlank);
}

// An empty handler has to be passed on as an empty event rather than wrapped: a lambda around it
// would count as set, and UpdateEmailCommand would then show an Email button with nothing to call.
void TzbvDocumentManager::SetEmailHandler(TMemberDocumentsEmailHandler Handler)
{
    if (!Handler) {
        SetOnEmailDocuments(nullptr);
        return;
    }
    SetOnEmailDocuments([Handler](TzbvDocumentManager *, const QStringList &Files,
                                  const QStringList &WebLinks) { Handler(Files, WebLinks); });
}

bool TzbvDocumentManager::AddFileToDocuments(const QString &CurrentFilePathAndName,
                                             const QString &NewFileName, const QString &FileType,
                                             const QString &Description)
{
    // False means just that the panel is closed or in folder mode, where no row can be written.
    // Once filing starts, problems come out as exceptions, so true means the file and its row are
    // both in place.
    if (!FActive || FStorageMode != smTable)
        return false;
    AddThisFileToCentralDocuments(CurrentFilePathAndName, NewFileName, FileType, Description);
    return true;
}

void TzbvDocumentManager::SetDocumentStorageDirectory(const QString &Value)
{
    // Other methods build targets by plain concatenation, such as the storage directory plus a
    // file name, so the final separator has to be guaranteed here.
    FDocumentStorageDirectory = WithTrailingSeparator(Value);
}

void TzbvDocumentManager::SetCentralDocuments(bool Value)
{
    FCentralDocuments = Value;
    SetupForMode();
}

void TzbvDocumentManager::SetStorageMode(TzbvStorageMode Value)
{
    FStorageMode = Value;
    SetupForMode();
}

void TzbvDocumentManager::SetAllowFileNameEdit(bool Value)
{
    FAllowFileNameEdit = Value;
    UpdateEditors();
}

// Applies the flag to the dataset, the grid and the buttons. Delete can only be switched off here:
// turning read-only off leaves it as it was, and UpdateFolderButtons enables it again once a file
// is selected.
void TzbvDocumentManager::SetReadOnly(bool Value)
{
    FReadOnly = Value;
    FDocumentTable->SetReadOnly(Value);
    FDocumentGrid->SetReadOnly(Value);
    // Scanning switched off is said when Scan is pressed, so the button does not follow it.
    ScanButton->SetEnabled(!Value && !FUseWebDocuments);
    AddButton->SetEnabled(!Value);
    DeleteButton->SetEnabled(!Value && DeleteButton->isEnabled());
    UpdateEditors();
}

// Locks the columns that identify a document while the rest of the row stays open. The user column
// stays read-only even without a lock, since TableBeforePost fills it. UpdateEditors has to come
// last, because for the path and file name it also weighs read-only mode and AllowFileNameEdit and
// so overrides what the loop has set.
void TzbvDocumentManager::SetTableRecordLock(bool Value)
{
    FTableRecordLock = Value;
    if (Value)
        DeleteButton->SetEnabled(false);
    for (const QString &name : {PathFieldName, DocumentFieldName, DateFieldName, UserFieldName})
        if (TField *field = DocField(name))
            field->SetReadOnly(Value || name == UserFieldName);
    UpdateEditors();
}

void TzbvDocumentManager::SetEmailEnabled(bool Value)
{
    FEmailEnabled = Value;
    UpdateEmailCommand();
}

void TzbvDocumentManager::SetOnEmailDocuments(TzbvDocEmailEvent Value)
{
    FOnEmailDocuments = std::move(Value);
    UpdateEmailCommand();
}

void TzbvDocumentManager::SetAllowMultiSelect(bool Value)
{
    FAllowMultiSelect = Value;
    const auto mode =
        Value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    FDocumentGrid->setSelectionMode(mode);
    FDocumentGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FDocumentFileListBox->setSelectionMode(mode);
}

void TzbvDocumentManager::SetScanSnap(bool Value)
{
    // Turning ScanSnap on while it is not allowed is an error; turning it off in that state is
    // silently ignored, and the flag changes only when AllowScanSnap is set.
    if (Value && !AllowScanSnap)
        throw Exception(msg::SAllowScanSnapFirst);
    if (AllowScanSnap)
        FScanSnap = Value;
}

// ---------------------------------------------------------------------------------------------
// Layout by mode

void TzbvDocumentManager::SetupForMode()
{
    const bool folder = FStorageMode == smFolder;
    ViewButton->SetVisible(true);
    AddButton->SetVisible(true);
    ScanButton->SetVisible(true);
    EditButton->SetVisible(!folder);
    DeleteButton->SetVisible(folder);
    RefreshButton->SetVisible(folder);
    FDocumentGrid->SetVisible(!folder);
    FDocumentNavigator->SetVisible(!folder);
    // Table mode hides everything that belongs to folder mode. The other way round, the file list
    // and notices are left alone, because which of them is shown depends on the current record and
    // is decided by InternalAfterScroll.
    if (!folder) {
        FDocumentFileListBox->setVisible(false);
        FNoDocsPanel->SetVisible(false);
        FNoKeyValuePanel->SetVisible(false);
    }
    PlaceEmailButton();
    UpdateEmailCommand();
}

void TzbvDocumentManager::PlaceEmailButton()
{
    // In folder mode Email goes after Refresh, using the gap between Delete and Refresh. With the
    // constructor's positions the gap is 310 - 250 - 50 = 10, so Email lands at 310 + 50 + 10 =
    // 370. In table mode Delete is hidden and Email takes its place at 250.
    if (FStorageMode == smFolder)
        EmailButton->SetLeft(
            RefreshButton->Left() + RefreshButton->Width() +
            (RefreshButton->Left() - DeleteButton->Left() - DeleteButton->Width()));
    else
        EmailButton->SetLeft(DeleteButton->Left());
}

void TzbvDocumentManager::SetActive(bool Value)
{
    // Closing leaves the hook on the host's dataset in place; AfterScrollIsHooked remembers it,
    // and the destructor removes it.
    if (!Value) {
        FDocumentTable->Close();
        FActive = false;
        return;
    }
    if (FStorageMode == smFolder) {
        TDataSet *master = MasterSource ? MasterSource->DataSet() : nullptr;
        // Hooked once only. A second pass would save the panel's own lambda as the prior handler,
        // and InternalAfterScroll would then call itself without end.
        if (master && !AfterScrollIsHooked) {
            FPriorAfterScroll = master->AfterScroll;
            master->AfterScroll = [this](TDataSet *DataSet) { InternalAfterScroll(DataSet); };
            FHookedMaster = master;
            AfterScrollIsHooked = true;
        }
        // Run once by hand, because the record the host already stands on brings no scroll event.
        // The host's own handler runs along with it when there is a dataset.
        InternalAfterScroll(master);
    } else {
        SetupDataComponents();
        RefreshDataSet();
    }
    if (FCentralDocuments || FStorageMode == smFolder)
        EnsureShellFileOp();
    // Set after the setup has succeeded, so a first opening that throws leaves the panel inactive
    // and AddFileToDocuments keeps answering false.
    FActive = true;
}

void TzbvDocumentManager::EnsureShellFileOp()
{
    // Made on first need and then kept, so the callers can ask for it freely. Settings changed on
    // it for one operation stay with the shared object, which is why such callers put them back.
    if (fShellFileOp)
        return;
    fShellFileOp = new TShellFileOp(this);
    fShellFileOp->setObjectName(QStringLiteral("ShellFileOp"));
    fShellFileOp->SetAnimate(true);
}

void TzbvDocumentManager::SetupDataComponents()
{
    // These names are joined into the SQL text, where a parameter cannot stand for a table or
    // column, so each must be a plain identifier before the query is built. The key's value does
    // travel as a parameter: for a key field ID the query reads "Select * from DOCUMENT Where ID =
    // :ID Order by FILE_NAME".
    for (const QString &name : {TableName, KeyFieldName, DocumentFieldName})
        if (!IsPlainIdentifier(name))
            throw Exception(msg::SKeyFieldBlank);
    FDocumentTable->Close();
    FDocumentTable->SQL().SetText(
        QStringLiteral("Select * from ") + TableName + QStringLiteral(" Where ") + KeyFieldName +
        QStringLiteral(" = :") + KeyFieldName + QStringLiteral(" Order by ") + DocumentFieldName);
    FDocumentTable->SetDatabaseName(DatabaseName);
    // SetActive can come here again, so the table is added to the list just once.
    if (FDocumentTable->TableList().Count() == 0)
        FDocumentTable->TableList().Add(TableName);
    FDocumentTable->QueryParams().Clear();
    if (MasterSource) {
        TDataSet *master = MasterSource->DataSet();
        TField *key = master ? master->FindField(KeyFieldName) : nullptr;
        // A host whose record is not loaded yet has no fields to check; the link binds the key
        // once the record opens.
        if (!key && (!master || master->Active()))
            throw Exception(msg::SKeyFieldBlank);
        FDocumentTable->SetPacketRecords(0);
        FDocumentTable->SetMasterSource(MasterSource);
        FDocumentTable->SetMasterFields(MasterFields.isEmpty() ? KeyFieldName : MasterFields);
        // The parameter carries the key column's own name, which the Where clause uses too. While
        // the host is still closed there is no field to take a type from, so the type is left
        // unknown.
        FDocumentTable->QueryParams().CreateParam(key ? key->DataType() : ftUnknown, KeyFieldName,
                                                  ptInput);
    } else {
        FDocumentTable->SetPacketRecords(1);
        FDocumentTable->SetMasterSource(nullptr);
        FDocumentTable->SetMasterFields(QString());
    }

    if (!TypeLookupTableName.isEmpty()) {
        if (!IsPlainIdentifier(TypeLookupTableName))
            throw Exception(msg::SKeyFieldBlank);
        FTypeLookupTable->Close();
        FTypeLookupTable->SQL().SetText(QStringLiteral("Select * from ") + TypeLookupTableName +
                                        QStringLiteral(" order by 1"));
        FTypeLookupTable->SetDatabaseName(DatabaseName);
        FTypeLookupTable->Open();
        FTypeFilter->clear();
        FTypeFilter->addItem(QStringLiteral("All"), QStringLiteral("ALL"));
        TField *description = FTypeLookupTable->FindField(QStringLiteral("DESCRIPTION"));
        // The query sorts by its first column, the code, while the user reads descriptions, so the
        // entries are collected and sorted again by caption. Where there is no DESCRIPTION column,
        // the code serves as its own caption.
        QList<QPair<QString, QString>> types;
        for (FTypeLookupTable->First(); !FTypeLookupTable->Eof(); FTypeLookupTable->Next()) {
            const QString code = FTypeLookupTable->Fields()[0]->AsString().trimmed();
            types.append({description ? description->AsString().trimmed() : code, code});
        }
        std::sort(types.begin(), types.end());
        for (const auto &[caption, code] : types)
            FTypeFilter->addItem(caption, code);
        FTypeFilter->setCurrentIndex(0);
        FTypeFilterLabel->SetVisible(true);
        FTypeFilter->SetVisible(true);
        // The navigator sits at 35 with a height of 20, so it ends at 55 and does not fit in the
        // 40 the constructor gave the panel. The larger height makes room for it.
        BottomPanel->SetHeight(ScaleInteger(60));
        // Makes way for the type filter, which now shows where the check box was. With the
        // constructor's numbers it moves to 10 + 200 + 20 = 230, beside the navigator, and 3 above
        // its top.
        FWebCheckBox->SetBounds(FDocumentNavigator->Left() + FDocumentNavigator->Width() + 20,
                                FDocumentNavigator->Top() - 3, 170, 25);
    }
}

// Offers only sort orders the table can carry out: a date, type or user column that is not in the
// result is passed on as an empty name. It looks fields up in the dataset, so the table must be
// open by the time it runs.
void TzbvDocumentManager::ChooseIndex()
{
    const auto has = [this](const QString &name) {
        return name.isEmpty() || !FDocumentTable->FindField(name) ? QString() : name;
    };
    const QString date = has(DateFieldName), type = has(TypeFieldName), user = has(UserFieldName);
    TIndexDefs &defs = FDocumentTable->IndexDefs();
    defs.Clear();
    for (const DocumentIndex &index : DocumentIndexes(KeyFieldName, date, type, user)) {
        TIndexDef &def = defs.Add(index.Name, index.Fields);
        def.DescFields = index.DescFields;
    }
    // A custom order is given as a list of fields instead of a named index, so it needs no
    // matching entry among the definitions above.
    if (SortType == dstCustom)
        FDocumentTable->SetIndexFieldNames(CustomIndexFields(IndexFieldNames, KeyFieldName, date));
    else
        FDocumentTable->SetIndexName(ChosenIndexName(SortType, date, type, user));
}

void TzbvDocumentManager::SetupGridColumns()
{
    DocumentColumnNames names{PathFieldName, DocumentFieldName, DescriptionFieldName,
                              DateFieldName, TypeFieldName,     UserFieldName};
    std::vector<DocumentColumn> columns =
        DocumentColumns(names, FCentralDocuments, AlwaysShowPathField, DisplayFields);
    // Columns the table lacks are left out, so a wrong extra line falls back to the standard set.
    std::erase_if(columns,
                  [this](const DocumentColumn &c) { return !FDocumentTable->FindField(c.Field); });
    // All fields are hidden first, so a column outside the chosen set cannot stay visible from the
    // dataset's own defaults or an earlier layout.
    const TFields &fields = FDocumentTable->Fields();
    for (int i = 0; i < fields.Count(); ++i)
        fields[i]->SetVisible(false);
    int position = 0;
    for (const DocumentColumn &column : columns) {
        TField *field = FDocumentTable->FindField(column.Field);
        field->SetVisible(true);
        field->SetDisplayLabel(column.Title);
        field->SetDisplayWidth(column.Width);
        // Columns are placed from left to right; because each one takes the next index, those
        // already placed keep their position while later ones move in behind them.
        field->SetIndex(position++);
    }
    // Delegates belong to column numbers, not to fields. After a new layout an old number may hold
    // another field, so all are cleared before the path, file name and type columns get theirs.
    for (int i = 0; i < FDocumentGrid->Model()->columnCount(); ++i)
        FDocumentGrid->setItemDelegateForColumn(i, nullptr);
    for (int i = 0; i < int(columns.size()) && i < FDocumentGrid->Model()->columnCount(); ++i) {
        const QString name = columns[size_t(i)].Field;
        if (name == PathFieldName || name == DocumentFieldName || name == TypeFieldName)
            FDocumentGrid->setItemDelegateForColumn(i, FCellEditors);
    }
    // Display widths are characters, as the grid's columns were sized.
    const int unit = FDocumentGrid->fontMetrics().averageCharWidth();
    // A width of 20 characters with an average character width of 7 pixels gives 140 pixels. The
    // second bound keeps the loop within the model in case it shows fewer columns than were asked
    // for.
    for (int i = 0; i < int(columns.size()) && i < FDocumentGrid->Model()->columnCount(); ++i)
        FDocumentGrid->setColumnWidth(i, columns[size_t(i)].Width * unit);
    // The host's hook runs after the standard layout, so its own changes to the grid win over the
    // titles and widths set above.
    if (BeforeRefreshGrid)
        BeforeRefreshGrid(FDocumentGrid);
    FDocumentGrid->viewport()->update();
}

// Reopens the table and puts back what a reopening loses. Opening makes the fields anew, so
// read-only flags, sort order and columns must all be applied after Open, while the generator type
// is set before it. The final call brings the buttons in line with the new rows.
void TzbvDocumentManager::RefreshDataSet()
{
    FDocumentTable->Close();
    if (FDocumentTable->TableList().Count() > 0)
        FDocumentTable->TableList()[0]->SetGeneratorType(GeneratorType);
    FDocumentTable->Open();
    if (TField *user = DocField(UserFieldName))
        user->SetReadOnly(true);
    ChooseIndex();
    SetupGridColumns();
    SetTableRecordLock(FTableRecordLock);
    DocumentSourceDataChange();
}

void TzbvDocumentManager::TypeFilterCloseUp()
{
    const QString value = FTypeFilter->currentData().toString();
    if (value == QLatin1String("ALL") || TypeFieldName.isEmpty()) {
        FDocumentTable->SetFiltered(false);
        return;
    }
    // QuotedStr puts the code in quotes and doubles any quote inside it, so a code with an
    // apostrophe does not end the filter text early.
    FDocumentTable->SetFilter(TypeFieldName + QStringLiteral(" = ") + QuotedStr(value));
    // Switched off and on again so that the rows are chosen anew even when a filter was already
    // active with another type.
    FDocumentTable->SetFiltered(false);
    FDocumentTable->SetFiltered(true);
}

// ---------------------------------------------------------------------------------------------
// Table-mode events and state

TField *TzbvDocumentManager::DocField(const QString &Name) const
{
    // Gives null for an empty name, a closed table or a column the table lacks. Optional columns
    // are handled by testing this result, so a table without, say, a description column still
    // works.
    return Name.isEmpty() || !FDocumentTable->Active() ? nullptr : FDocumentTable->FindField(Name);
}

// Writes a column that the user may not type in, by lifting its read-only flag for the one
// assignment. The row must already be in insert or edit state. A column the table does not have is
// skipped without an error.
void TzbvDocumentManager::SetDocText(const QString &Name, const QString &Value)
{
    TField *field = DocField(Name);
    if (!field)
        return;
    const bool readOnly = field->ReadOnly();
    field->SetReadOnly(false);
    field->SetAsString(Value);
    field->SetReadOnly(readOnly);
}

void TzbvDocumentManager::TableBeforePost(TDataSet *DataSet)
{
    TField *user = DocField(UserFieldName);
    // Stamps the user at every post, so after an edit the column names whoever saved last. The
    // flag is lifted for the assignment because RefreshDataSet keeps the column read-only.
    if (user && AutoStampUserName) {
        const bool readOnly = user->ReadOnly();
        user->SetReadOnly(false);
        user->SetAsString(DefaultUser);
        user->SetReadOnly(readOnly);
    }
    // Called after the stamp, so the host sees the row as it will be saved and may still change
    // it.
    if (BeforePost)
        BeforePost(DataSet);
}

void TzbvDocumentManager::TableBeforeDelete(TDataSet *DataSet)
{
    // Without central storage the rows point at the users' own files, so deleting a row leaves the
    // file alone.
    if (FCentralDocuments) {
        const QString path =
            DocField(PathFieldName) ? DocField(PathFieldName)->AsString() : QString();
        const QString file =
            DocField(DocumentFieldName) ? DocField(DocumentFieldName)->AsString() : QString();
        const QString full = WithTrailingSeparator(path) + file;
        // Only files the panel filed itself are removed: a row may point anywhere.
        const bool filed =
            sameFolder(path, FDocumentStorageDirectory) ||
            (!AlternativeDocumentsFolder.isEmpty() && sameFolder(path, AlternativeDocumentsFolder));
        // The question comes last in the chain, so the user is asked only when there is a file to
        // remove. A name with folder parts is refused, since joined to the storage path it could
        // lead elsewhere. Answering No keeps the file, but the row is still deleted.
        if (filed && IsPlainFileName(file) && QFileInfo(full).isFile() &&
            MessageDlg(msg::SRemoveActualFile, mtConfirmation, mbYesNo) == mrYes) {
            EnsureShellFileOp();
            fShellFileOp->AddTarget(full);
            fShellFileOp->RecycleFiles();
        }
    }
    if (BeforeDelete)
        BeforeDelete(DataSet);
}

void TzbvDocumentManager::DocumentSourceDataChange()
{
    // The data source also reports changes in folder mode, where the buttons follow the file list
    // instead.
    if (FStorageMode != smTable)
        return;
    const bool rows = FDocumentTable->Active() && !FDocumentTable->IsEmpty();
    ViewButton->SetEnabled(rows);
    UpdateEditors();
    UpdateEmailCommand();
}

void TzbvDocumentManager::UpdateEditors()
{
    EditButton->SetEnabled(!FTableRecordLock && !FReadOnly);
    // The file and path are typed in the grid only where file names may be edited.
    const bool namesEditable = !FTableRecordLock && !FReadOnly && FAllowFileNameEdit;
    // The read-only flag governs typing in the grid. The panel's own commands write the same
    // columns through SetDocText, which lifts it for a moment.
    for (const QString &name : {PathFieldName, DocumentFieldName})
        if (TField *field = DocField(name))
            field->SetReadOnly(!namesEditable);
    const bool deletable = !FTableRecordLock && !FReadOnly;
    // The navigator may have no button of this kind, so the pointer is tested before use.
    if (FDocumentNavigator->Button(nbDelete))
        FDocumentNavigator->Button(nbDelete)->setVisible(deletable);
    FDocumentTable->SetDeleteOK(!FTableRecordLock);
}

void TzbvDocumentManager::UpdateEmailCommand()
{
    // Both conditions are needed: the host must have switched e-mail on and must have given a
    // handler. While either is missing, the button and the menu entry are hidden rather than just
    // greyed.
    const bool canShow = FEmailEnabled && bool(FOnEmailDocuments);
    bool something = false;
    if (FStorageMode == smFolder)
        something = FDocumentFileListBox->isVisible() && FDocumentFileListBox->currentItem() &&
                    !NoKeyValueShowing();
    else
        something = FDocumentTable->Active() && !FDocumentTable->IsEmpty();
    EmailButton->SetVisible(canShow);
    EmailButton->SetEnabled(canShow && something);
    EmailMenuItem->setVisible(canShow);
    EmailMenuItem->setEnabled(canShow && something);
}

// ---------------------------------------------------------------------------------------------
// Folder mode

std::optional<QString> TzbvDocumentManager::MasterFieldText(const QString &FieldName) const
{
    // An absent value means there is no host dataset, it is closed, or it lacks the field. That
    // differs from a field that is there but empty, which gives an empty string.
    TDataSet *master = MasterSource ? MasterSource->DataSet() : nullptr;
    TField *field = master && master->Active() ? master->FindField(FieldName) : nullptr;
    if (!field)
        return std::nullopt;
    return field->AsString();
}

QString TzbvDocumentManager::FolderNameOfRecord() const
{
    QString name;
    if (OnGetDocumentFolderName) {
        // An empty answer means no folder: the storage folder itself is never a record folder.
        OnGetDocumentFolderName(name);
    } else {
        name = MasterFieldText(KeyFieldName).value_or(QString());
    }
    return name.trimmed();
}

bool TzbvDocumentManager::NoKeyValueShowing() const
{
    // isHidden tells whether the notice was switched off explicitly. isVisible would also be false
    // while the surrounding window has not been shown yet, and the panel would then seem to have a
    // key it lacks.
    return !FNoKeyValuePanel->isHidden();
}

bool TzbvDocumentManager::NoDocsShowing() const
{
    return !FNoDocsPanel->isHidden();
}

void TzbvDocumentManager::InternalAfterScroll(TDataSet *DataSet)
{
    // The host's earlier handler runs first, so any changes it makes to the record are seen below.
    // A null dataset means the call came from the panel itself, without a scroll, and the host's
    // handler is then left out.
    if (FPriorAfterScroll && DataSet)
        FPriorAfterScroll(DataSet);
    const QString name = FolderNameOfRecord();
    // An empty value or "0" counts as a record without a key, and a value with folder parts is
    // refused, since the folder must lie directly under the storage directory. With storage
    // "/srv/docs/" and key "1042" the target is "/srv/docs/1042".
    if (!name.isEmpty() && name != QLatin1String("0") && IsPlainFileName(name)) {
        FNoKeyValuePanel->SetVisible(false);
        FTargetFolder = FDocumentStorageDirectory + name;
        const bool exists = QFileInfo(FTargetFolder).isDir();
        // A missing folder is not created here: looking at a record shows the notice, and
        // AddMeAFile makes the folder when the first file is added.
        FNoDocsPanel->SetVisible(!exists);
        FDocumentFileListBox->setVisible(exists);
        if (exists)
            RefreshListBox();
    } else {
        // Cleared so that commands which test for an empty target cannot act on the folder of the
        // record shown before.
        FTargetFolder.clear();
        FNoKeyValuePanel->SetCaption(name.isEmpty() || name == QLatin1String("0")
                                         ? msg::MissingKeyText(KeyFieldName)
                                         : msg::SBadFolderName + name);
        FNoKeyValuePanel->SetVisible(true);
        FNoDocsPanel->SetVisible(false);
        FDocumentFileListBox->setVisible(false);
    }
    UpdateFolderButtons();
}

void TzbvDocumentManager::UpdateFolderButtons()
{
    if (FStorageMode != smFolder)
        return;
    const bool noKey = NoKeyValueShowing();
    const bool selected =
        !FDocumentFileListBox->isHidden() && FDocumentFileListBox->currentItem() && !noKey;
    // Add needs just a key value, not an existing folder, because adding creates it. View and
    // Delete also need a current file in a list that is shown.
    AddButton->SetEnabled(!FReadOnly && !noKey);
    ViewButton->SetEnabled(selected);
    DeleteButton->SetEnabled(selected && !FReadOnly);
    RefreshButton->SetEnabled(true);
    UpdateEmailCommand();
}

void TzbvDocumentManager::RefreshListBox()
{
    if (FStorageMode != smFolder)
        return;
    FDocumentFileListBox->clear();
    if (!FTargetFolder.isEmpty() && QFileInfo(FTargetFolder).isDir()) {
        // Files only, so the Deleted subfolder that DeleteDocument fills does not show up in the
        // list.
        const QStringList files =
            QDir(FTargetFolder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        FDocumentFileListBox->addItems(files);
        // Makes the first file current, so that View and Delete have a file to act on at once. An
        // empty folder leaves no current item, and UpdateFolderButtons then disables both.
        if (!files.isEmpty())
            FDocumentFileListBox->setCurrentRow(0);
        FDocumentFileListBox->setVisible(true);
        FNoDocsPanel->SetVisible(false);
    }
    UpdateFolderButtons();
}

// ---------------------------------------------------------------------------------------------
// Naming

QString TzbvDocumentManager::DocumentNamePrefix()
{
    // The host's hook replaces the built-in prefix completely, even when it leaves the text empty.
    if (OnGetDocumentNamePrefix) {
        QString prefix;
        OnGetDocumentNamePrefix(prefix);
        return prefix;
    }
    return BuiltInNamePrefix(
        KeyFieldName, property("Tag").toInt(), SkipPrefix,
        [this](const QString &name) { return MasterFieldText(name); }, FileNameLength);
}

QString TzbvDocumentManager::DocumentStoragePath() const
{
    // The place where a new file would go: the record's own folder in folder mode, the shared
    // storage folder in table mode.
    const QString path =
        (FStorageMode == smFolder ? FTargetFolder : FDocumentStorageDirectory).trimmed();
    return WithTrailingSeparator(path);
}

QString TzbvDocumentManager::GetNewFileNameFromUser(const QString &DefaultName,
                                                    bool ForcePDFExtension, QString &Description,
                                                    QString &TypeCode)
{
    // Asks for name, type and description and returns a name ready for filing. Cancel and an empty
    // name leave through Abort, so callers need no test for "no name": whatever they do next runs
    // only with a usable one.
    auto *dialog = TForm::Create<TDocumentFileNameDlg>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->FileNameLength = FileNameLength;
    dialog->OriginalFileNameLabel->SetCaption(DefaultName);
    dialog->OriginalFileNameLabel->SetVisible(!DefaultName.isEmpty());
    dialog->OriginalFileNameCaption->SetVisible(!DefaultName.isEmpty());
    const bool types = FTypeLookupTable->Active();
    dialog->DocTypeLabel->SetVisible(types);
    dialog->DocTypeLookupCombo->SetVisible(types);
    if (types)
        FillTypeCombo(dialog->DocTypeLookupCombo, FTypeLookupTable);
    dialog->DocNamePrefix = DocumentNamePrefix();

    QString name = QFileInfo(DefaultName).fileName();
    if (ForcePDFExtension) {
        dialog->DocExtension = QStringLiteral(".pdf");
    } else {
        // Just the last suffix is set aside: "report.final.pdf" gives the extension ".pdf" and the
        // stem "report.final". The dialog then works on the stem, and the extension is put back
        // after it closes.
        const QString suffix = QFileInfo(name).suffix();
        dialog->DocExtension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
        name.chop(dialog->DocExtension.size());
    }
    QString proposal;
    if (!name.isEmpty()) {
        // A name that came with the file takes precedence, so the dialog is told not to propose
        // one from the type.
        dialog->ProposeNameFromType = false;
        // Trimming takes away the joining space when the prefix is empty, so " scan" becomes
        // "scan".
        proposal = (dialog->DocNamePrefix + QLatin1Char(' ') + name).trimmed();
    }
    dialog->DocumentStoragePath = DocumentStoragePath();
    dialog->DirectoryPresent = QFileInfo(dialog->DocumentStoragePath).isDir();
    if (property("Tag").toInt() == 134 && name.isEmpty())
        proposal = dialog->DocNamePrefix;
    if (!proposal.isEmpty()) {
        // The extension counts towards the limit, so its room is kept free: with a limit of 60 and
        // ".pdf" the stem is cut to 56 characters. The result is then made unique before the user
        // sees it.
        proposal =
            CleanFileName(proposal, FileNameLength - int(dialog->DocExtension.size())).trimmed();
        dialog->DocNameEdit->SetText(dialog->GetMeUniqueFileName(proposal));
    }
    if (dialog->ShowModal() != mrOk)
        Abort();
    QString result = dialog->DocNameEdit->Text().trimmed();
    if (result.isEmpty()) {
        ShowMessage(msg::SInvalidFilename);
        Abort();
    }
    TypeCode = ChosenTypeCode(dialog->DocTypeLookupCombo);
    Description = dialog->DocDescriptionEdit->Text().trimmed();
    const QString ext = QFileInfo(result).suffix();
    // The extension is added unless the typed name already ends in it, in any case. With ".pdf",
    // "letter" becomes "letter.pdf", "letter.PDF" stays as typed, and "plan v1.2" becomes "plan
    // v1.2.pdf", since its suffix is "2".
    if (QLatin1Char('.') + ext != dialog->DocExtension &&
        (QLatin1Char('.') + ext).compare(dialog->DocExtension, Qt::CaseInsensitive) != 0)
        result += dialog->DocExtension;
    // Tested on the finished name, after the extension is added, because the user may have typed
    // folder parts or characters a file name cannot hold.
    if (!IsPlainFileName(result))
        throw Exception(msg::SBadFileName + result);
    return result;
}

void TzbvDocumentManager::ChooseDocumentFolder()
{
    // With no alternative folder there is no choice to make, and callers can go through here
    // without a dialog appearing.
    if (AlternativeDocumentsFolder.isEmpty())
        return;
    // The two original folders are remembered at the first call, because the choice below
    // overwrites the current storage directory. Without them, choosing the alternative once would
    // lose the way back.
    if (fOriginalDocumentsDirectory.isEmpty()) {
        fOriginalDocumentsDirectory = FDocumentStorageDirectory;
        fOriginalAlternateDirectory = WithTrailingSeparator(AlternativeDocumentsFolder);
        fLastSelectedDocDirectory = FDocumentStorageDirectory;
    }
    auto *dialog = TForm::Create<TDocumentFolderSelectionDlg>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->rbTargetDirectory->SetCaption(fOriginalDocumentsDirectory);
    dialog->rbAlternate->SetCaption(fOriginalAlternateDirectory);
    const bool alternate = !sameFolder(fLastSelectedDocDirectory, fOriginalDocumentsDirectory);
    dialog->rbAlternate->SetChecked(alternate);
    dialog->rbTargetDirectory->SetChecked(!alternate);
    dialog->ShowModal();
    fLastSelectedDocDirectory = dialog->rbAlternate->isChecked() ? fOriginalAlternateDirectory
                                                                 : fOriginalDocumentsDirectory;
    if (!sameFolder(fLastSelectedDocDirectory, FDocumentStorageDirectory))
        SetDocumentStorageDirectory(fLastSelectedDocDirectory);
}

// ---------------------------------------------------------------------------------------------
// Filing

void TzbvDocumentManager::FillNewRow(const QString &Path, const QString &Name,
                                     const QString &TypeCode, const QString &Description)
{
    // The row must already be in insert state; this fills it but does not post, which lets
    // AddMeAWebFile leave the row open for the user.
    SetDocText(PathFieldName, Path);
    SetDocText(DocumentFieldName, Name);
    if (TField *date = DocField(DateFieldName)) {
        // A record lock makes the date column read-only, yet a new row still needs its date, so
        // the flag is lifted for this one assignment.
        const bool readOnly = date->ReadOnly();
        date->SetReadOnly(false);
        date->SetAsDateTime(TDateTime::fromDate(QDate::currentDate()));
        date->SetReadOnly(readOnly);
    }
    // An empty type falls back to the panel's default. If that is empty too, the column is not
    // written and keeps whatever the dataset gave the new row.
    const QString type = TypeCode.isEmpty() ? DefaultTypeCode : TypeCode;
    if (!type.isEmpty())
        SetDocText(TypeFieldName, type);
    if (!Description.isEmpty())
        SetDocText(DescriptionFieldName, Description);
}

void TzbvDocumentManager::InsertDocumentRow(const QString &Path, const QString &Name,
                                            const QString &TypeCode, const QString &Description)
{
    FDocumentTable->Insert();
    try {
        FillNewRow(Path, Name, TypeCode, Description);
        FDocumentTable->Post();
    } catch (...) {
        // A post that fails leaves the row in insert state. It is cancelled here, or a half-filled
        // row would stay in the grid and be posted by the next move. The exception goes on, so the
        // caller can undo its file.
        if (FDocumentTable->State() == dsInsert)
            FDocumentTable->Cancel();
        throw;
    }
    // A row just added may be deleted again, even where the record lock had taken that away; the
    // next UpdateEditors brings the usual rules back.
    if (FDocumentNavigator->Button(nbDelete))
        FDocumentNavigator->Button(nbDelete)->setVisible(true);
    FDocumentTable->SetDeleteOK(true);
}

void TzbvDocumentManager::AddMeAFile(const QString &ThisFileName, bool RemoveOldFile,
                                     const QString &OverrideCentralDocsDirectory, bool DoSetFocus,
                                     const QString &FileDescription, const QString &FileType)
{
    const QFileInfo source(ThisFileName);
    const QString name = source.fileName();
    // Folder mode keeps no rows, so the description, the type and the override directory play no
    // part on this path: the file's presence in the folder is the whole record.
    if (FStorageMode == smFolder) {
        if (NoKeyValueShowing() || FTargetFolder.isEmpty())
            throw Exception(msg::SFolderValueMissing);
        const QString folder = FTargetFolder;
        if (!QFileInfo(folder).isDir()) {
            // A plain file standing where the record's folder must be blocks its creation, so it
            // is removed first. If that fails, the exception comes before anything is copied.
            if (QFileInfo::exists(folder) && !QFile::remove(folder))
                throw Exception(msg::SCannotDeleteFile + folder + msg::SErrorMessage +
                                QStringLiteral("access denied"));
            if (!QDir().mkpath(folder))
                throw Exception(msg::SCannotCreateFolder + folder + msg::SErrorMessage +
                                msg::SUnableToCreateFolder);
            // The folder now exists, so the "no documents" notice must give way to the list. Null
            // is passed because the host has not scrolled and its own handler should not run
            // again.
            InternalAfterScroll(nullptr);
        }
        EnsureShellFileOp();
        fShellFileOp->AddTarget(ThisFileName);
        RemoveOldFile ? fShellFileOp->MoveFiles(folder) : fShellFileOp->CopyFiles(folder);
        RefreshListBox();
        return;
    }
    if (!FDocumentTable->Active())
        throw Exception(msg::SCouldNotAddFile);
    if (FCentralDocuments) {
        const QString destination = OverrideCentralDocsDirectory.isEmpty()
                                        ? FDocumentStorageDirectory
                                        : WithTrailingSeparator(OverrideCentralDocsDirectory);
        const QString target = destination + name;
        // Noted before the copy, because afterwards a file that was already there cannot be told
        // from the new one, and the undo below must not delete a document that existed before.
        const bool existed = QFileInfo::exists(target);
        if (!PlaceInStorage(ThisFileName, destination, RemoveOldFile)) {
            MessageDlg(msg::SCouldNotAddFile, mtError, TMsgDlgButtons(mbOK));
            return;
        }
        try {
            InsertDocumentRow(destination, name, FileType, FileDescription);
        } catch (...) {
            // No file without its row: undo what the copy or move did.
            if (RemoveOldFile)
                QFile::rename(target, ThisFileName);
            else if (!existed)
                QFile::remove(target);
            throw;
        }
    } else {
        // Without central storage the row points at the file where it lies. Nothing is copied or
        // moved, so RemoveOldFile has no effect here.
        InsertDocumentRow(WithTrailingSeparator(source.absolutePath()), name, FileType,
                          FileDescription);
    }
    if (DoSetFocus && FDocumentGrid->isVisible())
        FDocumentGrid->SetFocus();
}

void TzbvDocumentManager::CopyThisFileToCentralDocuments(QIODevice &Source,
                                                         const QString &NewFileName,
                                                         const QString &MyFileType,
                                                         const QString &MyFileDescription)
{
    if (!IsPlainFileName(NewFileName))
        throw Exception(msg::SBadFileName + NewFileName);
    // Kept in the member so that the host can learn the name under which the last document was
    // filed.
    FileName = NewFileName;
    const QString target = FDocumentStorageDirectory + NewFileName;
    QFile out(target);
    // Made new: another workstation's file of the same name is never replaced.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw Exception(out.errorString() + QStringLiteral(": ") + target);
    // Closes and removes the part already written before throwing. Otherwise a cut-off file would
    // stay in storage and occupy the name.
    const auto fail = [&out](const QString &reason) {
        out.close();
        out.remove();
        throw Exception(reason);
    };
    // Copies in blocks of 64 KB, so size is no limit. An empty block before the end of the source
    // means a read error, not a finished file, and must not pass as a complete copy.
    while (!Source.atEnd()) {
        const QByteArray block = Source.read(65536);
        if (block.isEmpty() && !Source.atEnd())
            fail(Source.errorString());
        if (out.write(block) != block.size())
            fail(out.errorString());
    }
    // Written data may still sit in a buffer, so a full disk can show only here. The row is added
    // after this point, when the whole file has been handed over.
    if (!out.flush())
        fail(out.errorString());
    out.close();
    try {
        InsertDocumentRow(FDocumentStorageDirectory, NewFileName, MyFileType, MyFileDescription);
    } catch (...) {
        QFile::remove(target);
        throw;
    }
}

void TzbvDocumentManager::AddThisFileToCentralDocuments(const QString &CurrentFilePathAndName,
                                                        const QString &NewFileName,
                                                        const QString &MyFileType,
                                                        const QString &MyDescription)
{
    // The folder is chosen first, because FilingName below looks for a name in whichever folder is
    // current.
    ChooseDocumentFolder();
    if (CurrentFilePathAndName.isEmpty())
        throw Exception(msg::SNoSourceFileName);
    if (!QFileInfo(CurrentFilePathAndName).isFile())
        throw Exception(msg::SSourceFileMissing + CurrentFilePathAndName);
    // Folder parts in a given name are dropped, so "in/a.pdf" is filed as "a.pdf". Without a new
    // name the file keeps its own.
    const QString name =
        QFileInfo(NewFileName.isEmpty() ? CurrentFilePathAndName : NewFileName).fileName();
    if (!IsPlainFileName(name))
        throw Exception(msg::SBadFileName + name);
    // Another workstation could take the name between this line and the copy. Opening the target
    // as a new file then fails instead of overwriting it.
    const QString free = FilingName(FDocumentStorageDirectory, name);
    QFile in(CurrentFilePathAndName);
    if (!in.open(QIODevice::ReadOnly))
        throw Exception(in.errorString() + QStringLiteral(": ") + CurrentFilePathAndName);
    CopyThisFileToCentralDocuments(in, free, MyFileType, MyDescription);
}

void TzbvDocumentManager::MoveThisFile()
{
    if (AlternativeDocumentsFolder.isEmpty())
        throw Exception(msg::SNoAlternativeFolder);
    if (!FDocumentTable->Active() || FDocumentTable->IsEmpty())
        throw Exception(msg::SNoFilePresent);
    const QString path = DocField(PathFieldName)->AsString();
    const QString file = DocField(DocumentFieldName)->AsString();
    const QString storage = FDocumentStorageDirectory;
    const QString alternate = WithTrailingSeparator(AlternativeDocumentsFolder);
    QString source, destination;
    // The file goes to whichever of the two folders it is not in. A path that is neither is
    // refused, because the panel did not choose that place and does not move files out of it.
    if (sameFolder(path, storage)) {
        source = storage;
        destination = alternate;
    } else if (sameFolder(path, alternate)) {
        source = alternate;
        destination = storage;
    } else {
        throw Exception(msg::SSourceNotStandard);
    }
    if (!IsPlainFileName(file))
        throw Exception(msg::SBadFileName + file);
    if (MessageDlg(msg::MoveQuestion(file, source, destination), mtConfirmation, mbYesNo) != mrYes)
        return;
    if (QFileInfo::exists(destination + file))
        ShowMessage(msg::SDestinationExists);
    else
        QFile::copy(source + file, destination + file);
    // After a failed copy there is nothing at the destination, so the row and the source are left
    // as they were.
    if (!QFileInfo::exists(destination + file))
        return;
    if (FDocumentTable->State() == dsBrowse)
        FDocumentTable->Edit();
    SetDocText(PathFieldName, destination);
    // Posted before the source is recycled: if the post fails, the row still names the old place
    // and the file is still there.
    FDocumentTable->Post();
    EnsureShellFileOp();
    // The move already asked; the source goes without a second question, this time only.
    const bool asked = fShellFileOp->NoConfirmation();
    fShellFileOp->SetNoConfirmation(true);
    fShellFileOp->AddTarget(source + file);
    fShellFileOp->RecycleFiles();
    fShellFileOp->SetNoConfirmation(asked);
}

// ---------------------------------------------------------------------------------------------
// Commands

void TzbvDocumentManager::AddRecords()
{
    // Web documents need an address typed in rather than a file, so the folder question and the
    // file dialog are passed over.
    if (FUseWebDocuments) {
        auto *dialog = TForm::Create<TzbvAddWebRecordForm>(nullptr);
        const th::FormGuard guard(dialog);
        const bool types = FTypeLookupTable->Active();
        dialog->DocTypeLabel->SetVisible(types);
        dialog->DocTypeLookupCombo->SetVisible(types);
        if (types)
            FillTypeCombo(dialog->DocTypeLookupCombo, FTypeLookupTable);
        if (dialog->ShowModal() == mrOk)
            AddMeAWebFile(ChosenTypeCode(dialog->DocTypeLookupCombo),
                          dialog->DocumentNameEdit->Text(), dialog->WebAddressEdit->Text(),
                          dialog->DocumentDescriptionEdit->Text());
        return;
    }
    ChooseDocumentFolder();
    const QStringList files = Prompts().chooseOpenFiles(QStringLiteral("Select Documents"),
                                                        DocumentSearchDirectory, SAllFilesFilter);
    bool skipped = false;
    for (const QString &file : files) {
        // A name longer than the limit is skipped rather than shortened, and the rest of the
        // selection is still added. One message after the loop covers all skipped files, however
        // many there were.
        if (QFileInfo(file).fileName().size() > FileNameLength) {
            skipped = true;
            continue;
        }
        AddMeAFile(file, false, QString(), true);
    }
    if (skipped)
        ShowMessage(msg::NamesTooLong(FileNameLength));
}

void TzbvDocumentManager::ToggleWebDocuments(bool On)
{
    FUseWebDocuments = On;
    AddButton->SetHint(On ? QStringLiteral("Add a web document") : SAddHint);
    ScanButton->SetEnabled(!On && !FReadOnly);
}

void TzbvDocumentManager::AddMeAWebFile(const QString &TypeCode, const QString &Name,
                                        const QString &Address, const QString &Description)
{
    // Left in insert state: the user posts it, or the next move of the list does.
    FDocumentTable->Insert();
    // The address goes into the path column and the title into the file name column. Later
    // commands recognise such a row by its path alone, through IsWebPath.
    FillNewRow(Address, Name, TypeCode, Description);
}

void TzbvDocumentManager::EditRecord()
{
    if (!FDocumentTable->Active() || FDocumentTable->IsEmpty())
        return;
    const QString path = DocField(PathFieldName) ? DocField(PathFieldName)->AsString() : QString();
    if (IsWebPath(path)) {
        auto *dialog = TForm::Create<TzbvAddWebRecordForm>(nullptr);
        const th::FormGuard guard(dialog);
        dialog->SetCaption(QStringLiteral("Edit web document record"));
        const bool types = FTypeLookupTable->Active();
        dialog->DocTypeLabel->SetVisible(types);
        dialog->DocTypeLookupCombo->SetVisible(types);
        if (types) {
            FillTypeCombo(dialog->DocTypeLookupCombo, FTypeLookupTable);
            if (TField *type = DocField(TypeFieldName))
                ChooseTypeCode(dialog->DocTypeLookupCombo, type->AsString());
        }
        dialog->DocumentNameEdit->SetText(DocField(DocumentFieldName)->AsString());
        if (TField *description = DocField(DescriptionFieldName))
            dialog->DocumentDescriptionEdit->SetText(description->AsString());
        dialog->WebAddressEdit->SetText(path);
        if (dialog->ShowModal() != mrOk)
            return;
        // Edit starts only after OK, so a cancelled dialog leaves the row untouched and in browse
        // state.
        FDocumentTable->Edit();
        SetDocText(DocumentFieldName, dialog->DocumentNameEdit->Text());
        SetDocText(PathFieldName, dialog->WebAddressEdit->Text());
        if (DocField(TypeFieldName))
            SetDocText(TypeFieldName, ChosenTypeCode(dialog->DocTypeLookupCombo));
        if (DocField(DescriptionFieldName))
            SetDocText(DescriptionFieldName, dialog->DocumentDescriptionEdit->Text());
        FDocumentTable->Post();
        return;
    }
    const QString chosen = Prompts().chooseOpenFile(QStringLiteral("Edit Document Name and Path"),
                                                    DocumentSearchDirectory, SAllFilesFilter);
    if (!chosen.isEmpty())
        PointRowAt(chosen);
}

void TzbvDocumentManager::EditFileClick()
{
    if (!FDocumentTable->Active() || FDocumentTable->IsEmpty())
        return;
    const QString path = DocField(PathFieldName)->AsString();
    // Starts the dialog where the document lies now. A web address or an empty path is no folder
    // to start from, so the configured search directory is used instead.
    const QString start = !path.isEmpty() && !IsWebPath(path) ? path : DocumentSearchDirectory;
    const QString chosen = Prompts().chooseOpenFile(QStringLiteral("Edit Document Name and Path"),
                                                    start, SAllFilesFilter);
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    // Checked before PointRowAt, which may copy the file into storage first; a name that does not
    // fit is refused without leaving a copy behind.
    if (QFileInfo(chosen).fileName().size() > FileNameLength)
        throw Exception(msg::NameTooLong(FileNameLength));
    PointRowAt(chosen);
}

// Reports whether the source's content now stands at the destination under its own name. An
// operation that was not aborted is not proof enough, because the user may have declined to
// overwrite a file of the same name.
bool TzbvDocumentManager::PlaceInStorage(const QString &Source, const QString &Destination,
                                         bool Move)
{
    const QString target = Destination + QFileInfo(Source).fileName();
    const bool existed = QFileInfo::exists(target);
    // Taken before the operation, since a move leaves no source to read. Hashing is done just when
    // the target already exists; otherwise the target's presence alone answers the question.
    const QByteArray sourceHash = existed ? fileHash(Source) : QByteArray();
    EnsureShellFileOp();
    fShellFileOp->AddTarget(Source);
    const bool aborted =
        Move ? fShellFileOp->MoveFiles(Destination) : fShellFileOp->CopyFiles(Destination);
    // A file of that name that the user chose to keep is not the new document.
    return !aborted && QFileInfo(target).isFile() && (!existed || fileHash(target) == sourceHash);
}

void TzbvDocumentManager::PointRowAt(const QString &ChosenFile)
{
    const QFileInfo info(ChosenFile);
    QString folder = WithTrailingSeparator(info.absolutePath());
    // With central storage the chosen file is copied in first and the row then names the copy. If
    // the copy fails, the exception comes before the row is touched.
    if (FCentralDocuments) {
        folder = FDocumentStorageDirectory;
        if (!PlaceInStorage(ChosenFile, folder, false))
            throw Exception(msg::SCouldNotAddFile);
    }
    if (FDocumentTable->State() == dsBrowse)
        FDocumentTable->Edit();
    SetDocText(PathFieldName, folder);
    SetDocText(DocumentFieldName, info.fileName());
    FDocumentTable->Post();
}

QString TzbvDocumentManager::FullDocumentName(const QString &Path, const QString &File) const
{
    // A web row holds its whole address in the path, so the file name, which is just a title
    // there, is not appended. An empty path stands for the storage folder.
    if (IsWebPath(Path, true))
        return Path;
    const QString folder = Path.isEmpty() ? FDocumentStorageDirectory : Path;
    return WithTrailingSeparator(folder) + File;
}

void TzbvDocumentManager::ViewRecord()
{
    QString full;
    bool web = false;
    if (FStorageMode == smFolder) {
        QListWidgetItem *item = FDocumentFileListBox->currentItem();
        if (!item || FTargetFolder.isEmpty())
            return;
        full = QDir(FTargetFolder).filePath(item->text());
    } else {
        if (!FDocumentTable->Active() || FDocumentTable->IsEmpty())
            return;
        const QString path = DocField(PathFieldName)->AsString();
        web = IsWebPath(path);
        full = web ? path
                   : WithTrailingSeparator(path.isEmpty() ? FDocumentStorageDirectory : path) +
                         DocField(DocumentFieldName)->AsString();
    }
    // A web address cannot be looked up on disk, so it goes straight to the shell. A file is
    // tested first, so that the user gets a message with the full name.
    if (web || QFileInfo(full).isFile())
        OpenOrPrintFile(full, QStringLiteral("open"), QString());
    else
        throw Exception(msg::FileDoesNotExist(full));
}

// The conditions are checked before the scanner starts, so that pages are not scanned with nowhere
// to go. The scan then passes through a temporary file that is named, moved into storage and
// recorded by AddMeAFile.
void TzbvDocumentManager::DoScan()
{
    if (FStorageMode == smFolder && NoKeyValueShowing())
        throw Exception(msg::SRecordRequiresValue.arg(KeyFieldName));
    if (!ScanningEnabled)
        throw Exception(msg::SScanningNotEnabled);
    if (!((FCentralDocuments || FStorageMode == smFolder) && !DocumentStoragePath().isEmpty()))
        throw Exception(CentralDocsAlert.isEmpty() ? msg::SScanNeedsCentralStorage
                                                   : CentralDocsAlert.join(QLatin1Char('\n')));
    const QString scanned =
        FScanSnap ? GetMeAScanSnapDocument()
                  : GetMeAScannedDocument(DatabaseName, AllowColorScanning, SilentMode, this);
    // An empty name means that no document came out of the scan, and the command ends without a
    // message.
    if (scanned.isEmpty())
        return;
    QString description, typeCode, name = SilentModeFileName;
    if (!SilentMode)
        name = GetNewFileNameFromUser(QString(), true, description, typeCode);
    // Renamed where it lies, because AddMeAFile files a document under its own name. Being passed
    // true there, it moves the scan instead of leaving a second copy behind.
    const QString renamed = QFileInfo(scanned).dir().filePath(name);
    EnsureShellFileOp();
    fShellFileOp->AddTarget(scanned);
    fShellFileOp->RenameFiles(renamed);
    AddMeAFile(renamed, true, QString(), true, description, typeCode);
}

QString TzbvDocumentManager::GetMeAScanSnapDocument()
{
    QString result;
    try {
        TSaneDevice device(FindSaneDevice(QStringLiteral("ScanSnap")));
        device.SetDuplex(true);
        int dotsPerInch = 0;
        QList<QImage> pages = device.Acquire({}, dotsPerInch);
        // The resolution is stored in each page so that the PDF gets the paper's real size: 2550
        // pixels at 300 dots per inch are 8.5 inches.
        for (QImage &page : pages)
            SetPageDotsPerInch(page, dotsPerInch);
        if (!pages.isEmpty()) {
            result = NewScanFileName();
            WriteScanPdf(pages, result);
        }
    } catch (const Exception &) {
        throw Exception(msg::SScanSnapConfigurationError);
    }
    return result;
}

void TzbvDocumentManager::OpenFileLocationMenuClick()
{
    QString folder;
    if (FStorageMode == smFolder) {
        folder = FTargetFolder;
    } else {
        if (!FDocumentTable->Active() || FDocumentTable->IsEmpty())
            return;
        const QString path = DocField(PathFieldName)->AsString();
        // A web row has no folder to open, so the command does nothing, just as it does for a
        // folder that no longer exists.
        if (IsWebPath(path))
            return;
        folder = path.isEmpty() ? FDocumentStorageDirectory : path;
    }
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        OpenOrPrintFile(folder, QStringLiteral("open"), QString());
}

void TzbvDocumentManager::DeleteDocument()
{
    if (FStorageMode != smFolder)
        return;
    QListWidgetItem *item = FDocumentFileListBox->currentItem();
    if (!item || FTargetFolder.isEmpty())
        return;
    // Deleting means moving into a Deleted subfolder of the record's own folder, so the document
    // can be fetched back by hand. The subfolder is made on first use through AutoMakeDir, which
    // is switched on for this operation and then put back.
    const QString deleted = QDir(FTargetFolder).filePath(QStringLiteral("Deleted"));
    EnsureShellFileOp();
    const bool autoMake = fShellFileOp->AutoMakeDir();
    fShellFileOp->SetAutoMakeDir(true);
    fShellFileOp->AddTarget(QDir(FTargetFolder).filePath(item->text()));
    fShellFileOp->MoveFiles(deleted);
    fShellFileOp->SetAutoMakeDir(autoMake);
    RefreshListBox();
}

void TzbvDocumentManager::FileDroppedStream(QIODevice &Source, const QString &DefaultName)
{
    QString description, type;
    // Leaves through Abort when the user cancels, so nothing is written. The copy refuses a name
    // already in storage, which also covers a name taken while the dialog was open.
    const QString name = GetNewFileNameFromUser(DefaultName, false, description, type);
    CopyThisFileToCentralDocuments(Source, name, type, description);
}

void TzbvDocumentManager::DropFiles(const QStringList &Paths)
{
    if (FStorageMode == smFolder) {
        for (const QString &path : Paths) {
            try {
                AddMeAFile(path, false);
            } catch (const EAbort &) {
                // Abort means that the user cancelled, so it is passed on without the error
                // message below. This handler has to stand before the general one, which would
                // otherwise catch it.
                throw;
            } catch (const Exception &E) {
                MessageDlg(msg::SCannotAttach + E.Message(), mtError, TMsgDlgButtons(mbOK));
                // Ends the whole drop after the first failure; files added before it stay.
                Abort();
            }
        }
        return;
    }
    // Asked once before the loop, so that files dropped together go to the same folder.
    ChooseDocumentFolder();
    for (const QString &path : Paths) {
        try {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw Exception(file.errorString());
            FileDroppedStream(file, path);
        } catch (const Exception &E) {
            MessageDlg(msg::SCannotAttachOS + E.Message(), mtError, TMsgDlgButtons(mbOK));
            Abort();
        }
    }
}

void TzbvDocumentManager::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepts by the presence of URLs alone. Whether they are local files is sorted out in
    // dropEvent, where web links are passed over.
    if (!FReadOnly && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TzbvDocumentManager::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    // An exception must not escape from a Qt event handler, so the work runs inside RunGuarded.
    if (!paths.isEmpty())
        RunGuarded(this, [this, paths] { DropFiles(paths); });
}

bool TzbvDocumentManager::eventFilter(QObject *watched, QEvent *event)
{
    // Pressing Ctrl on the list pastes files copied in the desktop's file manager.
    if (watched == FDocumentGrid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Control && FStorageMode == smTable) {
        const QMimeData *clip = QApplication::clipboard()->mimeData();
        QStringList paths;
        if (clip && clip->hasUrls())
            for (const QUrl &url : clip->urls())
                if (url.isLocalFile())
                    paths << url.toLocalFile();
        if (!paths.isEmpty()) {
            RunGuarded(this, [this, paths] {
                for (const QString &path : paths) {
                    QFile file(path);
                    if (!file.open(QIODevice::ReadOnly))
                        throw Exception(file.errorString() + QStringLiteral(": ") + path);
                    FileDroppedStream(file, path);
                }
            });
            // The key press is swallowed only when files were taken from the clipboard. Otherwise
            // it goes on to the base class, so Ctrl still works for selecting several rows.
            return true;
        }
    }
    return TMemberDocumentsPanel::eventFilter(watched, event);
}

bool TzbvDocumentManager::AddMeAPhotoFile(const QString &ThisFileName,
                                          const QString &PhotoDirectory)
{
    if (!ThisFileName.contains(QLatin1String(".JPG")) &&
        !ThisFileName.contains(QLatin1String(".BMP"))) {
        ShowMessage(msg::SNotImageFile);
        return false;
    }
    if (QFileInfo::exists(WithTrailingSeparator(PhotoDirectory) +
                          QFileInfo(ThisFileName).fileName())) {
        ShowMessage(msg::SPhotoNameTaken);
        return false;
    }
    if (FDocumentTable->Active()) {
        // The search moves the dataset's current row, so the place is kept and restored before any
        // message appears.
        const TBookmark at = FDocumentTable->GetBookmark();
        bool recorded = false;
        TField *type = FDocumentTable->FindField(QStringLiteral("DOCUMENT_TYPE_CODE"));
        // A table without the type column ends the loop at once and counts as having no photo. The
        // comparison is made in upper case, so the "Member Photo" code written below is found
        // again on the next attempt.
        for (FDocumentTable->First(); type && !FDocumentTable->Eof(); FDocumentTable->Next())
            if (type->AsString().trimmed().toUpper() == QLatin1String("MEMBER PHOTO"))
                recorded = true;
        if (!at.isEmpty())
            FDocumentTable->GotoBookmark(at);
        if (recorded) {
            ShowMessage(msg::SPhotoRecorded);
            return false;
        }
    }
    // The photo directory replaces the storage folder for this one file, and false for the focus
    // leaves the user where they were.
    AddMeAFile(ThisFileName, false, PhotoDirectory, false, QStringLiteral("Member Photo"),
               QStringLiteral("Member Photo"));
    return true;
}

// ---------------------------------------------------------------------------------------------
// E-mail

int TzbvDocumentManager::GetSelectedDocumentFiles(QStringList &Files, QStringList *WebLinks)
{
    Files.clear();
    if (WebLinks)
        WebLinks->clear();
    // Sorts one row into files or links and drops repeats, since several rows may name the same
    // document. A caller that passes no list for links gets files only, and web rows are left out.
    const auto add = [&](const QString &path, const QString &file) {
        const QString full = FullDocumentName(path, file);
        QStringList &target = IsWebPath(path, true) && WebLinks ? *WebLinks : Files;
        if (IsWebPath(path, true) && !WebLinks)
            return;
        if (!target.contains(full))
            target << full;
    };
    if (FStorageMode == smFolder) {
        if (FDocumentFileListBox->isHidden() || FTargetFolder.isEmpty())
            return 0;
        const QList<QListWidgetItem *> selected = FDocumentFileListBox->selectedItems();
        if (FAllowMultiSelect && !selected.isEmpty()) {
            for (QListWidgetItem *item : selected)
                Files << FTargetFolder + QLatin1Char('/') + item->text();
        } else if (QListWidgetItem *item = FDocumentFileListBox->currentItem()) {
            Files << FTargetFolder + QLatin1Char('/') + item->text();
        }
        return int(Files.size());
    }
    if (!FDocumentTable->Active() || FDocumentTable->IsEmpty())
        return 0;
    TField *path = DocField(PathFieldName);
    TField *file = DocField(DocumentFieldName);
    if (FAllowMultiSelect && FDocumentGrid->selectionModel()) {
        // The selected rows are collected before the loop, because reading their fields means
        // moving the dataset, and with it the grid's current row. The bookmark brings the user
        // back afterwards.
        const QModelIndexList rows = FDocumentGrid->selectionModel()->selectedRows();
        const TBookmark at = FDocumentTable->GetBookmark();
        for (const QModelIndex &row : rows)
            if (FDocumentGrid->Model()->setCurrentRow(row.row()))
                add(path->AsString(), file->AsString());
        if (!at.isEmpty())
            FDocumentTable->GotoBookmark(at);
    }
    // With nothing usable selected, the current row counts as the selection, so e-mailing one
    // document needs no explicit marking.
    if (Files.isEmpty() && (!WebLinks || WebLinks->isEmpty()))
        add(path->AsString(), file->AsString());
    return int(Files.size() + (WebLinks ? WebLinks->size() : 0));
}

bool TzbvDocumentManager::AllDocuments(std::vector<ChooserEntry> &Entries)
{
    Entries.clear();
    if (FStorageMode == smFolder) {
        for (int i = 0; i < FDocumentFileListBox->count(); ++i) {
            const QString name = FDocumentFileListBox->item(i)->text();
            Entries.push_back({name, FTargetFolder + QLatin1Char('/') + name});
        }
        return true;
    }
    if (!FDocumentTable->Active())
        return true;
    const TBookmark at = FDocumentTable->GetBookmark();
    TField *path = DocField(PathFieldName);
    TField *file = DocField(DocumentFieldName);
    TField *description = DocField(DescriptionFieldName);
    TField *date = DocField(DateFieldName);
    QStringList seen;
    for (FDocumentTable->First(); !FDocumentTable->Eof(); FDocumentTable->Next()) {
        ChooserEntry entry;
        entry.FullName = FullDocumentName(path->AsString(), file->AsString());
        // Rows that name the same document appear once, with the caption of the first row met.
        if (seen.contains(entry.FullName))
            continue;
        seen << entry.FullName;
        entry.Web = IsWebPath(path->AsString(), true);
        entry.Caption = file->AsString();
        if (entry.Web)
            entry.Caption += QStringLiteral("  (web link)");
        else if (!QFileInfo(entry.FullName).isFile())
            entry.Caption += QStringLiteral("  (file not found)");
        // Builds up captions such as "letter.pdf  -  Signed copy", with the date in brackets at
        // the end. Empty descriptions and dates add nothing, so no loose separators appear.
        if (description && !description->AsString().trimmed().isEmpty())
            entry.Caption += QStringLiteral("  -  ") + description->AsString().trimmed();
        if (date && !date->IsNull())
            entry.Caption += QStringLiteral("  (") +
                             QLocale().toString(date->AsDateTime().toDate(), QLocale::ShortFormat) +
                             QLatin1Char(')');
        Entries.push_back(entry);
    }
    if (!at.isEmpty())
        FDocumentTable->GotoBookmark(at);
    return true;
}

namespace {

/// The chooser window: a check list with Select All, Clear All, Email and Cancel.
bool showChooser(QWidget *owner, std::vector<TzbvDocumentManager::ChooserEntry> &entries)
{
    auto *dialog = TForm::Create<TForm>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->SetCaption(QStringLiteral("Email Documents"));
    dialog->SetPosition(poMainFormCenter);
    dialog->setFont(owner->font());
    dialog->resize(ScaleInteger(560), ScaleInteger(400));
    dialog->setMinimumSize(ScaleInteger(400), ScaleInteger(250));
    auto *layout = new QVBoxLayout(dialog);
    auto *prompt = new TLabel(dialog);
    prompt->SetCaption(QStringLiteral("Check the documents to include in the email:"));
    layout->addWidget(prompt);
    auto *list = new QListWidget(dialog);
    list->setObjectName(QStringLiteral("EmailChooserList"));
    for (const auto &entry : entries) {
        auto *item = new QListWidgetItem(entry.Caption, list);
        // An entry whose file is missing stays in the list, where its caption says so, but without
        // the enabled flag the user cannot check it.
        item->setFlags(entry.Enabled ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable
                                     : Qt::ItemIsUserCheckable);
        item->setCheckState(entry.Checked ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(list, 1);
    auto *buttons = new QHBoxLayout;
    const auto button = [&](const QString &caption, TModalResult result) {
        auto *b = new TButton(dialog);
        b->SetCaption(caption);
        b->SetModalResult(result);
        b->setFixedSize(ScaleInteger(80), ScaleInteger(25));
        return b;
    };
    // mrNone keeps the window open when this button or the next is pressed; Email and Cancel carry
    // a result and so end it.
    TButton *all = button(QStringLiteral("Select All"), mrNone);
    TButton *none = button(QStringLiteral("Clear All"), mrNone);
    TButton *send = button(QStringLiteral("Email"), mrOk);
    send->SetDefault(true);
    TButton *cancel = button(QStringLiteral("Cancel"), mrCancel);
    cancel->SetCancel(true);
    all->OnClick = [list](TObject *) {
        // Setting a check state from code ignores the enabled flag, so missing files have to be
        // passed over here explicitly.
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->flags().testFlag(Qt::ItemIsEnabled))
                list->item(i)->setCheckState(Qt::Checked);
    };
    none->OnClick = [list](TObject *) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Unchecked);
    };
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch();
    buttons->addWidget(send);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    if (dialog->ShowModal() != mrOk)
        return false;
    // The list was filled in the order of the entries and is not sorted, so the same index belongs
    // to the same document. After Cancel the entries are left as they came in.
    for (int i = 0; i < list->count(); ++i)
        entries[size_t(i)].Checked = list->item(i)->checkState() == Qt::Checked;
    return true;
}

} // namespace

bool TzbvDocumentManager::RunChooser(QStringList &Files, QStringList *WebLinks)
{
    std::vector<ChooserEntry> entries;
    AllDocuments(entries);
    // With fewer than two documents there is nothing to choose, and the selection passed in goes
    // on unchanged.
    if (entries.size() < 2)
        return true;
    for (ChooserEntry &entry : entries) {
        entry.Enabled = entry.Web || QFileInfo(entry.FullName).isFile();
        // The selection is matched by full name, so AllDocuments and GetSelectedDocumentFiles must
        // build names in the same way: through FullDocumentName for rows, and as folder, slash and
        // name in folder mode.
        entry.Checked = entry.Enabled && (Files.contains(entry.FullName) ||
                                          (WebLinks && WebLinks->contains(entry.FullName)));
    }
    // The host may supply its own chooser. It has to work on the entries in place, since their
    // Checked flags are what is read back.
    const bool ok = ChooseDocuments ? ChooseDocuments(entries) : showChooser(this, entries);
    if (!ok)
        return false;
    // The chooser's answer replaces the selection rather than adding to it, so a document the user
    // unchecked is really left out.
    Files.clear();
    if (WebLinks)
        WebLinks->clear();
    for (const ChooserEntry &entry : entries) {
        if (!entry.Checked)
            continue;
        if (entry.Web) {
            if (WebLinks)
                *WebLinks << entry.FullName;
        } else {
            Files << entry.FullName;
        }
    }
    if (Files.isEmpty() && (!WebLinks || WebLinks->isEmpty())) {
        ShowMessage(msg::SNothingChecked);
        return false;
    }
    return true;
}

void TzbvDocumentManager::EmailDocuments()
{
    if (!FOnEmailDocuments)
        return;
    // Settles a row still being edited before the table is walked, as moving through the rows
    // would otherwise happen with a half-finished change.
    if (FStorageMode == smTable && FDocumentTable->Active())
        FDocumentTable->CheckBrowseMode();
    QStringList files, links;
    if (GetSelectedDocumentFiles(files, &links) == 0) {
        ShowMessage(msg::SSelectToEmail);
        return;
    }
    if (!RunChooser(files, &links))
        return;
    // Files are tested again here, because with a single document the chooser, which disables
    // missing ones, does not run.
    QStringList existing, missing;
    for (const QString &file : files)
        (QFileInfo(file).isFile() ? existing : missing) << file;
    // Links alone are enough to go on. The error appears when neither a file that exists nor a
    // link is left, and it lists the names that were looked for.
    if (existing.isEmpty() && links.isEmpty()) {
        MessageDlg(msg::SNoneFound + QStringLiteral("\n\n") + missing.join(QLatin1Char('\n')),
                   mtError, TMsgDlgButtons(mbOK));
        return;
    }
    if (!missing.isEmpty() &&
        MessageDlg(msg::SSomeMissing + QStringLiteral("\n\n") + missing.join(QLatin1Char('\n')) +
                       QLatin1Char('\n') + msg::SContinueAnyway,
                   mtWarning, mbYesNo) != mrYes)
        return;
    // The handler receives just files found on disk and web links; the missing ones were shown to
    // the user, who agreed to go on without them.
    FOnEmailDocuments(this, existing, links);
}
