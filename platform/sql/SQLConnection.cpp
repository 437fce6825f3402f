/*
 * Runs a database connection for datasets, with its settings, transactions, kept statements and
 * metadata queries. Settings are parsed from a string list on first use and parsed again after the
 * list changes. Explicit transactions sit in a list whose newest entry is the current one; a
 * statement run while that list is empty gets an implicit transaction of its own. Kept statements,
 * cursors and end handlers hang on those transactions, so every way of ending one releases its
 * cursors and statements first and runs the handlers last. Engine errors leave as TDBXError.
 */
#include "platform/sql/SQLConnection.h"

#include "platform/fb/Metadata.h"
#include "platform/fb/Statement.h"
#include "platform/sql/AttachmentHold.h"
#include "platform/sql/SQLDataSet.h"

#include <algorithm>
#include <atomic>

using namespace sql_messages;

namespace {

// The engine's code for a rejected user name or password (isc_login).
constexpr std::intptr_t IscLogin = 335544472;

// Blanks around the text and the case of "True" and "T" do not matter: " t " and "1" are true,
// while "yes" and an empty or absent setting are false.
bool paramTrue(const QString &text)
{
    const QString t = text.trimmed();
    return t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1");
}

} // namespace

// ---------------------------------------------------------------- TDBXError

TDBXError::TDBXError(int errorCode, const QString &message)
    : EDatabaseError(message), m_errorCode(errorCode)
{
}

TDBXError::TDBXError(int errorCode, const fb::Error &engineError)
    : EDatabaseError(engineError.Message()), m_errorCode(errorCode), m_engine(engineError)
{
}

// A rejected login overrides the caller's code, so callers may pass a general one such as
// ConnectionFailed. This function does not return, and functions with a result rely on that by
// having no return statement after the call.
void TDBXError::Raise(const fb::Error &error, int errorCode)
{
    if (error.hasGdsCode(IscLogin))
        errorCode = TDBXErrorCodes::InvalidUserOrPassword;
    throw TDBXError(errorCode, error);
}

// ---------------------------------------------------------------- TSQLConnection

TSQLConnection::TSQLConnection(QObject *AOwner) : TComponent(AOwner)
{
    // Only the flag is dropped here; paramSettings() reads the list again when a setting is next
    // needed.
    m_params.OnChange = [this](TStringList *) { m_paramSettings.known = false; };
}

// Goes straight to DoDisconnect, so BeforeDisconnect and AfterDisconnect do not run for a
// connection that is destroyed while open.
TSQLConnection::~TSQLConnection()
{
    try {
        if (Connected())
            DoDisconnect();
    } catch (...) {
        // A destructor must not throw; the attachment is released either way.
    }
    // Datasets may outlive the connection; clearing their pointer keeps them from reaching a
    // destroyed object.
    for (TCustomSQLDataSet *ds : std::vector<TCustomSQLDataSet *>(m_dataSets))
        ds->m_connection = nullptr;
}

bool TSQLConnection::Connected() const
{
    return m_connected;
}

// Setting the state already in force does nothing and raises no events. An exception from
// BeforeConnect or DoConnect leaves the connection closed and skips AfterConnect; one from
// BeforeDisconnect leaves it open.
void TSQLConnection::SetConnected(bool value)
{
    if (value == m_connected)
        return;
    if (value) {
        if (BeforeConnect)
            BeforeConnect(this);
        DoConnect();
        if (AfterConnect)
            AfterConnect(this);
    } else {
        if (BeforeDisconnect)
            BeforeDisconnect(this);
        DoDisconnect();
        if (AfterDisconnect)
            AfterDisconnect(this);
    }
}

// User, dialect and character set replace the defaults of fb::ConnectionParams only when the list
// gives a usable value, so a dialect that is not a number keeps the default. Password and role are
// passed on even when empty.
fb::ConnectionParams TSQLConnection::ConnectionParams() const
{
    fb::ConnectionParams p;
    p.database = m_params.Values(QStringLiteral("Database")).trimmed();
    const QString user = m_params.Values(QStringLiteral("User_Name"));
    if (!user.isEmpty())
        p.user = user;
    p.password = m_params.Values(QStringLiteral("Password"));
    p.role = m_params.Values(QStringLiteral("RoleName"));
    bool ok = false;
    const int dialect = m_params.Values(QStringLiteral("SQLDialect")).toInt(&ok);
    if (ok)
        p.dialect = dialect;
    const QString charset = m_params.Values(QStringLiteral("ServerCharSet"));
    if (!charset.isEmpty())
        p.charset = charset;
    return p;
}

