/*
 * Lets a user pick a code table from a tree and edit its rows in a grid, with a second grid for
 * rows linked to the current one. Selecting a table node leads to PrepareForEdit, which closes the
 * former table, checks the names, opens master and detail and puts back the saved layout.
 * CloseTable stores that layout and returns the form to its idle state. The master must be open
 * before its detail, whose key comes from the master's fields, and m_checkFields tells the
 * delegates of both grids which columns are check boxes.
 */
#include "framework/CustLookupEntry.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "controls/zbvDBNav.h"
#include "data/zbvDatabase.h"
#include "framework/ExportDlg.h"
#include "framework/GenutilPrinting.h"
#include "framework/csPropertySaver.h"
#include "framework/core/GenutilSql.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace lookupentry;

namespace {

// Holds the number given to setNodeImage: 0 for a category, 1 for a closed table, 2 for the open
// one. treeSelectionChanged reads it back to tell tables from categories.
constexpr int lookupEntryImageRole = Qt::UserRole + 1;
// Holds the node's table name, or a master and detail pair joined by a semicolon, which
// PrepareForEdit splits again.
constexpr int lookupEntryTableRole = Qt::UserRole + 2;

/// Shows a "T"/"F" column as a check box and flips it on a click (through the field, so the
/// dataset goes into edit state and the change is posted as any other edit).
class LookupEntryCheckDelegate : public QStyledItemDelegate
{
public:
    // The grid becomes the parent because a Qt view does not take ownership of a delegate set on
    // it. The predicate is asked at each paint and event, so the check box columns can change
    // whenever another table opens.
    LookupEntryCheckDelegate(TDBGrid *grid, std::function<bool(TField *)> isCheck)
        : QStyledItemDelegate(grid), m_grid(grid), m_isCheck(std::move(isCheck))
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        TField *field = m_grid->Model()->fieldAt(index.column());
        if (!field || !m_isCheck(field)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // Draws the cell without its text first, so that selection and background match the other
        // cells and no letter shows behind the box.
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter);
        QStyleOptionButton box;
        // Only the size is wanted from the style here; the next line moves the rectangle to the
        // middle of the cell.
        box.rect = QApplication::style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box);
        box.rect.moveCenter(option.rect.center());
        box.state =
            QStyle::State_Enabled |
            (index.data().toString() == QLatin1String("T") ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        TField *field = m_grid->Model()->fieldAt(index.column());
        if (!field || !m_isCheck(field))
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        // The flip waits for the mouse release. A double click is reported as handled, which keeps
        // the view from opening a text editor over the box.
        if (event->type() != QEvent::MouseButtonRelease || m_grid->ReadOnly())
            return event->type() == QEvent::MouseButtonDblClick;
        TDataSet *dataSet = field->DataSet();
        if (!dataSet || !dataSet->CanModify())
            return true;
        // A dataset already in edit or insert state keeps it, so a second box flipped in the same
        // row joins the pending change.
        if (dataSet->State() == dsBrowse)
            dataSet->Edit();
        // Whatever is not "T" becomes "T": a blank value turns to "T" on the first click and to
        // "F" on the second.
        field->SetAsString(field->AsString() == QLatin1String("T") ? QStringLiteral("F")
                                                                   : QStringLiteral("T"));
        return true;
    }

private:
    TDBGrid *m_grid;
    std::function<bool(TField *)> m_isCheck;
};

} // namespace

