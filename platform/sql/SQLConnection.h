#pragma once

#include "platform/core/Component.h"
#include "platform/core/StringList.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Params.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TCustomSQLDataSet;
class TSQLConnection;

/// The driver framework's error codes, with their numbers (callers compare them: 12 is a
/// rejected login, 21 a failed connection).
namespace TDBXErrorCodes {
enum : int {
    None = 0,
    Warning = 1,
    NoMemory = 2,
    UnsupportedFieldType = 3,
    InvalidHandle = 4,
    NotSupported = 5,
    InvalidParameter = 9,
    EOF_ = 10,
    ParameterNotSet = 11,
    InvalidUserOrPassword = 12,
    InvalidIsolationLevel = 15,
    InvalidTransactionId = 16,
    DuplicateTransactionId = 17,
    ConnectionFailed = 21,
    InvalidOperation = 26,
    VendorError = 33,
};
}

/// The error the driver raises: the framework's error code and the engine's message. When the
/// engine reported it, the engine's own error (gds codes, SQLSTATE, statement text, whether the
/// connection is still usable) stays reachable through `EngineError()`.
class TDBXError : public EDatabaseError
{
public:
    TDBXError(int errorCode, const QString &message);
    TDBXError(int errorCode, const fb::Error &engineError);

    int ErrorCode() const { return m_errorCode; }
    /// The engine's first gds code (0 when the driver raised the error itself).
    std::intptr_t NativeError() const { return m_engine ? m_engine->gdsCode() : 0; }
    QString SQLState() const { return m_engine ? m_engine->sqlState() : QString(); }
    const fb::Error *EngineError() const { return m_engine ? &*m_engine : nullptr; }

    bool IsUniqueViolation() const { return m_engine && m_engine->isUniqueViolation(); }
    bool IsForeignKeyViolation() const { return m_engine && m_engine->isForeignKeyViolation(); }
    bool IsLockConflict() const { return m_engine && m_engine->isLockConflict(); }
    bool IsConnectionLost() const { return m_engine && m_engine->isConnectionLost(); }

    /// Raises the engine error as a TDBXError with `errorCode` (or the code the engine's error
    /// implies: a rejected login becomes InvalidUserOrPassword).
    [[noreturn]] static void Raise(const fb::Error &error,
                                   int errorCode = TDBXErrorCodes::VendorError);

private:
    int m_errorCode;
    std::optional<fb::Error> m_engine;
};

enum TTransIsolationLevel { xilREADCOMMITTED, xilREPEATABLEREAD, xilDIRTYREAD, xilCUSTOM };

/// Which transaction an application means: `TransactionID` names it (any number the caller
/// chooses, unique among the open ones).
struct TTransactionDesc
{
    unsigned TransactionID = 1;
    unsigned GlobalID = 0;
    TTransIsolationLevel IsolationLevel = xilREADCOMMITTED;
    unsigned CustomIsolation = 0;
};

/// The transaction one statement runs in: the connection's current transaction when one is
/// open, else an implicit one for this statement alone (read-only read committed for reading,
/// writable with the default isolation otherwise), which commit() commits and the destructor
/// rolls back. Raises TDBXError when the implicit transaction cannot start; commit() raises
/// fb::Error.
class StatementTransaction
{
public:
    StatementTransaction(TSQLConnection &connection, bool readOnly);
    ~StatementTransaction();
    StatementTransaction(const StatementTransaction &) = delete;
    StatementTransaction &operator=(const StatementTransaction &) = delete;

    fb::Transaction &operator*() const { return *m_transaction; }
    /// Commits the implicit transaction; the current one is left to its owner.
    void commit();
    /// True when the statement has a transaction of its own.
    bool isImplicit() const { return m_own != nullptr; }

private:
    std::unique_ptr<fb::Transaction> m_own;
    fb::Transaction *m_transaction = nullptr;
};

/// A stored procedure's parameter as GetProcedureParams lists it.
struct SPParamDesc
{
    int iParamNum = 0; ///< 1-based, inputs first
    QString szName;
    TParamType iParamType = ptInput;
    TFieldType iDataType = ftUnknown;
    int iUnits1 = 0; ///< precision
    int iUnits2 = 0; ///< scale (decimals)
    int iLen = 0;
};

/// A statement the connection keeps prepared for one transaction (see KeptStatement).
struct TKeptStatement
{
    TKeptStatement();
    ~TKeptStatement();
    TKeptStatement(const TKeptStatement &) = delete;
    TKeptStatement &operator=(const TKeptStatement &) = delete;

