#pragma once

// The connection classes the program's forms and datasets are written against: a connection
// found by its database name, alias files, transactions, one database error class, and the
// query, table and stored-procedure datasets that write every change at once.

#include "platform/core/Component.h"
#include "platform/core/Exception.h"
#include "platform/core/StringList.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Provider.h"
#include "platform/fb/Error.h"
#include "platform/sql/DataSetProvider.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TDatabase;
class TLiteQuery;

/// Messages raised by this unit, byte for byte.
namespace nobde_messages {
inline const QString SAliasNotFound = QStringLiteral(
    "Unable to determine the database connection string\r\nPlease add a the following to the "
    "\"Aliases\" section of your \"%1\" file:\r\n%2=<path to your firebird database>");
inline const QString SServerUnreachable = QStringLiteral(
    "Could not connect to the database server at: '%1' on port %2.\rPlease verify no firewalls "
    "are blocking this connection and the server is available on the network via TCP/IP.\r"
    "(Admin info: connection string = '%3'.)");
inline const QString STransactionInProgress =
    QStringLiteral("A user transaction is already in progress.");
inline const QString SConflictingID = QStringLiteral(
    "The attempt to save your data was not successful due to a conflicting ID.  Please try to "
    "save again.");
inline const QString SNotImplementedMethod = QStringLiteral("%1 not implemented");
inline const QString SNotImplemented = QStringLiteral("Not implemented");
inline const QString SCreateTableNotImplemented =
    QStringLiteral("TTable.CreateTable not implemented");
inline const QString SEmptyTableNotImplemented =
    QStringLiteral("TTable.EmptyTable not implemented");
inline const QString SBatchMoveNotImplemented =
    QStringLiteral("TBatchMove.Execute not implemented");
inline const QString SDateTimeConversion = QStringLiteral("DateTime conversion failed for ");
inline const QString SIntegerOutOfRange =
    QStringLiteral("Value %1 of field '%2' does not fit a 32-bit integer field");
} // namespace nobde_messages

/// Statement texts of this unit.
namespace nobde_sql {
inline const QString SEngineVersion =
    QStringLiteral("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database");
inline const QString SFloatFields = QStringLiteral(
    "Select RF.RDB$FIELD_NAME from RDB$RELATION_FIELDS RF Left Join RDB$FIELDS F on "
    "RF.RDB$FIELD_SOURCE=F.RDB$FIELD_NAME where (F.RDB$FIELD_TYPE = 10)   or ((F.RDB$FIELD_TYPE = "
    "27) and (F.RDB$FIELD_SCALE = 0))");
inline const QString SCountQuery = QStringLiteral("select count (*) from (%1)");
inline const QString STableSelect = QStringLiteral("select * from %1");
} // namespace nobde_sql

// ---------------------------------------------------------------- errors

/// One entry of a database error, in the older engine's numbering.
class TDBError
{
public:
    quint8 Category = 0;
    quint8 SubCode = 0;
    qint32 NativeError = 0;
    QString Message;
    quint16 ErrorCode = 0;
};

/// The database error of the whole program. Built from a message and an error code, it holds
/// exactly one TDBError entry; a key violation shows the conflicting-ID message instead of the
/// engine's text (which stays in the entry). When the engine raised it, the engine's error
/// (codes, SQLSTATE, statement, whether the connection is usable) is kept too.
class EDBEngineError : public EDatabaseError
{
public:
    EDBEngineError(const QString &message, int errorCode, const fb::Error *engine = nullptr);

    quint16 ErrorCode() const { return m_errorCode; }
    int ErrorCount() const { return int(m_errors.size()); }
    int GetErrorCount() const { return ErrorCount(); }
    const TDBError &Errors(int index) const { return m_errors.at(size_t(index)); }
    const TDBError &GetError(int index) const { return Errors(index); }
    void AddError(const TDBError &error) { m_errors.push_back(error); }
    const fb::Error *EngineError() const { return m_engine ? &*m_engine : nullptr; }

private:
    quint16 m_errorCode;
    std::vector<TDBError> m_errors;
    std::optional<fb::Error> m_engine;
};

