/*
 * Holds the tables and joins of a schema, finds them by index, name or alias, and copies one
 * schema into another. Joins refer to tables by alias rather than by pointer, so a table has to be
 * in its list before AddJoin accepts it, and a rename or removal has to walk the joins as well.
 * Failures pass through the index tests and alias lookups, which raise or give a negative answer
 * depending on ShowError; the methods built on them check for that answer. When a file is read, a
 * join or join field hands itself to its parent, whose Load method appends it, and StreamChildren
 * lists the live objects. New aliases come from an index that is filled at the next search and
 * corrected on rename, removal, replacement and clearing.
 */
#include "querytool/core/kqbSchema.h"

#include "platform/core/SysUtils.h"
#include "querytool/core/kqbUtil.h"

#include <algorithm>

namespace {

[[noreturn]] void raiseError(const QString &message)
{
    throw EkqbError(message);
}

/// One table fewer holds the folded alias `key`.
void release(QHash<QString, int> &holders, const QString &key)
{
    // A count is needed because two live tables may hold the same folded alias. With a count of 2
    // the alias stays taken after one release; at 0 the entry is erased, since uniqueAlias tests
    // for the key alone and would take a leftover zero as still held.
    const auto it = holders.find(key);
    if (it != holders.end() && --*it <= 0)
        holders.erase(it);
}

} // namespace

// ---- TkqbField -------------------------------------------------------------------------------

TkqbField::TkqbField(QObject *AOwner) : TComponent(AOwner) {}

void TkqbField::SetFieldAlias(const QString &value)
{
    // The test comes before the assignment, so a refused alias leaves the old one in place.
    if (IsBlank(value))
        raiseError(QStringLiteral("Error: Field Alias cannot be blank."));
    m_fieldAlias = value;
}

void TkqbField::SetFieldName(const QString &value)
{
    if (IsBlank(value))
        raiseError(QStringLiteral("Error: Field Name cannot be blank."));
    m_fieldName = value;
}

// ---- TkqbTable -------------------------------------------------------------------------------

TkqbTable::TkqbTable(QObject *AOwner) : TComponent(AOwner) {}

void TkqbTable::SetTableAlias(const QString &value)
{
    if (value.isEmpty())
        raiseError(QStringLiteral("Error: Table Alias cannot be blank."));
    m_tableAlias = value;
    // The schema's alias index must learn of the change, or uniqueAlias would go on treating the
    // old alias as taken. A table without a schema as parent skips this and is counted, once
    // appended, with the alias it has by then.
    if (auto *schema = qobject_cast<TkqbSchema *>(fParent))
        schema->tableAliasChanged(this, value);
}

void TkqbTable::SetTableName(const QString &value)
{
    if (value.isEmpty())
        raiseError(QStringLiteral("Error: Table Name cannot be blank."));
    m_tableName = value;
}

// ---- TkqbJoinField ---------------------------------------------------------------------------

TkqbJoinField::TkqbJoinField(QObject *AOwner) : TComponent(AOwner) {}

bool TkqbJoinField::ReadState(QObject *parent)
{
    // A parent of another class gets false, and the field stays unattached.
    auto *join = qobject_cast<TkqbJoin *>(parent);
    if (!join)
        return false;
    join->LoadField(this);
    return true;
}

// ---- TkqbJoin --------------------------------------------------------------------------------

TkqbJoin::TkqbJoin(QObject *AOwner) : TComponent(AOwner) {}

TkqbJoin::~TkqbJoin()
{
    // AddField creates its fields without an owner, so the list is what frees them, those marked
    // deleted included.
    qDeleteAll(fFields);
}

bool TkqbJoin::IsFieldIndex(int index) const
{
    if (index >= 0 && index <= GetFieldCount() - 1)
        return true;
    if (ShowError)
        raiseError(QStringLiteral("Error: Join Field Index [%1] does not exist").arg(index));
    return false;
}

TkqbJoinField *TkqbJoin::GetFields(int index) const
{
    // A field marked deleted still has a valid index and is returned, so callers must look at
    // IsDeleted themselves.
    return IsFieldIndex(index) ? fFields.at(index) : nullptr;
}

