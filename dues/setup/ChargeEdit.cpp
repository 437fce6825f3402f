/*
 * Runs the charge editing form: three grid pages that show each charge with its first item, and a
 * tree page with charges and their numbered items. ShowPage loads a page and resets the pending
 * state, which is one new row in m_newRow and the codes of changed rows in m_edited. Posting
 * writes the new row, then the changed ones, and then saves the calc catalogue that the datasets
 * share. The catalogue has to be loaded before a page opens, since rows refer to calcs by name.
 * Tree nodes open separate editor windows, which report back through Posted.
 */
#include "dues/setup/ChargeEdit.h"

#include "dues/setup/ChargeItemEdit.h"

#include "data/core/NoBDE.h"
#include "framework/Formutil.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The join keeps charges that have an item number 1; a charge without one is missing from the
// grids though the tree still lists it. %1 takes an extra column or nothing, and the extra text
// brings its own comma because it follows LOCAL_CODE directly.
const QString chargeEditSelect =
    QStringLiteral("Select c.Charge_Code,C.Description,C.Active_Charge,C.Date_Variable_Type,"
                   "I.CALC_NAME,I.ITEM_NUMBER,I.IO_CODE,I.LOCAL_CODE%1 "
                   "from Charge_type C "
                   "Join Charge_Type_Item I "
                   "on (C.Charge_Code=I.Charge_Code and I.Item_Number=1) "
                   "Order by C.Charge_Code");
const QString chargeEditTreeCharges =
    QStringLiteral("Select CHARGE_CODE, DESCRIPTION from Charge_Type order by CHARGE_CODE");
// Sorted by item number alone: refreshTree files each row under its charge through a hash, so
// charges may be mixed as long as the numbers rise within each.
const QString chargeEditTreeItems = QStringLiteral(
    "select CHARGE_CODE, ITEM_NUMBER, DESCRIPTION from Charge_Type_Item order by ITEM_NUMBER");

// Shows only `fields` of the dataset, titled `labels`, in the dataset's column order.
void chargeEditShowOnly(QTableView *grid, TzbvCalcDataset *ds, const QStringList &fields,
                        const QStringList &labels)
{
    // Hiding everything first keeps columns that were not asked for out of sight. A field with no
    // column in the dataset is skipped below.
    for (int c = 0; c < ds->columnCount(); ++c)
        grid->setColumnHidden(c, true);
    for (int i = 0; i < fields.size(); ++i) {
        ds->SetLabel(fields[i], labels.value(i));
        const int c = ds->ColumnOf(fields[i]);
        if (c >= 0)
            grid->setColumnHidden(c, false);
    }
}

// Tree nodes carry their charge code and, for an item, its number.
constexpr int chargeEditCodeRole = Qt::UserRole + 1;
constexpr int chargeEditItemRole = Qt::UserRole + 2;

// Trimming makes a cell of blanks equal to an empty one, which matters for the local code test in
// PostNewRow.
chargesetup::ChargeRow chargeEditRow(const TzbvCalcDataset *ds, int row)
{
    const auto text = [ds, row](const char *field) {
        return ds->Value(row, QString::fromLatin1(field)).toString().trimmed();
    };
    chargesetup::ChargeRow result;
    result.ChargeCode = text("CHARGE_CODE");
    result.Description = text("DESCRIPTION");
    result.ActiveCharge = text("ACTIVE_CHARGE");
    result.DateVariableType = text("DATE_VARIABLE_TYPE");
    result.CalcName = text("CALC_NAME");
    result.DateVariableCalcName = text("DATE_VARIABLE_CALC_NAME");
    result.IOCode = text("IO_CODE");
    result.LocalCode = text("LOCAL_CODE");
    return result;
}

