/*
 * Builds and keeps one step of a query: its tables, joins, output values and the filters on those
 * values. A step's table holds no fields of its own; on first use it finds its entry in the data
 * model, reached through the step and the step's owner, and forwards to it. Removed values and
 * filters are mostly marked IsDeleted and stay in their lists, so indexes already handed out
 * remain good, and searches, copies and streaming skip them. Objects read from a stream attach
 * themselves to their parent through ReadState.
 */
#include "querytool/core/kqbQuery.h"

#include "platform/core/SysUtils.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbUtil.h"

#include <memory>

querytool::QueryOwner::~QueryOwner() = default;

// ---- TkqbQueryTable --------------------------------------------------------------------------

TkqbQueryTable::TkqbQueryTable(QObject *AOwner) : TkqbTable(AOwner) {}

// Binds this table to its data model entry. Once fTableIndex is set the search is not repeated; a
// failed attempt leaves it unset, so the next call tries again, for instance after the table has
// been given its parent step.
bool TkqbQueryTable::SetupTable()
{
    if (fTableIndex >= 0)
        return true;
    const auto *step = qobject_cast<TkqbQuery *>(fParent);
    TkqbModel *model = step ? step->DataModel() : nullptr;
    if (!model || model->GetTableCount() < 1)
        return false;
    // The step's TableName is matched against the model's aliases, not its names. Two step tables
    // with different aliases but the same TableName therefore share one model entry.
    const int index = model->GetTableAliasIndex(TableName());
    if (index < 0)
        return false;
    fDataModel = model;
    fTableIndex = index;
    return true;
}

TkqbTable *TkqbQueryTable::DataModelTable()
{
    return SetupTable() ? fDataModel->GetTables(fTableIndex) : nullptr;
}

TkqbTable *TkqbQueryTable::modelTable() const
{
    // The const getters come through here, and the first successful call stores the model and
    // index, which is why the const is cast away.
    return const_cast<TkqbQueryTable *>(this)->DataModelTable();
}

int TkqbQueryTable::GetFieldCount() const
{
    const TkqbTable *table = modelTable();
    // An unbound table reports -1, not 0: a counting loop still runs zero times, but a test for
    // zero does not catch it.
    return table ? table->GetFieldCount() : -1;
}

TkqbField *TkqbQueryTable::GetFields(int index) const
{
    const TkqbTable *table = modelTable();
    return table ? table->GetFields(index) : nullptr;
}

void TkqbQueryTable::SetFields(int index, TkqbField *field)
{
    // The write goes to the model's own table, so other step tables bound to the same entry see it
    // too. Without a binding it is dropped silently.
    if (TkqbTable *table = modelTable())
        table->SetFields(index, field);
}

QString TkqbQueryTable::GetDatabaseName() const
{
    const TkqbTable *table = modelTable();
    return table ? table->GetDatabaseName() : QString();
}

void TkqbQueryTable::SetDatabaseName(const QString &name)
{
    if (TkqbTable *table = modelTable())
        table->SetDatabaseName(name);
}

bool TkqbQueryTable::IsFieldIndex(int index) const
{
    const TkqbTable *table = modelTable();
    return table && table->IsFieldIndex(index);
}

TkqbField *TkqbQueryTable::Field(const QString &alias) const
{
    const TkqbTable *table = modelTable();
    return table ? table->Field(alias) : nullptr;
}

TkqbField *TkqbQueryTable::FieldByName(const QString &name) const
{
    const TkqbTable *table = modelTable();
    return table ? table->FieldByName(name) : nullptr;
}

TkqbField *TkqbQueryTable::FieldByAlias(const QString &alias) const
{
    return Field(alias);
}

int TkqbQueryTable::GetFieldNameIndex(const QString &name) const
{
    const TkqbTable *table = modelTable();
    return table ? table->GetFieldNameIndex(name) : -1;
}

int TkqbQueryTable::GetFieldAliasIndex(const QString &alias) const
{
    const TkqbTable *table = modelTable();
    return table ? table->GetFieldAliasIndex(alias) : -1;
}

bool TkqbQueryTable::ReadState(QObject *parent)
{
    auto *step = qobject_cast<TkqbQuery *>(parent);
    if (!step)
        return false;
    step->LoadTable(this);
    // A window dragged past the diagram's edge comes back inside it.
    SetLeft(qMax(0, Left()));
    SetTop(qMax(0, Top()));
    return true;
}

