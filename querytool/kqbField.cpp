/*
 * Edits the fields of one data-model table in a string grid, and builds a small dialog that picks
 * a table from a list. SetUp stores the model, the table index and the diagram's list, and
 * LoadFields then copies the live fields into rows. Cell edits stay in the grid until closing runs
 * ValidateFields and SaveFields, but removing a stored field marks it in the model at once. Hidden
 * columns tie each row to its model field and hold type and alignment as numbers; a blank field
 * index means the row has no model field yet. IsChanged decides whether closing checks and asks at
 * all.
 */
#include "querytool/kqbField.h"

#include "controls/ImageMap.h"
#include "querytool/core/kqbJoinsGeometry.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbTypes.h"
#include "querytool/core/kqbUtil.h"
#include "querytool/kqbQBE.h"
#include "querytool/kqbUtilUI.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>

namespace {

// Marks a drag as a grid row; the data is the row number as decimal text.
const QString kFieldRowMime = QStringLiteral("application/x-kqb-fieldrow");
// Kept as text because it goes straight into a cell; SaveFields converts it for CreateField.
const QString kDefaultSize = QStringLiteral("25");

} // namespace

// The grid's signals are connected before the two combo boxes exist, and their handlers use both.
// Nothing between those connects and the end of the combo setup may change the current cell or
// scroll the grid.
TfrmKqbField::TfrmKqbField(QWidget *AOwner) : TKzwScaledForm(AOwner)
{
    setObjectName(QStringLiteral("frmKqbField"));
    SetCaption(QStringLiteral("Edit Fields"));
    SetFormStyle(fsStayOnTop);
    SetPosition(poMainFormCenter);
    SetClientWidth(640);
    SetClientHeight(320);

    panToolbar = new TPanel(this);
    panToolbar->setObjectName(QStringLiteral("panToolbar"));
    panToolbar->SetCaption(QString());
    panToolbar->SetBounds(0, 0, 640, 31);
    panToolbar->SetAlign(alTop);
    auto *tools = new QHBoxLayout(panToolbar);
    tools->setContentsMargins(3, 3, 3, 3);
    tools->setSpacing(1);
    // The glyph is only the end of the icon name: "HELP" loads "KQB_TOOLBAR_HELP". Buttons stand
    // in the order of the calls, as each call appends to the layout.
    const auto button = [this, tools](const char *name, const QString &hint, const char *glyph) {
        auto *made = new QToolButton(panToolbar);
        made->setObjectName(QLatin1String(name));
        made->setToolTip(hint);
        made->setAutoRaise(true);
        made->setFixedSize(25, 25);
        made->setIcon(images::NamedIcon(QStringLiteral("KQB_TOOLBAR_") + QLatin1String(glyph)));
        tools->addWidget(made);
        return made;
    };
    cmdAddField = button("cmdAddField", QStringLiteral("Add Field"), "ADD_VALUE");
    cmdRemoveField = button("cmdRemoveField", QStringLiteral("Remove Field"), "REMOVE_VALUE");
    cmdRenameTable = button("cmdRenameTable", QStringLiteral("Rename Table"), "RENAME_TABLE");
    cmdHelp = button("cmdHelp", QStringLiteral("Help"), "HELP");
    tools->addStretch(1);
    connect(cmdAddField, &QToolButton::clicked, this, [this] { AddField(); });
    connect(cmdRemoveField, &QToolButton::clicked, this, [this] { RemoveField(); });
    connect(cmdRenameTable, &QToolButton::clicked, this, [this] {
        if (OnRenameTable)
            OnRenameTable();
        // The alias is read again after the callback, so the caption shows the name the table has
        // now.
        SetCaption(QStringLiteral("Edit Fields: ") + TableAlias());
    });
    connect(cmdHelp, &QToolButton::clicked, this, [this] {
        if (m_model)
            m_model->ShowHelp(kqbHelpQuery, 12);
    });

    grdFields = new TkqbStringGrid(this);
    grdFields->setObjectName(QStringLiteral("grdFields"));
    grdFields->SetColCount(colCount);
    grdFields->SetRowCount(2);
    grdFields->SetAlign(alClient);
    grdFields->setTabKeyNavigation(true);
    grdFields->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // One title for each column, in the order of the Column enum; the loop below reads all
    // colCount entries, so a new column needs a title here.
    static const QStringList titles{"",           "Field Alias", "Field Name", "Type",
                                    "Size",       "Alignment",   "Format",     "Field Index",
                                    "Type Index", "Align Index"};
    for (int c = 0; c < colCount; ++c)
        grdFields->SetCells(c, 0, titles.at(c));
    // Row 0 holds the titles: drawn as a header and never edited or selected.
    QFont bold = grdFields->font();
    bold.setBold(true);
    for (int c = 0; c < colCount; ++c) {
        if (QTableWidgetItem *title = grdFields->item(0, c)) {
            title->setFlags(Qt::ItemIsEnabled);
            title->setFont(bold);
            title->setBackground(grdFields->palette().button());
        }
    }
    // Seven widths for the visible columns 0 to 6; the columns after them are hidden.
    const QList<int> widths{14, 160, 160, 90, 44, 84, 70};
    for (int c = 0; c < widths.size(); ++c)
        grdFields->setColumnWidth(c, widths.at(c));
    // Hides everything from colFieldIndex on, so a new visible column has to come before it in the
    // enum.
    for (int c = colFieldIndex; c < colCount; ++c)
        grdFields->setColumnHidden(c, true);
    grdFields->verticalHeader()->setDefaultSectionSize(grdFields->fontMetrics().height() + 6);
    // Mouse and drag events arrive at the viewport, key events at the grid itself, so both need
    // the filter.
    grdFields->viewport()->installEventFilter(this);
    grdFields->viewport()->setAcceptDrops(true);
    grdFields->installEventFilter(this);
    connect(grdFields, &QTableWidget::currentCellChanged, this,
            [this](int row, int col) { cellSelected(row, col); });
    connect(grdFields->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { hideCombos(); });
    connect(grdFields->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { hideCombos(); });

    // The type names come from the registered enumerations, which a dialog opened on its own
    // may meet before anything else of the tool has registered them.
    RegisterKqbEnums();
    QStringList types;
    // An item's index in this list is used directly as the TFieldType value when loading and
    // saving, so the names must stay in enum order.
    GetEnums(QMetaType::fromType<TFieldType>(), 3, types);
    cmbType = new QComboBox(this);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    cmbType->addItems(types);
    cmbType->setCurrentIndex(ftString);
    cmbType->hide();
    // The activated signal comes from a user's choice and not from setCurrentIndex, so preparing
    // the box does not mark the fields as changed.
    connect(cmbType, &QComboBox::activated, this, [this](int index) { ChooseType(index); });
    cmbAlign = new QComboBox(this);
    cmbAlign->setObjectName(QStringLiteral("cmbAlign"));
    // The order has to match the TAlignment values, because LoadFields looks up the text by the
    // enum's number.
    cmbAlign->addItems(
        {GetAlignment(taLeftJustify), GetAlignment(taRightJustify), GetAlignment(taCenter)});
    cmbAlign->hide();
    connect(cmbAlign, &QComboBox::activated, this, [this](int index) { ChooseAlignment(index); });
}

