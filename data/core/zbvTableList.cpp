/*
 * Keeps a dataset's tables with their rules and key generators, and a program-wide cache of what
 * the database says about each table. An item ties its random key to its generator type: switching
 * the key on selects the random generator, so the order of the two setters matters. The cache
 * fills on demand, from the connection's metadata and a query on the system tables, and keeps
 * owning the entries it hands out.
 */
#include "data/core/zbvTableList.h"

#include "data/core/NoBDE.h"

#include <QMetaObject>

TTableListItem::TTableListItem(bool loading) : FRandom(loading)
{
    if (loading)
        FGeneratorType = gtRandomGenerator;
}

void TTableListItem::SetRandomIntegerKey(bool v)
{
    // Switching the key off leaves the generator type as it was.
    FRandom = v;
    if (v)
        FGeneratorType = gtRandomGenerator;
}

void TTableListItem::SetGeneratorType(TzbvGeneratorType v, bool loading)
{
    // While loading, a random key that is already on overrides the type passed in.
    FGeneratorType = (loading && FRandom) ? gtRandomGenerator : v;
}

void TTableListItem::Assign(const TTableListItem &source)
{
    FTableName = source.FTableName;
    SetRandomIntegerKey(source.FRandom);
    // Must follow SetRandomIntegerKey, which would otherwise replace the copied type with
    // gtRandomGenerator.
    SetGeneratorType(source.FGeneratorType);
    FIgnoreTable = source.FIgnoreTable;
    FInsertRules = source.FInsertRules;
    FUpdateRules = source.FUpdateRules;
    FDeleteRules = source.FDeleteRules;
    FOverride = source.FOverride;
    FInsertOnJoinUpdate = source.FInsertOnJoinUpdate;
}

QString TTableListItem::GetDisplayName() const
{
    return FTableName.isEmpty() ? QStringLiteral("TTableListItem") : FTableName;
}

TTableListItem *TTableList::Add(const QString &tableName)
{
    auto item = std::make_unique<TTableListItem>();
    item->SetTableName(tableName);
    return static_cast<TTableListItem *>(TzbvOwnedCollection::Add(std::move(item)));
}

int TTableList::IndexOf(const QString &TableName) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->TableName().compare(TableName, Qt::CaseInsensitive) == 0)
            return i;
    // The message names the topmost owning component, as forms know it.
    QObject *top = Owner();
    while (top && top->parent())
        top = top->parent();
    throw Exception(
        tablelist_messages::SNoTableInList.arg(TableName, top ? top->objectName() : QString()));
}

void TTableList::Assign(const TTableList &source)
{
    Clear();
    for (int i = 0; i < source.Count(); ++i)
        Add()->Assign(*source.Items(i));
}

namespace {
const QString SSingleColumnIndexes =
    QStringLiteral("select trim(s.RDB$FIELD_NAME) from RDB$INDICES i join RDB$INDEX_SEGMENTS s on "
                   "s.RDB$INDEX_NAME = i.RDB$INDEX_NAME where i.RDB$RELATION_NAME = :TNAME and "
                   "i.RDB$SEGMENT_COUNT = 1");
}

TTableInfoObject *TTableIndexManager::GetTableInfo(const QString &TableName,
                                                   const QString &DatabaseName)
{
    // The look-up goes by table name alone; DatabaseName matters only when the table is first
    // read.
    for (auto &info : TableInfoObjectList)
        if (info->TableName.compare(TableName, Qt::CaseInsensitive) == 0)
            return info.get();
    TDatabase *db = Session.FindDatabase(DatabaseName);
    if (!db)
        throw EDatabaseError(QStringLiteral("Database: ") + DatabaseName +
                             QStringLiteral(" not Found"));
    auto info = std::make_unique<TTableInfoObject>();
    info->TableName = TableName;
    info->AllIndexFieldNames.SetDuplicates(dupIgnore);
    info->AllIndexFieldNames.SetSorted(true);
    // Firebird stores unquoted names in upper case in its system tables, and the query below
    // compares them exactly.
    const QString upper = TableName.toUpper();
    for (const QString &k : db->GetPrimaryKeyColumns(upper))
        info->PrimaryKeyFieldNames.Add(k);
    TStringList columns;
    db->GetFieldNames(upper, columns);
    for (int i = 0; i < columns.Count(); ++i)
        info->ColumnNames << columns[i].toUpper();
    TLiteQuery q;
    q.SetDatabaseName(DatabaseName);
    q.SQL().SetText(SSingleColumnIndexes);
    q.ParamByName(QStringLiteral("TNAME")).SetAsString(upper);
    q.Open();
    while (!q.Eof()) {
        info->AllIndexFieldNames.Add(q.Fields()[0]->AsString().trimmed());
        q.Next();
    }
    q.Close();
    // Stored only after every read has succeeded, so a failure leaves no half-filled entry and the
    // next call reads again. The vector holds unique_ptrs, so pointers returned earlier survive
    // its growth, until Clear.
    TableInfoObjectList.push_back(std::move(info));
    return TableInfoObjectList.back().get();
}

namespace {
TTableIndexManager g_tableIndexManager;
}
TTableIndexManager &TableIndexManager = g_tableIndexManager;