/// No alias file names the alias.
class EAliasError : public EDatabaseError
{
public:
    EAliasError(const QString &message, const QString &aliasName)
        : EDatabaseError(message), m_aliasName(aliasName)
    {
    }
    static EAliasError CreateAlias(const QString &message, const QString &aliasName)
    {
        return EAliasError(message, aliasName);
    }
    const QString &AliasName() const { return m_aliasName; }

private:
    QString m_aliasName;
};

/// The quick server check could not reach the server: the network's reason, a carriage return
/// and the explanation for the administrator.
class EServerCheckError : public Exception
{
public:
    using Exception::Exception;
};

// ---------------------------------------------------------------- alias files

QString DesignTimeIniFileName();
/// The program's path with its extension replaced by "_data.ini".
QString RunTimeIniFileName();
void LoadAliasNamesFromIniFile(const QString &fileName, TStrings &list);
/// Clears the list, reads the design-time file and, only when that gives no names, the
/// run-time file.
void LoadAliasNames(TStrings &list);
/// Raises EAliasError (naming `fileForMessage`, or the design-time file when empty) when the
/// design-time file does not name the alias.
QString DesignTimeConnectionString(const QString &alias, bool &devart,
                                   const QString &fileForMessage = QString());
QString RunTimeConnectionString(const QString &alias, bool &devart);
QString getIniFileString(const QString &fileName, const QString &section, const QString &key,
                         const QString &defaultValue);
/// "True", "T" or "1" in any case.
bool IniFlagTrue(const QString &text);

// ---------------------------------------------------------------- server check

/// Where a Firebird connection string leads: a server (host and port) or this machine.
struct TServerAddress
{
    bool Remote = false;
    QString Host;
    int Port = 3050;
};

/// Reads a connection string as the Firebird client does: "host:path", "host/port:path",
/// "host/service:path", "inet://host[:port]/path", "[ipv6]/port:path". A plain path, a drive
/// letter ("D:\data\x.fdb") or a named-pipe path ("\\host\path") needs no TCP check.
TServerAddress ParseConnectionString(const QString &connectionString);

inline constexpr int QuickConnectTimeout = 8000;

/// Opens and closes a TCP connection to host and port; raises EServerCheckError with the
/// explanation when that fails within `timeoutMs`.
void QuickServerCheck(const QString &host, int port, const QString &connectionString,
                      int timeoutMs = QuickConnectTimeout);

/// "3.0.10" gives 3010; an empty or unreadable text gives 150.
int ParseEngineVersion(const QString &text);

/// The administrator password the driver presets name: a setting (registry value
/// "DriverPresetPassword" under Software\ZBV\Tallyhall) with the preset as its default.
QString DriverPresetPassword();

// ---------------------------------------------------------------- connection list

enum TDatabaseEvent {
    dbOpen,
    dbClose,
    dbAdd,
    dbRemove,
    dbAddAlias,
    dbDeleteAlias,
    dbAddDriver,
    dbDeleteDriver
};
using TDatabaseNotifyEvent = std::function<void(TDatabaseEvent DBEvent, void *Param)>;

/// The connections of the program; datasets find theirs here by database name.
class TSession
{
public:
    /// The first registered connection whose DatabaseName equals `name` ignoring case.
    TDatabase *FindDatabase(const QString &name) const;
    TDatabase *GetDatabase(int index) const { return m_databases.at(size_t(index)); }
    TDatabase *Databases(int index) const { return GetDatabase(index); }
    int DatabaseCount() const { return int(m_databases.size()); }
    void GetDatabaseNames(TStrings &list) const;
    void GetAliasNames(TStrings &list) const;
    bool IsAlias(const QString &name) const;
    QString GetAliasDriverName(const QString &alias) const;
    QString GetSessionName() const { return QStringLiteral("NoBDE"); }
    /// Procedure names when `procedureNames`, else table names; the pattern and extensions flag
    /// are ignored. An unknown database name clears the list.
    void GetTableNames(const QString &databaseName, const QString &pattern, bool extensions,
                       bool systemTables, TStrings &list, bool procedureNames = false);
    void GetFieldNames(const QString &databaseName, const QString &tableName, TStrings &list);
    void DropConnections() {}
    void AddPassword(const QString &password);
    void RemovePassword(const QString &password);
    void DBNotification(TDatabaseEvent event, void *param);