// Looked up on each call, so a rename shows at once; empty when there is no model or no such
// table.
QString TfrmKqbField::TableAlias() const
{
    const TkqbTable *table = m_model ? m_model->GetTables(TableIndex) : nullptr;
    return table ? table->TableAlias() : QString();
}

// Only stores the pointers and takes no ownership. LoadFields has to follow, since the grid keeps
// its old rows until then.
void TfrmKqbField::SetUp(TkqbModel *model, int tableIndex, TkqbTableList *list)
{
    m_model = model;
    TableIndex = tableIndex;
    TableList = list;
}

// Leaves out the title row, which also makes it the number of the last data row: a grid of 4 rows
// gives 3, with fields in rows 1 to 3.
int TfrmKqbField::fieldRows() const
{
    return grdFields->RowCount() - 1;
}

void TfrmKqbField::LoadFields()
{
    hideCombos();
    // Keeps cellSelected from running on half-filled rows; it is called directly once the rows are
    // complete.
    const QSignalBlocker quiet(grdFields);
    // Dropping all data rows first keeps old cells, above all old hidden indexes, from reappearing
    // in the new rows.
    grdFields->SetRowCount(1);
    SetCaption(QStringLiteral("Edit Fields: ") + TableAlias());
    TkqbTable *table = m_model ? m_model->GetTables(TableIndex) : nullptr;
    // Position order; fields sharing a position keep their list order, so none is lost.
    QList<int> order;
    // Collects model indexes, not positions. Fields at indexes 0, 1, 2 with positions 2, 0, 1 end
    // up in the order 1, 2, 0.
    for (int i = 0; table && i < table->GetFieldCount(); ++i) {
        if (!table->GetFields(i)->IsDeleted)
            order << i;
    }
    std::stable_sort(order.begin(), order.end(), [table](int a, int b) {
        return table->GetFields(a)->Position() < table->GetFields(b)->Position();
    });
    // At least one data row stays even without fields. That row has a blank field index, so saving
    // it would create a new field.
    grdFields->SetRowCount(qMax(2, int(order.size()) + 1));
    for (int r = 0; r < order.size(); ++r) {
        const TkqbField *field = table->GetFields(order.at(r));
        const int row = r + 1;
        grdFields->SetCells(colAlias, row, field->FieldAlias());
        grdFields->SetCells(colName, row, field->FieldName());
        grdFields->SetCells(colType, row, cmbType->itemText(int(field->DataType())));
        grdFields->SetCells(colSize, row, QString::number(field->DataSize()));
        grdFields->SetCells(colAlignment, row, cmbAlign->itemText(int(field->Alignment())));
        grdFields->SetCells(colFormat, row, field->Format());
        // The model index travels with the row, so SaveFields still finds the right field when the
        // row number no longer matches it.
        grdFields->SetCells(colFieldIndex, row, QString::number(order.at(r)));
        grdFields->SetCells(colTypeIndex, row, QString::number(int(field->DataType())));
        grdFields->SetCells(colAlignIndex, row, QString::number(int(field->Alignment())));
    }
    grdFields->setCurrentCell(1, colAlias);
    cellSelected(1, colAlias);
    IsChanged = false;
}