void TSQLConnection::DoConnect()
{
    if (m_loginPrompt && OnLogin) {
        // The handler edits a scratch list holding just these two values. Its answers are copied
        // back into m_params, where ConnectionParams() picks them up below and where they stay for
        // later connects.
        TStringList login;
        login.SetValues(QStringLiteral("User_Name"), m_params.Values(QStringLiteral("User_Name")));
        login.SetValues(QStringLiteral("Password"), m_params.Values(QStringLiteral("Password")));
        OnLogin(this, login);
        m_params.SetValues(QStringLiteral("User_Name"), login.Values(QStringLiteral("User_Name")));
        m_params.SetValues(QStringLiteral("Password"), login.Values(QStringLiteral("Password")));
    }
    const fb::ConnectionParams p = ConnectionParams();
    if (p.database.isEmpty())
        throw TDBXError(TDBXErrorCodes::ConnectionFailed, SMissingDatabase);
    try {
        // Under a hold, a closed connection's attachment with these very credentials serves.
        TAttachmentHold *hold = TAttachmentHold::Current();
        // Attaching goes through a local object, so m_attachment is replaced only once an
        // attachment has been obtained.
        fb::Attachment attachment;
        if (!hold || !hold->Reuse(p, attachment))
            attachment.attach(p);
        m_attachment = std::move(attachment);
    } catch (const fb::Error &e) {
        TDBXError::Raise(e, TDBXErrorCodes::ConnectionFailed);
    }
    // The new attachment may be to another database, so keys remembered from an earlier one must
    // not answer for it.
    m_primaryKeys.clear();
    m_connected = true;
}

// Takes things down from the users to the used: datasets, the shared read transaction, kept
// statements, open transactions and finally the attachment. Each step needs what the later ones
// release, so the order matters.
void TSQLConnection::DoDisconnect()
{
    // The loop runs over a copy, which stays valid should a dataset unregister itself while
    // closing.
    for (TCustomSQLDataSet *ds : std::vector<TCustomSQLDataSet *>(m_dataSets))
        ds->disconnecting();
    // Its cursors closed with their datasets; it must end before the attachment does.
    m_sharedRead.reset();
    // Kept statements belong to the attachment and to transactions that end here.
    m_kept.clear();
    m_keptReads.clear();
    // Guards roll back what nobody committed.
    while (!m_transactions.empty()) {
        closeCursorsOf(m_transactions.back().second.get());
        // The id is saved because pop_back destroys the entry and with it the transaction.
        // Transactions end newest first, and their handlers are told false since nothing was
        // committed here.
        const unsigned id = m_transactions.back().first;
        m_transactions.pop_back();
        runEndHandlers(id, false);
    }
    // Cleared before the detach, so the connection counts as closed even when the detach fails.
    m_connected = false;
    m_primaryKeys.clear();
    try {
        // A hold in force keeps the database open for the connection that follows.
        TAttachmentHold *hold = TAttachmentHold::Current();
        if (!hold || !hold->Take(m_attachment))
            m_attachment.detach();
    } catch (const fb::Error &) {
        // A lost attachment cannot be detached cleanly; it is released all the same.
    }
}

void TSQLConnection::CheckConnected()
{
    if (!m_connected)
        Open();
}

fb::Attachment &TSQLConnection::Attachment()
{
    CheckConnected();
    return m_attachment;
}

