/*
 * Presents calcs as editable Qt table models and creates new calcs with generated names. One model
 * joins rows of a query or list to the calcs they name and appends calc properties as extra
 * columns; a second shows the entries of one range or case calc; a third shows one calc as a
 * single row. The first two write edits straight into the calcs or their entries, while the third
 * buffers them until Post. Views reach each model through data and setData, which pass through
 * Value and SetValue by field name, so code and grids share the same rules.
 */
#include "dues/setup/zbvCalcDataset.h"

#include "data/core/NoBDE.h"
#include "platform/dataset/Field.h"

#include <QRandomGenerator>
#include <algorithm>

namespace {

// Names of the calc properties offered as extra columns. They are matched with exact case, unlike
// table columns, and several are shared with the single-calc model below.
const QString calcDsCalcDescription = QStringLiteral("CalcDescription");
const QString calcDsConstantValue = QStringLiteral("ConstantValue");
const QString calcDsUseMin = QStringLiteral("UseMin");
const QString calcDsUseMax = QStringLiteral("UseMax");
const QString calcDsMin = QStringLiteral("Min");
const QString calcDsMax = QStringLiteral("Max");
const QString calcDsRoundOffDecimalPlaces = QStringLiteral("RoundOffDecimalPlaces");
const QString calcDsRoundOffMethod = QStringLiteral("RoundOffMethod");
const QString calcDsLookupType = QStringLiteral("LookupType");
const QString calcDsFieldName1 = QStringLiteral("FieldName1");
const QString calcDsDatasourceName1 = QStringLiteral("DatasourceName1");

const QString calcListCaseValue = QStringLiteral("CaseValue");
const QString calcListRangeFrom = QStringLiteral("RangeFrom");
const QString calcListRangeTo = QStringLiteral("RangeTo");
const QString calcListConstant = QStringLiteral("Constant");
const QString calcListCalc = QStringLiteral("Calc");
const QString calcListListIndex = QStringLiteral("ListIndex");

// A number from 0 to 2147483646, as the generated calc names use.
QString calcDsRandomSuffix()
{
    return QString::number(QRandomGenerator::global()->bounded(2147483647));
}

// Draws random suffixes until FindComponentIn finds nothing of that name under the owner. Calcs
// are looked up by name, so two alike would be confused.
QString calcDsUniqueName(const QObject *owner, const QString &prefix)
{
    QString name;
    do
        name = prefix + calcDsRandomSuffix();
    while (FindComponentIn(owner, name));
    return name;
}

// Blank or missing input gives a default Decimal instead of being parsed, so a cleared amount cell
// is accepted.
Decimal calcDsDecimal(const QVariant &value)
{
    const QString text = value.toString().trimmed();
    return text.isEmpty() ? Decimal() : Decimal::fromString(text);
}

// Amounts leave the models as doubles and return through calcDsDecimal as text: 12.5 goes out as a
// double and is parsed back from "12.5".
QVariant calcDsAmount(Decimal value)
{
    return value.toDouble();
}

} // namespace

// Creates a calc of the asked kind on the form and gives it a prefix plus a random number as its
// name, such as "RangeLookup_4711". Returns null without a form or for itNone, so callers must
// check the result.
TzbvCustomCalc *CreateNewCalc(TzbvCalcOwner *calcForm, TzbvInsertType kind)
{
    if (!calcForm)
        return nullptr;
    TzbvCustomCalc *calc = nullptr;
    switch (kind) {
    case itNone:
        return nullptr;
    case itRange:
        calc = new TzbvRangeCalc(calcForm);
        calc->SetName(calcDsUniqueName(calcForm, QStringLiteral("RangeLookup_")));
        break;
    case itCase:
        calc = new TzbvCaseCalc(calcForm);
        calc->SetName(calcDsUniqueName(calcForm, QStringLiteral("CaseLookup_")));
        break;
    case itConstant:
        calc = new TzbvConstantCalc(calcForm);
        calc->SetName(calcDsUniqueName(calcForm, QStringLiteral("ConstantRate_")));
        break;
    }
    return calc;
}