// ---- TkqbQueryFilter -------------------------------------------------------------------------

TkqbQueryFilter::TkqbQueryFilter(QObject *AOwner) : TComponent(AOwner) {}

void TkqbQueryFilter::SetFilter(const QString &value)
{
    // Keeps the stored text ending in a bar: "A" becomes "A|", "A|" stays as it is, and an empty
    // filter becomes "|".
    m_filter = value.endsWith(u'|') ? value : value + u'|';
}

bool TkqbQueryFilter::ReadState(QObject *parent)
{
    auto *value = qobject_cast<TkqbQueryValue *>(parent);
    if (!value)
        return false;
    value->LoadFilter(this);
    return true;
}

QStringList TkqbQueryFilter::AlwaysStored() const
{
    return {QStringLiteral("Position"), QStringLiteral("TruncateDates")};
}

// ---- TkqbQueryValue --------------------------------------------------------------------------

TkqbQueryValue::TkqbQueryValue(QObject *AOwner) : TComponent(AOwner) {}

TkqbQueryValue::~TkqbQueryValue()
{
    // The list is emptied before the filters are deleted, so nothing can reach a freed filter
    // through fFilters meanwhile.
    qDeleteAll(std::exchange(fFilters, {}));
}

void TkqbQueryValue::SetValueAlias(const QString &value)
{
    // The check comes before the assignment, so a refused header leaves the old one in place.
    if (IsBlank(value))
        throw EkqbError(QStringLiteral("Error: Header cannot be blank"));
    m_valueAlias = value;
}

bool TkqbQueryValue::IsFilterIndex(int index) const
{
    if (index >= 0 && index <= GetFilterCount() - 1)
        return true;
    // ShowError picks how a bad index is reported: by an exception, which then also leaves
    // GetFilters and SetFilters, or by a plain false.
    if (ShowError)
        throw EkqbError(QStringLiteral("Error: Filter Index [%1] does not exist").arg(index));
    return false;
}

TkqbQueryFilter *TkqbQueryValue::GetFilters(int index) const
{
    return IsFilterIndex(index) ? fFilters.at(index) : nullptr;
}

void TkqbQueryValue::SetFilters(int index, TkqbQueryFilter *filter)
{
    if (IsFilterIndex(index))
        fFilters[index] = filter;
}

// Keeps one live filter per position when filters are added this way. A live filter at the
// position is overwritten; failing that, the first deleted slot is revived; failing that, a new
// one is appended. The returned index is the slot, which need not follow the position order.
int TkqbQueryValue::AddFilter(TkqbFilterPosition position, TkqbFilterOper oper,
                              const QString &filter, bool truncateDates)
{
    int index = -1;
    for (int i = 0; i < fFilters.size() && index < 0; ++i) {
        if (!fFilters.at(i)->IsDeleted && fFilters.at(i)->Position() == position)
            index = i;
    }
    // Runs only when the first search found nothing, since its condition also needs index below 0.
    // With slot 0 live at another position and slot 1 deleted, the new filter takes slot 1 and the
    // list does not grow.
    for (int i = 0; i < fFilters.size() && index < 0; ++i) {
        if (fFilters.at(i)->IsDeleted)
            index = i;
    }
    if (index < 0) {
        auto *created = new TkqbQueryFilter;
        created->fParent = this;
        fFilters.append(created);
        index = int(fFilters.size()) - 1;
    }
    TkqbQueryFilter *target = fFilters.at(index);
    target->SetPosition(position);
    target->SetOperator(oper);
    target->SetFilter(filter);
    target->SetTruncateDates(truncateDates);
    // A revived slot still carries its deleted mark; until this is cleared, streaming and copying
    // would skip the filter.
    target->IsDeleted = false;
    return index;
}

void TkqbQueryValue::DeleteFilters()
{
    // The objects stay in the list, where AddFilter can reuse them.
    for (TkqbQueryFilter *filter : std::as_const(fFilters))
        filter->IsDeleted = true;
}