// Needed before rows change or the view scrolls: a box lies over one cell and would otherwise stay
// behind over another.
void TfrmKqbField::hideCombos()
{
    cmbType->hide();
    cmbAlign->hide();
}

// Runs on each change of the current cell. The title row and the -1 reported for no current cell
// are ignored.
void TfrmKqbField::cellSelected(int row, int col)
{
    if (row < 1 || col < 0)
        return;
    // The number columns must not be edited by hand. Moving to the alias cell signals a new
    // current cell, and that nested call does the rest.
    if (col == colTypeIndex || col == colAlignIndex) {
        grdFields->setCurrentCell(row, colAlias);
        return;
    }
    hideCombos();
    // Rewrites the marker in all data rows, which also clears it from the row left behind.
    for (int r = 1; r < grdFields->RowCount(); ++r)
        grdFields->SetCells(colIndicator, r, r == row ? QStringLiteral("\u25B8") : QString());
    // Type and alignment are picked from a box so that text and number stay paired; the marker and
    // field index are read-only, and the other cells take typing.
    if (col == colType)
        PositionCombo(grdFields, col, row, cmbType, grdFields->CellRect(col, row));
    else if (col == colAlignment)
        PositionCombo(grdFields, col, row, cmbAlign, grdFields->CellRect(col, row));
    else if (col == colFieldIndex || col == colIndicator)
        SetReadMode(grdFields);
    else
        SetEditMode(grdFields);
}

