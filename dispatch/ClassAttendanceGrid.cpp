/*
 * Shows a ClassValuePivot as an editable table and writes edits back into it. The model maps table
 * columns to pivot columns, the delegate offers codes in a drop-down, and the view moves the
 * current cell on Enter. An edit travels from the editor through setData, which checks the flags,
 * stores the value in the pivot and then tells the views and OnCellChanged. The model keeps a bare
 * pointer to the pivot, so its owner has to call Reset with nullptr before destroying it.
 */
#include "dispatch/ClassAttendanceGrid.h"

#include "dispatch/core/ClassEvaluation.h"
#include "framework/core/CustomForm.h"
#include "framework/zbvDBLookupDlg.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Controls.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QScopeGuard>

namespace dispatch::education {

TzbvDBLookupDlg *NewClassMemberSearch(QObject *Owner, const char *Name, const QString &Caption)
{
    auto *search = new TzbvDBLookupDlg(Owner);
    search->setObjectName(QLatin1String(Name));
    search->SetCaption(Caption);
    search->SetSearchFormType(sfMember);
    search->SetSearchAction(saDoNothing);
    search->SetDataBaseName(framework::MainDatabaseName);
    return search;
}

int ChooseClassMember(TzbvDBLookupDlg *Search)
{
    // Stays 0 when the chosen record has no MEMBER_TABLE_ID field, which callers can't tell from a
    // cancelled search.
    int chosen = 0;
    Search->OnAfterRecordSelection = [&chosen](TzbvDBLookupDlg *, TDataSet *Result) {
        if (TField *key = Result->FindField(QStringLiteral("MEMBER_TABLE_ID")))
            chosen = key->AsInteger();
    };
    // The callback holds a reference to the local `chosen`, so it is removed on every way out,
    // also when Execute throws.
    const auto forget = qScopeGuard([Search] { Search->OnAfterRecordSelection = nullptr; });
    return Search->Execute() ? chosen : 0;
}

ClassListModel::ClassListModel(QObject *Parent) : QAbstractTableModel(Parent) {}

void ClassListModel::Reset(ClassValuePivot *Pivot, const QStringList &Titles)
{
    // The pointer and titles change inside the reset, so attached views drop their old indexes,
    // current cell and selection instead of reading rows of the previous pivot.
    beginResetModel();
    m_pivot = Pivot;
    m_titles = Titles;
    endResetModel();
}

// A full model reset, so a view also loses its current cell; a caller that wants to keep it has to
// set it again.
void ClassListModel::Refresh()
{
    beginResetModel();
    endResetModel();
}

// Sends no model signal although columnCount changes; a view learns of the new columns at the next
// Reset or Refresh.
void ClassListModel::SetExtraColumns(const QStringList &Titles,
                                     std::function<QString(const PivotRow &, int)> Text)
{
    m_extraTitles = Titles;
    m_extraText = std::move(Text);
}

// Gives -1 for the fixed columns, the extra columns and a model without a pivot. With three pivot
// columns, table columns 2 to 4 give 0 to 2, and column 5, the first extra one, gives -1.
int ClassListModel::PivotColumnOf(int Column) const
{
    const int pivotColumn = Column - FixedColumns;
    if (!m_pivot || pivotColumn < 0 || pivotColumn >= m_pivot->Columns().size())
        return -1;
    return pivotColumn;
}

int ClassListModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() || !m_pivot ? 0 : m_pivot->RowCount();
}

int ClassListModel::columnCount(const QModelIndex &Parent) const
{
    if (Parent.isValid() || !m_pivot)
        return 0;
    return FixedColumns + int(m_pivot->Columns().size()) + int(m_extraTitles.size());
}

QVariant ClassListModel::data(const QModelIndex &Index, int Role) const
{
    if (!m_pivot || !Index.isValid())
        return {};
    // Table rows and pivot rows share the same numbers, so no mapping is needed here or in
    // setData.
    const PivotRow &row = m_pivot->Rows().at(Index.row());
    const int pivotColumn = PivotColumnOf(Index.column());
    if (pivotColumn >= 0) {
        const QString value = row.Values.value(m_pivot->Columns().at(pivotColumn));
        const bool error = m_isError && m_isError(Index.row(), pivotColumn);
        if (m_checkBoxes) {
            // Only "T" is checked; an empty value looks the same as "F". The other roles give
            // nothing, so no text appears beside the box.
            if (Role == Qt::CheckStateRole)
                return value == QLatin1String("T") ? Qt::Checked : Qt::Unchecked;
            return {};
        }
        if (Role == Qt::DisplayRole) {
            if (m_decimals && !value.isEmpty())
                return FormatFloat(value.toDouble(), *m_decimals, false);
            return value;
        }
        // Editing starts from the stored text, not from the text rounded for display.
        if (Role == Qt::EditRole)
            return value;
        if (Role == Qt::TextAlignmentRole)
            return m_decimals ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        if (Role == Qt::ForegroundRole && error)
            return QColor(Qt::red);
        return {};
    }
    if (Role != Qt::DisplayRole)
        return {};
    if (Index.column() == 0)
        return m_nameText ? m_nameText(row) : row.StudentName;
    if (Index.column() == 1)
        return row.MemberId;
    // With three pivot columns, table column 6 gives 6 - 2 - 3 = 1, the second extra column.
    const int extra = Index.column() - FixedColumns - int(m_pivot->Columns().size());
    return m_extraText ? m_extraText(row, extra) : QString();
}