// Tests the class of the calc by cast, so a subclass is described like its base. Null fails each
// cast and gives "Unknown".
QString CalcKindText(const TzbvCustomCalc *calc)
{
    if (qobject_cast<const TzbvRangeCalc *>(calc))
        return QStringLiteral("Range Lookup");
    if (qobject_cast<const TzbvCaseCalc *>(calc))
        return QStringLiteral("Case Lookup");
    if (qobject_cast<const TzbvConstantCalc *>(calc))
        return QStringLiteral("Constant Rate");
    if (qobject_cast<const TzbvMethodCalc *>(calc))
        return QStringLiteral("Programmed");
    return QStringLiteral("Unknown");
}

// ---------------------------------------------------------------------------------------------
// TzbvCalcDataset

const QStringList &TzbvCalcDataset::ExtraFieldNames()
{
    // The position in this list, added to the number of table columns, is the column number in the
    // model. A new name also needs a branch in extraValue and in setExtraValue, or its cells stay
    // empty and ignore edits.
    static const QStringList names = {calcDsCalcDescription,
                                      calcDsConstantValue,
                                      calcDsUseMin,
                                      calcDsUseMax,
                                      calcDsMin,
                                      calcDsMax,
                                      calcDsRoundOffDecimalPlaces,
                                      calcDsRoundOffMethod,
                                      calcDsLookupType,
                                      calcDsFieldName1,
                                      calcDsDatasourceName1};
    return names;
}

TzbvCalcDataset::TzbvCalcDataset(QObject *parent) : QAbstractTableModel(parent) {}

// The filter and the extra columns both depend on the form, so the whole model is reset.
void TzbvCalcDataset::SetCalcForm(TzbvCalcOwner *form)
{
    m_calcForm = form;
    Refilter();
}

// Replaces the data and rebuilds m_shown, which maps each visible row to its index in m_rows. If
// row 1 of four is rejected, m_shown is {0, 2, 3} and visible row 1 is m_rows[2]. Column names
// must be given in upper case, because lookups convert the wanted name to upper case before
// comparing.
void TzbvCalcDataset::SetRows(const QStringList &columns, const std::vector<QVariantList> &rows)
{
    beginResetModel();
    m_columns = columns;
    m_rows = rows;
    // Short rows are padded with empty values, since SetValue indexes a row by column without
    // checking its length.
    for (QVariantList &row : m_rows)
        while (row.size() < m_columns.size())
            row.append(QVariant());
    m_shown.clear();
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (accepts(m_rows[size_t(i)]))
            m_shown.push_back(i);
    endResetModel();
}

// Copies the whole result into memory, so edits in the model never reach the database from here.
// Values are kept as text and NULL becomes an invalid QVariant; the query is closed before the
// model is reset.
void TzbvCalcDataset::Open(const QString &sql, const QString &databaseName)
{
    TQuery query;
    query.SetDatabaseName(databaseName);
    query.SQL().SetText(sql);
    query.Open();
    QStringList columns;
    for (int i = 0; i < query.FieldCount(); ++i)
        columns.append(query.Fields()[i]->FieldName().toUpper());
    std::vector<QVariantList> rows;
    for (query.First(); !query.Eof(); query.Next()) {
        QVariantList row;
        for (int i = 0; i < query.FieldCount(); ++i)
            row.append(query.Fields()[i]->IsNull() ? QVariant()
                                                   : QVariant(query.Fields()[i]->AsString()));
        rows.push_back(row);
    }
    query.Close();
    SetRows(columns, rows);
}

// Applies the filter again to the rows already held. Needed after changing CalcEditMode,
// FinalCalcsOnly or CalcObjectFieldName, and after edits that should hide or reveal rows, because
// SetValue does not filter.
void TzbvCalcDataset::Refilter()
{
    SetRows(m_columns, m_rows);
}

// Table columns are searched first and in any case, extra ones after them with exact case. With
// three table columns "calc_name" can give 0, "UseMin" gives 3 + 2 = 5 and "usemin" gives -1.
int TzbvCalcDataset::ColumnOf(const QString &fieldName) const
{
    const int i = m_columns.indexOf(fieldName.toUpper());
    if (i >= 0)
        return i;
    const int extra = ExtraFieldNames().indexOf(fieldName);
    return extra < 0 ? -1 : int(m_columns.size()) + extra;
}