void TkqbJoin::SetFields(int index, TkqbJoinField *field)
{
    if (IsFieldIndex(index))
        fFields[index] = field;
}

int TkqbJoin::AddField(const QString &leftFieldAlias, TkqbJoinOper joinOper,
                       const QString &rightFieldAlias)
{
    auto *field = new TkqbJoinField;
    field->fParent = this;
    field->SetLeftFieldAlias(leftFieldAlias);
    field->SetJoinOper(joinOper);
    field->SetRightFieldAlias(rightFieldAlias);
    // The pair is appended without a search for an equal one; the index returned is the new last
    // position, 2 when two fields were there before.
    fFields.append(field);
    return int(fFields.size()) - 1;
}

int TkqbJoin::GetFieldIndex(const QString &leftFieldAlias, const QString &rightFieldAlias) const
{
    for (int i = 0; i < fFields.size(); ++i) {
        const TkqbJoinField *field = fFields.at(i);
        if (field->IsDeleted)
            continue;
        const QString left = field->GetLeftFieldAlias();
        const QString right = field->GetRightFieldAlias();
        // The pair CustID, ID is also found when asked for as ID, CustID. The field's operator is
        // not turned round, so a caller who asked in the opposite order must allow for that.
        if ((SameText(left, leftFieldAlias) && SameText(right, rightFieldAlias)) ||
            (SameText(left, rightFieldAlias) && SameText(right, leftFieldAlias)))
            return i;
    }
    if (ShowError)
        raiseError(QStringLiteral("Error: Join fields between [%1] and [%2] does not exist")
                       .arg(leftFieldAlias, rightFieldAlias));
    return -1;
}

void TkqbJoin::RemoveJoinField(int index)
{
    TkqbJoinField *field = GetFields(index);
    if (!field)
        return;
    field->IsDeleted = true;
    // One live field is enough to keep the join; the mark below is reached when the loop finds
    // none. The objects remain in the list until the join is destroyed.
    for (const TkqbJoinField *other : std::as_const(fFields)) {
        if (!other->IsDeleted)
            return;
    }
    IsDeleted = true;
}

void TkqbJoin::LoadField(TkqbJoinField *field)
{
    // The parent is set and the list extended inside the wrapper, so that a failure in either
    // reaches the reader as EkqbError.
    AttachReadObject([&] {
        field->fParent = this;
        fFields.append(field);
    });
}

bool TkqbJoin::ReadState(QObject *parent)
{
    auto *schema = qobject_cast<TkqbSchema *>(parent);
    if (!schema)
        return false;
    schema->LoadJoin(this);
    return true;
}

QList<QObject *> TkqbJoin::StreamChildren() const
{
    QList<QObject *> children;
    for (TkqbJoinField *field : fFields) {
        if (!field->IsDeleted)
            children << field;
    }
    return children;
}

QStringList TkqbJoin::AlwaysStored() const
{
    return {QStringLiteral("JoinType"), QStringLiteral("Sequence"),
            QStringLiteral("NoDefaultJoinCondition")};
}

// ---- TkqbSchema ------------------------------------------------------------------------------

TkqbSchema::TkqbSchema(QObject *AOwner) : TComponent(AOwner) {}

TkqbSchema::~TkqbSchema()
{
    ClearTables();
    ClearJoins();
}

void TkqbSchema::ClearTables()
{
    // The index is keyed by table pointers, so it is dropped before the tables they point to are
    // deleted.
    forgetAliases();
    // The list is emptied before the deletion starts, so it never holds pointers to destroyed
    // tables.
    const QList<TkqbTable *> tables = std::exchange(fTables, {});
    qDeleteAll(tables);
}

void TkqbSchema::ClearJoins()
{
    const QList<TkqbJoin *> joins = std::exchange(fJoins, {});
    qDeleteAll(joins);
}

bool TkqbSchema::IsTableIndex(int index) const
{
    // Positions of deleted tables pass this test too, as the count includes them.
    if (index >= 0 && index <= GetTableCount() - 1)
        return true;
    if (ShowError)
        raiseError(QStringLiteral("Error: Table Index [%1] does not exist").arg(index));
    return false;
}