// The charge code is the key of a stored charge: only a new row's code can be typed.
class ChargeEditCodeDelegate : public QStyledItemDelegate
{
public:
    // The new-row test is a callback because the row it refers to changes while the delegate
    // lives.
    ChargeEditCodeDelegate(TzbvCalcDataset *ds, std::function<bool(int)> isNewRow, QObject *parent)
        : QStyledItemDelegate(parent), m_ds(ds), m_isNewRow(std::move(isNewRow))
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        // Without an editor the view keeps the cell read-only, whatever the edit triggers allow.
        if (index.column() == m_ds->ColumnOf(QStringLiteral("CHARGE_CODE")) &&
            !m_isNewRow(index.row()))
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    TzbvCalcDataset *m_ds;
    std::function<bool(int)> m_isNewRow;
};

} // namespace

TCustomChargeEditForm::TCustomChargeEditForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("ChargeEditForm"));
    SetCaption(QStringLiteral("Edit Charges"));
    // Created before the datasets, because makeDs hands this pointer to each of them.
    CalcForm = new TChargeCalcCatalogue(this);
    CalcForm->SetName(QStringLiteral("ChargeCalcForm"));

    const auto makeDs = [this](const QString &name, TzbvCalcEditMode mode, TzbvInsertType kind) {
        auto *ds = new TzbvCalcDataset(this);
        ds->setObjectName(name);
        ds->CalcObjectFieldName = QStringLiteral("CALC_NAME");
        ds->FinalCalcsOnly = true;
        ds->CalcEditMode = mode;
        ds->InsertType = kind;
        ds->SetCalcForm(CalcForm);
        return ds;
    };
    ConstantChargeCalcDS = makeDs(QStringLiteral("ConstantChargeCalcDS"), cemConstant, itConstant);
    RangeChargeCalcDS = makeDs(QStringLiteral("RangeChargeCalcDS"), cemRange, itRange);
    CaseChargeCalcDS = makeDs(QStringLiteral("CaseChargeCalcDS"), cemCase, itCase);
    RangeListDS = new TzbvCalcListDataset(this);
    RangeListDS->setObjectName(QStringLiteral("RangeListDS"));
    RangeListDS->InsertType = itNone;
    CaseListDS = new TzbvCalcListDataset(this);
    CaseListDS->setObjectName(QStringLiteral("CaseListDS"));
    CaseListDS->InsertType = itNone;

    // A date-range charge uses one range calc over dates as its rate and its date calc.
    RangeChargeCalcDS->OnNewCalc = [this](TzbvCustomCalc *calc) {
        // The new calc is taken to belong to the last row, which fits NewRow, where rows are
        // appended. With 4 rows present the new one gets index 4 and rowCount() becomes 5, so 5 -
        // 1 finds it.
        const int row = RangeChargeCalcDS->rowCount() - 1;
        if (!calc || row < 0)
            return;
        RangeChargeCalcDS->SetValue(row, QStringLiteral("DATE_VARIABLE_CALC_NAME"), calc->Name());
        RangeChargeCalcDS->SetValue(row, QStringLiteral("LookupType"), int(ftDate));
    };

    ConstantGrid = ChargeSetupGrid(ConstantChargeCalcDS, QStringLiteral("ConstantGrid"));
    RangeGrid = ChargeSetupGrid(RangeChargeCalcDS, QStringLiteral("RangeGrid"));
    RangeListGrid = ChargeSetupGrid(RangeListDS, QStringLiteral("RangeListGrid"));
    CaseGrid = ChargeSetupGrid(CaseChargeCalcDS, QStringLiteral("CaseGrid"));
    CaseListGrid = ChargeSetupGrid(CaseListDS, QStringLiteral("CaseListGrid"));
    EnableCalcListKeys(RangeListGrid, RangeListDS);
    EnableCalcListKeys(CaseListGrid, CaseListDS);

    auto *typeGroup = new QGroupBox(QStringLiteral("Type of Charge"));
    auto *typeLayout = new QHBoxLayout(typeGroup);
    m_types = new QButtonGroup(this);
    const QStringList types = {QStringLiteral("Flat Rate"), QStringLiteral("Date Range"),
                               QStringLiteral("Cases"), QStringLiteral("Advanced")};
    // Button ids 0 to 3 are positions in `types`, and the same numbers serve as Page values and as
    // indexes in m_pages. A new page must take the same place in all three.
    for (int i = 0; i < types.size(); ++i) {
        auto *button = new QRadioButton(types[i]);
        m_types->addButton(button, i);
        typeLayout->addWidget(button);
    }
    m_types->button(ConstantPage)->setChecked(true);
    // idClicked answers to user clicks, not to setChecked, so ShowPage can check a button without
    // being called again. For the same reason the first page has to be loaded by FormCreate.
    connect(m_types, &QButtonGroup::idClicked, this,
            [this](int id) { guarded([this, id] { ShowPage(Page(id)); }); });

    m_pages = new QStackedWidget;
    m_pages->addWidget(ConstantGrid);
    auto *rangePage = new QWidget;
    auto *rangeLayout = new QHBoxLayout(rangePage);
    rangeLayout->addWidget(RangeGrid);
    rangeLayout->addWidget(RangeListGrid);
    m_pages->addWidget(rangePage);
    auto *casePage = new QWidget;
    auto *caseLayout = new QHBoxLayout(casePage);
    caseLayout->addWidget(CaseGrid, 2);
    caseLayout->addWidget(CaseListGrid, 1);
    m_pages->addWidget(casePage);
    m_treeModel = new QStandardItemModel(this);
    ChargeTree = new QTreeView;
    ChargeTree->setObjectName(QStringLiteral("ChargeTree"));
    ChargeTree->setModel(m_treeModel);
    ChargeTree->setHeaderHidden(true);
    connect(ChargeTree, &QTreeView::doubleClicked, this,
            [this] { guarded([this] { EditTreeNode(); }); });
    auto *advancedPage = new QWidget;
    auto *advancedLayout = new QVBoxLayout(advancedPage);
    advancedLayout->setContentsMargins(0, 0, 0, 0);
    advancedLayout->addWidget(ChargeTree, 1);
    auto *treeButtons = new QHBoxLayout;
    NewChargeButton = new QPushButton(QStringLiteral("New Charge"));
    NewItemButton = new QPushButton(QStringLiteral("New Item"));
    EditNodeButton = new QPushButton(QStringLiteral("Edit"));
    connect(NewChargeButton, &QPushButton::clicked, this,
            [this] { guarded([this] { NewTreeCharge(); }); });
    connect(NewItemButton, &QPushButton::clicked, this,
            [this] { guarded([this] { NewTreeItem(); }); });
    connect(EditNodeButton, &QPushButton::clicked, this,
            [this] { guarded([this] { EditTreeNode(); }); });
    treeButtons->addWidget(NewChargeButton);
    treeButtons->addWidget(NewItemButton);
    treeButtons->addWidget(EditNodeButton);
    treeButtons->addStretch();
    advancedLayout->addLayout(treeButtons);
    m_pages->addWidget(advancedPage);

    NewButton = new QPushButton(QStringLiteral("New"));
    PostButton = new QPushButton(QStringLiteral("Post"));
    DeleteButton = new QPushButton(QStringLiteral("Delete"));
    CloseButton = new QPushButton(QStringLiteral("Close"));
    connect(NewButton, &QPushButton::clicked, this, [this] { guarded([this] { NewRow(); }); });
    connect(PostButton, &QPushButton::clicked, this, [this] { guarded([this] { PostNewRow(); }); });
    connect(DeleteButton, &QPushButton::clicked, this,
            [this] { guarded([this] { DeleteCurrentRow(); }); });
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(NewButton);
    buttons->addWidget(PostButton);
    buttons->addWidget(DeleteButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(typeGroup);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    resize(760, 420);
}