// Decides whether a row is visible. Without a form nothing can be judged and each row passes; with
// a form but without the column that names the calc, each row is hidden.
bool TzbvCalcDataset::accepts(const QVariantList &row) const
{
    if (!m_calcForm)
        return true;
    const int column = m_columns.indexOf(CalcObjectFieldName.toUpper());
    if (column < 0)
        return false;
    TzbvCustomCalc *calc = m_calcForm->FindCalc(row.value(column).toString());
    // Showing every calc hides no row, not even one naming no calc (an item without one).
    if (!calc)
        return CalcEditMode == cemAll;
    switch (CalcEditMode) {
    case cemAll:
        break;
    case cemRange:
        if (!qobject_cast<TzbvRangeCalc *>(calc))
            return false;
        break;
    case cemCase:
        if (!qobject_cast<TzbvCaseCalc *>(calc))
            return false;
        break;
    case cemConstant:
        if (!qobject_cast<TzbvConstantCalc *>(calc))
            return false;
        break;
    }
    // Applies in each edit mode, cemAll included, to rows whose calc was found.
    return !FinalCalcsOnly || calc->IsFinalCalc();
}

// Goes from the visible row to the stored row and from there by name to the calc. Null means no
// form, a row out of range, no name column or no calc of that name.
TzbvCustomCalc *TzbvCalcDataset::CalcOfRow(int row) const
{
    if (!m_calcForm || row < 0 || row >= rowCount())
        return nullptr;
    const int column = m_columns.indexOf(CalcObjectFieldName.toUpper());
    if (column < 0)
        return nullptr;
    return m_calcForm->FindCalc(m_rows[size_t(m_shown[size_t(row)])].value(column).toString());
}

// Reads one property directly from the calc, so the cell shows its present state. A property the
// calc's kind does not have comes back empty, not as zero.
QVariant TzbvCalcDataset::extraValue(TzbvCustomCalc *calc, const QString &field) const
{
    if (!calc)
        return QVariant();
    auto *lookup = qobject_cast<TzbvCustomLookupCalc *>(calc);
    if (field == calcDsCalcDescription)
        return calc->Description;
    if (field == calcDsConstantValue) {
        auto *constant = qobject_cast<TzbvConstantCalc *>(calc);
        return constant ? calcDsAmount(constant->ConstantValue) : QVariant();
    }
    if (field == calcDsUseMin)
        return calc->UseMin;
    if (field == calcDsUseMax)
        return calc->UseMax;
    if (field == calcDsMin)
        return calcDsAmount(calc->Min);
    if (field == calcDsMax)
        return calcDsAmount(calc->Max);
    if (field == calcDsRoundOffDecimalPlaces)
        return calc->RoundOffDecimalPlaces;
    if (field == calcDsRoundOffMethod)
        return int(calc->RoundOffMethod);
    // The remaining properties exist on lookup calcs only.
    if (!lookup)
        return QVariant();
    if (field == calcDsLookupType)
        return int(lookup->LookupType);
    // The field name counts only together with a data source, so both cells are empty while no
    // source is set.
    if (field == calcDsFieldName1)
        return lookup->LookupDatasource1.isEmpty() ? QVariant() : lookup->LookupFieldName1;
    if (field == calcDsDatasourceName1)
        return lookup->LookupDatasource1.isEmpty() ? QVariant() : lookup->LookupDatasource1;
    return QVariant();
}