    /// Null until the caller prepares it.
    std::unique_ptr<fb::Statement> Statement;
    /// What the caller worked out from the text when it prepared it (its parameter names).
    QStringList ParamNames;
    /// For a caller that binds and reads through a dataset: a query on this connection that
    /// holds the statement prepared, in place of Statement.
    std::unique_ptr<TDataSet> Query;
};

using TSQLConnectionLoginEvent =
    std::function<void(TSQLConnection *Database, TStringList &LoginParams)>;
using TConnectionNotifyEvent = std::function<void(TObject *Sender)>;

/// Messages of the driver framework.
namespace sql_messages {
inline const QString SMissingDatabase = QStringLiteral("Missing Database property");
inline const QString SNotConnected = QStringLiteral("Connection is not open");
inline const QString SActiveTransaction =
    QStringLiteral("A transaction with this ID is already active");
inline const QString SNoTransaction = QStringLiteral("No transaction with this ID is active");
inline const QString SCursorTransactionEnded =
    QStringLiteral("The transaction of this cursor has ended; open the dataset again");
inline const QString SMissingSQLConnection =
    QStringLiteral("SQLConnection property required for this operation");
inline const QString SNoSQLStatement = QStringLiteral("No SQL statement available");
inline const QString SUnidirectional =
    QStringLiteral("Operation not allowed on a unidirectional dataset");
inline const QString SParamNotSet = QStringLiteral("No value for parameter '%1'");
inline const QString SNoProcedureName = QStringLiteral("No stored procedure name given");
} // namespace sql_messages

/// The driver framework's connection over the Firebird client layer.
///
/// `Params` holds the driver's parameters by name: "Database" (a connection string: a path for
/// the engine inside this process, "host:path" or "host/port:path" for a server), "User_Name",
/// "Password", "RoleName", "SQLDialect" (default 3), "ServerCharSet" (default UTF8),
/// "WaitOnLocks" (True/False, default False), "IsolationLevel" or "<driver> TransIsolation"
/// (ReadCommitted, RepeatableRead/Snapshot; default ReadCommitted), "LockTimeout" (seconds),
/// "TrimFixedChar" (True/False: drop CHAR padding when reading).
///
/// Transactions: StartTransaction opens a transaction under the descriptor's ID; statements run
/// in the most recently started one still open. Outside a transaction every write statement runs
/// in an implicit transaction committed right after it, and a cursor reads in a read-only
/// read-committed transaction of its own that lives as long as the cursor. Ending a transaction
/// closes the cursors opened in it (the engine does); a later fetch from one raises.
///
/// Password values are never put into error messages or logs.
class TSQLConnection : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString ConnectionName READ ConnectionName WRITE SetConnectionName)
    Q_PROPERTY(QString DriverName READ DriverName WRITE SetDriverName)
    Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)
    Q_PROPERTY(bool LoginPrompt READ LoginPrompt WRITE SetLoginPrompt)
    Q_PROPERTY(bool KeepConnection READ KeepConnection WRITE SetKeepConnection)