// Parses the settings once and keeps the result until the list changes. IsolationLevel wins;
// without it, a name ending in " TransIsolation" is used, and the last such entry decides if there
// are several. For example, "Firebird TransIsolation=Snapshot" gives xilREPEATABLEREAD. An
// unrecognised level leaves the initial value of ParamSettings in place.
const TSQLConnection::ParamSettings &TSQLConnection::paramSettings() const
{
    if (m_paramSettings.known)
        return m_paramSettings;
    ParamSettings made;
    QString text = m_params.Values(QStringLiteral("IsolationLevel"));
    if (text.isEmpty()) {
        for (int i = 0; i < m_params.Count(); ++i)
            if (m_params.Names(i).endsWith(QLatin1String(" TransIsolation"), Qt::CaseInsensitive))
                text = m_params.ValueFromIndex(i);
    }
    text = text.trimmed();
    if (text.compare(QLatin1String("RepeatableRead"), Qt::CaseInsensitive) == 0 ||
        text.compare(QLatin1String("Snapshot"), Qt::CaseInsensitive) == 0)
        made.isolation = xilREPEATABLEREAD;
    else if (text.compare(QLatin1String("DirtyRead"), Qt::CaseInsensitive) == 0)
        made.isolation = xilDIRTYREAD;
    made.wait = paramTrue(m_params.Values(QStringLiteral("WaitOnLocks")));
    // toInt() yields 0 for a missing or non-numeric value.
    made.lockTimeout = m_params.Values(QStringLiteral("LockTimeout")).toInt();
    made.trimFixedChar = paramTrue(m_params.Values(QStringLiteral("TrimFixedChar")));
    made.known = true;
    m_paramSettings = made;
    return m_paramSettings;
}

bool TSQLConnection::TrimFixedChar() const
{
    return paramSettings().trimFixedChar;
}

TTransIsolationLevel TSQLConnection::DefaultIsolation() const
{
    return paramSettings().isolation;
}

// Only xilREPEATABLEREAD selects a snapshot; each other level becomes read committed. Lock waiting
// comes from the connection's settings, whatever the level.
fb::TransactionOptions TSQLConnection::TransactionOptionsFor(TTransIsolationLevel level) const
{
    fb::TransactionOptions o;
    // Firebird has no dirty read: it reads committed rows at best.
    o.isolation = level == xilREPEATABLEREAD ? fb::TransactionOptions::Isolation::Snapshot
                                             : fb::TransactionOptions::Isolation::ReadCommitted;
    o.wait = paramSettings().wait;
    o.lockTimeout = paramSettings().lockTimeout;
    return o;
}

// Ids must be unique among the open transactions, as Commit and Rollback find their transaction by
// id alone. The new one goes to the back of the list and so becomes the current transaction, even
// if older ones are still open.
void TSQLConnection::StartTransaction(const TTransactionDesc &desc)
{
    CheckConnected();
    for (const auto &t : m_transactions)
        if (t.first == desc.TransactionID)
            throw TDBXError(TDBXErrorCodes::DuplicateTransactionId, SActiveTransaction);
    const TTransIsolationLevel level =
        desc.IsolationLevel == xilCUSTOM ? DefaultIsolation() : desc.IsolationLevel;
    try {
        // The transaction is started before the entry is added, so a failed start leaves the list
        // unchanged.
        m_transactions.emplace_back(
            desc.TransactionID,
            std::make_unique<fb::Transaction>(m_attachment, TransactionOptionsFor(level)));
    } catch (const fb::Error &e) {
        TDBXError::Raise(e, TDBXErrorCodes::InvalidTransactionId);
    }
}

void TSQLConnection::Commit(const TTransactionDesc &desc)
{
    endTransaction(desc.TransactionID, true);
}

void TSQLConnection::Rollback(const TTransactionDesc &desc)
{
    endTransaction(desc.TransactionID, false);
}

// Does nothing for an id that has already ended, where Commit would throw.
void TSQLConnection::CommitIfOpen(const TTransactionDesc &desc)
{
    if (isTransactionOpen(desc.TransactionID))
        endTransaction(desc.TransactionID, true);
}

bool TSQLConnection::isTransactionOpen(unsigned id) const
{
    return std::any_of(m_transactions.begin(), m_transactions.end(),
                       [id](const auto &t) { return t.first == id; });
}

// The counter is shared by all connections and atomic, so connections used from different threads
// draw different ids.
unsigned TSQLConnection::startScopeTransaction()
{
    // Far from the small numbers applications choose for their own descriptors.
    static std::atomic<unsigned> next{0x7E000000u};
    TTransactionDesc desc;
    desc.TransactionID = next++;
    desc.IsolationLevel = DefaultIsolation();
    StartTransaction(desc);
    return desc.TransactionID;
}