void TkqbQueryValue::LoadFilter(TkqbQueryFilter *filter)
{
    // Appends the filter as it was read, without AddFilter's search for one at the same position.
    // From here on the value owns it and deletes it in its destructor.
    AttachReadObject([&] {
        filter->fParent = this;
        fFilters.append(filter);
    });
}

bool TkqbQueryValue::ReadState(QObject *parent)
{
    auto *step = qobject_cast<TkqbQuery *>(parent);
    if (!step)
        return false;
    step->LoadValue(this);
    return true;
}

QList<QObject *> TkqbQueryValue::StreamChildren() const
{
    QList<QObject *> children;
    // Deleted filters are not written, so after a reload the remaining ones can have lower indexes
    // than before.
    for (TkqbQueryFilter *filter : fFilters) {
        if (!filter->IsDeleted)
            children << filter;
    }
    return children;
}

QStringList TkqbQueryValue::AlwaysStored() const
{
    return {QStringLiteral("DataType"), QStringLiteral("Width"), QStringLiteral("Position")};
}

// ---- TkqbQuery -------------------------------------------------------------------------------

TkqbQuery::TkqbQuery(QObject *) : TkqbSchema(nullptr) {}

TkqbQuery::~TkqbQuery()
{
    ClearValues();
}

TkqbModel *TkqbQuery::DataModel() const
{
    // Gives null while the step has no parent or one that is not a QueryOwner. Its tables then
    // stay unbound and AutoJoinTables does nothing.
    const auto *owner = dynamic_cast<const querytool::QueryOwner *>(fParent);
    return owner ? owner->QueryDataModel() : nullptr;
}

void TkqbQuery::ClearValues()
{
    qDeleteAll(std::exchange(fValues, {}));
}

void TkqbQuery::SetValues(int index, TkqbQueryValue *value)
{
    // An index out of range is ignored without an error, whatever ShowError says.
    if (index >= 0 && index < fValues.size())
        fValues[index] = value;
}

// Adds a table and returns its index. A given alias must be free, and a duplicate raises even with
// ShowError off; an empty alias is replaced by a generated one. Only a name or alias refused by
// the setters can end in -1.
int TkqbQuery::CreateTable(const QString &databaseName, const QString &tableName,
                           const QString &tableAlias, bool)
{
    QString alias = tableAlias;
    if (!alias.isEmpty()) {
        // Not finding the alias is the good case here, so the lookup must not raise for it.
        if (WithoutErrors(*this, [&] { return GetTableAliasIndex(alias); }) >= 0)
            throw EkqbError(QStringLiteral("Error: Table Alias [%1] already exists.").arg(alias));
    } else if (databaseName == u"PARADOX") {
        alias = GetUniqueTableAlias(tableName);
    } else {
        alias = GetUniqueQueryTableAlias(tableName);
    }
    // The unique_ptr frees the table if a setter throws; release() hands it to fTables only once
    // both names are accepted.
    auto table = std::make_unique<TkqbQueryTable>();
    table->fParent = this;
    try {
        table->SetTableAlias(alias);
        table->SetTableName(tableName);
    } catch (const Exception &error) {
        if (ShowError)
            throw EkqbError(QStringLiteral("Error: ") + error.Message());
        return -1;
    }
    fTables.append(table.release());
    return int(fTables.size()) - 1;
}

int TkqbQuery::AddTable(const QString &tableName, const QString &tableAlias, bool hasParams)
{
    return CreateTable(QString(), tableName, tableAlias, hasParams);
}

