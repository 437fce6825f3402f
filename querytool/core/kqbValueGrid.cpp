/*
 * Presents the values of a query step as grid columns and writes the edited columns back.
 * LoadQuery fills the columns, editing changes cells through setData, DropFields and the column
 * operations, and SaveQuery settles duplicate headers before it updates the step. Column 0 shows
 * the row captions, so the value in grid column c is held in m_columns at c - 1. The index row
 * links a column to its value in the step: blank means unused, and kqbNewValueIndex marks a value
 * that SaveQuery has yet to add.
 */
#include "querytool/core/kqbValueGrid.h"

#include "platform/core/SysUtils.h"
#include "querytool/core/kqbKeywords.h"
#include "querytool/core/kqbQuery.h"
#include "querytool/core/kqbUtil.h"

namespace {

// keepMinimum pads the grid with empty columns up to this number.
constexpr int kMinimumValueColumns = 30;
// Filter positions run from 1 to this number. Each has a visible row for its readable text and a
// row behind the position row for its stored definition.
constexpr int kFilters = 20;

QString rowCaption(int row)
{
    static const QStringList fixed{" Header", " Table", " Field", " Show", " Sort"};
    static const QStringList hidden{" Index", " Show",   " Sort",  " Align",
                                    " Type",  " Format", " Width", " Pos"};
    if (row < kqbGridRowFilter1)
        return fixed.at(row);
    // Counted from the sort row, so the first filter row reads " Filter 1"; LoadQuery uses the
    // same offset to place the text of a filter.
    if (row < kqbFirstHiddenRow)
        return QStringLiteral(" Filter %1").arg(row - kqbGridRowSort);
    if (row <= kqbGridRowPosition)
        return hidden.at(row - kqbFirstHiddenRow);
    // The rows behind the position row hold the filter definitions and have no caption.
    return QString();
}

bool isNameCharacter(QChar ch)
{
    return ch.isLetterOrNumber() || ch == u'_' || ch == u'$';
}

// Tells how several values of one filter combine. A negated command must hold for every value (not
// A and not B) and a between needs both of its bounds, while for the others one matching value is
// enough.
bool joinsWithAnd(int oper)
{
    switch (oper) {
    case kqbFilterBetween:
    case kqbFilterNotEqual:
    case kqbFilterNotBetween:
    case kqbFilterNotStartingWith:
    case kqbFilterNotContaining:
    case kqbFilterNotLike:
    case kqbFilterNotSimilarTo:
        return true;
    default:
        return false;
    }
}

} // namespace

// Splits a definition that no longer has its leading "T" or "F". "1|10|20|" gives operator 1 with
// the values "10" and "20". A blank definition gives 0, which is also a valid operator number, so
// callers tell "no filter" by the empty `values`.
int ParseGridFilter(const QString &definition, QStringList &values)
{
    values.clear();
    if (definition.trimmed().isEmpty())
        return 0;
    const QStringList pieces = definition.split(u'|');
    // The last piece is what follows the last "|": not a value.
    for (int i = 1; i < pieces.size() - 1; ++i)
        values << pieces.at(i);
    return pieces.first().trimmed().toInt();
}

QString ShowGridFilter(const QString &definition, int fieldType)
{
    QStringList values;
    const int oper = ParseGridFilter(definition, values);
    if (values.isEmpty())
        return QString();
    const QStringList &keywords = KQB_Keywords();
    const QString joint = u' ' + keywords.at(joinsWithAnd(oper) ? kqbTokenAnd : kqbTokenOr) + u' ';
    // Values of quoted types are shown in double quotes, except the words in `plain`, compared
    // without regard to case, and values with a square bracket at either end.
    if (IsQuoted(TFieldType(fieldType))) {
        static const QStringList plain{"BLANK", "TODAY", "TOMORROW", "YESTERDAY", "SPACE"};
        for (QString &value : values) {
            if (!plain.contains(value.toUpper()) && !value.startsWith(u'[') &&
                !value.endsWith(u']'))
                value = u'"' + value + u'"';
        }
    }
    return GetFilterOper(TkqbFilterOper(oper), 0) + u' ' + values.join(joint);
}