void TSQLConnection::endScopeTransaction(unsigned id, bool commit)
{
    endTransaction(id, commit);
}

// Ends one transaction, not necessarily the newest. It leaves the list first, so end handlers
// already see the next older one as current, or none. If the engine refuses the commit or
// rollback, the handlers are told false before the error is raised, and the local guard releases
// the transaction.
void TSQLConnection::endTransaction(unsigned id, bool commit)
{
    auto it = std::find_if(m_transactions.begin(), m_transactions.end(),
                           [id](const auto &t) { return t.first == id; });
    if (it == m_transactions.end())
        throw TDBXError(TDBXErrorCodes::InvalidTransactionId, SNoTransaction);
    std::unique_ptr<fb::Transaction> transaction = std::move(it->second);
    m_transactions.erase(it);
    closeCursorsOf(transaction.get());
    // The map is keyed by the transaction's address. The entry has to go before that memory is
    // freed, or a later transaction at the same address could find statements that are not its
    // own.
    m_kept.erase(transaction.get());
    try {
        if (commit)
            transaction->commit();
        else
            transaction->rollback();
    } catch (const fb::Error &e) {
        runEndHandlers(id, false);
        TDBXError::Raise(e, TDBXErrorCodes::InvalidTransactionId);
    }
    runEndHandlers(id, commit);
}

TKeptStatement::TKeptStatement() = default;
TKeptStatement::~TKeptStatement() = default;

// Returns null for a transaction outside the connection's list, such as an implicit one, because
// endTransaction would not clean up after it. Otherwise the first request for a key creates an
// empty entry, which the caller fills.
TKeptStatement *TSQLConnection::KeptStatement(const QString &key,
                                              const fb::Transaction &transaction)
{
    const bool open = std::any_of(m_transactions.begin(), m_transactions.end(),
                                  [&](const auto &t) { return t.second.get() == &transaction; });
    if (!open)
        return nullptr;
    return &m_kept[&transaction][key];
}

// Uses the SQL text itself as the key. The callback builds the statement for an entry and captures
// by reference, so it must not be stored beyond this call.
TKeptStatement *TSQLConnection::PreparedStatement(fb::Transaction &transaction, const QString &sql,
                                                  TKeptStatement *local)
{
    return PreparedStatement(transaction, sql, local, [&](TKeptStatement &entry) {
        entry.Statement = std::make_unique<fb::Statement>(Attachment(), transaction, sql);
    });
}

// A known key is looked up before the limit is checked, so it does not cause a purge. With 64
// entries held, a 65th new text empties the map and becomes its sole entry; references handed out
// earlier are then invalid.
TKeptStatement &TSQLConnection::keptRead(const QString &key)
{
    // Keys come from the program's own texts; a caller making ever new ones starts afresh.
    constexpr std::size_t maxKeptReads = 64;
    auto it = m_keptReads.find(key);
    if (it != m_keptReads.end())
        return it->second;
    if (m_keptReads.size() >= maxKeptReads)
        m_keptReads.clear();
    return m_keptReads[key];
}

TKeptStatement &TSQLConnection::PreparedRead(fb::Transaction &transaction, const QString &sql)
{
    return PreparedRead(transaction, sql, [&](TKeptStatement &entry) {
        entry.Statement = std::make_unique<fb::Statement>(Attachment(), transaction, sql);
    });
}

int TSQLConnection::KeptReadCount() const
{
    int count = 0;
    // Entries are created empty and filled afterwards, so only those that hold a statement count.
    for (const auto &[key, kept] : m_keptReads)
        count += kept.Statement ? 1 : 0;
    return count;
}

int TSQLConnection::KeptStatementCount() const
{
    int count = 0;
    for (const auto &[transaction, statements] : m_kept)
        for (const auto &[key, kept] : statements)
            count += kept.Statement || kept.Query ? 1 : 0;
    return count;
}

// Binds the handler to the newest explicit transaction at the time of the call. Implicit
// transactions are not in the list, so without an explicit one this throws.
void TSQLConnection::AtTransactionEnd(std::function<void(bool Committed)> handler)
{
    if (m_transactions.empty())
        throw TDBXError(TDBXErrorCodes::InvalidTransactionId, SNoTransaction);
    m_endHandlers[m_transactions.back().first].push_back(std::move(handler));
}