// Repeats the data model's joins for a newly added table. Each live table of the step that is not
// yet joined to it is looked up in the model, and a join found there is copied with its type,
// conditions and field pairs, under the step's aliases.
void TkqbQuery::AutoJoinTables(const QString &dataModelTableAlias, const QString &newTableAlias)
{
    TkqbModel *model = DataModel();
    if (!model || !model->AutoJoin)
        return;
    for (const TkqbTable *other : std::as_const(fTables)) {
        if (other->IsDeleted || other->TableAlias() == newTableAlias)
            continue;
        if (WithoutErrors(*this,
                          [&] { return GetJoinIndex(newTableAlias, other->TableAlias()); }) >= 0)
            continue;
        // The model knows both tables by its own aliases, which the step keeps as TableName; the
        // step's aliases would not match here.
        const int modelIndex = WithoutErrors(
            *model, [&] { return model->GetJoinIndex(dataModelTableAlias, other->TableName()); });
        if (modelIndex < 0)
            continue;
        const TkqbJoin *modelJoin = model->fJoins.at(modelIndex);
        // Keeps the sides of the model's join, which matter for an outer join. If the model has
        // DEPT on the left and EMP on the right, and EMP is added as E1 beside DEPT as D1, the
        // other table is on the left and the join runs from D1 to E1. Adding DEPT beside EMP puts
        // the new table on the left instead.
        const bool otherOnLeft = SameText(modelJoin->GetLeftTableAlias(), other->TableName());
        const QString left = otherOnLeft ? other->TableAlias() : newTableAlias;
        const QString right = otherOnLeft ? newTableAlias : other->TableAlias();
        TkqbJoin *join =
            GetJoins(AddJoin(left, modelJoin->JoinType(), right, 0, modelJoin->AddedJoinCondition(),
                             modelJoin->NoDefaultJoinCondition()));
        if (!join)
            continue;
        // The sides already agree with the model's, so each pair is copied without swapping its
        // fields.
        for (const TkqbJoinField *pair : modelJoin->fFields) {
            if (!pair->IsDeleted)
                join->AddField(pair->GetLeftFieldAlias(), pair->JoinOper(),
                               pair->GetRightFieldAlias());
        }
    }
}

bool TkqbQuery::RemoveTable(const QString &alias)
{
    // The base class goes first: if it refuses, the values must keep their table. Otherwise the
    // values of that alias are marked deleted, ignoring case, while free expressions, which have a
    // blank alias, stay.
    if (!TkqbSchema::RemoveTable(alias))
        return false;
    for (TkqbQueryValue *value : std::as_const(fValues)) {
        if (SameText(value->TableAlias(), alias))
            value->IsDeleted = true;
    }
    return true;
}

bool TkqbQuery::RenameTable(int tableIndex, const QString &newAlias)
{
    const TkqbTable *table = GetTables(tableIndex);
    if (!table)
        return false;
    // Copied before the rename, since afterwards the table no longer has the alias that the values
    // are searched by.
    const QString oldAlias = table->TableAlias();
    if (!TkqbSchema::RenameTable(tableIndex, newAlias))
        return false;
    // This comparison respects case, so changing "emp" to "EMP" still goes on to update the
    // values.
    if (oldAlias == newAlias)
        return true;
    for (TkqbQueryValue *value : std::as_const(fValues)) {
        if (!value->IsDeleted && SameText(value->TableAlias(), oldAlias))
            value->SetTableAlias(newAlias);
    }
    return true;
}

// Returns the header in its adjusted case, or with the first free suffix: if Total and Total_1 are
// taken, the result is Total_2. Errors are silenced because GetValueAliasIndex would otherwise
// raise on the very candidate that is free. Headers of deleted values count as free.
QString TkqbQuery::GetUniqueValueAlias(const QString &header)
{
    const QString wanted = ProperCaseAlias(header);
    return WithoutErrors(*this, [&] {
        for (int suffix = 0;; ++suffix) {
            const QString candidate =
                suffix == 0 ? wanted : wanted + u'_' + QString::number(suffix);
            if (GetValueAliasIndex(candidate) < 0)
                return candidate;
        }
    });
}

int TkqbQuery::GetValueAliasIndex(const QString &header) const
{
    for (int i = 0; i < fValues.size(); ++i) {
        if (!fValues.at(i)->IsDeleted && SameText(fValues.at(i)->ValueAlias(), header))
            return i;
    }
    if (ShowError)
        throw EkqbError(QStringLiteral("Error: Value Alias [%1] does not exist").arg(header));
    return -1;
}