    TDatabaseNotifyEvent OnDBNotify;
    bool AutoSessionName = false;

private:
    friend class TDatabase;
    void add(TDatabase *database);
    void remove(TDatabase *database);
    std::vector<TDatabase *> m_databases;
};

class TSessionList
{
public:
    /// There is one session whatever the name.
    TSession *FindSession(const QString &name) const;
};

/// The one connection list and the one session list of the program.
extern TSession &Session;
extern TSessionList &Sessions;

// ---------------------------------------------------------------- connection

/// A connection found by `DatabaseName`, opened through an alias file. Registers itself in
/// Session for its whole life. Transactions go through StartTransaction, Commit and Rollback;
/// the datasets of this unit use the same ones for their writes. A TransactionScope or
/// SavepointScope on it that finds no transaction open starts the user transaction.
///
/// An empty AliasName connects with Params as they stand (tools and tests that know the path).
class TDatabase : public TSQLConnection
{
    Q_OBJECT
    Q_PROPERTY(QString AliasName READ AliasName WRITE SetAliasName)
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)
    Q_PROPERTY(QString SessionName READ SessionName WRITE SetSessionName)

public:
    explicit TDatabase(QObject *AOwner = nullptr);
    ~TDatabase() override;

    const QString &AliasName() const { return m_aliasName; }
    void SetAliasName(const QString &v) { m_aliasName = v; }
    const QString &DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString &v) { m_databaseName = v; }
    const QString &SessionName() const { return m_sessionName; }
    void SetSessionName(const QString &v) { m_sessionName = v; }
    /// The parameters in the older engine's names, as form definitions hold them.
    TStringList &BDEParams() { return m_bdeParams; }
    bool IsSQLBased() const { return true; }
    int FBVersion() const { return m_fbVersion; }
    bool QuickConnectCheck() const { return m_quickConnectCheck; }
    void SetQuickConnectCheck(bool v) { m_quickConnectCheck = v; }
    bool UseDevartDriver() const { return m_useDevartDriver; }
    void SetUseDevartDriver(bool v) { m_useDevartDriver = v; }
    /// The columns stored as floating point, read from the catalogue the first time they are
    /// asked for after a connect: the catalogue walk is half the cost of a login.
    const TStringList &FloatFields();
    bool BasicConnectionCheckDone() const { return m_basicConnectionCheck; }

    /// Takes stored parameter lines as a form definition holds them: BDEParams become the
    /// lines, Params the presets, with "USER NAME" and "PASSWORD" carried over at run time.
    void ReadState(const TStringList &storedParams);
    /// Replaces Params by the driver presets.
    void ApplyDriverPresets();

    /// Raises EDBEngineError "A user transaction is already in progress." (10256) when one is
    /// open; driver errors become EDBEngineError with code 16.
    void StartTransaction();
    void Commit();
    void Rollback();
    /// The engine version (2.5.9 gives 259), read once and cached; 150 when it cannot be read.
    int GetFBVersion();

protected:
    void DoConnect() override;
    void DoDisconnect() override;
    /// A transaction scope that starts a transaction starts the user transaction.
    unsigned startScopeTransaction() override;
    void endScopeTransaction(unsigned id, bool commit) override;
    /// Called once the quick server check has reached the server.
    virtual void AFterQuickConnectionCheck() {}

private:
    void loadFloatFields();

    QString m_aliasName;
    TStringList m_bdeParams;
    QString m_databaseName;
    QString m_sessionName;
    std::optional<TTransactionDesc> m_transaction;
    int m_fbVersion = -1;
    bool m_basicConnectionCheck = false;
    bool m_quickConnectCheck = true;
    bool m_useDevartDriver = true;
    TStringList m_floatFields;
    bool m_floatFieldsRead = false;
};

// ---------------------------------------------------------------- quote fix

/// Whether `sql` holds a double quote outside apostrophe literals and comments.
bool NeedsQuoteFix(const QString &sql);
/// Turns every double-quoted token into an apostrophe literal (inner apostrophes doubled, ""
/// read as one double quote); apostrophe literals and comments stay as they are. A double quote
/// that is never closed becomes a lone apostrophe. The one implementation of the rule: the
/// parsing service's ReplaceDoubleQuotes calls it.
QString ApplyQuoteFix(const QString &sql);