void TCustomChargeEditForm::FormCreate()
{
    TForm::FormCreate();
    // Has to come before ShowPage, which opens a dataset whose rows are tied to these calcs. With
    // nothing stored, the catalogue stays as constructed.
    if (const auto stored = framework::ReadCustomFormResource(SChargeCalcFormClassName))
        CalcForm->LoadJson(*stored);
    for (Page page : {ConstantPage, RangePage, CasePage}) {
        QTableView *grid = PageGrid(page);
        TzbvCalcDataset *ds = PageDataset(page);
        grid->setItemDelegate(new ChargeEditCodeDelegate(
            ds, [this](int row) { return row == m_newRow; }, grid));
        connect(ds, &QAbstractItemModel::dataChanged, this, [this, ds](const QModelIndex &topLeft) {
            // Changes are remembered by charge code, since row numbers shift when rows are
            // removed. The new row is left out because it is inserted as a whole, and changes in a
            // page that is not showing are ignored.
            if (ds == PageDataset(m_page) && topLeft.row() != m_newRow)
                m_edited.insert(ds->Value(topLeft.row(), QStringLiteral("CHARGE_CODE")).toString());
        });
        // The grid must already have its model here: setModel replaces the selection model, which
        // would leave this connection on the old one.
        connect(
            grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, page](const QModelIndex &current) { currentRowChanged(page, current.row()); });
    }
    ShowPage(ConstantPage);
}