void TSQLConnection::runEndHandlers(unsigned id, bool committed)
{
    auto it = m_endHandlers.find(id);
    if (it == m_endHandlers.end())
        return;
    // The handlers are moved out and their entry erased before the first one runs. A handler may
    // therefore register new ones or end another transaction without disturbing this loop. They
    // run in the order of registration.
    const std::vector<std::function<void(bool)>> handlers = std::move(it->second);
    m_endHandlers.erase(it);
    for (const auto &handler : handlers)
        handler(committed);
}

// Must be called while the transaction object still exists, since the datasets receive its
// address.
void TSQLConnection::closeCursorsOf(fb::Transaction *transaction)
{
    for (TCustomSQLDataSet *ds : m_dataSets)
        ds->cursorTransactionEnded(transaction);
}

fb::Transaction *TSQLConnection::CurrentTransaction()
{
    return m_transactions.empty() ? nullptr : m_transactions.back().second.get();
}

// The result belongs to the caller and is not entered in m_transactions, so CurrentTransaction()
// does not return it and no end handlers run for it. Read-only ones use read committed and ignore
// the connection's isolation and lock settings.
std::unique_ptr<fb::Transaction> TSQLConnection::StartImplicitTransaction(bool readOnly)
{
    fb::TransactionOptions o;
    if (readOnly) {
        o.readOnly = true;
        o.isolation = fb::TransactionOptions::Isolation::ReadCommitted;
    } else {
        o = TransactionOptionsFor(DefaultIsolation());
    }
    try {
        return std::make_unique<fb::Transaction>(Attachment(), o);
    } catch (const fb::Error &e) {
        TDBXError::Raise(e);
    }
}

// Inside a ReadTransactionScope callers share one transaction, replaced if it is no longer active.
// Outside a scope each call starts its own. Either way it is committed and deleted when the last
// holder lets go.
std::shared_ptr<fb::Transaction> TSQLConnection::ReadTransaction()
{
    if (m_readScopes > 0 && m_sharedRead && m_sharedRead->isActive())
        return m_sharedRead;
    std::unique_ptr<fb::Transaction> started = StartImplicitTransaction(true);
    std::shared_ptr<fb::Transaction> transaction(started.release(), [](fb::Transaction *t) {
        try {
            if (t->isActive())
                t->commit();
        } catch (const fb::Error &) {
            // A read-only transaction has nothing to lose; the guard releases it.
        }
        delete t;
    });
    if (m_readScopes > 0)
        m_sharedRead = transaction;
    return transaction;
}

// Scopes nest by counting: with two open, the inner destructor brings the count to 1 and keeps the
// shared transaction, and the outer one brings it to 0 and drops it. Only the connection's
// reference is dropped, so a reader still holding the transaction keeps it alive. A null
// connection makes the scope do nothing.
ReadTransactionScope::ReadTransactionScope(TSQLConnection *connection) : m_connection(connection)
{
    if (m_connection)
        ++m_connection->m_readScopes;
}

ReadTransactionScope::~ReadTransactionScope()
{
    if (m_connection && --m_connection->m_readScopes == 0)
        m_connection->m_sharedRead.reset();
}

// Borrows the connection's current transaction if there is one and otherwise owns a new implicit
// one. m_own tells the two cases apart and stays empty for a borrowed transaction.
StatementTransaction::StatementTransaction(TSQLConnection &connection, bool readOnly)
    : m_transaction(connection.CurrentTransaction())
{
    if (!m_transaction) {
        m_own = connection.StartImplicitTransaction(readOnly);
        m_transaction = m_own.get();
    }
}

// The implicit transaction's own destructor rolls it back when it was not committed.
StatementTransaction::~StatementTransaction() = default;

void StatementTransaction::commit()
{
    // A borrowed transaction is left open, because ending it is up to whoever started it.
    if (m_own && m_own->isActive())
        m_own->commit();
}