// Replaces the alias only where it stands as a whole name directly before a dot. Renaming "A" to
// "B" turns "A.X + BA.Y" into "B.X + BA.Y": the second "A" follows a name character and is left
// alone. The search is case-sensitive.
QString RenameAliasTokens(const QString &expression, const QString &oldAlias,
                          const QString &newAlias)
{
    // indexOf finds an empty string at every position, so the loop below would never move forward.
    if (oldAlias.isEmpty())
        return expression;
    QString text = expression;
    int from = 0;
    while (true) {
        const int at = int(text.indexOf(oldAlias, from));
        if (at < 0)
            return text;
        const int end = at + int(oldAlias.size());
        const bool startsWord = at == 0 || !isNameCharacter(text.at(at - 1));
        const bool namesTable = end < text.size() && text.at(end) == u'.';
        if (startsWord && namesTable) {
            text.replace(at, int(oldAlias.size()), newAlias);
            // The search goes on behind the new alias, so a new name that contains the old one is
            // not replaced again.
            from = at + int(newAlias.size());
        } else {
            from = end;
        }
    }
}

TkqbValueGridModel::TkqbValueGridModel(QObject *parent) : QAbstractTableModel(parent)
{
    keepMinimum();
}

QStringList TkqbValueGridModel::emptyColumn() const
{
    QStringList column;
    for (int r = 0; r < kqbGridRowCount; ++r)
        column << QString();
    return column;
}

// Appends empty columns until the minimum is reached. The constructor relies on it for the first
// grid, and the methods that remove columns call it afterwards so that the grid does not shrink
// below the minimum.
void TkqbValueGridModel::keepMinimum()
{
    if (m_columns.size() >= kMinimumValueColumns)
        return;
    // The first new grid column: with 28 values held, columns 29 to 30 are announced, since column
    // 0 belongs to the captions.
    const int first = int(m_columns.size()) + 1;
    beginInsertColumns(QModelIndex(), first, kMinimumValueColumns);
    while (m_columns.size() < kMinimumValueColumns)
        m_columns << emptyColumn();
    endInsertColumns();
}

int TkqbValueGridModel::rowCount(const QModelIndex &parent) const
{
    // A table model has no children, so a valid parent has neither rows nor columns.
    return parent.isValid() ? 0 : kqbGridRowCount;
}

int TkqbValueGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size()) + 1;
}

QVariant TkqbValueGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return Cell(index.column(), index.row());
}

// Accepts an edit of the header, show or sort row and refuses everything else through flags().
// Show and sort are kept twice, as text for display and as a number in a hidden row. SaveQuery
// reads only the number, so both cells must be written together.
bool TkqbValueGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int column = index.column();
    const QString text = value.toString();
    switch (index.row()) {
    case kqbGridRowHeader:
        // A value needs a header: a blank one is refused and the old one stays.
        if (text.trimmed().isEmpty())
            return false;
        SetCell(column, kqbGridRowHeader, text);
        break;
    case kqbGridRowShow: {
        // The position in the choice list is stored as the number that SaveQuery casts to
        // TkqbShow, so the list has to follow the order of the enumeration.
        const int show = ShowChoices(true).indexOf(text);
        if (show < 0)
            return false;
        SetCell(column, kqbGridRowShow, text);
        SetCell(column, kqbGridRowShowNumber, QString::number(show));
        break;
    }
    case kqbGridRowSort: {
        // An emptied cell counts as the "none" choice. The choices use one form of the sort text
        // and the cell keeps the other, which is why the text is looked up first and then produced
        // again from the number.
        const int sort = SortChoices().indexOf(text.isEmpty() ? GetSort(kqbSortNone, true) : text);
        if (sort < 0)
            return false;
        SetCell(column, kqbGridRowSort, GetSort(TkqbSort(sort), false));
        SetCell(column, kqbGridRowSortNumber, QString::number(sort));
        break;
    }
    default:
        return false;
    }
    IsChanged = true;
    return true;
}