// Keeps EAbort and Exception from escaping a signal handler into Qt's event loop, which is not
// made to carry them. EAbort ends the action quietly, an Exception is shown to the user, and other
// types pass through.
void TCustomChargeEditForm::guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        MessageDlg(e.Message(), mtError, TMsgDlgButtons(mbOK));
    }
}

// Gives null for the tree page, which has no dataset. Actions that can run on that page test for
// it first.
TzbvCalcDataset *TCustomChargeEditForm::PageDataset(Page page) const
{
    switch (page) {
    case ConstantPage:
        return ConstantChargeCalcDS;
    case RangePage:
        return RangeChargeCalcDS;
    case CasePage:
        return CaseChargeCalcDS;
    case AdvancedPage:
        break;
    }
    return nullptr;
}

QTableView *TCustomChargeEditForm::PageGrid(Page page) const
{
    switch (page) {
    case ConstantPage:
        return ConstantGrid;
    case RangePage:
        return RangeGrid;
    case CasePage:
        return CaseGrid;
    case AdvancedPage:
        break;
    }
    return nullptr;
}

// Clicking the button of the page already showing comes here too and reloads it. The pending state
// is reset first, because m_newRow and m_edited describe the rows that were showing before.
void TCustomChargeEditForm::ShowPage(Page page)
{
    m_page = page;
    m_newRow = -1;
    m_edited.clear();
    if (QAbstractButton *button = m_types->button(page))
        button->setChecked(true);
    m_pages->setCurrentIndex(page);
    if (page == AdvancedPage) {
        refreshTree();
        return;
    }
    TzbvCalcDataset *ds = PageDataset(page);
    // Range rows need the second calc name that OnNewCalc fills in; the other two pages open
    // without that column.
    ds->Open(chargeEditSelect.arg(page == RangePage ? QStringLiteral(",I.DATE_VARIABLE_CALC_NAME")
                                                    : QString()),
             framework::MainDatabaseName);
    const QStringList code = {QStringLiteral("CHARGE_CODE"), QStringLiteral("DESCRIPTION")};
    const QStringList codeLabels = {QStringLiteral("Code"), QStringLiteral("Description")};
    if (page == ConstantPage)
        chargeEditShowOnly(
            ConstantGrid, ds,
            code + QStringList{QStringLiteral("IO_CODE"), QStringLiteral("LOCAL_CODE"),
                               QStringLiteral("ConstantValue")},
            codeLabels + QStringList{QStringLiteral("IO Code"), QStringLiteral("Local Code"),
                                     QStringLiteral("Rate")});
    else if (page == RangePage)
        chargeEditShowOnly(RangeGrid, ds, code, codeLabels);
    else
        chargeEditShowOnly(
            CaseGrid, ds,
            code + QStringList{QStringLiteral("DatasourceName1"), QStringLiteral("FieldName1"),
                               QStringLiteral("IO_CODE"), QStringLiteral("LOCAL_CODE")},
            codeLabels + QStringList{QStringLiteral("Source"), QStringLiteral("Field"),
                                     QStringLiteral("IO Code"), QStringLiteral("Local Code")});
    // Selecting the first row sends currentRowChanged, which sets up the grid or its side list. An
    // empty dataset has no row to select, so the handler is called directly with -1.
    if (ds->rowCount() > 0)
        PageGrid(page)->setCurrentIndex(ds->index(0, ds->ColumnOf(QStringLiteral("CHARGE_CODE"))));
    else
        currentRowChanged(page, -1);
}

