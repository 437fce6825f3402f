#pragma once

// Writing one row of one table with one statement the writer builds itself from the marked
// fields of a dataset: INSERT, UPDATE, DELETE, a one-row SELECT and the combined forms.
// Text values always travel as parameters; numbers and dates are formatted from typed values.

#include "data/core/NoBDE.h"
#include "data/core/zbvGenerators.h"
#include "platform/core/Exception.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

/// Messages raised by the writer, byte for byte.
namespace sqlwriter_messages {
inline const QString SNeedsDatabaseName = QStringLiteral("SQLWriter needs a DatabaseName");
inline const QString SMustSetDataset = QStringLiteral("Must set TzbvCustomSQLWriter.Dataset");
inline const QString SMustHaveFields =
    QStringLiteral("TzbvCustomSQLWriter.Dataset must have fields");
inline const QString SMustProvideKeys =
    QStringLiteral("Must provide PrimaryKeys for TzbvCustomSQLWriter");
inline const QString SMustSetTableName =
    QStringLiteral("Must set TableName for TzbvCustomSQLWriter");
inline const QString SMustBeZbvDatabase = QStringLiteral(
    "The database in a TSQLWriter must be a TzbvDatabase for UseUpdateDatabaseOnly to be true.");
inline const QString SFieldMustBeInDataset = QStringLiteral("Field must be in Dataset");
inline const QString SRecordNotFound = QStringLiteral("SQLWriter: Record not found");
inline const QString STooManyRecords = QStringLiteral("SQLWriter: Too many records found");
inline const QString SSQLText = QStringLiteral("\n\rSQL Text: ");
/// A key that is null would match no row: an update or delete would silently do nothing and
/// update-else-insert would add a duplicate, so the writer refuses it.
inline const QString SNullKey = QStringLiteral("SQLWriter: key field %1 of %2 has no value");
} // namespace sqlwriter_messages

enum TswState { swSelect, swInsert, swUpdate, swDelete };

/// No row matches the key of a Select.
class EzbvRecordNotFoundException : public Exception
{
public:
    using Exception::Exception;
};

/// Writes one row of TableName from the fields of Dataset. A field marked [pfInUpdate] is a
/// column to write, one marked with pfInWhere a key of the WHERE clause. The statement runs in
/// the connection's open transaction when the caller holds one (left to the caller), otherwise
/// in one of the writer's own that it commits or rolls back.
class TzbvCustomSQLWriter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDBName)
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(bool Nullify READ Nullify WRITE SetNullify)
    Q_PROPERTY(bool UseUpdateDatabaseOnly READ UseUpdateDatabaseOnly WRITE SetUseUpdateDatabaseOnly)
    Q_PROPERTY(bool UseGeneratorKey READ UseGeneratorKey WRITE SetUseGeneratorKey)
    Q_PROPERTY(bool UseZBVDefaults READ UseZBVDefaults WRITE SetUseZBVDefaults)

public:
    static constexpr int MaxSavedFlags = 100;
    /// Statements a writer keeps prepared at most; a writer that builds more starts over.
    static constexpr int MaxKeptQueries = 16;
    /// Bit 2 of a memo field's Tag: the content goes in as binary.
    static constexpr int BinaryTagBit = 4;

    explicit TzbvCustomSQLWriter(QObject *AOwner = nullptr);
    ~TzbvCustomSQLWriter() override;

    const QString &DatabaseName() const { return FDBName; }
    void SetDBName(const QString &name);
    const QString &TableName() const { return FTableName; }
    void SetTableName(const QString &name) { FTableName = name; }
    bool Nullify() const { return FNullify; }
    void SetNullify(bool v) { FNullify = v; }
    bool UseUpdateDatabaseOnly() const { return FUseUpdateDatabaseOnly; }
    void SetUseUpdateDatabaseOnly(bool v);
    bool UseGeneratorKey() const { return FUseGeneratorKey; }
    void SetUseGeneratorKey(bool v) { FUseGeneratorKey = v; }
    TzbvGeneratorType GeneratorType() const { return FGeneratorType; }
    /// While UseGeneratorKey is set, stores gtNegativeGenerator and clears UseGeneratorKey.
    void SetGeneratorType(TzbvGeneratorType type);
    bool UseZBVDefaults() const { return FUseZBVDefaults; }
    void SetUseZBVDefaults(bool v) { FUseZBVDefaults = v; }
    bool IgnoreUpdateDatabase() const { return FIgnoreUpdateDatabase; }
    void SetIgnoreUpdateDatabase(bool v) { FIgnoreUpdateDatabase = v; }

    TDataSet *Dataset() const { return FDataset; }
    void SetDataset(TDataSet *dataSet) { FDataset = dataSet; }
    TswState State() const { return FswState; }
    /// Made on first read; owned.
    TLiteQuery *WriteQuery();
    /// Frees the old query and takes ownership of `query`.
    void SetWriteQuery(TLiteQuery *query);
    /// The connection registered under the effective connection name.
    TDatabase *Database();

    // Marks and values.
    void SetField(TField *ListField, TField *ValueField);
    void SetField(TField *ListField, const QString &Value);
    void SetField(TField *ListField, const char *Value)
    {
        SetField(ListField, QString::fromUtf8(Value));
    }
    void SetField(TField *ListField, TDateTime Value);
    void SetField(TField *ListField, bool Value);
    void SetField(TField *ListField, int Value, bool ClearZeroValue);
    void SetCurrencyField(TField *ListField, Decimal Value);
    void SetFloatField(TField *ListField, double Value);
    void SetMemoBlobField(TField *ListField, const QString &Value);
    void SetMemoBlobField(TField *ListField, TField *ValueField);
    void SetKeyField(TField *WhereField, TField *ValueField);
    void SetKeyField(TField *WhereField, int MyInteger);
    void SetKeyField(TField *WhereField, TDateTime MyDate);
    void SetKeyField(TField *WhereField, const QString &Value);
    void SetKeyField(TField *WhereField, const char *Value)
    {
        SetKeyField(WhereField, QString::fromUtf8(Value));
    }
    /// Removes every field's mark; values stay.
    void Clear();
    /// Sets every field to NULL; marks stay.
    void ClearAllFieldValues();
    /// Marks every field as a key.
    void IncludeAllFields();
    void SaveProviderFlags();
    void RestoreProviderFlags();

    // Statements.
    bool Insert();
    bool Update();
    void Delete();
    void Select();
    bool InsertElseUpdate();
    bool UpdateElseInsert();
    int InsertRandomInteger(TField *Field, bool AllowNegatives);
    int InsertIntegerKey(TField *Field);
    int InsertPositiveKey(TField *Field);
    int InsertNegativeKey(TField *Field);
    int InsertRandomKey(TField *Field);

    QString InsertSQL() const;
    QString UpdateSQL() const;
    QString DeleteSQL() const;
    QString SelectSQL() const;

    /// The field's value as it stands in statement text.
    QString FieldLiteral(TField *field) const;