// Except spares one dataset's own statement, but the kept reads are cleared in any case, so
// references obtained from PreparedRead must not be used after this call.
void TSQLConnection::ReleaseIdleStatements(TCustomSQLDataSet *Except)
{
    for (TCustomSQLDataSet *ds : m_dataSets)
        if (ds != Except)
            ds->releaseIdleStatement();
    m_keptReads.clear();
}

// Registering twice has no effect, so a dataset gets each notification once.
void TSQLConnection::RegisterDataSet(TCustomSQLDataSet *dataSet)
{
    if (std::find(m_dataSets.begin(), m_dataSets.end(), dataSet) == m_dataSets.end())
        m_dataSets.push_back(dataSet);
}

void TSQLConnection::UnregisterDataSet(TCustomSQLDataSet *dataSet)
{
    m_dataSets.erase(std::remove(m_dataSets.begin(), m_dataSets.end(), dataSet), m_dataSets.end());
}

// ---------------------------------------------------------------- metadata

namespace {

/// Runs `body` in the current transaction or a short read-only one.
template <class F> auto withReadTransaction(TSQLConnection &c, F body)
{
    try {
        StatementTransaction t(c, true);
        // The result is built completely before the commit, so body must return plain data and
        // nothing that still reads from the transaction. If body throws, an owned transaction is
        // rolled back by its guard.
        auto result = body(*t);
        t.commit();
        return result;
    } catch (const fb::Error &e) {
        TDBXError::Raise(e);
    }
}

} // namespace

void TSQLConnection::GetTableNames(TStringList &List, bool SystemTables)
{
    fb::Attachment &a = Attachment();
    const QStringList names = withReadTransaction(*this, [&](fb::Transaction &t) {
        QStringList n = fb::metadata::tables(a, t);
        n += fb::metadata::views(a, t);
        if (SystemTables) {
            for (const fb::Value &v : a.queryColumn(
                     t, QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                                       "where RDB$SYSTEM_FLAG = 1")))
                if (!n.contains(v.toString()))
                    n << v.toString();
        }
        n.sort();
        return n;
    });
    // The caller's list is touched only after the query has succeeded; on an error it keeps its
    // old content.
    List.BeginUpdate();
    List.Clear();
    List.AddStrings(names);
    List.EndUpdate();
}

// Names keep the order in which the metadata query delivers them; unlike table names they are not
// sorted.
void TSQLConnection::GetFieldNames(const QString &TableName, TStringList &List)
{
    fb::Attachment &a = Attachment();
    const QStringList names = withReadTransaction(*this, [&](fb::Transaction &t) {
        QStringList n;
        for (const fb::ColumnDef &c : fb::metadata::columns(a, t, TableName))
            n << c.name;
        return n;
    });
    List.BeginUpdate();
    List.Clear();
    List.AddStrings(names);
    List.EndUpdate();
}

void TSQLConnection::GetProcedureNames(TStringList &List)
{
    fb::Attachment &a = Attachment();
    const QStringList names = withReadTransaction(
        *this, [&](fb::Transaction &t) { return fb::metadata::procedures(a, t); });
    List.BeginUpdate();
    List.Clear();
    List.AddStrings(names);
    List.EndUpdate();
}

namespace {

/// The field type of a column as the system tables describe it (RDB$FIELD_TYPE).
TFieldType fieldTypeOfSystemType(int fieldType, int subType, int scale)
{
    // Exact decimals are stored as scaled integers, and a negative scale marks them. A
    // NUMERIC(9,2) column has type 8 with scale -2 and becomes ftFMTBcd, while a plain INTEGER has
    // scale 0 and becomes ftInteger.
    switch (fieldType) {
    case 7:
        return scale < 0 ? ftFMTBcd : ftSmallint;
    case 8:
        return scale < 0 ? ftFMTBcd : ftInteger;
    case 16:
        return scale < 0 ? ftFMTBcd : ftLargeint;
    case 10:
    case 27:
        return ftFloat;
    case 14:
        return ftFixedChar;
    case 37:
        return ftString;
    case 12:
        return ftDate;
    case 13:
        return ftTime;
    case 35:
        return ftTimeStamp;
    case 23:
        return ftBoolean;
    case 261:
        return subType == 1 ? ftMemo : ftBlob;
    default:
        return ftUnknown;
    }
}

} // namespace