// Writes the name for display and the number for saving. Both must change together, because
// SaveFields reads only the number.
void TfrmKqbField::ChooseType(int index)
{
    const int row = grdFields->Row();
    if (row < 1 || index < 0)
        return;
    grdFields->SetCells(colType, row, cmbType->itemText(index));
    grdFields->SetCells(colTypeIndex, row, QString::number(index));
    IsChanged = true;
}

// Keeps the alignment's text and number paired in the same way as ChooseType.
void TfrmKqbField::ChooseAlignment(int index)
{
    const int row = grdFields->Row();
    if (row < 1 || index < 0)
        return;
    grdFields->SetCells(colAlignment, row, cmbAlign->itemText(index));
    grdFields->SetCells(colAlignIndex, row, QString::number(index));
    IsChanged = true;
}

void TfrmKqbField::AddField()
{
    hideCombos();
    // With no data row selected, the last one serves as the place to insert after.
    if (grdFields->Row() < 1)
        grdFields->SetRow(fieldRows());
    InsertRow(grdFields, true);
    const int row = grdFields->Row();
    grdFields->SetCells(colIndicator, row, QString());
    // Text and number are set in pairs here too. No field index is written, since the model field
    // is made only in SaveFields.
    grdFields->SetCells(colType, row, cmbType->itemText(ftString));
    grdFields->SetCells(colTypeIndex, row, QString::number(int(ftString)));
    grdFields->SetCells(colAlignment, row, cmbAlign->itemText(taLeftJustify));
    grdFields->SetCells(colAlignIndex, row, QString::number(int(taLeftJustify)));
    grdFields->SetCells(colSize, row, kDefaultSize);
    grdFields->setCurrentCell(row, colAlias);
    IsChanged = true;
}

void TfrmKqbField::RemoveField()
{
    // Tested before anything is asked or changed, so the last remaining row cannot be removed.
    if (fieldRows() <= 1) {
        MsgBox(QStringLiteral("The table must have at least one field"), mtError,
               TMsgDlgButtons(mbOK));
        return;
    }
    hideCombos();
    const int row = grdFields->Row();
    if (row < 1)
        return;
    // A blank index means the model does not know the row yet, so it goes without a question.
    const QString index = grdFields->Cells(colFieldIndex, row).trimmed();
    if (!index.isEmpty()) {
        if (MsgBox(QStringLiteral("Remove [") + grdFields->Cells(colAlias, row) +
                       QStringLiteral("] from the [") + TableAlias() + QStringLiteral("] table?"),
                   mtConfirmation, mbYesNo) != mrYes)
            return;
        // The field goes at once: answering No to saving later does not bring it back.
        if (TkqbTable *table = m_model ? m_model->GetTables(TableIndex) : nullptr) {
            // The field is flagged, not taken out of the list, so the indexes held by the other
            // rows stay valid. LoadFields skips flagged fields.
            if (TkqbField *field = table->GetFields(index.toInt()))
                field->IsDeleted = true;
        }
    }
    DeleteRow(grdFields);
    // The row count has dropped by now: after removing row 4 of 4, row 3 becomes current.
    grdFields->setCurrentCell(qMin(row, fieldRows()), colAlias);
    IsChanged = true;
}

// Takes grid row numbers. A drop below the last row arrives as -1 and a drop on the titles as 0;
// both are ignored, as is a row dropped on itself.
void TfrmKqbField::DropRow(int source, int target)
{
    if (source < 1 || target < 1 || source > fieldRows() || target > fieldRows() ||
        source == target)
        return;
    hideCombos();
    MoveRow(grdFields, source, target);
    IsChanged = true;
}