// Brings what depends on the current row up to date: whether the constant grid can be edited, or
// which calc's list the side grid shows. It is called for the three grid pages only, so the
// dataset is not null.
void TCustomChargeEditForm::currentRowChanged(Page page, int row)
{
    TzbvCalcDataset *ds = PageDataset(page);
    TzbvCustomCalc *calc = ds->CalcOfRow(row);
    if (page == ConstantPage) {
        // A charge whose IO code passes IsIOCharge is locked. The triggers cover the whole grid,
        // so they are set again on each row change; a new row is exempt so that its IO code can be
        // typed.
        const bool io = row >= 0 && row != m_newRow &&
                        IsIOCharge(ds->Value(row, QStringLiteral("IO_CODE")).toString());
        ConstantGrid->setEditTriggers(io ? QAbstractItemView::NoEditTriggers
                                         : QAbstractItemView::DoubleClicked |
                                               QAbstractItemView::EditKeyPressed |
                                               QAbstractItemView::AnyKeyPressed);
    } else if (page == RangePage) {
        RangeListDS->SetCalcObject(calc);
        HideCalcListKeyColumns(RangeListGrid, RangeListDS);
    } else if (page == CasePage) {
        CaseListDS->SetCalcObject(calc);
        HideCalcListKeyColumns(CaseListGrid, CaseListDS);
    }
}

// Read from the triggers rather than a separate flag, so the answer is the one last set by
// currentRowChanged.
bool TCustomChargeEditForm::ConstantGridReadOnly() const
{
    return ConstantGrid->editTriggers() == QAbstractItemView::NoEditTriggers;
}

// Returns the index of the row being entered, or -1 on the tree page. A second call before posting
// returns the same row and adds nothing.
int TCustomChargeEditForm::NewRow()
{
    TzbvCalcDataset *ds = PageDataset(m_page);
    if (!ds)
        return -1;
    // One new row at a time, as a dataset being inserted into.
    if (m_newRow >= 0)
        return m_newRow;
    // Set before InsertRow, so the dataChanged handler already treats the row as new while the
    // defaults are filled in, and currentRowChanged leaves the grid editable. The count before the
    // insert is the index of the appended row.
    m_newRow = ds->rowCount();
    const int row = ds->InsertRow();
    ds->SetValue(row, QStringLiteral("ACTIVE_CHARGE"), QStringLiteral("T"));
    ds->SetValue(row, QStringLiteral("ITEM_NUMBER"), 1);
    ds->SetValue(row, QStringLiteral("DATE_VARIABLE_TYPE"),
                 m_page == RangePage ? QStringLiteral("T") : QStringLiteral("N"));
    if (m_page == CasePage)
        // A new case calc keeps its text lookups.
        ds->SetValue(row, QStringLiteral("LookupType"), 0);
    PageGrid(m_page)->setCurrentIndex(ds->index(row, ds->ColumnOf(QStringLiteral("CHARGE_CODE"))));
    return row;
}

// Inserts the new row and then updates the changed ones; with no new row it does only the second
// part. If a check or the insert throws, m_newRow stays set, so the user can correct the row and
// post again.
void TCustomChargeEditForm::PostNewRow()
{
    TzbvCalcDataset *ds = PageDataset(m_page);
    if (!ds)
        return;
    if (m_newRow < 0) {
        postEditedRows();
        return;
    }
    chargesetup::ChargeRow row = chargeEditRow(ds, m_newRow);
    // The local code follows the charge code when left empty.
    if (row.LocalCode.isEmpty())
        row.LocalCode = row.ChargeCode;
    try {
        checkNewRow(row);
    } catch (const Exception &) {
        // The cursor goes to the IO code and the exception travels on for guarded to show. The
        // charge has not been inserted at this point.
        PageGrid(m_page)->setCurrentIndex(
            ds->index(m_newRow, ds->ColumnOf(QStringLiteral("IO_CODE"))));
        throw;
    }
    TDatabase *database = Session.FindDatabase(framework::MainDatabaseName);
    if (!database)
        throw Exception(QStringLiteral("No database ") + framework::MainDatabaseName);
    InsertChargeWithFirstItem(row, database, false);
    // From here the row counts as a stored one: its code can no longer be typed, and later changes
    // to it go into m_edited.
    m_newRow = -1;
    postEditedRows();
}

