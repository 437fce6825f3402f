#pragma once

// The datasets of the forms: they open from their SELECT, key their new rows, and write each
// change at once table by table with a test for what other users changed meanwhile
// (TzbvSQLDataSet), or keep their changes until ApplyChanges writes them in one transaction
// (TzbvBatchSQLDataset).

#include "data/core/NoBDE.h"
#include "data/core/zbvClientDataSet.h"
#include "data/core/zbvTableList.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TzbvCustomSQLDataset;
class TzbvSQLDataSet;

namespace sqldataset_messages {
inline const QString SMustSetDatabaseName = QStringLiteral("Must set DatabaseName in ");
inline const QString SProgrammerErrorGenerator = QStringLiteral("Programmer error for generator.");
inline const QString SNoDataBaseFor = QStringLiteral("No DataBase for ");
inline const QString SNoPrimaryKey = QStringLiteral("No primary key on Table:");
inline const QString SMoreThanOneEdit =
    QStringLiteral("Call support. There is more than one record to edit in Table ");
inline const QString SMoreThanOneDelete =
    QStringLiteral("Call support. There is more than one record to delete in Table ");
inline const QString SNoOrigin = QStringLiteral("No origin in field ");
inline const QString SOriginsMustBeIncluded =
    QStringLiteral("Origins must be included in joined SQL in SQL Datasets");
inline const QString SOriginNotFound = QStringLiteral("Origin FieldName ");
inline const QString STableMustHaveUniqueIndex =
    QStringLiteral("Table %1 must have a unique index");
inline const QString SFieldMustBeInSelect =
    QStringLiteral("Field %1 must be in the Select part of the SQL Statement");
inline const QString SDatabaseFor = QStringLiteral("Database for ");
inline const QString SMustBeZBVDatabase = QStringLiteral(" must be a TZBVDatabase");
inline const QString SRandomKeyProgramming =
    QStringLiteral("Error in programming of RandomInteger Key Field");
} // namespace sqldataset_messages

inline const QString IndexTwoTierDefault = QStringLiteral("idxTwoTierCDSDefault");

// ---------------------------------------------------------------- the main connection's part

/// What the main connection adds to a plain facade connection, as far as these datasets use
/// it: the connection that takes the writes of a dataset's connection, and whether a session
/// connection is a main connection at all. Until the main connection installs its own
/// services, writes go to the dataset's own connection and every connection is accepted; once
/// it has, a dataset named onto any other kind of connection is refused.
class IzbvConnectionServices
{
public:
    virtual ~IzbvConnectionServices();
    virtual TDatabase *GetUpdateDataBase(TDatabase *database) = 0;
    /// Whether `database` is a main connection (the only kind the SQL datasets work on).
    virtual bool IsZBVDatabase(TDatabase *database) = 0;
};
/// Installs `services` (not owned; nullptr restores the default).
void SetConnectionServices(IzbvConnectionServices *services);
IzbvConnectionServices &ConnectionServices();

// ---------------------------------------------------------------- errors

/// A failed batch apply.
class EzbvDBEngineError : public EDBEngineError
{
public:
    using EDBEngineError::EDBEngineError;
};

/// One update error of an apply.
struct TzbvUpdateError
{
    QString Message;
    int ErrorCode = 0;
    /// The row of the delta that failed.
    int RecordIndex = -1;
    /// The failed row's values (new values where given, else old ones), in field order.
    std::vector<Variant> Values;
};

// ---------------------------------------------------------------- the source query

/// The light query a SQL dataset fetches through.
/// The light query a SQL dataset fetches through. A change of its SQL that changes the part
/// before WHERE (the select list or the sources) drops the fields it keeps, so that a different
/// select list gets fresh fields; a change of the WHERE part alone keeps them.
class TPrivateSourceQuery : public TLiteQuery
{
    Q_OBJECT
public:
    explicit TPrivateSourceQuery(QObject *AOwner = nullptr);
    ~TPrivateSourceQuery() override;
    void SetOwnerzbvClientDataset(TzbvCustomSQLDataset *ds) { FOwnerzbvClientDataset = ds; }
    /// The SQL text before its last change.
    const QString &OldSQL() const { return FOldSQL; }
    /// Applies the SQL change rule (run after every change of the SQL lines).
    void Disconnect() override;

private:
    QPointer<TzbvCustomSQLDataset> FOwnerzbvClientDataset;
    QString FOldSQL;
    int m_changeDepth = 0;
};