bool TkqbSchema::IsJoinIndex(int index) const
{
    if (index >= 0 && index <= GetJoinCount() - 1)
        return true;
    if (ShowError)
        raiseError(QStringLiteral("Error: Join Index [%1] does not exist").arg(index));
    return false;
}

TkqbTable *TkqbSchema::GetTables(int index) const
{
    return IsTableIndex(index) ? fTables.at(index) : nullptr;
}

void TkqbSchema::SetTables(int index, TkqbTable *table)
{
    if (IsTableIndex(index)) {
        // The index may hold an entry for the table being replaced, and the new one would sit
        // below the counted position and never be counted. Dropping it all makes the next search
        // count from the first table.
        forgetAliases();
        fTables[index] = table;
    }
}

TkqbJoin *TkqbSchema::GetJoins(int index) const
{
    return IsJoinIndex(index) ? fJoins.at(index) : nullptr;
}

void TkqbSchema::SetJoins(int index, TkqbJoin *join)
{
    if (IsJoinIndex(index))
        fJoins[index] = join;
}

int TkqbSchema::GetTableNameIndex(const QString &name) const
{
    for (int i = 0; i < fTables.size(); ++i) {
        // When several live tables share a name, the first in the list is the answer.
        if (!fTables.at(i)->IsDeleted && SameText(fTables.at(i)->TableName(), name))
            return i;
    }
    if (ShowError)
        raiseError(QStringLiteral("Error: Table Name [%1] does not exist").arg(name));
    return -1;
}

int TkqbSchema::GetTableAliasIndex(const QString &alias) const
{
    for (int i = 0; i < fTables.size(); ++i) {
        if (!fTables.at(i)->IsDeleted && SameText(fTables.at(i)->TableAlias(), alias))
            return i;
    }
    if (ShowError)
        raiseError(QStringLiteral("Error: Table Alias [%1] does not exist").arg(alias));
    return -1;
}

TkqbTable *TkqbSchema::Table(const QString &alias) const
{
    const int index = GetTableAliasIndex(alias);
    return index < 0 ? nullptr : fTables.at(index);
}

TkqbTable *TkqbSchema::TableByName(const QString &name) const
{
    const int index = GetTableNameIndex(name);
    return index < 0 ? nullptr : fTables.at(index);
}

int TkqbSchema::GetJoinIndex(const QString &leftTableAlias, const QString &rightTableAlias) const
{
    for (int i = 0; i < fJoins.size(); ++i) {
        const TkqbJoin *join = fJoins.at(i);
        if (join->IsDeleted)
            continue;
        const QString left = join->GetLeftTableAlias();
        const QString right = join->GetRightTableAlias();
        if ((SameText(left, leftTableAlias) && SameText(right, rightTableAlias)) ||
            (SameText(left, rightTableAlias) && SameText(right, leftTableAlias)))
            return i;
    }
    if (ShowError)
        raiseError(QStringLiteral("Error: Join between [%1] and [%2] does not exist")
                       .arg(leftTableAlias, rightTableAlias));
    return -1;
}

int TkqbSchema::AddJoin(const QString &leftTableAlias, TkqbJoinType joinType,
                        const QString &rightTableAlias, int sequence,
                        const QString &addedJoinCondition, bool noDefaultJoinCondition)
{
    // Both aliases must belong to live tables. With ShowError on the lookup raises, with it off
    // the result is -1; either way no join has been created yet.
    if (GetTableAliasIndex(leftTableAlias) < 0 || GetTableAliasIndex(rightTableAlias) < 0)
        return -1;
    auto *join = new TkqbJoin;
    join->fParent = this;
    join->SetLeftTableAlias(leftTableAlias);
    join->SetJoinType(joinType);
    join->SetRightTableAlias(rightTableAlias);
    // SetSequence keeps the low eight bits, so 0 to 255 are stored unchanged and 300 becomes 44.
    join->SetSequence(sequence);
    join->SetAddedJoinCondition(addedJoinCondition);
    join->SetNoDefaultJoinCondition(noDefaultJoinCondition);
    // An existing join between the same tables is not looked for. A second one is appended, and
    // GetJoinIndex goes on answering with the first live one.
    fJoins.append(join);
    return int(fJoins.size()) - 1;
}