// Updates the stored rows whose codes are in m_edited. The catalogue is saved even when no row was
// edited, and also on the tree page, where `ds` is null.
void TCustomChargeEditForm::postEditedRows()
{
    TzbvCalcDataset *ds = PageDataset(m_page);
    if (ds && !m_edited.isEmpty()) {
        TDatabase *database = Session.FindDatabase(framework::MainDatabaseName);
        if (!database)
            throw Exception(QStringLiteral("No database ") + framework::MainDatabaseName);
        for (int row = 0; row < ds->rowCount(); ++row) {
            if (row == m_newRow)
                continue;
            const QString code = ds->Value(row, QStringLiteral("CHARGE_CODE")).toString();
            // remove tests and clears in one step: it returns false for a code that was not
            // marked, and a marked one is taken out so that the next post does not write it again.
            if (!m_edited.remove(code))
                continue;
            UpdateChargeWithFirstItem(chargeEditRow(ds, row), database);
        }
    }
    // Rate and lookup columns live in the calcs, which are kept with the calc form.
    SaveCalcForm();
}

void TCustomChargeEditForm::DeleteCurrentRow()
{
    TzbvCalcDataset *ds = PageDataset(m_page);
    // The dataset test also protects the use of PageGrid, which is null on the same page. With no
    // current cell the row is -1 and nothing is deleted.
    const int row = ds ? PageGrid(m_page)->currentIndex().row() : -1;
    if (row < 0)
        return;
    // A row not yet posted has no charge in the database, so removing it from the dataset is
    // enough.
    if (row == m_newRow) {
        ds->removeRows(row, 1);
        m_newRow = -1;
        return;
    }
    TDatabase *database = Session.FindDatabase(framework::MainDatabaseName);
    if (!database)
        throw Exception(QStringLiteral("No database ") + framework::MainDatabaseName);
    // The database goes first: if it throws, the row stays in the grid.
    DeleteCharge(ds->Value(row, QStringLiteral("CHARGE_CODE")).toString(), database);
    ds->removeRows(row, 1);
}

// The result is the number of child nodes plus one: with three items under a charge it is 4,
// whether the charge or one of its items is selected. With no selection it is 1.
int TCustomChargeEditForm::NewItemNumber() const
{
    QModelIndex index = ChargeTree->currentIndex();
    if (!index.isValid())
        return 1;
    if (index.parent().isValid())
        index = index.parent();
    return m_treeModel->rowCount(index) + 1;
}

// Works on both levels of the tree, because refreshTree puts the charge code on item nodes too.
QString TCustomChargeEditForm::selectedChargeCode() const
{
    const QModelIndex index = ChargeTree->currentIndex();
    return index.isValid() ? index.data(chargeEditCodeRole).toString() : QString();
}

// Created on first use and then kept, so Posted is connected once. The window flag makes the
// editor a window of its own although this form is its parent.
TChargeTypeEditForm *TCustomChargeEditForm::typeEditor()
{
    if (!m_typeEditor) {
        m_typeEditor = TForm::Create<TChargeTypeEditForm>(this);
        m_typeEditor->setWindowFlag(Qt::Window);
        connect(m_typeEditor, &TCustomChargeTypeEditForm::Posted, this, [this] { refreshTree(); });
    }
    return m_typeEditor;
}