private:
    void prepareDataset();
    void markWrite(TField *field);
    void markKey(TField *field);
    void setTextValue(TField *field, const QString &value, bool nullWordKeepsLastName);
    QString effectiveDatabaseName();
    void checkSetup();
    void buildStatement();
    QString statementText(TswState state) const;
    /// The statement of `state` with every value it can carry as a parameter, so that the text
    /// stays the same from row to row; each parameter is named as its field.
    QString keptStatementText(TswState state) const;
    /// What the kept statement of `state` depends on (the connection, the table, the marked
    /// fields with their marks, which values are NULL and the literals), without building its
    /// text; the values go to `values` in the order of the statement's parameters.
    QString keptShape(TswState state, const QString &connectionKey,
                      std::vector<std::pair<TField *, Variant>> &values) const;
    /// The query kept prepared for the statement of this shape, made on `databaseName` when
    /// new.
    TLiteQuery *keptQuery(const QString &shape, const QString &databaseName, TswState state);
    QString columnList() const;
    /// The statement of `state` from the marked fields: `value` spells a field's value,
    /// `condition` a key's comparison.
    QString composeStatement(TswState state, const std::function<QString(TField *)> &value,
                             const std::function<QString(TField *)> &condition) const;
    bool execute(TswState state);
    bool isKeyViolation(const std::exception &error) const;
    int InternalInsertKey(TField *Field, TzbvGeneratorType type, bool keepValue = false);
    TzbvGeneratorType actualGeneratorType() const;

    QPointer<TDataSet> FDataset;
    std::unique_ptr<TLiteQuery> FWriteQuery;
    QString FTableName;
    TswState FswState = swSelect;
    QString FDBName;
    std::array<TProviderFlags, MaxSavedFlags> FProviderFlagsList{};
    bool FNullify = true;
    bool FIgnoreUpdateDatabase = false;
    bool FUseUpdateDatabaseOnly = false;
    QString FUpdateDataBaseName;
    bool FUseGeneratorKey = false;
    TzbvGeneratorType FGeneratorType = gtRandomGenerator;
    bool FUseZBVDefaults = true;
    /// The update connection's name for the named connection, looked up once.
    QString m_updateConnectionFor;
    QString m_updateConnectionName;
    /// Queries kept prepared by their statement's shape (keptShape), which names the connection.
    /// Each is a dataset of its connection, so it drops its statement when the connection closes or
    /// runs DDL. They serve one transaction: a statement prepared earlier would not fire triggers
    /// that another attachment has committed since.
    std::map<QString, std::unique_ptr<TLiteQuery>> m_keptQueries;
    /// Connections (upper-case names) whose transaction ends the kept queries.
    QStringList m_keptFor;
    bool m_keptStale = false;
    /// The connection of the last statement and its upper-case name.
    QString m_keptConnection, m_keptConnectionKey;
};

/// An in-memory row (fields defined in code, Origin naming the table column) that owns one
/// writer bound to itself. It keeps no change log.
class TzbvSQLWriterDataset : public TClientDataSet
{
    Q_OBJECT
public:
    explicit TzbvSQLWriterDataset(QObject *AOwner = nullptr);
    ~TzbvSQLWriterDataset() override;

    TzbvCustomSQLWriter *SQLWriter() const { return FSQLWriter; }

protected:
    void InternalOpen() override;

private:
    TzbvCustomSQLWriter *FSQLWriter;
};
