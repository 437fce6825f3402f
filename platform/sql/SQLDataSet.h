#pragma once

#include "platform/core/StringList.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "platform/fb/Statement.h"
#include "platform/sql/SQLConnection.h"

#include <QPointer>
#include <map>
#include <memory>
#include <vector>

/// The driver framework's timestamp field: a date and time read from a TIMESTAMP column.
class TSQLTimeStampField : public TDateTimeField
{
    Q_OBJECT
public:
    explicit TSQLTimeStampField(QObject *AOwner = nullptr);
};

/// The field type that holds a column of this kind (NUMERIC/DECIMAL with decimals: ftFMTBcd).
TFieldType FieldTypeOfColumn(const fb::ColumnInfo &column);
/// A database value as the datasets hold it.
Variant VariantFromValue(const fb::Value &value);
/// A dataset value as a parameter of a column of `type` (dates go as the column wants them).
fb::Value ValueFromVariant(const Variant &value, fb::ColumnType type);

/// The driver framework's unidirectional dataset: runs a statement on a TSQLConnection and reads
/// its rows forward only. It is the source a TDataSetProvider reads and writes through; the
/// client dataset in front of it does the browsing and editing.
///
/// Parameters: with ParamCheck (default on) the statement's ':NAME' parameters become Params;
/// they are sent as '?' in order, so a name used twice is bound twice. With a DataSource (a
/// master), parameters without a value take the master's field of the same name at open.
///
/// Fields carry their origin ("TABLE.COLUMN") from the engine's description of the result;
/// with GetMetadata (default on) the columns of the first table's primary key get pfInKey.
class TCustomSQLDataSet : public TDataSet
{
    Q_OBJECT
    Q_PROPERTY(bool ParamCheck READ ParamCheck WRITE SetParamCheck)
    Q_PROPERTY(bool GetMetadata READ GetMetadata WRITE SetGetMetadata)
    Q_PROPERTY(int MaxBlobSize READ MaxBlobSize WRITE SetMaxBlobSize)

public:
    explicit TCustomSQLDataSet(QObject *AOwner = nullptr);
    ~TCustomSQLDataSet() override;

    TSQLConnection *SQLConnection() const { return m_connection; }
    void SetSQLConnection(TSQLConnection *connection);
    /// The statement as it is sent (for a stored procedure: the generated call).
    QString CommandText() const { return GetCommandText(); }

    TParams &Params() { return m_params; }
    const TParams &Params() const { return m_params; }
    int ParamCount() const { return m_params.Count(); }
    TParam &ParamByName(const QString &name) { return m_params.ParamByName(name); }
    bool ParamCheck() const { return m_paramCheck; }
    void SetParamCheck(bool v) { m_paramCheck = v; }
    bool GetMetadata() const { return m_getMetadata; }
    void SetGetMetadata(bool v) { m_getMetadata = v; }
    int MaxBlobSize() const { return m_maxBlobSize; }
    void SetMaxBlobSize(int v) { m_maxBlobSize = v; }
    /// Always true: the rows are read forward only.
    bool IsUnidirectional() const { return true; }

    /// The master whose fields give parameters their values.
    TDataSource *DataSource() const { return m_masterLink.DataSource(); }
    void SetDataSource(TDataSource *source);
    TDataSource *GetDataSource() const override { return DataSource(); }

    bool Prepared() const;
    void SetPrepared(bool value);
    void Prepare() { SetPrepared(true); }
    void UnPrepare() { SetPrepared(false); }
    /// Runs a statement that returns no rows; returns the rows affected.
    int ExecSQL(bool ExecDirect = false);
    int RowsAffected() const { return m_rowsAffected; }

    // What a provider needs of its source (the class library's provider support).
    /// The table rows are written to: the first table after FROM.
    virtual QString PSGetTableName();
    /// Takes the client's parameters (all of them, when any are given).
    virtual void PSSetParams(const TParams &params);
    /// The connection the provider writes through, in one transaction scope per update run.
    virtual TSQLConnection *PSConnection();
    /// Runs a statement for the provider; returns the rows affected. Parameters are bound in
    /// order to the '?' marks.
    virtual int PSExecuteStatement(const QString &sql, const std::vector<Variant> &params);
    /// Reads up to `count` rows (all when negative) from the current one on, in field order,
    /// and leaves the dataset on the row after them. Returns false when the rows ran out.
    bool ReadRows(int count, std::vector<std::vector<Variant>> &rows);

protected:
    virtual QString GetCommandText() const = 0;
    /// Rebuilds Params from the command text.
    void RefreshParams(const QString &text);
    /// Drops the prepared statements (the command or the connection changed).
    void releaseStatements();
    /// Drops the statement kept from the last open or execution unless the dataset is open or
    /// explicitly prepared.
    void releaseIdleStatement();
    /// The text of the statement kept prepared (empty when none).
    const QString &preparedText() const { return m_preparedSql; }
    /// The command text changed: drops the prepared statements but keeps the last one aside, so
    /// a dataset switched back and forth between two texts prepares neither again.
    void setStatementAside();