// Writes one property into the calc at once. A property that the calc's kind lacks is ignored, and
// the rounding method is clamped to the range from 0 to rmDown, so 99 becomes rmDown.
void TzbvCalcDataset::setExtraValue(TzbvCustomCalc *calc, const QString &field,
                                    const QVariant &value)
{
    if (!calc)
        return;
    auto *lookup = qobject_cast<TzbvCustomLookupCalc *>(calc);
    if (field == calcDsCalcDescription)
        calc->Description = value.toString();
    else if (field == calcDsConstantValue) {
        if (auto *constant = qobject_cast<TzbvConstantCalc *>(calc))
            constant->ConstantValue = calcDsDecimal(value);
    } else if (field == calcDsUseMin)
        calc->UseMin = value.toBool();
    else if (field == calcDsUseMax)
        calc->UseMax = value.toBool();
    else if (field == calcDsMin)
        calc->Min = calcDsDecimal(value);
    else if (field == calcDsMax)
        calc->Max = calcDsDecimal(value);
    else if (field == calcDsRoundOffDecimalPlaces)
        calc->RoundOffDecimalPlaces = value.toInt();
    else if (field == calcDsRoundOffMethod)
        calc->RoundOffMethod = TzbvRoundOffMethod(qBound(0, value.toInt(), int(rmDown)));
    else if (lookup && field == calcDsLookupType) {
        // 0 leaves the calc's type as it is.
        if (value.toInt() != 0)
            lookup->LookupType = TFieldType(value.toInt());
    } else if (lookup && field == calcDsFieldName1)
        lookup->LookupFieldName1 = value.toString();
    else if (lookup && field == calcDsDatasourceName1)
        // Data sources are known by name here; the record source resolves them when read.
        lookup->LookupDatasource1 = value.toString();
}

// Serves table columns from the stored row and extra columns from the calc. An unknown field or a
// row out of range gives an empty value.
QVariant TzbvCalcDataset::Value(int row, const QString &fieldName) const
{
    const int column = ColumnOf(fieldName);
    if (column < 0 || row < 0 || row >= rowCount())
        return QVariant();
    if (column < m_columns.size())
        return m_rows[size_t(m_shown[size_t(row)])].value(column);
    return extraValue(CalcOfRow(row), fieldName);
}

// Changes either the stored row or the calc it names. Several rows may name the same calc, but
// only the edited row is announced as changed.
void TzbvCalcDataset::SetValue(int row, const QString &fieldName, const QVariant &value)
{
    const int column = ColumnOf(fieldName);
    if (column < 0 || row < 0 || row >= rowCount())
        return;
    if (column < m_columns.size())
        m_rows[size_t(m_shown[size_t(row)])][column] = value;
    else
        setExtraValue(CalcOfRow(row), fieldName, value);
    // A changed calc name changes every extra column of the row.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

TzbvCustomCalc *TzbvCalcDataset::CreateNewCalc(TzbvInsertType kind) const
{
    // The scope operator is needed: the member of the same name would otherwise hide the free
    // function.
    return ::CreateNewCalc(m_calcForm, kind);
}

// Appends an empty row, which is visible at once because it goes into m_shown without passing the
// filter; a later Refilter may hide it. Unless InsertType is itNone, a new calc is made and its
// name stored in the row.
int TzbvCalcDataset::InsertRow()
{
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    m_rows.push_back(QVariantList(m_columns.size()));
    m_shown.push_back(int(m_rows.size()) - 1);
    endInsertRows();
    if (InsertType == itNone)
        return row;
    // Done after endInsertRows, since SetValue announces a change to a row that the views must
    // already know.
    TzbvCustomCalc *calc = CreateNewCalc(InsertType);
    const int column = m_columns.indexOf(CalcObjectFieldName.toUpper());
    if (calc && column >= 0)
        SetValue(row, m_columns[column], calc->Name());
    // Called even when no calc could be made, so the handler has to accept null.
    if (OnNewCalc)
        OnNewCalc(calc);
    return row;
}

// The model is a flat table; Qt's convention requires 0 below a valid parent.
int TzbvCalcDataset::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int TzbvCalcDataset::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size() + ExtraFieldNames().size());
}

QVariant TzbvCalcDataset::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const QString field = fieldOfColumn(index.column());
    const QVariant value = Value(index.row(), field);
    const bool amount = field == calcDsConstantValue || field == calcDsMin || field == calcDsMax;
    // Only the display text is cut to two decimals. An amount of 0.1234 shows as "0.12", while an
    // editor gets the full value.
    if (role == Qt::DisplayRole && amount && value.isValid())
        return QString::number(value.toDouble(), 'f', 2);
    return value;
}