TChargeItemEditForm *TCustomChargeEditForm::itemEditor()
{
    if (!m_itemEditor) {
        m_itemEditor = TForm::Create<TChargeItemEditForm>(this);
        m_itemEditor->setWindowFlag(Qt::Window);
        // The editor shares this form's catalogue, the same object that SaveCalcForm writes after
        // Posted.
        m_itemEditor->SetCalcForm(CalcForm);
        connect(m_itemEditor, &TCustomChargeItemEditForm::Posted, this, [this] {
            refreshTree();
            SaveCalcForm();
        });
    }
    return m_itemEditor;
}

TForm *TCustomChargeEditForm::EditTreeNode()
{
    const QModelIndex index = ChargeTree->currentIndex();
    if (!index.isValid())
        return nullptr;
    const QString code = index.data(chargeEditCodeRole).toString();
    // A node without a parent is a charge; a node below it is an item and needs the item number as
    // well as the code.
    if (!index.parent().isValid()) {
        TChargeTypeEditForm *editor = typeEditor();
        editor->EditCharge(code);
        editor->show();
        return editor;
    }
    TChargeItemEditForm *editor = itemEditor();
    editor->EditItem(code, index.data(chargeEditItemRole).toInt());
    editor->show();
    return editor;
}

TChargeTypeEditForm *TCustomChargeEditForm::NewTreeCharge()
{
    TChargeTypeEditForm *editor = typeEditor();
    editor->NewCharge();
    editor->show();
    return editor;
}

TChargeItemEditForm *TCustomChargeEditForm::NewTreeItem()
{
    const QString code = selectedChargeCode();
    // An item needs a charge to belong to, so with nothing selected no editor is opened.
    if (code.isEmpty())
        return nullptr;
    TChargeItemEditForm *editor = itemEditor();
    editor->NewItem(code, NewItemNumber());
    editor->show();
    return editor;
}

// Rebuilds the tree with two queries, charges first so that items can find their parent. Clearing
// the model deletes the old nodes, so the selection is lost and indexes held from before become
// invalid.
void TCustomChargeEditForm::refreshTree()
{
    m_treeModel->clear();
    QHash<QString, QStandardItem *> charges;
    TQuery query;
    query.SetDatabaseName(framework::MainDatabaseName);
    query.SQL().Add(chargeEditTreeCharges);
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        const QString code = query.Fields()[0]->AsString();
        auto *item =
            new QStandardItem(code + QStringLiteral(" - ") + query.Fields()[1]->AsString());
        item->setEditable(false);
        item->setData(code, chargeEditCodeRole);
        m_treeModel->appendRow(item);
        charges.insert(code, item);
    }
    query.Close();
    // Without this the second select would be added to the text of the first.
    query.SQL().Clear();
    query.SQL().Add(chargeEditTreeItems);
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        QStandardItem *parent = charges.value(query.Fields()[0]->AsString());
        // An item whose charge was not in the first result has no place in the tree.
        if (!parent)
            continue;
        auto *item = new QStandardItem(query.Fields()[1]->AsString() + QStringLiteral(" - ") +
                                       query.Fields()[2]->AsString());
        item->setEditable(false);
        item->setData(query.Fields()[0]->AsString(), chargeEditCodeRole);
        item->setData(query.Fields()[1]->AsInteger(), chargeEditItemRole);
        parent->appendRow(item);
    }
}

void TCustomChargeEditForm::SaveCalcForm()
{
    SaveChargeCalcCatalogue(*CalcForm);
}

// Posts changed rows on closing but does not insert a pending new row, which takes the Post
// button. An Exception is shown by guarded and leaves Action as the base class set it.
void TCustomChargeEditForm::FormClose(TCloseAction &Action)
{
    TForm::FormClose(Action);
    guarded([this] { postEditedRows(); });
}

// Adds the IO code check to the base check; an Exception from either stops PostNewRow before the
// insert.
void TChargeEditForm::checkNewRow(const chargesetup::ChargeRow &row)
{
    TCustomChargeEditForm::checkNewRow(row);
    CheckNewChargeIOCode(row.IOCode);
}

void RegisterChargeEditForms()
{
    RegisterFormType<TChargeEditForm>();
    RegisterChargeTypeItemEditForms();
}