    void InternalOpen() override;
    void InternalClose() override;
    void InternalInitFieldDefs() override;
    bool IsCursorOpen() const override;
    void InternalFirst() override;
    void InternalLast() override;
    bool InternalNextRecord() override;
    bool InternalPriorRecord() override;
    const Variant *ActiveValues() const override;
    int GetRecNo() const override { return m_recNo; }
    void InternalPost() override;
    void InternalDelete() override;
    void InternalRefresh() override;
    bool GetCanModify() const override { return false; }
    void OpenCursor() override;

    /// Prepares the statement in `transaction` (implicit when none is open).
    void prepareStatement(fb::Transaction &transaction);
    void bindParams();
    /// The field definitions and column readers of the prepared statement.
    void describeFields();
    TSQLConnection *checkConnection() const;

private:
    friend class TSQLConnection;
    void cursorTransactionEnded(fb::Transaction *transaction);
    void disconnecting();
    void masterChanged();
    bool fetchInto(std::vector<Variant> &values);
    void describeStatement();

    QPointer<TSQLConnection> m_connection;
    TParams m_params;
    bool m_paramCheck = true;
    bool m_getMetadata = true;
    int m_maxBlobSize = -1;
    int m_rowsAffected = -1;
    TMasterDataLink m_masterLink;

    /// The read transaction of a cursor opened outside an explicit transaction.
    std::shared_ptr<fb::Transaction> m_ownTransaction;
    fb::Transaction *m_cursorTransaction = nullptr;
    bool m_transactionEnded = false;
    std::unique_ptr<fb::Statement> m_statement;
    /// A number for each statement prepared (0: none yet), kept with it when it is set aside.
    std::uint64_t m_statementId = 0;
    std::uint64_t m_spareStatementId = 0;
    /// The definitions describeFields made for statement m_describedId.
    std::uint64_t m_describedId = 0;
    bool m_describedWithMetadata = true;
    std::vector<TFieldDef> m_describedDefs;
    QString m_preparedSql;
    std::vector<QString> m_paramOrder;
    std::unique_ptr<fb::ResultSet> m_cursor;
    /// How each column of the cursor becomes a value: decided once per open, not per value.
    enum class ColumnRead : unsigned char {
        Int32,
        Int64,
        Decimal,
        Double,
        Text,
        Bytes,
        DateTime,
        Bool,
        /// Through the database value (blobs and what else the engine sends).
        Value
    };
    static ColumnRead columnRead(const fb::ColumnInfo &column);
    std::vector<ColumnRead> m_columnReads;
    std::vector<Variant> m_values;
    bool m_hasRow = false;
    bool m_atEnd = false;
    bool m_cursorOpen = false;
    bool m_replayFirst = false;
    std::map<QString, std::unique_ptr<fb::Statement>> m_psStatements;
    /// The statement of the previous command text, with what its preparation worked out.
    std::unique_ptr<fb::Statement> m_spareStatement;
    QString m_spareSql;
    std::vector<QString> m_spareParamOrder;
    bool m_spareParamCheck = true;
    int m_recNo = 0;
    bool m_prepared = false;
};

/// A query: `SQL` holds the statement text.
class TSQLQuery : public TCustomSQLDataSet
{
    Q_OBJECT
public:
    explicit TSQLQuery(QObject *AOwner = nullptr);
    TStringList &SQL() { return m_sql; }
    const TStringList &SQL() const { return m_sql; }
    QString Text() const { return m_sql.Text(); }

protected:
    QString GetCommandText() const override;

private:
    void sqlChanged();
    TStringList m_sql;
};

/// A general dataset whose command is SQL text (the driver framework's TSQLDataSet).
class TSQLDataSet : public TCustomSQLDataSet
{
    Q_OBJECT
    Q_PROPERTY(QString CommandText READ CommandText WRITE SetCommandText)
public:
    explicit TSQLDataSet(QObject *AOwner = nullptr) : TCustomSQLDataSet(AOwner) {}
    void SetCommandText(const QString &text);

protected:
    QString GetCommandText() const override { return m_commandText; }

private:
    QString m_commandText;
};

/// A stored procedure: its parameters come from the database when the name is set (inputs as
/// ptInput, outputs as ptOutput). ExecProc runs it and fills the output parameters; Open reads
/// the rows of a selectable procedure.
class TSQLStoredProc : public TCustomSQLDataSet
{
    Q_OBJECT
    Q_PROPERTY(QString StoredProcName READ StoredProcName WRITE SetStoredProcName)
public:
    explicit TSQLStoredProc(QObject *AOwner = nullptr);
    const QString &StoredProcName() const { return m_procName; }
    /// Held in upper case, as the engine stores unquoted names.
    void SetStoredProcName(const QString &name);
    /// Runs the procedure; returns the rows affected (0 for most procedures).
    int ExecProc();
    QString PSGetTableName() override { return {}; }

protected:
    QString GetCommandText() const override;
    void InternalOpen() override;
    void InternalInitFieldDefs() override;

private:
    void loadParams();
    QString callText(bool select) const;
    QString m_procName;
    bool m_selecting = false;
    bool m_paramsLoaded = false;
};

/// The first table named after FROM in a SELECT (quotes removed), or empty.
QString TableNameFromSQL(const QString &sql);