Qt::ItemFlags TkqbValueGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= kqbFirstHiddenRow)
        return Qt::NoItemFlags;
    // The caption column can be neither selected nor edited.
    if (index.column() == 0)
        return Qt::ItemIsEnabled;
    const Qt::ItemFlags selectable = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Header, show and sort of a value are edited in place; its table, field and filters
    // only through the value editor, and an empty column has nothing to edit.
    const int row = index.row();
    if (Cell(index.column(), kqbGridRowIndex).trimmed().isEmpty() ||
        (row != kqbGridRowHeader && row != kqbGridRowShow && row != kqbGridRowSort))
        return selectable;
    return selectable | Qt::ItemIsEditable;
}

QStringList TkqbValueGridModel::ShowChoices(bool withList)
{
    QStringList choices;
    for (int show = kqbShow; show < int(kqbShowList); ++show)
        choices << GetShow(TkqbShow(show));
    if (withList)
        choices << GetShow(kqbShowList);
    return choices;
}

// The order matters: setData stores the position in this list as the TkqbSort number.
QStringList TkqbValueGridModel::SortChoices()
{
    return {GetSort(kqbSortNone, true), GetSort(kqbSortAscending, true),
            GetSort(kqbSortDescending, true)};
}

QVariant TkqbValueGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    return orientation == Qt::Horizontal ? QVariant(section) : QVariant(rowCaption(section));
}

// Reading outside the grid gives an empty string, because value() falls back to a default for a
// missing column. Callers can therefore test a cell without checking its column first.
QString TkqbValueGridModel::Cell(int column, int row) const
{
    if (row < 0 || row >= kqbGridRowCount)
        return QString();
    if (column == 0)
        return rowCaption(row);
    return m_columns.value(column - 1).value(row);
}

// Writes one cell and tells the views. A column past the end makes the grid grow up to it, whereas
// the caption column and rows outside the grid are ignored. IsChanged is left alone, so that
// LoadQuery can use this too; callers that edit set it themselves.
void TkqbValueGridModel::SetCell(int column, int row, const QString &text)
{
    if (column < 1 || row < 0 || row >= kqbGridRowCount)
        return;
    if (column > m_columns.size()) {
        beginInsertColumns(QModelIndex(), int(m_columns.size()) + 1, column);
        while (m_columns.size() < column)
            m_columns << emptyColumn();
        endInsertColumns();
    }
    m_columns[column - 1][row] = text;
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at);
}

namespace {

// Copies one value of the step into a column, as readable text for the visible rows and as numbers
// for the hidden ones. `index` is the value's place in the step, by which SaveQuery and
// DeleteValue find it again. Filters are not copied here.
void fillColumn(TkqbValueGridModel &grid, int column, const TkqbQueryValue &value, int index)
{
    grid.SetCell(column, kqbGridRowHeader, value.ValueAlias());
    grid.SetCell(column, kqbGridRowTable, value.TableAlias());
    grid.SetCell(column, kqbGridRowField, value.Expression());
    grid.SetCell(column, kqbGridRowShow, GetShow(value.Show()));
    grid.SetCell(column, kqbGridRowSort, GetSort(value.Sort(), false));
    grid.SetCell(column, kqbGridRowIndex, QString::number(index));
    grid.SetCell(column, kqbGridRowShowNumber, QString::number(int(value.Show())));
    grid.SetCell(column, kqbGridRowSortNumber, QString::number(int(value.Sort())));
    grid.SetCell(column, kqbGridRowAlign, QString::number(int(value.Alignment())));
    grid.SetCell(column, kqbGridRowType, QString::number(int(value.DataType())));
    grid.SetCell(column, kqbGridRowFormat, value.Format());
    grid.SetCell(column, kqbGridRowWidth, QString::number(value.Width()));
    grid.SetCell(column, kqbGridRowPosition, QString::number(value.Position()));
}

} // namespace