// ---------------------------------------------------------------- TBorlandClientDataset

class TBorlandClientDataset : public TzbvCustomClientDataset
{
    Q_OBJECT
public:
    explicit TBorlandClientDataset(QObject *AOwner = nullptr);

    bool LocalSort() const { return FLocalSort; }
    void SetLocalSort(bool v) { FLocalSort = v; }
    const QString &LocalSortFields() const { return FLocalSortFields; }
    void SetLocalSortFields(const QString &v) { FLocalSortFields = v; }
    TIndexOptions LocalSortOptions() const { return FLocalSortOptions; }
    void SetLocalSortOptions(TIndexOptions v) { FLocalSortOptions = v; }
    bool CheckedFieldObjects = false;
    /// Rows copied into this dataset each time it opens (not owned; forgotten when it goes).
    TClientDataSet *UnionClientDataset() const { return FUnioncds; }
    void SetUnionClientDataset(TClientDataSet *ds) { FUnioncds = ds; }
    /// Rows are being copied from the union dataset: nothing reaches the server.
    bool InternalInserting() const { return FInternalInserting; }

    bool GetActive() const { return Active(); }
    void Reset();
    /// Writes a field's value even when the field is read-only: the flag is lifted for the
    /// write and put back, also when the write raises.
    void SetFieldData(TField *Field, const Variant &Value);
    void UpdateSort();
    /// Sorts by up to three fields; a nil first field clears the sort.
    void Sort(TField *Field1, TField *Field2 = nullptr, TField *Field3 = nullptr);
    void zbvSQLSort(const QString &FieldName1, bool Descending1,
                    const QString &FieldName2 = QString(), bool Descending2 = false);
    /// An index that serves the fields, or nullptr.
    const TIndexDef *zbvGetIndexForFields(const QString &Fields, const QString &DescFields);

protected:
    void DoAfterOpen() override;
    void DoBeforeClose() override;
    /// A detail dataset whose master dataset is missing or closed keeps its rows.
    void InternalRefresh() override;

private:
    void copyUnionRows();

    QPointer<TClientDataSet> FUnioncds;
    bool FInternalInserting = false;
    bool FLocalSort = true;
    QString FLocalSortFields;
    TIndexOptions FLocalSortOptions;
};

// ---------------------------------------------------------------- TzbvCustomSQLDataset

using TFieldModifiedEvent =
    std::function<void(TzbvCustomSQLDataset *DataSet, const QString &FieldName)>;

class TzbvCustomSQLDataset : public TBorlandClientDataset
{
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)
    Q_PROPERTY(bool UseZBVDefaults READ UseZBVDefaults WRITE SetUseZBVDefaults)