bool TzbvCalcDataset::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const QString field = index.column() < m_columns.size()
                              ? m_columns[index.column()]
                              : ExtraFieldNames()[index.column() - int(m_columns.size())];
    SetValue(index.row(), field, value);
    return true;
}

QVariant TzbvCalcDataset::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    // Falls back to the field name where SetLabel set nothing.
    return m_labels.value(fieldOfColumn(section), fieldOfColumn(section));
}

QString TzbvCalcDataset::fieldOfColumn(int column) const
{
    return column < m_columns.size() ? m_columns[column]
                                     : ExtraFieldNames().value(column - int(m_columns.size()));
}

// Labels are stored under the model's own spelling of the field, so any case works for a table
// column. The column must already exist, which means calling this after SetRows or Open.
void TzbvCalcDataset::SetLabel(const QString &fieldName, const QString &label)
{
    const int column = ColumnOf(fieldName);
    if (column < 0)
        return;
    m_labels.insert(fieldOfColumn(column), label);
    emit headerDataChanged(Qt::Horizontal, column, column);
}

Qt::ItemFlags TzbvCalcDataset::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

// Removes visible rows together with the stored rows behind them; the calcs they name stay on the
// form. Visible neighbours need not be neighbours in m_rows, so the stored indexes are collected
// first.
bool TzbvCalcDataset::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row + count > rowCount())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    std::vector<int> gone(m_shown.begin() + row, m_shown.begin() + row + count);
    // Erasing from the highest index down keeps the lower ones valid. With m_shown {0, 2, 3, 5}
    // and visible rows 1 and 2 removed, gone is {3, 2}.
    std::sort(gone.begin(), gone.end(), std::greater<int>());
    for (int i : gone)
        m_rows.erase(m_rows.begin() + i);
    m_shown.erase(m_shown.begin() + row, m_shown.begin() + row + count);
    // Each remaining index drops by the number of stored rows removed before it. In that example 5
    // becomes 4 and then 3, leaving {0, 3}.
    for (int &shown : m_shown)
        for (int i : gone)
            if (shown > i)
                --shown;
    endRemoveRows();
    return true;
}

// ---------------------------------------------------------------------------------------------
// TzbvCalcListDataset

TzbvCalcListDataset::TzbvCalcListDataset(QObject *parent) : QAbstractTableModel(parent) {}

// Only a calc with a list can be shown; for any other kind the cast gives null and the model
// becomes empty, without rows or columns.
void TzbvCalcListDataset::SetCalcObject(TzbvCustomCalc *calc)
{
    m_calc = qobject_cast<TzbvCustomLookupListCalc *>(calc);
    MakeDataset();
}

// Chooses the columns by list type and takes pointers to the calc's own list items, not copies.
// After items are added or deleted other than through this model, it must be called again.
void TzbvCalcListDataset::MakeDataset()
{
    beginResetModel();
    m_columns.clear();
    m_items.clear();
    if (m_calc) {
        if (m_calc->List().ListType() == ltCase)
            m_columns << calcListCaseValue;
        else
            m_columns << calcListRangeFrom << calcListRangeTo;
        m_columns << calcListConstant << calcListCalc << calcListListIndex;
        for (int i = 0; i < m_calc->List().Count(); ++i)
            m_items.push_back(m_calc->List().Items(i));
    }
    endResetModel();
}

// Searches the calc's list for the item, so the position is right even when it differs from the
// row number. Gives -1 when the item is no longer there.
int TzbvCalcListDataset::listIndexOf(const TzbvCustomCalcListItem *item) const
{
    if (!m_calc)
        return -1;
    for (int i = 0; i < m_calc->List().Count(); ++i)
        if (m_calc->List().Items(i) == item)
            return i;
    return -1;
}