void TkqbValueGridModel::LoadQuery(TkqbQuery &step, const FieldMark &mark)
{
    // The reset covers only the emptying. The columns come back afterwards through SetCell, which
    // announces each insertion itself.
    beginResetModel();
    m_columns.clear();
    endResetModel();
    QStringList aliases;
    step.ListValues(aliases);
    for (int c = 0; c < aliases.size(); ++c) {
        const int index =
            WithoutErrors(step, [&] { return step.GetValueAliasIndex(aliases.at(c)); });
        const TkqbQueryValue *value = step.GetValues(index);
        if (!value)
            continue;
        // The column follows the place in the alias list, so a value that cannot be fetched leaves
        // its column empty and does not pull the later ones to the left.
        const int column = c + 1;
        fillColumn(*this, column, *value, index);
        if (mark)
            mark(value->TableAlias(), value->Expression(), true);
        for (const TkqbQueryFilter *filter : value->fFilters) {
            // Positions outside 1 to 20 have no row in the grid, and a filter marked as deleted
            // must not come back with the next save.
            if (filter->IsDeleted || filter->Position() < 1 || filter->Position() > kFilters)
                continue;
            // The full form starts with the truncate flag: "T1|" followed by the filter text.
            // SaveQuery takes it apart again, while the readable text is made from the part behind
            // the flag.
            const QString definition =
                (filter->TruncateDates() ? QStringLiteral("T") : QStringLiteral("F")) +
                QString::number(int(filter->Operator())) + u'|' + filter->Filter();
            SetCell(column, kqbGridRowPosition + filter->Position(), definition);
            SetCell(column, kqbGridRowSort + filter->Position(),
                    ShowGridFilter(definition.mid(1), int(value->DataType())));
        }
    }
    // Keeps at least one empty column behind the last value, even when the step has more values
    // than the minimum number of columns.
    if (m_columns.size() < aliases.size() + 1) {
        beginInsertColumns(QModelIndex(), int(m_columns.size()) + 1, int(aliases.size()) + 1);
        while (m_columns.size() < aliases.size() + 1)
            m_columns << emptyColumn();
        endInsertColumns();
    }
    keepMinimum();
    // Comes last: a freshly loaded grid has nothing to save.
    IsChanged = false;
}