public:
    explicit TSQLConnection(QObject *AOwner = nullptr);
    ~TSQLConnection() override;

    const QString &ConnectionName() const { return m_connectionName; }
    void SetConnectionName(const QString &v) { m_connectionName = v; }
    const QString &DriverName() const { return m_driverName; }
    void SetDriverName(const QString &v) { m_driverName = v; }
    TStringList &Params() { return m_params; }
    const TStringList &Params() const { return m_params; }
    bool LoginPrompt() const { return m_loginPrompt; }
    void SetLoginPrompt(bool v) { m_loginPrompt = v; }
    bool KeepConnection() const { return m_keepConnection; }
    void SetKeepConnection(bool v) { m_keepConnection = v; }

    bool Connected() const;
    void SetConnected(bool value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    // Transactions.
    bool InTransaction() const { return !m_transactions.empty(); }
    /// Raises TDBXError (DuplicateTransactionId) when the ID is already open.
    void StartTransaction(const TTransactionDesc &desc);
    /// Raises TDBXError (InvalidTransactionId) when no transaction has the ID.
    void Commit(const TTransactionDesc &desc);
    void Rollback(const TTransactionDesc &desc);
    /// Commits or rolls back the transaction `desc` names when it is open; nothing otherwise.
    void CommitIfOpen(const TTransactionDesc &desc);
    /// The number of transactions started and still open.
    int ActiveTransactionCount() const { return int(m_transactions.size()); }
    /// The isolation of transactions without an explicit one (from Params).
    TTransIsolationLevel DefaultIsolation() const;
    /// Whether the transaction with this ID is open.
    bool isTransactionOpen(unsigned id) const;
    /// Calls `handler` once when the transaction statements run in now ends: with true after it
    /// committed, with false when it was rolled back, its commit failed or the connection
    /// closed with it open. For state that must follow the fate of writes made inside a
    /// transaction that someone else ends. Raises when no transaction is open. The handler must
    /// not throw.
    void AtTransactionEnd(std::function<void(bool Committed)> handler);

    // Metadata lists (sorted by name).
    void GetTableNames(TStringList &List, bool SystemTables = false);
    void GetFieldNames(const QString &TableName, TStringList &List);
    void GetProcedureNames(TStringList &List);
    std::vector<SPParamDesc> GetProcedureParams(const QString &ProcedureName);
    /// The primary-key columns of a table (cached while connected).
    QStringList GetPrimaryKeyColumns(const QString &TableName);

    /// The statement kept for `key` (the text as the caller gives it) in `transaction`, so that
    /// a statement run many times in one transaction is prepared once there. Entries live
    /// until that transaction ends (commit or rollback) or the connection closes, never
    /// longer: a statement prepared earlier would not see a trigger or a column another
    /// attachment has added since. An entry whose Statement is null is new: the caller
    /// prepares it (in `transaction`, on Attachment()). nullptr when `transaction` is not one
    /// of the open transactions started on this connection (an implicit or read transaction
    /// ends with its statement: nothing to keep). The reference stays valid while the
    /// transaction is open. Like everything else of a connection, the keeper is used by one
    /// thread at a time: the thread that uses the connection; it has no state of its own
    /// outside the connection.
    TKeptStatement *KeptStatement(const QString &key, const fb::Transaction &transaction);
    /// The statement for `key` ready to run in `transaction`: the entry KeptStatement keeps
    /// for it there, else `local` (nullptr when `local` is null too). An empty entry is
    /// prepared by `prepare(entry)` (which fills in Statement, prepared in `transaction`); one
    /// prepared before is moved to `transaction`. What `prepare` raises passes through, and the
    /// entry stays empty.
    template <class Prepare>
    TKeptStatement *PreparedStatement(fb::Transaction &transaction, const QString &key,
                                      TKeptStatement *local, Prepare &&prepare)
    {
        TKeptStatement *kept = KeptStatement(key, transaction);
        TKeptStatement *entry = kept ? kept : local;
        if (!entry)
            return nullptr;
        if (entry->Statement)
            entry->Statement->setTransaction(transaction);
        else
            prepare(*entry);
        return entry;
    }
    /// PreparedStatement with `key` prepared as it stands.
    TKeptStatement *PreparedStatement(fb::Transaction &transaction, const QString &sql,
                                      TKeptStatement *local);
    /// The number of statements kept for all open transactions.
    int KeptStatementCount() const;
    /// A read kept prepared for every transaction while the connection stays open and runs no
    /// DDL (ReleaseIdleStatements drops it), made ready like PreparedStatement: prepared by
    /// `prepare(entry)` when new (in `transaction`), else moved to `transaction`. Only for a
    /// statement whose answer no trigger and no column another attachment adds can change (a
    /// generator's value, named columns of a table, whether a row exists): the caller vouches
    /// for that. The reference stays valid until the next call.
    template <class Prepare>
    TKeptStatement &PreparedRead(fb::Transaction &transaction, const QString &key,
                                 Prepare &&prepare)
    {
        TKeptStatement &entry = keptRead(key);
        if (entry.Statement)
            entry.Statement->setTransaction(transaction);
        else
            prepare(entry);
        return entry;
    }
    /// PreparedRead with `key` prepared as it stands.
    TKeptStatement &PreparedRead(fb::Transaction &transaction, const QString &sql);
    /// The number of reads PreparedRead keeps prepared.
    int KeptReadCount() const;

    /// Runs one statement with parameters (':NAME' bound by name, '?' in order) and returns the
    /// rows affected. With `ResultSet` given and a statement that returns rows, an open query
    /// owned by the caller is put there.
    int Execute(const QString &SQL, const TParams *Params, TCustomSQLDataSet **ResultSet = nullptr);
    /// Runs one statement without parameters; returns the rows affected.
    int ExecuteDirect(const QString &SQL);

    TConnectionNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;
    /// Called at connect when LoginPrompt is set: the handler may fill in User_Name and
    /// Password (no dialog is shown by the connection itself).
    TSQLConnectionLoginEvent OnLogin;

    // For the datasets and the provider of this layer.
    fb::Attachment &Attachment();
    /// The transaction statements run in now, or nullptr outside one.
    fb::Transaction *CurrentTransaction();
    /// Starts a transaction for one statement: read-only read committed for cursors, writable
    /// with the default isolation for others.
    std::unique_ptr<fb::Transaction> StartImplicitTransaction(bool readOnly);
    /// The read-only read-committed transaction a cursor outside an explicit transaction reads
    /// in: while a ReadTransactionScope is open on this connection, one shared by every cursor
    /// opened in the scope; otherwise one of the cursor's own. It is committed when its last
    /// holder lets go of it (the scope's end does not cut off cursors still open in it).
    std::shared_ptr<fb::Transaction> ReadTransaction();
    fb::TransactionOptions TransactionOptionsFor(TTransIsolationLevel level) const;
    bool TrimFixedChar() const;
    void RegisterDataSet(TCustomSQLDataSet *dataSet);
    /// Drops the statements the closed datasets keep prepared (except Except's), so that
    /// metadata they use can change.
    void ReleaseIdleStatements(TCustomSQLDataSet *Except = nullptr);
    void UnregisterDataSet(TCustomSQLDataSet *dataSet);
    void CheckConnected();

protected:
    friend class TransactionScope;
    friend class ReadTransactionScope;
    /// Starts the transaction a TransactionScope owns and returns its ID: one of its own with
    /// the default isolation here; the data layer's facade starts its user transaction.
    virtual unsigned startScopeTransaction();
    /// Commits (or rolls back) the transaction startScopeTransaction returned.
    virtual void endScopeTransaction(unsigned id, bool commit);
    /// Attaches with Params (after BeforeConnect and the login).
    virtual void DoConnect();
    /// Closes the datasets, rolls back open transactions and detaches.
    virtual void DoDisconnect();
    fb::ConnectionParams ConnectionParams() const;

private:
    void endTransaction(unsigned id, bool commit);
    void closeCursorsOf(fb::Transaction *transaction);

    QString m_connectionName;
    QString m_driverName = QStringLiteral("Firebird");
    TStringList m_params;
    /// What the transaction and cursor settings of Params say, worked out once: every
    /// transaction and every open asks, and a form's post starts one each time. Params'
    /// OnChange forgets it.
    struct ParamSettings
    {
        bool known = false;
        TTransIsolationLevel isolation = xilREADCOMMITTED;
        bool wait = false;
        int lockTimeout = 0;
        bool trimFixedChar = false;
    };
    mutable ParamSettings m_paramSettings;
    const ParamSettings &paramSettings() const;
    bool m_loginPrompt = true;
    bool m_keepConnection = true;
    fb::Attachment m_attachment;
    bool m_connected = false;
    /// Open transactions by ID, in the order they were started.
    std::vector<std::pair<unsigned, std::unique_ptr<fb::Transaction>>> m_transactions;
    std::vector<TCustomSQLDataSet *> m_dataSets;
    std::map<QString, QStringList> m_primaryKeys;
    /// Open ReadTransactionScopes and the read transaction they share.
    int m_readScopes = 0;
    std::shared_ptr<fb::Transaction> m_sharedRead;
    /// The statements KeptStatement keeps, by transaction (one of m_transactions) and key.
    std::map<const fb::Transaction *, std::map<QString, TKeptStatement>> m_kept;
    /// The reads PreparedRead keeps, by key.
    std::map<QString, TKeptStatement> m_keptReads;
    TKeptStatement &keptRead(const QString &key);
    /// AtTransactionEnd handlers by transaction ID.
    std::map<unsigned, std::vector<std::function<void(bool)>>> m_endHandlers;
    void runEndHandlers(unsigned id, bool committed);
};

/// Lets the cursors a piece of work opens outside an explicit transaction share one read-only
/// read-committed transaction on `connection` instead of starting one each (a window loading a
/// record opens dozens of datasets). Each statement still sees what was committed before it
/// ran, as with a transaction per cursor. Scopes nest; the outermost one's end lets go of the
/// shared transaction, which later scopes do not reuse.
class ReadTransactionScope
{
public:
    explicit ReadTransactionScope(TSQLConnection *connection);
    ~ReadTransactionScope();
    ReadTransactionScope(const ReadTransactionScope &) = delete;
    ReadTransactionScope &operator=(const ReadTransactionScope &) = delete;

private:
    QPointer<TSQLConnection> m_connection;
};