QVariant TzbvCalcListDataset::Value(int row, const QString &fieldName) const
{
    if (row < 0 || row >= rowCount())
        return QVariant();
    const TzbvCustomCalcListItem *item = m_items[size_t(row)];
    if (fieldName == calcListCaseValue) {
        // The cast guards against asking for a column of the other list type; the answer is then
        // empty.
        auto *c = dynamic_cast<const TzbvCaseCalcListItem *>(item);
        return c ? QVariant(c->CaseValue()) : QVariant();
    }
    if (fieldName == calcListRangeFrom || fieldName == calcListRangeTo) {
        auto *r = dynamic_cast<const TzbvRangeCalcListItem *>(item);
        if (!r)
            return QVariant();
        return fieldName == calcListRangeFrom ? r->RangeFrom() : r->RangeTo();
    }
    if (fieldName == calcListConstant)
        // A rate of 0 shows empty.
        return item->Constant.isZero() ? QVariant() : calcDsAmount(item->Constant);
    if (fieldName == calcListCalc)
        return item->CalcName().isEmpty() ? QVariant() : QVariant(item->CalcName());
    if (fieldName == calcListListIndex)
        return listIndexOf(item);
    return QVariant();
}

// Writes into the list item at once. ListIndex is worked out on reading and cannot be set; like an
// unknown field, it returns without announcing a change.
void TzbvCalcListDataset::SetValue(int row, const QString &fieldName, const QVariant &value)
{
    if (row < 0 || row >= rowCount())
        return;
    TzbvCustomCalcListItem *item = m_items[size_t(row)];
    const QString text = value.toString();
    if (fieldName == calcListCaseValue) {
        if (auto *c = dynamic_cast<TzbvCaseCalcListItem *>(item))
            c->SetCaseValue(text);
    } else if (fieldName == calcListRangeFrom) {
        if (auto *r = dynamic_cast<TzbvRangeCalcListItem *>(item))
            r->SetRangeFrom(text);
    } else if (fieldName == calcListRangeTo) {
        if (auto *r = dynamic_cast<TzbvRangeCalcListItem *>(item))
            r->SetRangeTo(text);
    } else if (fieldName == calcListConstant) {
        item->Constant = calcDsDecimal(value);
    } else if (fieldName == calcListCalc) {
        // A name is resolved among the calcs of the form that holds this calc. If it is found, the
        // item links to that calc; otherwise the link is cleared and the typed text is kept as the
        // name.
        TzbvCalcOwner *owner = m_calc ? qobject_cast<TzbvCalcOwner *>(m_calc->parent()) : nullptr;
        TzbvCustomCalc *sub = owner ? owner->FindCalc(text) : nullptr;
        if (sub)
            item->SetCalc(sub);
        else {
            item->SetCalc(nullptr);
            item->SetCalcName(text);
        }
    } else {
        return;
    }
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TzbvCalcListDataset::UpdateListCalc(int row, TzbvCustomCalc *calc)
{
    if (row < 0 || row >= rowCount())
        return;
    m_items[size_t(row)]->SetCalc(calc);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// Adds an item to the calc's list and returns its row, or -1 when no list calc is set. For itRange
// and itCase it also makes a nested lookup calc and links it to the new item.
int TzbvCalcListDataset::InsertRow()
{
    if (!m_calc)
        return -1;
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    TzbvCustomCalcListItem *item = m_calc->List().Add();
    m_items.push_back(item);
    endInsertRows();
    TzbvCustomCalc *sub = nullptr;
    QObject *owner = m_calc->parent();
    // The nested calc's name starts with its parent's, so below "CaseLookup_12" it reads
    // "CaseLookup_12_" and a number. It gets the same owner as the parent calc, which is where
    // SetValue looks names up.
    const QString prefix = m_calc->Name() + QLatin1Char('_');
    if (InsertType == itRange)
        sub = new TzbvRangeCalc(owner);
    else if (InsertType == itCase)
        sub = new TzbvCaseCalc(owner);
    if (sub) {
        sub->SetName(calcDsUniqueName(owner, prefix));
        // Only range and case calcs reach this point, and both are lookup calcs, so the static
        // cast holds.
        static_cast<TzbvCustomLookupCalc *>(sub)->LookupType = ftString;
        UpdateListCalc(row, sub);
    }
    // Unlike the insert of the calc dataset, this calls the handler for each insert type, with
    // null when no nested calc was made.
    if (OnNewCalc)
        OnNewCalc(sub);
    return row;
}

void TzbvCalcListDataset::DeleteRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // The position is looked up while the pointer is still in m_items. The pointer is then dropped
    // before the list deletes the item, so the model does not keep one to a deleted item.
    const int listIndex = listIndexOf(m_items[size_t(row)]);
    m_items.erase(m_items.begin() + row);
    if (listIndex >= 0)
        m_calc->List().Delete(listIndex);
    endRemoveRows();
}

int TzbvCalcListDataset::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

int TzbvCalcListDataset::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TzbvCalcListDataset::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const QString field = m_columns.value(index.column());
    const QVariant value = Value(index.row(), field);
    // A zero rate is already empty in Value, so it stays blank here instead of showing "0.00".
    if (role == Qt::DisplayRole && field == calcListConstant && value.isValid())
        return QString::number(value.toDouble(), 'f', 2);
    return value;
}