public:
    explicit TzbvCustomSQLDataset(QObject *AOwner = nullptr);
    ~TzbvCustomSQLDataset() override;

    QString DatabaseName() const { return FSourceQuery->DatabaseName(); }
    /// A name of a session connection that is not a main connection raises
    /// "Database for <name> must be a TZBVDatabase".
    void SetDatabaseName(const QString &name);
    /// Raises when no name is set or no connection has it.
    TDatabase *Database();
    TStringList &SQL() { return FSourceQuery->SQL(); }
    TParams &QueryParams() { return FSourceQuery->Params(); }
    TTableList &TableList() { return FTables; }
    TPrivateSourceQuery *SourceQuery() const { return FSourceQuery; }
    TNoBDEProvider *QueryProvider() const { return FDatasetProvider; }
    const TStringList &OriginalSQL() const { return FOriginalSQL; }
    const TParams &OriginalQueryParams() const { return FOriginalQueryParams; }
    /// Whether the fields' provider flags were handed to the source query for its current SQL.
    bool CopiedProviderFlags() const { return FCopiedProviderFlags; }
    void SetCopiedProviderFlags(bool v) { FCopiedProviderFlags = v; }
    TStringList &OriginalKeyValues() { return fOriginalKeyValues; }
    /// The key values when the edit began, as values (they locate the row as parameters).
    std::map<QString, Variant> OriginalKeyVariants;
    /// Each field's text (AsString) when the current edit began, "Binary" for binary fields.
    /// The texts are made when first asked for: an edit keeps the values themselves.
    TStringList &OldFieldValues();
    /// The text OldFieldValues() gives for field `index`, made alone; `fallback` when the edit
    /// kept no text for it.
    QString OldFieldText(int index, const QString &fallback);
    /// name=mark per field changed since the current insert or edit began.
    TStringList &FieldModifiedList() { return FFieldModifiedList; }
    bool SaveOldFieldValues() const { return fSaveOldFieldValues; }
    void SetSaveOldFieldValues(bool v) { fSaveOldFieldValues = v; }
    bool UseGeneratorKey() const { return FUseGeneratorKey; }
    void SetUseGeneratorKey(bool v) { FUseGeneratorKey = v; }
    bool UseZBVDefaults() const { return FUseZBVDefaults; }
    void SetUseZBVDefaults(bool v) { FUseZBVDefaults = v; }
    bool LegacyRecordCount() const { return FLegacyRecordCount; }
    void SetLegacyRecordCount(bool v) { FLegacyRecordCount = v; }
    bool IgnoreScrollCheck = false;
    TFieldModifiedEvent OnFieldModified;

    /// Fills an empty table list from the tables the SQL names.
    void InitTables();
    TzbvGeneratorType GetGeneratorType(int Index);
    /// The number of rows of the statement, without fetching them when the engine can count.
    int GetSQLRecordCount();
    /// Copies one table's current row, located by `KeyValues` in key-column order, into the
    /// matching fields of the record being edited.
    void ReSyncTableValues(const QString &TableName, const TVariantArray &KeyValues);
    void CompleteFieldOrigins();
    /// Runs one statement on the dataset's database.
    void RunSQL(const QString &inSQL);

    virtual int ApplyChanges(int MaxErrors, bool Reopen = false);
    /// Every update error of the last apply.
    const std::vector<TzbvUpdateError> &UpdateErrors() const { return FUpdateErrors; }

    void DataEvent(TDataEvent event, const void *info = nullptr) override;
    void Loaded() override;

protected:
    void DoAfterInsert() override;
    void DoAfterOpen() override;
    void DoBeforeEdit() override;
    void DoBeforeInsert() override;
    void DoBeforeOpen() override;
    void DoOnNewRecord() override;
    void InternalLast() override;
    void DoAfterScroll() override;
    void DoBeforeClose() override;

    void StoreCurrentKeys();
    void keepOriginals();
    std::vector<TzbvUpdateError> FUpdateErrors;

private:
    int walkCount();
    void SourceQueryAfterOpen();

    TPrivateSourceQuery *FSourceQuery;
    TNoBDEProvider *FDatasetProvider;
    TStringList FFieldModifiedList;
    bool FInDoNewRecord = false;
    TTableList FTables;
    TStringList FOriginalSQL;
    TParams FOriginalQueryParams;
    bool FCopiedProviderFlags = false;
    TStringList fOriginalKeyValues;
    /// Makes the texts of OldFieldValues still kept as values.
    void makeOldFieldTexts();
    QString oldFieldTextOf(TField *field);

    TStringList FOldFieldValues;
    /// The record's data values when the edit began (by value index), for the texts of
    /// OldFieldValues not made yet; per entry of that list the field whose text is still to be
    /// made, nullptr once made.
    std::vector<Variant> FOldRecordValues;
    std::vector<TField *> FOldTextsPending;
    bool fSaveOldFieldValues = false;
    bool FUseGeneratorKey = false;
    bool FUseZBVDefaults = true;
    bool FLegacyRecordCount = false;
    bool FRecCountCheck = false;
    int FRecCount = 0;
    bool FInRecCount = false;
    bool FCancelLastFlag = false;
    TBookmark FLastPos;
};

// ---------------------------------------------------------------- TSQLUpdater

using TzbvTransDataSetNotifyEvent = std::function<void(
    TzbvSQLDataSet *DataSet, TzbvSQLTransactionMode TransMode, bool InTransaction)>;
using TzbvConcurrencyErrorEvent = std::function<void(
    TzbvSQLDataSet *LocalDataSet, TPostErrorSet PostError, TStringList &BadFields,
    TStringList &ServerFieldValues, TReconcileAction &ReconcileAction)>;

/// Writes the posts and deletes of a TzbvSQLDataSet at once, table by table, in a transaction
/// of the update connection (unless the caller holds one), comparing the edited row with the
/// row as it now stands on the server. Every value reaches the server as a parameter.
class TSQLUpdater
{
public:
    explicit TSQLUpdater(TzbvSQLDataSet *AOwner) : FOwner(AOwner) {}