// Works in three passes: duplicates are settled, then columns are numbered and new values are
// added to the step, and finally all cells are copied into the step's values. Only the first pass
// can stop the save, by returning false when the user cancels; IsChanged is then not reset.
bool TkqbValueGridModel::SaveQuery(TkqbQuery &step, const FieldMark &mark)
{
    const auto indexed = [this](int column) {
        return !Cell(column, kqbGridRowIndex).trimmed().isEmpty();
    };
    // Duplicate headers, checked from the left: OK deletes the left one of the pair.
    for (int c = 1; c <= ValueColumns(); ++c) {
        if (!indexed(c))
            continue;
        // Headers are compared with all other used columns, not only those to the right, and
        // without regard to case, so "Total" and "TOTAL" are a pair.
        for (int other = 1; other <= ValueColumns(); ++other) {
            if (other == c || !indexed(other) ||
                !SameText(Cell(c, kqbGridRowHeader), Cell(other, kqbGridRowHeader)))
                continue;
            const QString message =
                QStringLiteral("Error: The [") + Cell(c, kqbGridRowHeader) +
                QStringLiteral("] Header is duplicated. Delete this value?\r\n\r\n"
                               "OK -- Delete duplicate value and continue save.\r\n"
                               "Cancel -- Do not save. Return to editing.");
            if (MsgBox(message, mtError, mbOKCancel) != mrOk)
                return false;
            DeleteValue(step, c, mark);
            // The deletion moved the following columns one to the left. Stepping back makes the
            // loop visit this number again; otherwise the column that moved into it would be
            // skipped.
            --c;
            break;
        }
    }
    int position = 0;
    for (int c = 1; c <= ValueColumns(); ++c) {
        if (!indexed(c))
            continue;
        // Positions count used columns only, from 0: values in columns 1, 2 and 5 get 0, 1 and 2.
        SetCell(c, kqbGridRowPosition, QString::number(position++));
        if (Cell(c, kqbGridRowIndex) == kqbNewValueIndex) {
            const int index =
                step.AddValue(QString(), Cell(c, kqbGridRowField), Cell(c, kqbGridRowHeader));
            // The header is read back from the step so that the cell holds the alias the value
            // really has, and the new-value mark gives way to a real index, which the next pass
            // converts to a number.
            SetCell(c, kqbGridRowHeader, step.GetValues(index)->ValueAlias());
            SetCell(c, kqbGridRowIndex, QString::number(index));
        }
    }
    for (int c = 1; c <= ValueColumns(); ++c) {
        if (!indexed(c))
            continue;
        TkqbQueryValue *value = step.GetValues(Cell(c, kqbGridRowIndex).toInt());
        if (!value)
            continue;
        value->SetValueAlias(Cell(c, kqbGridRowHeader));
        value->SetTableAlias(Cell(c, kqbGridRowTable));
        value->SetExpression(Cell(c, kqbGridRowField));
        value->SetShow(TkqbShow(Cell(c, kqbGridRowShowNumber).toInt()));
        value->SetSort(TkqbSort(Cell(c, kqbGridRowSortNumber).toInt()));
        value->SetDataType(TFieldType(Cell(c, kqbGridRowType).toInt()));
        value->SetFormat(Cell(c, kqbGridRowFormat));
        value->SetWidth(Cell(c, kqbGridRowWidth).toInt());
        value->SetAlignment(TAlignment(Cell(c, kqbGridRowAlign).toInt()));
        value->SetPosition(Cell(c, kqbGridRowPosition).toInt());
        // The old filters go first, as the loop below adds every filter of the column anew from
        // its definition row.
        value->DeleteFilters();
        for (int n = 1; n <= kFilters; ++n) {
            const QString definition = Cell(c, kqbGridRowPosition + n);
            if (definition.trimmed().isEmpty())
                continue;
            const int bar = int(definition.indexOf(u'|'));
            if (bar < 0)
                continue;
            // For "T1|10|20|" the bar is at 2, so operator 1, the filter "10|20|" and a set
            // truncate flag are passed on. This reverses what LoadQuery put together.
            value->AddFilter(n, TkqbFilterOper(definition.mid(1, bar - 1).toInt()),
                             definition.mid(bar + 1), definition.startsWith(u'T'));
        }
    }
    IsChanged = false;
    return true;
}

// Adds fields to the step at once and shows them from `column` on. Column 0 means the first column
// with a blank header; if there is none, or if the column lies outside the grid, the fields go
// behind the last used column. Returns how many fields were added, and IsChanged is set only if
// that is more than none.
int TkqbValueGridModel::DropFields(TkqbQuery &step, int column, const QString &tableAlias,
                                   const QStringList &fieldAliases, const FieldMark &mark)
{
    int target = column;
    if (target <= 0 || target > ValueColumns()) {
        target = -1;
        if (column == 0) {
            for (int c = 1; c <= ValueColumns() && target < 0; ++c) {
                if (Cell(c, kqbGridRowHeader).trimmed().isEmpty())
                    target = c;
            }
        }
        if (target < 0) {
            // A new column after the last one in use; the grid grows by ten.
            int last = 0;
            for (int c = 1; c <= ValueColumns(); ++c) {
                if (!Cell(c, kqbGridRowIndex).isEmpty() || !Cell(c, kqbGridRowHeader).isEmpty())
                    last = c;
            }
            target = last + 1;
            const int grown = ValueColumns() + 10;
            // Writing an empty header serves only to make SetCell enlarge the grid.
            SetCell(grown, kqbGridRowHeader, QString());
        }
    }
    int added = 0;
    for (const QString &field : fieldAliases) {
        // Stays at -1 when AddValue throws, so the field is passed over and the remaining ones are
        // still tried.
        int index = -1;
        try {
            index = WithoutErrors(step, [&] { return step.AddValue(tableAlias, field, field); });
        } catch (const EkqbError &) {
            // A field the table no longer has adds nothing.
        }
        if (index < 0)
            continue;
        if (mark)
            mark(tableAlias, field, true);
        // An occupied target is pushed to the right. Two fields dropped on a used column 3 land in
        // 3 and 4, and the value that was there ends up in 5.
        if (target <= ValueColumns() && !Cell(target, kqbGridRowHeader).trimmed().isEmpty())
            InsertValue(target);
        fillColumn(*this, target, *step.GetValues(index), index);
        ++target;
        ++added;
    }
    if (added > 0)
        IsChanged = true;
    return added;
}