// Adds an output value and returns its index. With a blank table alias the expression is free text
// and must bring its own header; otherwise the expression is a field alias of that table, and the
// field supplies the type, width, format, alignment and, if needed, the header. A table or field
// that is not found gives -1, unless its lookup raises first.
int TkqbQuery::AddValue(const QString &tableAlias, const QString &expression, const QString &header)
{
    const bool freeExpression = IsBlank(tableAlias);
    const TkqbField *field = nullptr;
    QString wanted = header;
    if (freeExpression) {
        if (IsBlank(header))
            throw EkqbError(QStringLiteral("Error: The Value Header cannot be blank"));
    } else {
        const TkqbTable *table = Table(tableAlias);
        if (!table)
            return -1;
        const int fieldIndex = table->GetFieldAliasIndex(expression);
        if (fieldIndex < 0)
            return -1;
        field = table->GetFields(fieldIndex);
        if (!field)
            return -1;
        if (IsBlank(wanted))
            wanted = field->FieldAlias();
    }
    auto value = std::make_unique<TkqbQueryValue>();
    value->fParent = this;
    // Made unique before the value joins the list, so it cannot clash with itself.
    value->SetValueAlias(GetUniqueValueAlias(wanted));
    value->SetTableAlias(tableAlias);
    value->SetExpression(expression);
    value->SetShow(kqbShow);
    value->SetSort(kqbSortNone);
    // Deleted values are counted too, so the position equals the index the value is about to get:
    // with three entries, one of them deleted, it is 3.
    value->SetPosition(int(fValues.size()));
    if (field) {
        value->SetDataType(field->DataType());
        value->SetWidth(field->DataSize());
        value->SetFormat(field->Format());
        value->SetAlignment(field->Alignment());
    }
    fValues.append(value.release());
    return int(fValues.size()) - 1;
}

// Lists headers by position, not by storage order: values A, B and C at positions 2, 0 and 1 come
// out as B, C, A. A position without a live value is passed over, and if two values share one, the
// first stored is listed.
void TkqbQuery::ListValues(QStringList &list) const
{
    list.clear();
    const int count = GetValueCount();
    for (int position = 0; position < count; ++position) {
        for (const TkqbQueryValue *value : fValues) {
            if (!value->IsDeleted && value->Position() == position) {
                list << value->ValueAlias();
                break;
            }
        }
    }
}

void TkqbQuery::Assign(const QObject *source)
{
    const auto *from = qobject_cast<const TkqbQuery *>(source);
    if (!from)
        return;
    // Must come before the values: AddValue looks up each table alias in this step and returns -1
    // when it is missing.
    TkqbSchema::Assign(source);
    // With the old values gone, the copied headers do not collide with them and pick up suffixes.
    ClearValues();
    SetQueryName(from->QueryName());
    SetQueryType(from->QueryType());
    SetIsDistinct(from->IsDistinct());
    for (const TkqbQueryValue *sourceValue : from->fValues) {
        if (sourceValue->IsDeleted)
            continue;
        TkqbQueryValue *value = GetValues(AddValue(
            sourceValue->TableAlias(), sourceValue->Expression(), sourceValue->ValueAlias()));
        if (!value)
            continue;
        // AddValue has filled in defaults and the field's settings; the source's own settings now
        // replace them. The position matters as well: if the source's entry 1 is deleted, its
        // entry 2 is added here at position 1 and must be set back to 2.
        value->SetShow(sourceValue->Show());
        value->SetSort(sourceValue->Sort());
        value->SetFormat(sourceValue->Format());
        value->SetAlignment(sourceValue->Alignment());
        value->SetDataType(sourceValue->DataType());
        value->SetWidth(sourceValue->Width());
        value->SetPosition(sourceValue->Position());
        for (const TkqbQueryFilter *filter : sourceValue->fFilters) {
            if (!filter->IsDeleted)
                value->AddFilter(filter->Position(), filter->Operator(), filter->Filter(),
                                 filter->TruncateDates());
        }
    }
}

void TkqbQuery::LoadValue(TkqbQueryValue *value)
{
    // Takes the value as read, without AddValue's field lookup or unique header.
    AttachReadObject([&] {
        value->fParent = this;
        fValues.append(value);
    });
}

bool TkqbQuery::ReadState(QObject *parent)
{
    auto *owner = dynamic_cast<querytool::QueryOwner *>(parent);
    if (!owner)
        return false;
    // Set before the owner receives the step, so that DataModel() already works inside LoadQuery.
    fParent = parent;
    owner->LoadQuery(this);
    return true;
}

QList<QObject *> TkqbQuery::StreamChildren() const
{
    QList<QObject *> children = TkqbSchema::StreamChildren();
    for (TkqbQueryValue *value : fValues) {
        if (!value->IsDeleted)
            children << value;
    }
    return children;
}