bool TzbvCalcListDataset::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    SetValue(index.row(), m_columns.value(index.column()), value);
    return true;
}

QVariant TzbvCalcListDataset::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const QString &field = m_columns[section];
    if (field == calcListRangeFrom)
        return QStringLiteral("From");
    if (field == calcListRangeTo)
        return QStringLiteral("To");
    if (field == calcListCaseValue)
        return QStringLiteral("Lookup Value");
    if (field == calcListConstant)
        return QStringLiteral("Charge Rate");
    return field;
}

Qt::ItemFlags TzbvCalcListDataset::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool TzbvCalcListDataset::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row + count > rowCount())
        return false;
    // Works from the bottom up, so the rows still to be deleted keep their numbers. DeleteRow
    // announces each removal itself, so no signal for the whole range is needed.
    for (int i = row + count - 1; i >= row; --i)
        DeleteRow(i);
    return true;
}

// ---------------------------------------------------------------------------------------------
// TzbvOneCalcDataset

namespace {

// These two fields have other names here than the extra columns of the calc dataset,
// "CalcDescription" and "ConstantValue"; the rest are shared.
const QString oneCalcDescription = QStringLiteral("Description");
const QString oneCalcConstant = QStringLiteral("Constant");

} // namespace

// The order must match the values filled in by MakeDataset, because Value and SetValue find a cell
// in m_row by its position here.
const QStringList &TzbvOneCalcDataset::FieldNames()
{
    static const QStringList names = {oneCalcDescription,
                                      oneCalcConstant,
                                      calcDsMin,
                                      calcDsMax,
                                      calcDsUseMin,
                                      calcDsUseMax,
                                      calcDsRoundOffMethod,
                                      calcDsRoundOffDecimalPlaces,
                                      calcDsLookupType,
                                      calcDsDatasourceName1,
                                      calcDsFieldName1};
    return names;
}

TzbvOneCalcDataset::TzbvOneCalcDataset(QObject *parent) : QAbstractTableModel(parent) {}

void TzbvOneCalcDataset::SetCalcObject(TzbvCustomCalc *calc)
{
    m_calc = calc;
    MakeDataset();
}

// Copies the calc's properties into m_row, where edits stay until Post. Calling it again throws
// unposted edits away. Without a calc the row stays empty and the model has no rows.
void TzbvOneCalcDataset::MakeDataset()
{
    beginResetModel();
    m_row.clear();
    m_modified = false;
    if (m_calc) {
        const auto *lookup = qobject_cast<const TzbvCustomLookupCalc *>(m_calc.data());
        const auto *constant = qobject_cast<const TzbvConstantCalc *>(m_calc.data());
        // Cells that the calc's kind lacks are left empty. The field name is shown even without a
        // data source, so Post writes it back instead of clearing it.
        m_row = {m_calc->Description,
                 constant ? calcDsAmount(constant->ConstantValue) : QVariant(),
                 calcDsAmount(m_calc->Min),
                 calcDsAmount(m_calc->Max),
                 m_calc->UseMin,
                 m_calc->UseMax,
                 int(m_calc->RoundOffMethod),
                 m_calc->RoundOffDecimalPlaces,
                 lookup ? QVariant(int(lookup->LookupType)) : QVariant(),
                 lookup && !lookup->LookupDatasource1.isEmpty()
                     ? QVariant(lookup->LookupDatasource1)
                     : QVariant(),
                 lookup ? QVariant(lookup->LookupFieldName1) : QVariant()};
    }
    endResetModel();
}