QPoint TkqbSchema::GetSelectedJoin(bool clear)
{
    QPoint selected(-1, -1);
    for (int j = 0; j < fJoins.size(); ++j) {
        TkqbJoin *join = fJoins.at(j);
        if (join->IsDeleted)
            continue;
        for (int f = 0; f < join->fFields.size(); ++f) {
            TkqbJoinField *field = join->fFields.at(f);
            if (field->IsDeleted || !field->IsSelected)
                continue;
            if (clear)
                field->IsSelected = false;
            else
                selected = QPoint(j, f);
            // This leaves the loop over the fields, not the one over the joins. With selections at
            // join 0, field 2 and join 3, field 0 the answer is (3, 0); when clearing, the first
            // selected live field of each live join is reset.
            break;
        }
    }
    return clear ? QPoint(-1, -1) : selected;
}

void TkqbSchema::ListTables(QStringList &list) const
{
    list.clear();
    for (const TkqbTable *table : fTables) {
        if (!table->IsDeleted)
            list << table->TableAlias();
    }
}

void TkqbSchema::ListFields(const QString &tableAlias, QStringList &list) const
{
    // Emptied before the lookup, so an unknown alias leaves no names of an earlier table behind.
    list.clear();
    const TkqbTable *table = Table(tableAlias);
    if (!table)
        return;
    const int count = table->GetFieldCount();
    // The fields are listed by Position, not by their order in the table. Fields A, B, C with
    // positions 2, 0, 1 give B, C, A. Positions without a live field are passed over, one at or
    // above the count is not reached, and of two fields sharing a position the first is taken.
    for (int position = 0; position < count; ++position) {
        for (int i = 0; i < count; ++i) {
            const TkqbField *field = table->GetFields(i);
            if (field && !field->IsDeleted && field->Position() == position) {
                list << field->FieldAlias();
                break;
            }
        }
    }
}

QString TkqbSchema::uniqueAlias(const QString &tableName, bool bareNameFirst)
{
    QString name = tableName;
    const QString upper = name.toUpper();
    // The first listed extension found cuts the name where it starts, in any letter case:
    // customer.dbf becomes customer.
    for (const char *extension : {".DBF", ".DB", ".TXT", ".DAT", ".ADT", ".FF"}) {
        const int at = int(upper.indexOf(QLatin1String(extension)));
        if (at >= 0) {
            name = name.left(at);
            break;
        }
    }
    // What stands before the first remaining dot is dropped, so sales.orders becomes orders.
    const int dot = int(name.indexOf(u'.'));
    if (dot >= 0)
        name = name.mid(dot + 1);
    name = ProperCaseAlias(name);
    // The first free of name (when it may be bare), name_1, name_2, ...; folded aliases are
    // equal exactly where SameText finds them equal.
    countNewTables();
    const QString key = name.toCaseFolded();
    if (bareNameFirst && !m_aliases.holders.contains(key))
        return name;
    // The search resumes where the last one for this name stopped, which keeps many tables of one
    // name cheap. With Orders, Orders_1 and Orders_2 taken it stops at 3 and gives Orders_3. The
    // suffix found is not reserved: until a table with that alias is appended, the same call gives
    // the same answer.
    qsizetype &suffix = m_aliases.freeFrom[key];
    suffix = std::max<qsizetype>(suffix, 1);
    const QString stem = key + u'_';
    while (m_aliases.holders.contains(stem + QString::number(suffix)))
        ++suffix;
    return name + u'_' + QString::number(suffix);
}

void TkqbSchema::countNewTables()
{
    // A list shorter than the counted part means that entries were taken out, so the index no
    // longer matches and is rebuilt from the start.
    if (m_aliases.counted > fTables.size())
        forgetAliases();
    for (; m_aliases.counted < fTables.size(); ++m_aliases.counted) {
        const TkqbTable *table = fTables.at(m_aliases.counted);
        if (table->IsDeleted)
            continue;
        const QString key = table->TableAlias().toCaseFolded();
        // The folded alias is kept for each table because, by the time a rename is reported, the
        // table already carries the new one.
        m_aliases.keys.insert(table, key);
        ++m_aliases.holders[key];
    }
}