// Builds the widgets first, then the datasets and their wiring, then the signal connections.
// Loading the remembered text comes last because it writes into SelectedEdit; the table itself is
// opened from FormShow, by which time SetTreeEntries may have filled the tree.
TCustomLookupEntryForm::TCustomLookupEntryForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("LookupEntryForm"));
    SetCaption(SCaption);
    setMinimumSize(594, 301);
    resize(820, 480);

    auto *layout = new QHBoxLayout(this);
    auto *splitter = new QSplitter(this);
    layout->addWidget(splitter);

    auto *selectionPanel = new QWidget(splitter);
    selectionPanel->setObjectName(QStringLiteral("SelectionPanel"));
    selectionPanel->setMinimumWidth(200);
    auto *selection = new QVBoxLayout(selectionPanel);
    selection->setContentsMargins(0, 0, 0, 0);
    LookupTreeView = new QTreeWidget(selectionPanel);
    LookupTreeView->setObjectName(QStringLiteral("LookupTreeView"));
    LookupTreeView->setHeaderHidden(true);
    LookupTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    selection->addWidget(LookupTreeView, 1);
    auto *controlPanel = new QWidget(selectionPanel);
    controlPanel->setObjectName(QStringLiteral("ControlPanel"));
    auto *controls = new QHBoxLayout(controlPanel);
    controls->setContentsMargins(0, 0, 0, 0);
    auto button = [&](const char *name, const QString &caption, const QString &hint) {
        auto *b = new QPushButton(caption, controlPanel);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        controls->addWidget(b);
        return b;
    };
    EditButton = button("EditButton", QStringLiteral("Edit"), QString());
    EditButton->setVisible(false);
    ReportButton = button("ReportButton", QStringLiteral("Report"),
                          QStringLiteral("Print a report of the table records"));
    ExportButton = button("ExportButton", QStringLiteral("Export"),
                          QStringLiteral("Export a file of the table records"));
    SearchButton = button("SearchButton", QStringLiteral("&Search"), QString());
    BitBtn2 = button("BitBtn2", QStringLiteral("&Close"), QString());
    selection->addWidget(controlPanel);
    SelectedEdit = new TEdit(selectionPanel);
    SelectedEdit->setObjectName(QStringLiteral("SelectedEdit"));
    SelectedEdit->setFrame(false);
    SelectedEdit->SetReadOnly(true);
    selection->addWidget(SelectedEdit);

    auto *editPanel = new QWidget(splitter);
    editPanel->setObjectName(QStringLiteral("EditPanel"));
    auto *edit = new QVBoxLayout(editPanel);
    edit->setContentsMargins(0, 0, 0, 0);
    MasterPanel = new QWidget(editPanel);
    MasterPanel->setObjectName(QStringLiteral("MasterPanel"));
    auto *master = new QVBoxLayout(MasterPanel);
    master->setContentsMargins(0, 0, 0, 0);
    MasterLabel = new QLabel(QStringLiteral("Lookup Table Records"), MasterPanel);
    master->addWidget(MasterLabel);
    EditGrid = new TDBGrid(MasterPanel);
    EditGrid->setObjectName(QStringLiteral("EditGrid"));
    master->addWidget(EditGrid, 1);
    LookupNavigator = new TzbvDBNavigator(MasterPanel);
    LookupNavigator->setObjectName(QStringLiteral("LookupNavigator"));
    master->addWidget(LookupNavigator);
    DetailPanel = new QWidget(editPanel);
    DetailPanel->setObjectName(QStringLiteral("DetailPanel"));
    auto *detail = new QVBoxLayout(DetailPanel);
    detail->setContentsMargins(0, 0, 0, 0);
    DetailLabel = new QLabel(QStringLiteral("Detail Records"), DetailPanel);
    DetailLabel->setObjectName(QStringLiteral("DetailLabel"));
    detail->addWidget(DetailLabel);
    DetailEditGrid = new TDBGrid(DetailPanel);
    DetailEditGrid->setObjectName(QStringLiteral("DetailEditGrid"));
    detail->addWidget(DetailEditGrid, 1);
    LookupDetailNavigator = new TzbvDBNavigator(DetailPanel);
    LookupDetailNavigator->setObjectName(QStringLiteral("LookupDetailNavigator"));
    detail->addWidget(LookupDetailNavigator);
    auto *editSplitter = new QSplitter(Qt::Vertical, editPanel);
    editSplitter->addWidget(MasterPanel);
    editSplitter->addWidget(DetailPanel);
    edit->addWidget(editSplitter, 1);
    // Both panels stay hidden until PrepareForEdit has a table open; the detail one appears only
    // for a node that names two tables.
    MasterPanel->setVisible(false);
    DetailPanel->setVisible(false);
    splitter->setStretchFactor(1, 1);

    LookupSDS = new TzbvSQLDataSet(this);
    LookupSDS->setObjectName(QStringLiteral("LookupSDS"));
    LookupSource = new TDataSource(this);
    LookupSource->setObjectName(QStringLiteral("LookupSource"));
    LookupSource->SetDataSet(LookupSDS);
    EditGrid->SetDataSource(LookupSource);
    // The predicate asks the form, so the delegate follows m_checkFields as tables change. A
    // second delegate of the same kind serves the detail grid.
    m_checkDelegate = new LookupEntryCheckDelegate(
        EditGrid, [this](TField *field) { return IsCheckBoxColumn(field); });
    EditGrid->setItemDelegate(static_cast<QStyledItemDelegate *>(m_checkDelegate.data()));
    LookupDetailSDS = new TzbvSQLDataSet(this);
    LookupDetailSDS->setObjectName(QStringLiteral("LookupDetailSDS"));
    LookupDetailSource = new TDataSource(this);
    LookupDetailSource->setObjectName(QStringLiteral("LookupDetailSource"));
    LookupDetailSource->SetDataSet(LookupDetailSDS);
    DetailEditGrid->SetDataSource(LookupDetailSource);
    DetailEditGrid->setItemDelegate(new LookupEntryCheckDelegate(
        DetailEditGrid, [this](TField *field) { return IsCheckBoxColumn(field); }));
    const TzbvButtonSet navigatorButtons =
        TzbvButtonSet::range(nbFirst, nbCancel);
    LookupNavigator->SetVisible(navigatorButtons);
    LookupNavigator->SetDataSource(LookupSource);
    LookupDetailNavigator->SetVisible(navigatorButtons);
    LookupDetailNavigator->SetDataSource(LookupDetailSource);
    SearchCaption = QStringLiteral("Search for records");

    GridPopupMenu = new QMenu(EditGrid);
    GridPopupMenu->setObjectName(QStringLiteral("GridPopupMenu"));
    // The work is moved into the connected lambda because the parameter is gone by the time the
    // action triggers.
    const auto popup = [this](const char *name, const QString &caption,
                              std::function<void()> work) {
        QAction *action = GridPopupMenu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this,
                [this, work = std::move(work)] { RunGuarded(this, work); });
    };
    popup("ResetGridFields1", QStringLiteral("Reset Grid Fields"),
          [this] { ResetGridFields1Click(); });
    popup("CreateSpreadsheet1", QStringLiteral("Open as Spreadsheet"),
          [this] { CreateSpreadsheet1Click(); });
    popup("ExportTable1", QStringLiteral("Export Table"), [this] { ExportButtonClick(); });
    popup("PrintTable1", QStringLiteral("Print Table"), [this] { ReportButtonClick(); });
    EditGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(EditGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { GridPopupMenu->popup(EditGrid->mapToGlobal(at)); });

    PropertySaver = new TcsPropertySaver(this);
    PropertySaver->setObjectName(QStringLiteral("PropertySaver"));
    // Automatic load and store are off: the constructor calls Load, and FormClose calls Store
    // right after it has set the text from the current node.
    PropertySaver->SetAutoLoad(TcsAutoLoad::alNone);
    PropertySaver->SetAutoStore(TcsAutoSave::asNone);
    PropertySaver->SetItems({QStringLiteral("SelectedEdit.Text")});
    DomainQuery = new TQuery(this);
    DomainQuery->setObjectName(QStringLiteral("DomainQuery"));
    // The statement is put together once; domainOf then changes only its two parameters and
    // reopens it.
    DomainQuery->SQL().Add(DomainSQL1);
    DomainQuery->SQL().Add(DomainSQL2);
    DomainQuery->SQL().Add(DomainSQL3);

    connect(LookupTreeView, &QTreeWidget::itemSelectionChanged, this,
            [this] { treeSelectionChanged(); });
    // Collapsing the open node's category, or the root above it, closes the table. The walk climbs
    // from FEditNode through its parents, so collapsing an unrelated branch has no effect.
    connect(LookupTreeView, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *node) {
        for (QTreeWidgetItem *open = FEditNode; open; open = open->parent()) {
            if (open == node) {
                CloseTable();
                return;
            }
        }
    });
    // The header reports the logical column, which stays the same when columns are dragged, so the
    // click still finds its field.
    connect(EditGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { EditGridTitleButtonClick(EditGrid->Model()->fieldAt(column)); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(ReportButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { ReportButtonClick(); }); });
    connect(ExportButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { ExportButtonClick(); }); });
    connect(SearchButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { SearchButtonClick(); }); });
    // The last table chosen comes back for this user.
    try {
        PropertySaver->Load();
    } catch (const Exception &) {
        // A failed load costs only the remembered choice: with a blank text, FormShow selects
        // nothing.
        SelectedEdit->SetText(QString());
    }
}

