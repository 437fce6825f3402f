#pragma once

// The tables behind a dataset's SELECT that take its inserts, updates and deletes, with their
// rules and key generators, and the cache of each table's key and single-field index columns.

#include "data/core/zbvClientDataSet.h"
#include "data/core/zbvGenerators.h"
#include "platform/core/StringList.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

enum TInsertRules { irNever, irIfModified, irAlways };
enum TUpdateRules { urNever, urIfModified, urAlways };
enum TDeleteRules { drNever, drAlways };
enum TPostError { peRecordDeleted, peDiffFieldChange, peCurrentFieldChange };
/// Members as bits 0, 1 and 2 of one byte.
using TPostErrorSet = quint8;
inline constexpr TPostErrorSet PostErrorBit(TPostError e)
{
    return TPostErrorSet(1u << unsigned(e));
}
enum TzbvSQLTransactionMode { tmInsert, tmEdit, tmDelete };
enum TReconcileRules { rrAlertConflictOnly, rrMergeAlways, rrAlertAlways };

namespace tablelist_messages {
inline const QString SNoTableInList =
    QStringLiteral("Could not find table named %1 in tablelist in %2");
} // namespace tablelist_messages

/// One table of a dataset's table list.
class TTableListItem : public TzbvCollectionItem
{
public:
    /// `loading`: made while a form definition is read (the random key is then on by default).
    explicit TTableListItem(bool loading = false);

    void Assign(const TTableListItem &source);
    /// The table name, or the class name when it is empty.
    QString GetDisplayName() const;

    const QString &TableName() const { return FTableName; }
    void SetTableName(const QString &v) { FTableName = v; }
    bool RandomIntegerKey() const { return FRandom; }
    /// True also makes the generator the random one.
    void SetRandomIntegerKey(bool v);
    TzbvGeneratorType GeneratorType() const { return FGeneratorType; }
    void SetGeneratorType(TzbvGeneratorType v, bool loading = false);
    bool IgnoreTable() const { return FIgnoreTable; }
    void SetIgnoreTable(bool v) { FIgnoreTable = v; }
    TInsertRules InsertRules() const { return FInsertRules; }
    void SetInsertRules(TInsertRules v) { FInsertRules = v; }
    TUpdateRules UpdateRules() const { return FUpdateRules; }
    void SetUpdateRules(TUpdateRules v) { FUpdateRules = v; }
    TDeleteRules DeleteRules() const { return FDeleteRules; }
    void SetDeleteRules(TDeleteRules v) { FDeleteRules = v; }
    bool ReturnDBValues() const { return FOverride; }
    void SetReturnDBValues(bool v) { FOverride = v; }
    bool InsertOnJoinUpdate() const { return FInsertOnJoinUpdate; }
    void SetInsertOnJoinUpdate(bool v) { FInsertOnJoinUpdate = v; }
    bool IsInserting() const { return FIsInserting; }
    void SetIsInserting(bool v) { FIsInserting = v; }

private:
    bool FOverride = true;
    bool FRandom = false;
    bool FIgnoreTable = false;
    QString FTableName;
    TDeleteRules FDeleteRules = drAlways;
    TInsertRules FInsertRules = irAlways;
    TUpdateRules FUpdateRules = urAlways;
    bool FInsertOnJoinUpdate = false;
    bool FIsInserting = false;
    TzbvGeneratorType FGeneratorType = gtNoGenerator;
};

/// The table list of a dataset (the owner).
class TTableList : public TzbvOwnedCollection
{
public:
    explicit TTableList(QObject *owner = nullptr) : TzbvOwnedCollection(owner) {}
    TTableListItem *Items(int index) const
    {
        return static_cast<TTableListItem *>(TzbvOwnedCollection::Items(index));
    }
    TTableListItem *operator[](int index) const { return Items(index); }
    TTableListItem *Add(const QString &tableName = QString());
    /// Raises an Exception when no item has that table name (ignoring case).
    int IndexOf(const QString &TableName) const;
    void Assign(const TTableList &source);
};

/// What the updater needs to know of one table.
class TTableInfoObject
{
public:
    QString TableName;
    TStringList PrimaryKeyFieldNames;
    /// The single column of every one-column index, duplicates ignored.
    TStringList AllIndexFieldNames;
    /// The table's columns in upper case (for writing only columns the table has).
    QStringList ColumnNames;
};

/// Table facts by table name (ignoring case), read once and kept while the program runs.
class TTableIndexManager
{
public:
    TTableInfoObject *GetTableInfo(const QString &TableName, const QString &DatabaseName);
    /// Forgets every table (tests that create tables of the same name in new databases).
    void Clear() { TableInfoObjectList.clear(); }

private:
    std::vector<std::unique_ptr<TTableInfoObject>> TableInfoObjectList;
};

extern TTableIndexManager &TableIndexManager;