void TkqbSchema::forgetAliases()
{
    m_aliases = AliasIndex();
}

void TkqbSchema::tableAliasChanged(const TkqbTable *table, const QString &alias)
{
    // A table not counted yet is counted with the alias it has then.
    const auto it = m_aliases.keys.find(table);
    if (it == m_aliases.keys.end())
        return;
    const QString key = alias.toCaseFolded();
    // A change of letter case folds to the same key, so the index is already right.
    if (*it == key)
        return;
    release(m_aliases.holders, *it);
    ++m_aliases.holders[key];
    *it = key;
    // The old alias is free again, perhaps below a name's first free suffix.
    m_aliases.freeFrom.clear();
}

void TkqbSchema::tableRemoved(const TkqbTable *table)
{
    const auto it = m_aliases.keys.find(table);
    if (it == m_aliases.keys.end())
        return;
    release(m_aliases.holders, *it);
    m_aliases.keys.erase(it);
    // A freed suffix may lie below the remembered start. If Orders_1 goes while the start is 3,
    // the search must begin again at 1 to offer it.
    m_aliases.freeFrom.clear();
}

QString TkqbSchema::GetUniqueTableAlias(const QString &tableName)
{
    // With no table present, ORDERS gives Orders here, while GetUniqueQueryTableAlias gives
    // Orders_1 because it never tries the bare name.
    return uniqueAlias(tableName, true);
}

QString TkqbSchema::GetUniqueQueryTableAlias(const QString &tableName)
{
    return uniqueAlias(tableName, false);
}

bool TkqbSchema::RemoveTable(const QString &alias)
{
    TkqbTable *table = Table(alias);
    if (!table)
        return false;
    table->IsDeleted = true;
    // Frees the alias for new tables; the object itself stays in the list, so the indexes of the
    // others do not shift.
    tableRemoved(table);
    // Joins on this alias go with the table. Left live, they would attach themselves to a later
    // table given the same alias.
    for (TkqbJoin *join : std::as_const(fJoins)) {
        if (SameText(join->GetLeftTableAlias(), alias) ||
            SameText(join->GetRightTableAlias(), alias))
            join->IsDeleted = true;
    }
    return true;
}

bool TkqbSchema::RenameTable(int tableIndex, const QString &newAlias)
{
    TkqbTable *table = GetTables(tableIndex);
    if (!table)
        return false;
    // Copied before the change, as the joins below are still to be found by the old alias.
    const QString oldAlias = table->TableAlias();
    if (newAlias == oldAlias)
        return true;
    // A change of letter case alone must not find the table itself.
    if (!SameText(newAlias, oldAlias) &&
        WithoutErrors(*this, [&] { return GetTableAliasIndex(newAlias); }) >= 0)
        raiseError(QStringLiteral("Error: Table Alias [%1] already exists").arg(newAlias));
    // An empty alias raises here, before any join has been touched. The setter also brings the
    // alias index up to date.
    table->SetTableAlias(newAlias);
    for (TkqbJoin *join : std::as_const(fJoins)) {
        if (join->IsDeleted)
            continue;
        if (SameText(join->GetLeftTableAlias(), oldAlias))
            join->SetLeftTableAlias(newAlias);
        else if (SameText(join->GetRightTableAlias(), oldAlias))
            join->SetRightTableAlias(newAlias);
    }
    return true;
}