// Lists inputs before outputs, each group by position, and numbers them in one run from 1. Two
// inputs at positions 0 and 1 and one output at position 0 get the numbers 1, 2 and 3.
std::vector<SPParamDesc> TSQLConnection::GetProcedureParams(const QString &ProcedureName)
{
    fb::Attachment &a = Attachment();
    std::vector<fb::ProcedureParam> params = withReadTransaction(*this, [&](fb::Transaction &t) {
        return fb::metadata::procedureParameters(a, t, ProcedureName);
    });
    std::stable_sort(params.begin(), params.end(), [](const auto &x, const auto &y) {
        return x.output != y.output ? !x.output : x.position < y.position;
    });
    std::vector<SPParamDesc> out;
    for (const fb::ProcedureParam &p : params) {
        SPParamDesc d;
        d.iParamNum = int(out.size()) + 1;
        d.szName = p.name;
        d.iParamType = p.output ? ptOutput : ptInput;
        // The subtype is passed as 0, which makes every blob ftBlob; the check of the type name
        // below turns text blobs into ftMemo.
        d.iDataType = fieldTypeOfSystemType(p.fieldType, 0, p.scale);
        if (p.typeName.contains(QLatin1String("SUB_TYPE TEXT")))
            d.iDataType = ftMemo;
        // The engine counts decimals downwards, so a scale of -2 becomes 2 decimal places.
        d.iUnits2 = -p.scale;
        out.push_back(d);
    }
    return out;
}

// Answers, including an empty one for a table without a key, are remembered until the connection
// is next opened or closed.
QStringList TSQLConnection::GetPrimaryKeyColumns(const QString &TableName)
{
    auto it = m_primaryKeys.find(TableName);
    if (it != m_primaryKeys.end())
        return it->second;
    fb::Attachment &a = Attachment();
    const QStringList keys = withReadTransaction(*this, [&](fb::Transaction &t) {
        return fb::metadata::primaryKeyColumns(a, t, TableName);
    });
    m_primaryKeys[TableName] = keys;
    return keys;
}

// ---------------------------------------------------------------- statements

int TSQLConnection::Execute(const QString &SQL, const TParams *Params,
                            TCustomSQLDataSet **ResultSet)
{
    CheckConnected();
    auto query = std::make_unique<TSQLQuery>();
    query->SetSQLConnection(this);
    query->SetParamCheck(true);
    query->SQL().SetText(SQL);
    if (Params) {
        const QStringList names = ParseParamNames(SQL);
        if (names.isEmpty()) {
            // '?' marks: the parameters in order.
            TParams &own = query->Params();
            own.Clear();
            for (int i = 0; i < Params->Count(); ++i) {
                TParam &p = own.CreateParam((*Params)[i].DataType(),
                                            QStringLiteral("P%1").arg(i + 1), ptInput);
                p.Assign((*Params)[i]);
                // The name is set again after Assign, so that P1, P2 and so on hold even if Assign
                // brings along the source parameter's name.
                p.SetName(QStringLiteral("P%1").arg(i + 1));
            }
        } else {
            query->Params().AssignValues(*Params);
        }
    }
    if (ResultSet) {
        // The first word decides only when the caller asked for a result set: "  select * from t"
        // opens a cursor, while an UPDATE sets *ResultSet to null and runs through ExecSQL.
        const QString head = SQL.trimmed().left(7).toUpper();
        if (head.startsWith(QLatin1String("SELECT")) || head.startsWith(QLatin1String("WITH"))) {
            // Opening comes before release(), so a failed open still frees the query. Afterwards
            // the caller owns the dataset, and the returned 0 is not a row count.
            query->Open();
            *ResultSet = query.release();
            return 0;
        }
        *ResultSet = nullptr;
    }
    return query->ExecSQL();
}

// Runs the text without parameter handling. In an explicit transaction the change waits for that
// transaction's end; otherwise it is committed at once, or rolled back if the statement fails.
int TSQLConnection::ExecuteDirect(const QString &SQL)
{
    CheckConnected();
    try {
        StatementTransaction t(*this, false);
        const int n = int(m_attachment.execute(*t, SQL));
        t.commit();
        return n;
    } catch (const fb::Error &e) {
        TDBXError::Raise(e);
    }
}