// ---------------------------------------------------------------- datasets

/// The driver's timestamp field with the text trimmed before it is read.
class TNoBDEDateTimeField : public TSQLTimeStampField
{
    Q_OBJECT
public:
    explicit TNoBDEDateTimeField(QObject *AOwner = nullptr);
    int DefaultDisplayWidth() const override { return 18; }

protected:
    void SetAsStringValue(const QString &text) override;
};

/// The read-only query for one-off statements, bound lazily by DatabaseName through Session.
/// 64-bit integer columns read as 32-bit integers (a value that does not fit raises),
/// fixed-decimal columns as BCD with four decimals, rounded to two (halves to even) while
/// BCDRounding is on. Double quotes in the SQL become apostrophes while CheckQuoteProblem is on.
class TLiteQuery : public TCustomSQLDataSet
{
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)
    Q_PROPERTY(bool RequestLive READ RequestLive WRITE SetRequestLive)
    Q_PROPERTY(bool Unidirectional READ Unidirectional WRITE SetUnidirectional)
    Q_PROPERTY(QString SessionName READ SessionName WRITE SetSessionName)

public:
    explicit TLiteQuery(QObject *AOwner = nullptr);
    ~TLiteQuery() override;

    const QString &DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString &name);
    /// Binds to the connection Session knows by DatabaseName and answers it (nullptr when the
    /// bound connection is not a TDatabase).
    TDatabase *Database();
    TStringList &SQL() { return m_sql; }
    const TStringList &SQL() const { return m_sql; }
    QString Text() const { return GetCommandText(); }

    bool CheckQuoteProblem() const { return m_checkQuoteProblem; }
    void SetCheckQuoteProblem(bool v);
    bool BCDRounding() const { return m_bcdRounding; }
    void SetBCDRounding(bool v) { m_bcdRounding = v; }
    bool RequestLive() const { return m_requestLive; }
    void SetRequestLive(bool v) { m_requestLive = v; }
    bool Unidirectional() const { return m_unidirectional; }
    void SetUnidirectional(bool v) { m_unidirectional = v; }
    TUpdateMode UpdateMode() const { return m_updateMode; }
    void SetUpdateMode(TUpdateMode v) { m_updateMode = v; }
    const QString &SessionName() const { return m_sessionName; }
    void SetSessionName(const QString &v) { m_sessionName = v; }

    void Prepare();
    void Unprepare() { UnPrepare(); }
    void PrepareStatement() { Prepare(); }
    int ExecSQL(bool ExecDirect = false);
    /// Raises "Not implemented".
    virtual void Disconnect();

    /// Applies the column rules to a row read from the database (for the provider's packets).
    void ConvertRow(std::vector<Variant> &row) const;

    TSQLConnection *PSConnection() override;
    void PSSetParams(const TParams &params) override;

    /// Whether the fields made at an open are kept at the close and taken again by the next open
    /// whose columns have the same names and types (only for a query no program code sets up
    /// fields of: a reused field gets back what a new one is made with, nothing else).
    bool ReusesFields() const { return m_reuseFields; }
    void SetReusesFields(bool v);
    /// Deletes the fields kept from the last open.
    void ForgetKeptFields() { m_keptFields.clear(); }

protected:
    QString GetCommandText() const override;
    void DoBeforeOpen() override;
    void InternalOpen() override;
    void InternalInitFieldDefs() override;
    void OpenCursor() override;
    void CloseCursor() override;
    const Variant *ActiveValues() const override;

private:
    void sqlLinesChanged();
    void adjustFieldDefs();
    bool loading() const;
    void keepFields();
    bool takeKeptFields();
    TField *makeField(const TFieldDef &def);

    /// A field kept from the last open with the definition it was made from.
    struct KeptField
    {
        std::unique_ptr<TField> field;
        TFieldDef def;
    };
    bool m_reuseFields = false;
    std::vector<KeptField> m_keptFields;

    QString m_databaseName;
    QString m_sessionName;
    TStringList m_sql;
    bool m_requestLive = false;
    bool m_unidirectional = false;
    TUpdateMode m_updateMode = upWhereAll;
    bool m_bcdRounding = true;
    bool m_checkQuoteProblem = true;
    bool m_settingLines = false;
    /// Per column: 0 as read, 1 a 64-bit integer read as 32-bit, 2 BCD, 3 timestamp.
    std::vector<int> m_columnRules;
    QStringList m_columnNames;
    mutable std::vector<Variant> m_converted;
    mutable const Variant *m_convertedFrom = nullptr;
    mutable int m_convertedRecNo = -1;
};