TCustomLookupEntryForm::~TCustomLookupEntryForm() = default;

// Builds three levels, General over categories over tables, and refills m_tables, the list
// PrepareForEdit checks names against. Table nodes show only the caption, while the full entry
// text goes into the tooltip, where SelectNode and FormClose look for it.
void TCustomLookupEntryForm::SetTreeEntries(const std::vector<TTreeEntry> &entries)
{
    LookupTreeView->clear();
    TableNameList.clear();
    m_tables.clear();
    auto *root = new QTreeWidgetItem(LookupTreeView, {QStringLiteral("General")});
    setNodeImage(root, 0);
    TableNameList << QStringLiteral("General");
    for (const TTreeEntry &entry : entries) {
        auto *category = new QTreeWidgetItem(root, {NodeCaption(entry.Text)});
        category->setData(0, lookupEntryTableRole, NodeTableName(entry.Text));
        // Image 0 marks a category, so treeSelectionChanged does not try to open it even when it
        // has no children.
        setNodeImage(category, 0);
        TableNameList << NodeTableName(entry.Text);
        for (const QString &child : entry.Children) {
            auto *table = new QTreeWidgetItem(category, {NodeCaption(child)});
            table->setData(0, lookupEntryTableRole, NodeTableName(child));
            table->setToolTip(0, child);
            setNodeImage(table, 1);
            TableNameList << NodeTableName(child);
            // A node naming a pair, such as PARTS;PARTLINES, adds two entries, since the detail
            // table is checked against this list as well.
            m_tables << NodeTableName(child).split(QLatin1Char(';'));
            UpdateNodeAtStartup(table, NodeTableName(child));
        }
    }
    root->setExpanded(true);
    treeSelectionChanged();
}