void TkqbValueGridModel::InsertValue(int column)
{
    // One past the last column is allowed and appends; any other number outside the grid is pulled
    // to the nearest end.
    column = qBound(1, column, ValueColumns() + 1);
    beginInsertColumns(QModelIndex(), column, column);
    m_columns.insert(column - 1, emptyColumn());
    endInsertColumns();
    IsChanged = true;
}

void TkqbValueGridModel::MoveValue(int from, int to)
{
    if (from < 1 || from > ValueColumns() || to < 1 || to > ValueColumns() || from == to)
        return;
    // Qt expects the column before which the moved one is placed, counted before the move. Moving
    // 2 to 5 therefore announces 6, while the list move below takes the final place.
    beginMoveColumns(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    m_columns.move(from - 1, to - 1);
    endMoveColumns();
    IsChanged = true;
}

// Removes a used column and marks its value in the step as deleted. An unused column is left as it
// is. A column with the new-value mark has no counterpart in the step yet, so only the grid
// changes.
void TkqbValueGridModel::DeleteValue(TkqbQuery &step, int column, const FieldMark &mark)
{
    if (column < 1 || column > ValueColumns())
        return;
    const QString index = Cell(column, kqbGridRowIndex).trimmed();
    if (index.isEmpty())
        return;
    if (index != kqbNewValueIndex) {
        const QString field = Cell(column, kqbGridRowField);
        bool shownElsewhere = false;
        for (int c = 1; c <= ValueColumns() && !shownElsewhere; ++c)
            shownElsewhere = c != column && !Cell(c, kqbGridRowIndex).isEmpty() &&
                             SameText(Cell(c, kqbGridRowField), field);
        // The field's mark is taken away only when no other used column shows the same field text.
        if (!shownElsewhere && mark)
            mark(Cell(column, kqbGridRowTable), field, false);
        if (TkqbQueryValue *value = step.GetValues(index.toInt()))
            value->IsDeleted = true;
    }
    beginRemoveColumns(QModelIndex(), column, column);
    m_columns.removeAt(column - 1);
    endRemoveColumns();
    keepMinimum();
    IsChanged = true;
}

void TkqbValueGridModel::RemoveTable(const QString &tableAlias)
{
    // Runs from the right, since a removal shifts only columns that were already visited. Columns
    // without a table, such as expressions, are kept even if the alias passed in is empty.
    for (int c = ValueColumns(); c >= 1; --c) {
        if (!SameText(Cell(c, kqbGridRowTable), tableAlias) || Cell(c, kqbGridRowTable).isEmpty())
            continue;
        beginRemoveColumns(QModelIndex(), c, c);
        m_columns.removeAt(c - 1);
        endRemoveColumns();
    }
    keepMinimum();
}

// A column with a table gets the new alias in its table cell. One without a table holds an
// expression, where the alias is replaced inside the text.
void TkqbValueGridModel::RenameTable(const QString &oldAlias, const QString &newAlias)
{
    for (int c = 1; c <= ValueColumns(); ++c) {
        const QString table = Cell(c, kqbGridRowTable);
        if (!table.isEmpty() && SameText(table, oldAlias))
            SetCell(c, kqbGridRowTable, newAlias);
        else if (table.trimmed().isEmpty() && !Cell(c, kqbGridRowField).trimmed().isEmpty())
            SetCell(c, kqbGridRowField,
                    RenameAliasTokens(Cell(c, kqbGridRowField), oldAlias, newAlias));
    }
}