/// The provider inside the facade's datasets: packets follow the light query's column rules.
class TNoBDEProvider : public TDataSetProvider
{
    Q_OBJECT
public:
    explicit TNoBDEProvider(QObject *AOwner = nullptr) : TDataSetProvider(AOwner) {}
    bool PSGetRecords(int count, std::vector<std::vector<Variant>> &rows) override;
};

/// The base of TQuery and TTable: a client dataset over an internal light query, fetching 10
/// rows per packet. Every post and delete is written to the database at once; a refused one is
/// undone locally back to the save point taken before it and raised as EDBEngineError.
class TBDEDataSet : public TCustomClientDataSet
{
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)
    Q_PROPERTY(bool LegacyRecordCount READ LegacyRecordCount WRITE SetLegacyRecordCount)
    Q_PROPERTY(QString SessionName READ SessionName WRITE SetSessionName)

public:
    explicit TBDEDataSet(QObject *AOwner = nullptr);
    ~TBDEDataSet() override;

    QString DatabaseName() const { return m_dataSet->DatabaseName(); }
    void SetDatabaseName(const QString &name);
    TDatabase *Database() { return m_dataSet->Database(); }
    TLiteQuery *LiteQuery() const { return m_dataSet; }
    TDataSetProvider *InternalProvider() const { return m_provider; }
    const QString &SessionName() const { return m_sessionName; }
    void SetSessionName(const QString &v) { m_sessionName = v; }

    bool RequestLive() const { return m_requestLive; }
    void SetRequestLive(bool value);
    TUpdateMode UpdateMode() const { return m_updateMode; }
    void SetUpdateMode(TUpdateMode mode) { m_updateMode = mode; }
    bool LegacyRecordCount() const { return m_legacyRecordCount; }
    void SetLegacyRecordCount(bool v) { m_legacyRecordCount = v; }
    bool CheckQuoteProblem() const { return m_dataSet->CheckQuoteProblem(); }
    void SetCheckQuoteProblem(bool v) { m_dataSet->SetCheckQuoteProblem(v); }

    /// The statement's parameters (the internal query's).
    TParams &Params() { return m_dataSet->Params(); }
    TParam &ParamByName(const QString &name) { return m_dataSet->ParamByName(name); }
    int ParamCount() const { return m_dataSet->ParamCount(); }
    int RowsAffected() const { return m_dataSet->RowsAffected(); }
    bool MapsToIndex() const { return false; }
    void Loaded() override;
    /// The count runs the statement again on the server, or reads every row.
    bool CountsRowsNotRead() const override { return true; }

protected:
    int GetRecordCount() const override;
    void DoBeforeOpen() override;
    void DoBeforeInsert() override;
    void DoBeforeEdit() override;
    void DoBeforeDelete() override;
    void DoAfterPost() override;
    void DoAfterDelete() override;
    void FilterChanged() override;

    TLiteQuery *m_dataSet;
    TNoBDEProvider *m_provider;

private:
    void applyImmediately();
    int legacyCount() const;

    QString m_sessionName;
    TUpdateMode m_updateMode = upWhereKeyOnly;
    bool m_requestLive = false;
    bool m_legacyRecordCount = false;
    int m_savePoint = 0;
    std::optional<TUpdateErrorInfo> m_updateError;
    mutable bool m_recCountValid = false;
    mutable int m_recCount = 0;
    mutable bool m_inRecCount = false;
};

class TDBDataSet : public TBDEDataSet
{
    Q_OBJECT
public:
    explicit TDBDataSet(QObject *AOwner = nullptr) : TBDEDataSet(AOwner) {}
};

/// SQL text with parameters; read-only until RequestLive is set.
class TQuery : public TDBDataSet
{
    Q_OBJECT
public:
    explicit TQuery(QObject *AOwner = nullptr);