// Stores the number as given and clamps only the choice of icon, so 7 would show the same picture
// as 2.
void TCustomLookupEntryForm::setNodeImage(QTreeWidgetItem *node, int image)
{
    node->setData(0, lookupEntryImageRole, image);
    const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_DirIcon, QStyle::SP_FileIcon,
                                              QStyle::SP_FileDialogDetailedView};
    node->setIcon(0, style()->standardIcon(pixmaps[std::clamp(image, 0, 2)]));
}

// Takes the first match in tree order, on the full text or the caption, so a caption that occurs
// twice finds the upper node. Making the node current fires the selection signal, and that opens
// the table. True means that a node was found, not that its table could be opened.
bool TCustomLookupEntryForm::SelectNode(const QString &text)
{
    for (QTreeWidgetItemIterator it(LookupTreeView); *it; ++it) {
        // Category nodes have no tooltip and fall back on the shown text.
        const QString full = (*it)->toolTip(0).isEmpty() ? (*it)->text(0) : (*it)->toolTip(0);
        if (full.compare(text, Qt::CaseInsensitive) == 0 ||
            (*it)->text(0).compare(text, Qt::CaseInsensitive) == 0) {
            LookupTreeView->scrollToItem(*it);
            LookupTreeView->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

// Opens the table when the current node is childless and its image is above 0. Moving to a
// category turns the buttons off but leaves the former table open in the grid.
void TCustomLookupEntryForm::treeSelectionChanged()
{
    QTreeWidgetItem *node = LookupTreeView->currentItem();
    const bool table =
        node && node->childCount() == 0 && node->data(0, lookupEntryImageRole).toInt() > 0;
    for (QPushButton *b : {EditButton, ReportButton, ExportButton, SearchButton})
        b->setEnabled(table);
    if (table)
        PrepareForEdit();
}

// Selecting the remembered node is what reopens its table. A blank text, or one the tree no longer
// has, leaves the selection as it is.
void TCustomLookupEntryForm::FormShow()
{
    TForm::FormShow();
    FEditNode = nullptr;
    const QString remembered = SelectedEdit->Text();
    if (!remembered.isEmpty() && SelectNode(remembered))
        LookupTreeView->setFocus();
}

// Closes the table first, so its layout is saved, then remembers the current node. The tooltip is
// preferred because SelectNode compares that text when the form is next shown. With no current
// node nothing new is stored.
void TCustomLookupEntryForm::FormClose(TCloseAction &Action)
{
    TForm::FormClose(Action);
    CloseTable();
    if (QTreeWidgetItem *node = LookupTreeView->currentItem()) {
        SelectedEdit->SetText(node->toolTip(0).isEmpty() ? node->text(0) : node->toolTip(0));
        RunGuarded(this, [this] { PropertySaver->Store(); });
    }
}

// Can be called with nothing open. The detail goes first because it depends on the master's rows.
// The layout is saved while the master is still active and FOpenTable still names it, since
// saveLayout reads both.
void TCustomLookupEntryForm::CloseTable()
{
    if (FEditNode)
        setNodeImage(FEditNode, 1);
    FEditNode = nullptr;
    closeDetail();
    if (LookupSDS->Active()) {
        saveLayout();
        LookupSDS->Close();
    }
    FOpenTable.clear();
    MasterPanel->setVisible(false);
    SetCaption(SCaption);
}

// Opens the table or pair named by the current node. When a step fails, the datasets are closed
// again, the message is shown, and FOpenTable and FEditNode stay empty, as CloseTable left them.
void TCustomLookupEntryForm::PrepareForEdit()
{
    CloseTable();
    QTreeWidgetItem *node = LookupTreeView->currentItem();
    if (!node)
        return;
    // PARTS;PARTLINES gives a master and a detail; for PARTS alone value(1) yields an empty string
    // and no detail opens. Splitting an empty string still gives one element, so first() has
    // something to return.
    const QStringList names = node->data(0, lookupEntryTableRole).toString().split(u';');
    const QString table = names.first().trimmed();
    const QString detailTable = names.value(1).trimmed();
    try {
        // Only tables of the tree reach a statement, and only as plain identifiers.
        if (!TableAllowed(table, m_tables) ||
            (!detailTable.isEmpty() && !TableAllowed(detailTable, m_tables)))
            throw Exception(QStringLiteral("Invalid table name"));
        // openDetail takes the master's first field as its key, so it runs after openMaster and
        // before restoreLayout, which gives the fields new positions.
        openMaster(table);
        if (!detailTable.isEmpty()) {
            openDetail(detailTable);
            DetailLabel->setText(SDetailTable + detailTable);
            DetailPanel->setVisible(true);
            m_titleButtons = false;
        } else {
            m_titleButtons = true;
            SearchCaption = SSearchIn + table + u',';
        }
        // Sorting by title is offered only without a detail. EditGridTitleButtonClick tests the
        // flag too, as it is public and can be reached without a header click.
        EditGrid->horizontalHeader()->setSectionsClickable(m_titleButtons);
        restoreLayout();
        if (AppDB)
            AppDB->SetDataControls(this, false, false);
    } catch (const EAbort &) {
        // Caught ahead of Exception so that an abort reaches the caller without a message box.
        throw;
    } catch (const Exception &e) {
        // Closes whatever part had opened, without saving a layout for a table that never finished
        // opening.
        closeDetail();
        if (LookupSDS->Active())
            LookupSDS->Close();
        MessageDlg(TableNotAvailable(table, e.Message()), mtError, TMsgDlgButtons(mbOK));
        setNodeImage(node, 1);
        MasterPanel->setVisible(false);
        SetCaption(SCaption);
        return;
    }
    FOpenTable = table;
    FEditNode = node;
    setNodeImage(node, 2);
    MasterPanel->setVisible(true);
    SetCaption(SCaptionEditing + table);
}

// Also detaches the dataset from the master, so it stops following the master's rows. Callers use
// it whether or not a detail is open.
void TCustomLookupEntryForm::closeDetail()
{
    LookupDetailSDS->Close();
    LookupDetailSDS->SetMasterSource(nullptr);
    FDetailTable.clear();
    DetailPanel->setVisible(false);
}

// Shows the detail rows that belong to the master's current row. The master must be open, and the
// detail table needs a column named like the master's first field.
void TCustomLookupEntryForm::openDetail(const QString &table)
{
    if (LookupSDS->FieldCount() == 0)
        return;
    const QString key = LookupSDS->Fields()[0]->FieldName();
    // The key names the detail's column in a statement: a plain identifier only.
    if (!TableAllowed(key, {key}))
        throw Exception(QStringLiteral("Invalid field name"));
    LookupDetailSDS->Close();
    LookupDetailSDS->SetDatabaseName(Genutil::MainDatabaseName);
    LookupDetailSDS->SQL().Clear();
    // With PART_ID as the master's first field and PARTLINES as the detail, this gives SELECT *
    // FROM PARTLINES Where PART_ID= :PART_ID. The parameter bears the master field's name, so the
    // link set up below can supply its value.
    LookupDetailSDS->SQL().Add(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" Where ") +
                               key + QStringLiteral("= :") + key);
    LookupDetailSDS->TableList().Clear();
    LookupDetailSDS->TableList().Add(table)->SetRandomIntegerKey(false);
    LookupDetailSDS->SetMasterSource(LookupSource);
    LookupDetailSDS->SetMasterFields(key);
    LookupDetailSDS->SetPacketRecords(-1);
    // The former index may name columns this table lacks, so it is emptied before Open and set
    // again once the fields are known.
    LookupDetailSDS->SetIndexFieldNames(QString());
    LookupDetailSDS->Open();
    std::vector<std::pair<QString, TFieldType>> fields;
    for (int i = 0; i < LookupDetailSDS->FieldCount(); ++i)
        fields.emplace_back(LookupDetailSDS->Fields()[i]->FieldName(),
                            LookupDetailSDS->Fields()[i]->DataType());
    // The detail is indexed on the key first, then its second field.
    QString index = key;
    // Fields PART_ID and LINE_NO give the index PART_ID;LINE_NO. The second field is left out when
    // it is the key itself, which would be named twice, or when its type cannot be indexed.
    if (fields.size() > 1 && fields[1].first.compare(key, Qt::CaseInsensitive) != 0 &&
        IndexableType(fields[1].second))
        index += u';' + fields[1].first;
    LookupDetailSDS->SetIndexFieldNames(index);
    FDetailTable = table;
    ProcessFieldNames(LookupDetailSDS, DetailEditGrid);
}

// Opens the table with its default labels, index and widths. The saved layout is left to
// restoreLayout, which lets ResetGridFields1Click use this method to return to the defaults.
void TCustomLookupEntryForm::openMaster(const QString &table)
{
    closeDetail();
    LookupSDS->Close();
    // The list serves master and detail together, so it is emptied before either adds its columns
    // through ProcessFieldNames.
    m_checkFields.clear();
    SetLookupSDSSQL(table);
    LookupSDS->SetDatabaseName(Genutil::MainDatabaseName);
    LookupSDS->TableList().Clear();
    // ProcessFieldNames and restoreLayout read the table's name from the first entry of this list,
    // so it must be filled before they run.
    LookupSDS->TableList().Add(table)->SetRandomIntegerKey(false);
    LookupSDS->SetIndexFieldNames(QString());
    LookupSDS->Open();
    std::vector<std::pair<QString, TFieldType>> fields;
    for (int i = 0; i < LookupSDS->FieldCount(); ++i)
        fields.emplace_back(LookupSDS->Fields()[i]->FieldName(),
                            LookupSDS->Fields()[i]->DataType());
    // The index is built from field names and types, which are known only after Open. First then
    // moves to the top row of the new order.
    LookupSDS->SetIndexFieldNames(IndexFieldNames(fields));
    LookupSDS->First();
    ProcessFieldNames(LookupSDS, EditGrid);
    applyColumnWidths();
}

// Finds the domain a column was declared with, running the query once per call. A column without
// an entry gives an empty string.
QString TCustomLookupEntryForm::domainOf(const QString &table, const QString &field)
{
    DomainQuery->Close();
    DomainQuery->SetDatabaseName(Genutil::MainDatabaseName);
    DomainQuery->ParamByName(QStringLiteral("FieldName")).SetAsString(field.toUpper());
    DomainQuery->ParamByName(QStringLiteral("TableName")).SetAsString(table.toUpper());
    DomainQuery->Open();
    const QString domain =
        DomainQuery->Eof() ? QString() : DomainQuery->Fields()[0]->AsString().trimmed();
    DomainQuery->Close();
    return domain;
}

QString TCustomLookupEntryForm::GetDisplayName(TDataSet *, TField *Field)
{
    return DisplayName(Field->DisplayLabel());
}

// A derived form can return false to keep a logical column as plain text. ProcessFieldNames asks
// only about columns whose domain is one of the two logical ones.
bool TCustomLookupEntryForm::UseCheckBoxControls(const QString &, const QString &)
{
    return true;
}

// A table name cannot be a bound parameter, so it is joined into the text as it comes. It must
// have passed TableAllowed beforehand, which PrepareForEdit sees to.
void TCustomLookupEntryForm::SetLookupSDSSQL(const QString &TableName)
{
    LookupSDS->SQL().Clear();
    LookupSDS->SQL().Add(QStringLiteral("SELECT * FROM ") + TableName);
}

// Prepares the fields after a dataset opens; the hook for derived forms comes last for each field,
// so it can override the label and format set here.
void TCustomLookupEntryForm::ProcessFieldNames(TDataSet *DataSet, TDBGrid *Grid)
{
    auto *sqlDataSet = qobject_cast<TzbvSQLDataSet *>(DataSet);
    const QString table = sqlDataSet && sqlDataSet->TableList().Count() > 0
                              ? sqlDataSet->TableList().Items(0)->TableName()
                              : QString();
    for (int i = 0; i < DataSet->FieldCount(); ++i) {
        TField *field = DataSet->Fields()[i];
        field->SetDisplayLabel(GetDisplayName(DataSet, field));
        const QString domain = domainOf(table, field->FieldName());
        if ((domain == PseudoLogDomain || domain == LogicalDomain) &&
            UseCheckBoxControls(table, field->FieldName()))
            m_checkFields << field->FieldName().toUpper();
        // Such a column holds a full date and time value; the format limits what is shown to the
        // short time.
        if (domain == TimeDomain &&
            (field->DataType() == ftDateTime || field->DataType() == ftTimeStamp))
            field->SetDisplayFormat(QStringLiteral("t"));
        SetCustomControlType(field, Grid);
    }
}

void TCustomLookupEntryForm::SetCustomControlType(TField *, TDBGrid *) {}

void TCustomLookupEntryForm::UpdateNodeAtStartup(QTreeWidgetItem *, const QString &) {}

// Compares in upper case, the form in which ProcessFieldNames stores the names; a null field gives
// false.
bool TCustomLookupEntryForm::IsCheckBoxColumn(TField *field) const
{
    return field && m_checkFields.contains(field->FieldName().toUpper());
}

// Turns widths in characters into pixels. At 7 pixels a character, a width of 10 gives 82, a width
// of 1 is raised to 4 and gives 40, and 200 is cut to 60 and gives 432.
void TCustomLookupEntryForm::applyColumnWidths()
{
    const int charWidth = EditGrid->fontMetrics().averageCharWidth();
    for (int column = 0; column < EditGrid->Model()->columnCount(); ++column) {
        if (TField *field = EditGrid->Model()->fieldAt(column))
            EditGrid->horizontalHeader()->resizeSection(
                column, std::clamp(field->DisplayWidth(), 4, 60) * charWidth + 12);
    }
}

// Walks the columns in visual order, so the stored list reflects how the user arranged them.
void TCustomLookupEntryForm::saveLayout()
{
    if (FOpenTable.isEmpty())
        return;
    QHeaderView *header = EditGrid->horizontalHeader();
    // Kept at 1 or more because it is a divisor below.
    const int charWidth = std::max(1, EditGrid->fontMetrics().averageCharWidth());
    std::vector<TColumnLayout> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        TField *field = EditGrid->Model()->fieldAt(logical);
        if (!field)
            continue;
        // Reverses applyColumnWidths: 82 pixels at 7 a character gives 70 / 7 = 10. A section of
        // 12 pixels or fewer would come out at 0 or below and is stored as 1.
        columns.push_back({field->FieldName(),
                           std::max(1, (header->sectionSize(logical) - 12) / charWidth),
                           field->DisplayLabel()});
    }
    SaveGridLayout(Environment().programFile(), FOpenTable, columns, LookupSDS->IndexFieldNames());
}

void TCustomLookupEntryForm::restoreLayout()
{
    // Taken from the dataset because FOpenTable is still empty while PrepareForEdit is opening the
    // table.
    const QString table = LookupSDS->TableList().Items(0)->TableName();
    std::vector<TColumnLayout> columns;
    QString index;
    LoadGridLayout(Environment().programFile(), table, columns, index);
    int position = 0;
    // A saved order of C, A over the fields A, B, C puts C at 0 and A at 1, with B left behind
    // them. The position advances only for fields that still exist, so a dropped column leaves no
    // gap.
    for (const TColumnLayout &column : columns) {
        TField *field = LookupSDS->FindField(column.FieldName);
        if (!field)
            continue;
        field->SetDisplayWidth(column.Width);
        field->SetIndex(position++);
    }
    // The grid's own column moves are undone: the field order now holds the user's order.
    QHeaderView *header = EditGrid->horizontalHeader();
    // Each section moves to the place equal to its logical number, and later moves start further
    // right, so finished places stay put. The visual order 2, 0, 1 becomes 0, 2, 1 and then 0, 1,
    // 2.
    for (int logical = 0; logical < header->count(); ++logical)
        header->moveSection(header->visualIndex(logical), logical);
    // Without a saved index, the one openMaster chose stays in force.
    if (!index.isEmpty())
        LookupSDS->SetIndexFieldNames(index);
    hideExcludedFields();
    applyColumnWidths();
}

void TCustomLookupEntryForm::hideExcludedFields()
{
    // An entry reads TABLE.FIELD and is cut at its first dot. Entries without a dot, for another
    // table or for an absent field are passed over.
    for (const QString &line : ExcludedFieldsList) {
        const int dot = line.indexOf(QLatin1Char('.'));
        if (dot < 0 || line.left(dot).compare(FOpenTable, Qt::CaseInsensitive) != 0)
            continue;
        if (TField *field = LookupSDS->FindField(line.mid(dot + 1)))
            field->SetVisible(false);
    }
}

// Replaces the whole index with the one field. saveLayout reads that index when the table closes,
// so the chosen sort returns with the layout.
void TCustomLookupEntryForm::EditGridTitleButtonClick(TField *field)
{
    if (!field || !m_titleButtons)
        return;
    if (field->IsBlob() || !IndexableType(field->DataType())) {
        MessageDlg(SCannotSort, mtInformation, TMsgDlgButtons(mbOK));
        return;
    }
    LookupSDS->SetIndexFieldNames(field->FieldName());
}

// Reopens the table without restoreLayout, so the defaults show. The stored layout is not deleted
// here; the next CloseTable writes the current one over it.
void TCustomLookupEntryForm::ResetGridFields1Click()
{
    if (FOpenTable.isEmpty())
        return;
    const QString table = FOpenTable;
    // Copied first because openMaster calls closeDetail, which empties FDetailTable and hides the
    // panel.
    const QString detail = FDetailTable;
    LookupSDS->Close();
    openMaster(table);
    if (!detail.isEmpty()) {
        openDetail(detail);
        DetailPanel->setVisible(true);
    }
    hideExcludedFields();
}

void TCustomLookupEntryForm::ReportButtonClick()
{
    if (FOpenTable.isEmpty())
        return;
    PrintTable(EditGrid, QString());
}

void TCustomLookupEntryForm::ExportButtonClick()
{
    if (FOpenTable.isEmpty())
        return;
    ExportGrid(EditGrid, true, etText, QString(), false, false, QString(), QStringLiteral(","));
}

void TCustomLookupEntryForm::CreateSpreadsheet1Click()
{
    if (FOpenTable.isEmpty())
        return;
    ExportGrid(EditGrid, false, etExcel, QString(), false, true, QString(), QStringLiteral(","));
}

void TCustomLookupEntryForm::SearchButtonClick()
{
    if (FOpenTable.isEmpty() || !LookupSDS->Active())
        return;
    // While this source is off, the edit grid, its navigator and the linked detail do not follow
    // the cursor, which the popup moves on the same dataset.
    LookupSource->SetEnabled(false);
    TBookmark bookmark = LookupSDS->GetBookmark();
    bool chosen = false;
    try {
        chosen = DropDownSearch();
    } catch (...) {
        // Without this, an exception would leave the form's controls cut off from the data.
        LookupSource->SetEnabled(true);
        throw;
    }
    // Returns to the old row before the source is switched on again, so the controls pick up only
    // the final position.
    if (!chosen && LookupSDS->BookmarkValid(bookmark))
        LookupSDS->GotoBookmark(bookmark);
    LookupSource->SetEnabled(true);
    LookupSDS->FreeBookmark(bookmark);
}

// Browses LookupSDS itself, so moving in the list moves the table's own cursor and no row has to
// be handed back. SearchButtonClick undoes the move when this returns false.
bool TCustomLookupEntryForm::DropDownSearch()
{
    // A row list over the table under the Search button: Enter or a double click chooses the
    // row, Escape or a click elsewhere closes without a choice.
    QDialog popup(this, Qt::Popup);
    popup.setObjectName(QStringLiteral("SearchLookupDlg"));
    popup.setWindowTitle(SearchCaption);
    auto *layout = new QVBoxLayout(&popup);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(new QLabel(SearchCaption, &popup));
    // The popup needs a source of its own because the caller has switched LookupSource off.
    TDataSource source;
    source.SetDataSet(LookupSDS);
    auto *grid = new TDBGrid(&popup);
    grid->SetDataSource(&source);
    grid->SetReadOnly(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(grid);
    connect(grid, &QAbstractItemView::doubleClicked, &popup, &QDialog::accept);
    connect(grid, &QAbstractItemView::activated, &popup, &QDialog::accept);
    popup.resize(std::max(400, EditGrid->width()), 300);
    popup.move(SearchButton->mapToGlobal(QPoint(0, SearchButton->height())));
    const bool chosen = popup.exec() == QDialog::Accepted;
    // The source is declared after the popup and so is destroyed before the popup's grid;
    // unhooking it keeps the grid from holding a dead pointer.
    grid->SetDataSource(nullptr);
    return chosen;
}