// Copies the rows into plain records for the check and writes the sizes back, with grid row r at
// list place r - 1. A blank type number converts to 0.
bool TfrmKqbField::ValidateFields()
{
    QList<kqbdiagram::FieldRow> rows;
    for (int r = 1; r <= fieldRows(); ++r)
        rows << kqbdiagram::FieldRow{grdFields->Cells(colAlias, r), grdFields->Cells(colName, r),
                                     grdFields->Cells(colSize, r),
                                     grdFields->Cells(colTypeIndex, r).trimmed().toInt()};
    const QString fault = kqbdiagram::ValidateFieldRows(rows);
    // The check gives blank sizes their default, also for the rows before a fault.
    for (int r = 1; r <= fieldRows(); ++r)
        grdFields->SetCells(colSize, r, rows.at(r - 1).size);
    if (fault.isEmpty())
        return true;
    MsgBox(fault, mtError, TMsgDlgButtons(mbOK));
    return false;
}

// Writes the rows from the top, so their order becomes the field order. On an exception the
// message is shown and IsChanged stays set, but rows already written keep their new values in the
// model.
bool TfrmKqbField::SaveFields()
{
    TkqbTable *table = m_model ? m_model->GetTables(TableIndex) : nullptr;
    if (!table)
        return false;
    QStringList aliases;
    try {
        for (int r = 1; r <= fieldRows(); ++r) {
            // The new index goes into the cell before the rename, which may throw. A second
            // attempt then reuses the field made here and does not create another.
            if (grdFields->Cells(colFieldIndex, r).trimmed().isEmpty())
                grdFields->SetCells(
                    colFieldIndex, r,
                    QString::number(table->CreateField(QStringLiteral("tmp"), QStringLiteral("tmp"),
                                                       ftString, kDefaultSize.toInt())));
            const int index = grdFields->Cells(colFieldIndex, r).toInt();
            m_model->RenameField(TableIndex, index, grdFields->Cells(colAlias, r));
            TkqbField *field = table->GetFields(index);
            field->SetFieldName(grdFields->Cells(colName, r));
            field->SetDataType(TFieldType(grdFields->Cells(colTypeIndex, r).toInt()));
            field->SetDataSize(grdFields->Cells(colSize, r).trimmed().toInt());
            field->SetAlignment(TAlignment(grdFields->Cells(colAlignIndex, r).toInt()));
            field->SetFormat(grdFields->Cells(colFormat, r));
            // Positions count from 0: the field in row 1 gets 0, the one in row 3 gets 2.
            field->SetPosition(r - 1);
            // Read back from the field after the rename, so the diagram's list shows the alias the
            // model holds.
            aliases << field->FieldAlias();
        }
    } catch (const Exception &error) {
        MsgBox(error.Message(), mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    // The list and the callback are reached only after every row was written, so the diagram is
    // not refreshed from a half-finished save.
    if (TableList)
        TableList->SetFields(aliases);
    if (OnFieldsSaved)
        OnFieldsSaved();
    IsChanged = false;
    return true;
}

// The base class decides first. If it refuses, or nothing changed, no question is asked.
void TfrmKqbField::FormCloseQuery(bool &CanClose)
{
    TKzwScaledForm::FormCloseQuery(CanClose);
    if (!CanClose || !IsChanged)
        return;
    // Checked before the question, so a fault keeps the window open and the user is not asked
    // about saving.
    if (!ValidateFields()) {
        CanClose = false;
        return;
    }
    switch (
        MsgBox(QStringLiteral("Save changes to the [") + TableAlias() + QStringLiteral("] table?"),
               mtConfirmation, mbYesNoCancel)) {
    case mrYes:
        // A failed save keeps the window open, with the rows still there to correct.
        CanClose = SaveFields();
        break;
    // CanClose is still true from the base class, so the window closes and the cell edits do not
    // reach the model.
    case mrNo:
        break;
    default:
        CanClose = false;
        break;
    }
}

bool TfrmKqbField::eventFilter(QObject *watched, QEvent *event)
{
    // A key release counts as an edit without comparing cells, so IsChanged means that something
    // may have changed.
    if (watched == grdFields && event->type() == QEvent::KeyRelease)
        IsChanged = true;
    if (watched == grdFields->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto *press = static_cast<QMouseEvent *>(event);
            const int row = grdFields->rowAt(press->position().toPoint().y());
            // Only a left press on a data row can start a drag. The event goes on to the grid,
            // which still selects the cell.
            DragRow = press->button() == Qt::LeftButton && row >= 1 ? row : -1;
            m_pressAt = press->position().toPoint();
            break;
        }
        case QEvent::MouseMove: {
            const auto *move = static_cast<QMouseEvent *>(event);
            // Small movements remain a click. With a start distance of 10, moving 6 across and 4
            // down is just enough to begin dragging.
            if (DragRow >= 1 && (move->buttons() & Qt::LeftButton) &&
                (move->position().toPoint() - m_pressAt).manhattanLength() >=
                    QApplication::startDragDistance()) {
                auto *mime = new QMimeData;
                mime->setData(kFieldRowMime, QByteArray::number(DragRow));
                // The drag object takes over the mime data. The exec call returns after the drop,
                // so DropRow has already run when DragRow is reset.
                auto *drag = new QDrag(grdFields);
                drag->setMimeData(mime);
                drag->exec(Qt::MoveAction);
                DragRow = -1;
                return true;
            }
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // The cast fits both cases, as QDragEnterEvent derives from QDragMoveEvent.
            auto *drag = static_cast<QDragMoveEvent *>(event);
            // Returning true keeps the table widget's own drag handling away from row drags; other
            // formats go on to it.
            if (drag->mimeData()->hasFormat(kFieldRowMime)) {
                drag->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (drop->mimeData()->hasFormat(kFieldRowMime)) {
                // Unreadable data converts to row 0 and empty space gives -1, both of which
                // DropRow ignores.
                DropRow(drop->mimeData()->data(kFieldRowMime).toInt(),
                        grdFields->rowAt(drop->position().toPoint().y()));
                drop->acceptProposedAction();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return TKzwScaledForm::eventFilter(watched, event);
}

// ---- Choose Table -----------------------------------------------------------------------------

TfrmKqbChooseTable::TfrmKqbChooseTable(QWidget *AOwner) : TKzwScaledForm(AOwner)
{
    setObjectName(QStringLiteral("frmKqbChooseTable"));
    SetCaption(QStringLiteral("Choose Table"));
    SetBorderStyle(bsDialog);
    // Without border icons there is no close box, so the two buttons are the visible ways out.
    SetBorderIcons({});
    SetFormStyle(fsStayOnTop);
    SetPosition(poMainFormCenter);
    SetClientWidth(300);
    SetClientHeight(104);
    lblTableName = new TLabel(this);
    lblTableName->setObjectName(QStringLiteral("lblTableName"));
    lblTableName->SetCaption(QStringLiteral("Table Name"));
    lblTableName->SetBounds(10, 10, 200, 16);
    TableNameCombo = new TComboBox(this);
    TableNameCombo->setObjectName(QStringLiteral("TableNameCombo"));
    TableNameCombo->SetStyle(csDropDownList);
    // Sorting means an item's place says nothing about the table's index in the model; the chosen
    // text has to identify the table.
    TableNameCombo->SetSorted(true);
    TableNameCombo->SetBounds(10, 28, 280, 23);
    lblTableName->SetFocusControl(TableNameCombo);
    cmdOK = new TButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->SetCaption(QStringLiteral("&OK"));
    cmdOK->SetDefault(true);
    // No click handler is needed: the modal result closes the dialog, and the caller then reads
    // the choice from the combo box.
    cmdOK->SetModalResult(mrOk);
    cmdOK->SetBounds(124, 70, 80, 25);
    cmdCancel = new TButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->SetCaption(QStringLiteral("&Cancel"));
    cmdCancel->SetCancel(true);
    cmdCancel->SetModalResult(mrCancel);
    cmdCancel->SetBounds(210, 70, 80, 25);
}