    TStringList &SQL() { return m_dataSet->SQL(); }
    QString Text() const { return m_dataSet->Text(); }
    int ExecSQL(bool ExecDirect = false) { return m_dataSet->ExecSQL(ExecDirect); }
    void Prepare() { m_dataSet->Prepare(); }
    void Unprepare() { m_dataSet->Unprepare(); }
    void PrepareStatement() { m_dataSet->PrepareStatement(); }
    bool Prepared() const { return m_dataSet->Prepared(); }
    TDataSource *DataSource() const { return MasterSource(); }
    /// Sets both the client dataset's master and the internal query's master link.
    void SetDataSource(TDataSource *source);
    bool Unidirectional() const { return m_unidirectional; }
    void SetUnidirectional(bool v) { m_unidirectional = v; }

protected:
    void DoBeforeOpen() override;

private:
    bool m_unidirectional = true;
};

enum TTableType { ttDefault, ttParadox, ttDBase, ttFoxPro, ttASCII };

/// One table, always editable, rows written by key.
class TTable : public TDBDataSet
{
    Q_OBJECT
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(bool Exclusive READ Exclusive WRITE SetExclusive)

public:
    explicit TTable(QObject *AOwner = nullptr);

    const QString &TableName() const { return m_tableName; }
    void SetTableName(const QString &name);
    bool Exists();
    bool Exclusive() const { return m_exclusive; }
    void SetExclusive(bool v) { m_exclusive = v; }
    TTableType TableType() const { return m_tableType; }
    void SetTableType(TTableType v) { m_tableType = v; }
    /// Stored for form compatibility; rows are always written by key.
    TUpdateMode TableUpdateMode() const { return m_tableUpdateMode; }
    void SetTableUpdateMode(TUpdateMode v) { m_tableUpdateMode = v; }
    [[noreturn]] void CreateTable();
    [[noreturn]] void EmptyTable();

private:
    QString m_tableName;
    bool m_exclusive = false;
    TTableType m_tableType = ttDefault;
    TUpdateMode m_tableUpdateMode = upWhereAll;
};

enum TParamBindMode { pbByName, pbByNumber };

/// A stored procedure found by DatabaseName; its name is held in upper case.
class TStoredProc : public TSQLStoredProc
{
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)
    Q_PROPERTY(QString SessionName READ SessionName WRITE SetSessionName)

public:
    explicit TStoredProc(QObject *AOwner = nullptr);

    const QString &DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString &name);
    TDatabase *Database();
    const QString &SessionName() const { return m_sessionName; }
    void SetSessionName(const QString &v) { m_sessionName = v; }
    TParamBindMode ParamBindMode() const { return m_bindMode; }
    void SetParamBindMode(TParamBindMode v) { m_bindMode = v; }

    int ExecProc();
    void Prepare();
    void Unprepare() { UnPrepare(); }
    void PrepareStatement() { Prepare(); }
    void Loaded() override;

protected:
    void DoBeforeOpen() override;
    void InternalInitFieldDefs() override;

private:
    void attach();
    QString m_databaseName;
    QString m_sessionName;
    TParamBindMode m_bindMode = pbByName;
};

enum TBatchMode { batAppend, batUpdate, batAppendUpdate, batDelete, batCopy };

/// Kept for form compatibility; Execute is not available.
class TBatchMove : public TComponent
{
    Q_OBJECT
public:
    explicit TBatchMove(QObject *AOwner = nullptr) : TComponent(AOwner) {}
    TBDEDataSet *Source() const { return m_source; }
    void SetSource(TBDEDataSet *v) { m_source = v; }
    TTable *Destination() const { return m_destination; }
    void SetDestination(TTable *v) { m_destination = v; }
    TBatchMode Mode() const { return m_mode; }
    void SetMode(TBatchMode v) { m_mode = v; }
    TStringList &Mappings() { return m_mappings; }
    [[noreturn]] void Execute();

private:
    QPointer<TBDEDataSet> m_source;
    QPointer<TTable> m_destination;
    TBatchMode m_mode = batAppend;
    TStringList m_mappings;
};

enum TgrcCount { grcNone, grcOne, grcMultiple };

/// grcNone, grcOne or grcMultiple; the dataset is left on its first record.
TgrcCount GetGeneralRecordCount(TDataSet *dataSet);
bool HasMoreThanOneRecord(TDataSet *dataSet);