QVariant TzbvOneCalcDataset::Value(const QString &fieldName) const
{
    // An unknown name gives index -1, for which value() returns an empty QVariant, as it does
    // while no calc is loaded.
    return m_row.value(FieldNames().indexOf(fieldName));
}

// Changes only the buffered row and marks it modified; the calc itself keeps its old value until
// Post.
void TzbvOneCalcDataset::SetValue(const QString &fieldName, const QVariant &value)
{
    const int column = FieldNames().indexOf(fieldName);
    if (column < 0 || m_row.isEmpty())
        return;
    m_row[column] = value;
    m_modified = true;
    emit dataChanged(index(0, column), index(0, column));
}

// Writes the buffered row back to the calc, whether or not it was modified. Does nothing when no
// calc is set. The constant is written only to constant calcs and the lookup fields only to lookup
// calcs.
void TzbvOneCalcDataset::Post()
{
    if (!m_calc || m_row.isEmpty())
        return;
    m_calc->Description = Value(oneCalcDescription).toString();
    if (auto *constant = qobject_cast<TzbvConstantCalc *>(m_calc.data()))
        constant->ConstantValue = calcDsDecimal(Value(oneCalcConstant));
    m_calc->Min = calcDsDecimal(Value(calcDsMin));
    m_calc->Max = calcDsDecimal(Value(calcDsMax));
    m_calc->UseMin = Value(calcDsUseMin).toBool();
    m_calc->UseMax = Value(calcDsUseMax).toBool();
    // An out-of-range number is clamped to the valid rounding methods before the cast to the enum.
    m_calc->RoundOffMethod =
        TzbvRoundOffMethod(qBound(0, Value(calcDsRoundOffMethod).toInt(), int(rmDown)));
    m_calc->RoundOffDecimalPlaces = Value(calcDsRoundOffDecimalPlaces).toInt();
    if (auto *lookup = qobject_cast<TzbvCustomLookupCalc *>(m_calc.data())) {
        // An empty or zero type leaves the calc's lookup type as it is.
        if (Value(calcDsLookupType).toInt() != 0)
            lookup->LookupType = TFieldType(Value(calcDsLookupType).toInt());
        lookup->LookupFieldName1 = Value(calcDsFieldName1).toString();
        lookup->LookupDatasource1 = Value(calcDsDatasourceName1).toString();
    }
    m_modified = false;
}

int TzbvOneCalcDataset::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || m_row.isEmpty() ? 0 : 1;
}

int TzbvOneCalcDataset::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FieldNames().size());
}

QVariant TzbvOneCalcDataset::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const QString field = FieldNames().value(index.column());
    const QVariant value = Value(field);
    // The constant and both limits display with two decimals, so 7.5 shows as "7.50"; editors
    // receive the unrounded number.
    const bool amount = field == oneCalcConstant || field == calcDsMin || field == calcDsMax;
    if (role == Qt::DisplayRole && amount && value.isValid())
        return QString::number(value.toDouble(), 'f', 2);
    return value;
}

bool TzbvOneCalcDataset::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    SetValue(FieldNames().value(index.column()), value);
    return true;
}

QVariant TzbvOneCalcDataset::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    // Fields without an entry here, such as the description, use their field name as the heading.
    static const QHash<QString, QString> labels = {
        {calcDsUseMin, QStringLiteral("Use Min")},
        {calcDsUseMax, QStringLiteral("UseMax")},
        {calcDsRoundOffMethod, QStringLiteral("Roundoff Method")},
        {calcDsRoundOffDecimalPlaces, QStringLiteral("Roundoff Decimal Places")},
        {calcDsLookupType, QStringLiteral("Range/Case Type")},
        {calcDsFieldName1, QStringLiteral("Field Name 1")},
        {calcDsDatasourceName1, QStringLiteral("DataSource Name1")}};
    const QString &field = FieldNames()[section];
    return labels.value(field, field);
}

Qt::ItemFlags TzbvOneCalcDataset::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}