    void PostInsert(TzbvSQLDataSet *Dataset);
    void PostEdit(TzbvSQLDataSet *Dataset);
    void PostDelete(TzbvSQLDataSet *Dataset);

    const TStringList &BadFieldList() const { return FBadFieldList; }
    const TStringList &ServerFieldValues() const { return FServerFieldValues; }
    TPostErrorSet PostErrorSet() const { return FPostErrorSet; }
    TReconcileAction ReconcileAction() const { return FReconcileAction; }
    /// The statements written by the last operation, for logs and tests.
    const QStringList &LastStatements() const { return FStatements; }

private:
    struct TableWork;
    TDatabase *updateDatabase(TzbvSQLDataSet *ds);
    void frame(TzbvSQLDataSet *ds, TzbvSQLTransactionMode mode, const std::function<void()> &work);
    void HandleDataException(TzbvSQLDataSet *ds, TzbvSQLTransactionMode mode);
    int execute(const QString &sql, const TParams &params);
    /// The updater's query for `sql` on the update connection, closed and ready for its
    /// parameters. A form posts the same few texts again and again: each query keeps its
    /// statement prepared from one post to the next (a DDL statement on the connection
    /// releases it).
    TLiteQuery &statement(const QString &sql);
    /// The row as the server holds it, read by `sql` with `params` in the post's transaction.
    /// The query keeps its fields from one post to the next instead of making them again at
    /// every open; when the table no longer matches them it starts afresh once.
    TLiteQuery &openRow(const QString &sql, const TParams &params, bool bcdRounding);
    void fieldPass(TzbvSQLDataSet *ds, std::vector<TableWork> &work, bool merge);
    void postRandomKeyRow(TzbvSQLDataSet *ds, const QString &table, const QString &key,
                          const QStringList &columns, const TParams &params);

    TzbvSQLDataSet *FOwner;
    TDatabase *FUpdateDataBase = nullptr;
    TStringList FBadFieldList;
    TStringList FServerFieldValues;
    TPostErrorSet FPostErrorSet = 0;
    TReconcileAction FReconcileAction = raSkip;
    QStringList FStatements;
    /// The kept queries by connection name and text.
    std::map<std::pair<QString, QString>, std::unique_ptr<TLiteQuery>> FQueries;
};

// ---------------------------------------------------------------- TzbvSQLDataSet

class TzbvSQLDataSet : public TzbvCustomSQLDataset
{
    Q_OBJECT
public:
    explicit TzbvSQLDataSet(QObject *AOwner = nullptr);
    ~TzbvSQLDataSet() override;

    TSQLUpdater &SQLUpdater() { return *FSQLUpdater; }
    TReconcileRules ReconcileRules() const { return FReconcileRules; }
    /// Anything but rrMergeAlways keeps the old field values for the conflict test.
    void SetReconcileRules(TReconcileRules v);
    TzbvTransDataSetNotifyEvent AfterTransStarted, BeforeTransCommitted;
    TzbvConcurrencyErrorEvent OnConcurrencyError;
    /// Keeps the old field values only where the conflict test needs them.
    void Loaded() override;

protected:
    void DoAfterOpen() override;
    void DoBeforeDelete() override;
    void DoBeforePost() override;

private:
    std::unique_ptr<TSQLUpdater> FSQLUpdater;
    TReconcileRules FReconcileRules = rrAlertConflictOnly;
};

// ---------------------------------------------------------------- TzbvBatchSQLDataset

/// Answers one reconcile error of a batch apply; installed by the reconcile dialog.
using TzbvReconcileErrorHandler = std::function<TReconcileAction(
    TCustomClientDataSet *DataSet, TUpdateKind UpdateKind, EReconcileError &E)>;
void SetDefaultReconcileErrorHandler(TzbvReconcileErrorHandler handler);

class TzbvBatchSQLDataset : public TzbvCustomSQLDataset
{
    Q_OBJECT
public:
    explicit TzbvBatchSQLDataset(QObject *AOwner = nullptr) : TzbvCustomSQLDataset(AOwner) {}
    /// The update errors of the last apply, one line per error (message), with the error's
    /// position in UpdateErrors() as the object.
    TStringList &ErrorList() { return FReconcileErrorList; }
    bool UseGenericReconcile() const { return FGenericReconcile; }
    void SetUseGenericReconcile(bool v);
    int ApplyChanges(int MaxErrors, bool Reopen = false) override;

private:
    TStringList FReconcileErrorList;
    bool FGenericReconcile = false;
};