void TkqbSchema::Assign(const QObject *source)
{
    const auto *from = qobject_cast<const TkqbSchema *>(source);
    if (!from)
        return;
    // This schema's own content is gone before the source is read, so the source has to be a
    // different schema.
    ClearTables();
    ClearJoins();
    const bool fromQueryStep = from->inherits("TkqbQuery");
    // Deleted tables are left out, so indexes can differ between the two schemas: with table 1 of
    // 0, 1, 2 deleted, the source's table 2 becomes table 1 here.
    for (const TkqbTable *sourceTable : from->fTables) {
        if (sourceTable->IsDeleted)
            continue;
        const int index = CreateTable(sourceTable->GetDatabaseName(), sourceTable->TableName(),
                                      sourceTable->TableAlias(), false);
        TkqbTable *table = GetTables(index);
        if (!table)
            continue;
        table->SetTop(sourceTable->Top());
        table->SetLeft(sourceTable->Left());
        table->SetHeight(sourceTable->Height());
        table->SetWidth(sourceTable->Width());
        table->SetSorted(sourceTable->Sorted());
        table->SetHasParams(sourceTable->HasParams());
        table->SetParameterList(sourceTable->ParameterList());
        // A query step's tables take their fields from the data model, so there are none to copy.
        if (fromQueryStep)
            continue;
        for (int i = 0; i < sourceTable->GetFieldCount(); ++i) {
            const TkqbField *sourceField = sourceTable->GetFields(i);
            if (!sourceField || sourceField->IsDeleted)
                continue;
            TkqbField *field = table->GetFields(
                table->CreateField(sourceField->FieldName(), sourceField->FieldAlias(),
                                   sourceField->DataType(), sourceField->DataSize()));
            if (!field)
                continue;
            field->SetAlignment(sourceField->Alignment());
            field->SetFormat(sourceField->Format());
            field->SetLookup(sourceField->Lookup());
            field->SetIsNullable(sourceField->IsNullable());
            field->SetIsReadOnly(sourceField->IsReadOnly());
            field->SetIsKey(sourceField->IsKey());
            field->SetPosition(sourceField->Position());
        }
    }
    // Joins follow once all tables are copied, because AddJoin looks up both aliases in this
    // schema.
    for (const TkqbJoin *sourceJoin : from->fJoins) {
        if (sourceJoin->IsDeleted)
            continue;
        // If an alias is not found while ShowError is off, AddJoin gives -1, GetJoins turns that
        // into null and the join is skipped with its fields; with ShowError on, the error ends the
        // copy.
        TkqbJoin *join = GetJoins(AddJoin(sourceJoin->GetLeftTableAlias(), sourceJoin->JoinType(),
                                          sourceJoin->GetRightTableAlias(), sourceJoin->Sequence(),
                                          sourceJoin->AddedJoinCondition(),
                                          sourceJoin->NoDefaultJoinCondition()));
        if (!join)
            continue;
        for (const TkqbJoinField *field : sourceJoin->fFields) {
            if (!field->IsDeleted)
                join->AddField(field->GetLeftFieldAlias(), field->JoinOper(),
                               field->GetRightFieldAlias());
        }
    }
}

void TkqbSchema::LoadTable(TkqbTable *table)
{
    // The alias is not tested for being unique; the index copes with equal ones by counting
    // holders.
    AttachReadObject([&] {
        table->fParent = this;
        fTables.append(table);
    });
}

void TkqbSchema::LoadJoin(TkqbJoin *join)
{
    // Unlike AddJoin, this does not require the two tables to be present, so a join can be read
    // before them.
    AttachReadObject([&] {
        join->fParent = this;
        fJoins.append(join);
    });
}

QList<QObject *> TkqbSchema::StreamChildren() const
{
    QList<QObject *> children;
    // Tables come before joins, and objects marked deleted are left out.
    for (TkqbTable *table : fTables) {
        if (!table->IsDeleted)
            children << table;
    }
    for (TkqbJoin *join : fJoins) {
        if (!join->IsDeleted)
            children << join;
    }
    return children;
}

QString ProperCaseAlias(const QString &text)
{
    bool lower = false;
    bool upper = false;
    for (const QChar ch : text) {
        // The letters a to z and A to Z decide the case; accented letters do not count.
        if (ch >= u'a' && ch <= u'z')
            lower = true;
        else if (ch >= u'A' && ch <= u'Z')
            upper = true;
        if (lower && upper)
            break;
    }
    // Equal flags mean both cases or neither: OrderItems and 2024 stay as they are, while 2ND goes
    // on and becomes 2nd.
    if (lower == upper)
        return text;
    QString result = text.toLower();
    if (!result.isEmpty())
        result[0] = result.at(0).toUpper();
    return result;
}