QVariant ClassListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Role != Qt::DisplayRole)
        return {};
    if (Orientation == Qt::Vertical)
        return Section + 1;
    if (Section == 0)
        return m_nameTitle;
    if (Section == 1)
        return QStringLiteral("Member ID");
    QString title;
    const int pivotColumn = PivotColumnOf(Section);
    // A title list shorter than the pivot's columns falls back to the column's own name.
    if (pivotColumn >= 0)
        title = m_titles.value(pivotColumn, m_pivot->Columns().at(pivotColumn));
    else if (m_pivot)
        title = m_extraTitles.value(Section - FixedColumns - int(m_pivot->Columns().size()));
    return title.replace(QLatin1Char('~'), QLatin1Char('\n'));
}

Qt::ItemFlags ClassListModel::flags(const QModelIndex &Index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(Index);
    const int pivotColumn = PivotColumnOf(Index.column());
    // The order matters: PivotColumnOf gives -1 without a pivot, so m_pivot is not dereferenced
    // when it is null.
    if (pivotColumn < 0 || m_readOnly || m_pivot->IsReadOnly() ||
        m_readOnlyColumns.contains(pivotColumn))
        return flags;
    return flags | (m_checkBoxes ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool ClassListModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    const int pivotColumn = PivotColumnOf(Index.column());
    // Applies the same read-only rules as the view, since setData can also be called directly.
    if (pivotColumn < 0 || !(flags(Index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    QString text;
    if (Role == Qt::CheckStateRole)
        text = Value.toInt() == Qt::Checked ? QStringLiteral("T") : QStringLiteral("F");
    else if (Role == Qt::EditRole)
        text = Value.toString();
    else
        return false;
    // A refused value goes to the application's error handling and leaves the cell as it was.
    if (!RunGuarded(this, [&] {
            m_pivot->SetValue(Index.row(), m_pivot->Columns().at(pivotColumn), text);
        }))
        return false;
    // The whole row is announced, because the extra columns are calculated from the row and may
    // change with this cell.
    emit dataChanged(index(Index.row(), 0), index(Index.row(), columnCount() - 1));
    if (OnCellChanged)
        OnCellChanged(Index.row(), pivotColumn);
    return true;
}

AttendanceCodeDelegate::AttendanceCodeDelegate(const QList<AttendanceCode> &Codes, QObject *Parent)
    : QStyledItemDelegate(Parent), m_codes(Codes)
{
}

QWidget *AttendanceCodeDelegate::createEditor(QWidget *Parent, const QStyleOptionViewItem &,
                                              const QModelIndex &) const
{
    // The visible text joins code and description, while the item data holds the bare code. The
    // first entry has no data, which setModelData turns into an empty string, and so clears the
    // cell.
    auto *combo = new QComboBox(Parent);
    combo->addItem(QString());
    for (const AttendanceCode &code : m_codes)
        combo->addItem(code.Code + QStringLiteral("  ") + code.Description, code.Code);
    return combo;
}

void AttendanceCodeDelegate::setEditorData(QWidget *Editor, const QModelIndex &Index) const
{
    auto *combo = static_cast<QComboBox *>(Editor);
    // An empty cell, or a code that is not in the list, opens on the blank entry at index 0.
    const int at = combo->findData(Index.data(Qt::EditRole).toString());
    combo->setCurrentIndex(at < 0 ? 0 : at);
}

void AttendanceCodeDelegate::setModelData(QWidget *Editor, QAbstractItemModel *Model,
                                          const QModelIndex &Index) const
{
    auto *combo = static_cast<QComboBox *>(Editor);
    Model->setData(Index, combo->currentData().toString(), Qt::EditRole);
}

ClassListView::ClassListView(QWidget *Parent) : QTableView(Parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
}

// Stops at the edge without wrapping: on the last visible column or the last row the same index
// comes back. Hidden columns are skipped when moving right.
QModelIndex ClassListView::NextCell(const QModelIndex &Index) const
{
    if (!Index.isValid() || !model())
        return Index;
    if (EnterMovesRight) {
        for (int column = Index.column() + 1; column < model()->columnCount(); ++column)
            if (!isColumnHidden(column))
                return model()->index(Index.row(), column);
        return Index;
    }
    return Index.row() + 1 < model()->rowCount() ? model()->index(Index.row() + 1, Index.column())
                                                 : Index;
}

void ClassListView::keyPressEvent(QKeyEvent *Event)
{
    // While a cell is being edited, Enter belongs to the editor; that case arrives in closeEditor
    // with the hint SubmitModelCache.
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) &&
        state() != QAbstractItemView::EditingState) {
        setCurrentIndex(NextCell(currentIndex()));
        Event->accept();
        return;
    }
    QTableView::keyPressEvent(Event);
}

void ClassListView::closeEditor(QWidget *Editor, QAbstractItemDelegate::EndEditHint Hint)
{
    // NoHint makes the base class only close the editor, without submitting the model; the other
    // hints, such as moving on with Tab, keep their normal effect.
    QTableView::closeEditor(Editor, Hint == QAbstractItemDelegate::SubmitModelCache
                                        ? QAbstractItemDelegate::NoHint
                                        : Hint);
    // The step comes after the editor is closed, so Enter moves the same way whether or not a cell
    // was being edited.
    if (Hint == QAbstractItemDelegate::SubmitModelCache)
        setCurrentIndex(NextCell(currentIndex()));
}

void ClassListView::focusInEvent(QFocusEvent *Event)
{
    QTableView::focusInEvent(Event);
    if (OnFocusOrCellChange)
        OnFocusOrCellChange();
}

void ClassListView::focusOutEvent(QFocusEvent *Event)
{
    QTableView::focusOutEvent(Event);
    if (OnFocusOrCellChange)
        OnFocusOrCellChange();
}

void ClassListView::currentChanged(const QModelIndex &Current, const QModelIndex &Previous)
{
    QTableView::currentChanged(Current, Previous);
    if (OnFocusOrCellChange)
        OnFocusOrCellChange();
}

} // namespace dispatch::education
