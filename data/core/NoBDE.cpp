/*
 * Lets code written for named databases, aliases, queries and tables work over a SQL connection to
 * Firebird. A TDatabase enters itself in the global Session, and TLiteQuery and TStoredProc look
 * it up there by name, as late as the first use that needs a connection. Connecting resolves the
 * alias through ini files, may probe the server's port and then logs on. A TBDEDataSet is a client
 * dataset fed by a provider from an internal TLiteQuery: rows pass through ConvertRow into the
 * client's records, and each post or delete is sent back at once by applyImmediately. Refused
 * logons and transaction failures are rethrown as EDBEngineError.
 */
#include "data/core/NoBDE.h"

#include "platform/core/EnvironmentService.h"
#include "platform/core/IniFile.h"
#include "platform/core/Registry.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"

#include <QFileInfo>
#include <QTcpSocket>

using namespace nobde_messages;

namespace {

// The ID under which StartTransaction keeps the program's own transaction; the provider numbers
// its own far above it.
constexpr unsigned UserTransactionId = 1;

QString presetPasswordDefault()
{
    // The preset of the driver this layer replaces; a site changes it through the setting.
    return QStringLiteral("quillbarn");
}

} // namespace

// ---------------------------------------------------------------- errors

EDBEngineError::EDBEngineError(const QString &message, int errorCode, const fb::Error *engine)
    : EDatabaseError(message), m_errorCode(quint16(errorCode))
{
    if (engine)
        m_engine = *engine;
    // The entry keeps the engine's own text, even where SetMessage below replaces the text of the
    // exception.
    TDBError entry;
    entry.Message = message;
    // Tested before the codes, so a key violation is recognised whatever code came with it: code
    // 16 with this text gives an entry with 9729, not 10257, while m_errorCode stays 16.
    if (message.contains(QLatin1String("PRIMARY or UNIQUE KEY"))) {
        SetMessage(SConflictingID);
        entry.Category = 38;
        entry.SubCode = 1;
        entry.NativeError = 65;
        entry.ErrorCode = 9729;
    } else if (errorCode == 12) {
        entry.Category = 39;
        entry.SubCode = 52;
        entry.NativeError = -902;
        entry.ErrorCode = 10036;
    } else if (errorCode == 16) {
        entry.Category = 17;
        entry.SubCode = 0;
        entry.NativeError = 0;
        entry.ErrorCode = 10257;
    }
    // Exactly one entry is always added. A code without a branch, such as the 10256 of
    // StartTransaction, leaves the entry's numbers at their defaults.
    m_errors.push_back(entry);
}

// ---------------------------------------------------------------- alias files

QString DesignTimeIniFileName()
{
    return QStringLiteral("%1/%2").arg(Environment().variable(QStringLiteral("BDSBIN")),
                                       QStringLiteral("_Aliases.ini"));
}

// Puts the file beside the program: "/opt/app/tally.exe" loses 3 + 1 characters and gives
// "/opt/app/tally_data.ini"; "/opt/app.d/tally" has no suffix and gives
// "/opt/app.d/tally_data.ini".
QString RunTimeIniFileName()
{
    const QString program = Environment().programFile();
    const QFileInfo info(program);
    QString base = program;
    // Only a dot in the file name itself starts an extension.
    if (!info.suffix().isEmpty())
        base.chop(info.suffix().size() + 1);
    return base + QStringLiteral("_data.ini");
}

// Adds to the list without clearing it; LoadAliasNames clears it first.
void LoadAliasNamesFromIniFile(const QString &fileName, TStrings &list)
{
    const TMemIniFile ini(fileName);
    for (const QString &name : ini.ReadSection(QStringLiteral("Aliases")))
        list.Add(name);
}

void LoadAliasNames(TStrings &list)
{
    list.Clear();
    LoadAliasNamesFromIniFile(DesignTimeIniFileName(), list);
    // The two files are not merged: the program's own file counts only when the design-time file
    // yields no alias at all. RunTimeConnectionString asks them in the opposite order.
    if (list.Count() == 0)
        LoadAliasNamesFromIniFile(RunTimeIniFileName(), list);
}

QString getIniFileString(const QString &fileName, const QString &section, const QString &key,
                         const QString &defaultValue)
{
    const TMemIniFile ini(fileName);
    return ini.ReadString(section, key, defaultValue);
}

// Accepts "True" and "T" in either case and "1", with blanks around them; other text, the empty
// one included, is false.
bool IniFlagTrue(const QString &text)
{
    const QString t = text.trimmed();
    return t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1");
}

QString DesignTimeConnectionString(const QString &alias, bool &devart,
                                   const QString &fileForMessage)
{
    const QString file = DesignTimeIniFileName();
    const QString connection = getIniFileString(file, QStringLiteral("Aliases"), alias, QString());
    // An alias without a connection string raises, so a caller that gets a result has a non-empty
    // one. fileForMessage lets the run-time path name its own file in the message instead of this
    // one.
    if (connection.isEmpty())
        throw EAliasError::CreateAlias(
            SAliasNotFound.arg(fileForMessage.isEmpty() ? file : fileForMessage, alias), alias);
    devart = IniFlagTrue(getIniFileString(file, QStringLiteral("DevartDriver"), alias, QString()));
    return connection;
}

QString RunTimeConnectionString(const QString &alias, bool &devart)
{
    const QString file = RunTimeIniFileName();
    QString connection = getIniFileString(file, QStringLiteral("Aliases"), alias, QString());
    devart = IniFlagTrue(getIniFileString(file, QStringLiteral("DevartDriver"), alias, QString()));
    // The program's file comes first. On falling back, devart is overwritten as well, so the flag
    // comes from the same file as the connection string.
    if (connection.isEmpty())
        connection = DesignTimeConnectionString(alias, devart, file);
    return connection;
}

// ---------------------------------------------------------------- server check

TServerAddress ParseConnectionString(const QString &connectionString)
{
    // Port keeps its default unless a number is found in the text, and Remote is set only when a
    // host was recognised; DoConnect probes nothing without it.
    TServerAddress a;
    QString s = connectionString.trimmed();
    if (s.startsWith(QLatin1String("inet"), Qt::CaseInsensitive) &&
        s.contains(QLatin1String("://"))) {
        // inet://host[:port]/path, inet4:// and inet6:// alike.
        s = s.mid(s.indexOf(QLatin1String("://")) + 3);
        const int slash = s.indexOf(QLatin1Char('/'));
        QString hostPart = slash < 0 ? s : s.left(slash);
        int colon = hostPart.lastIndexOf(QLatin1Char(':'));
        // An IPv6 address has colons of its own, so the port's colon is sought after the closing
        // bracket: "[::1]" has none there and keeps the default port, where lastIndexOf would cut
        // the address.
        if (hostPart.startsWith(QLatin1Char('['))) {
            const int close = hostPart.indexOf(QLatin1Char(']'));
            colon = hostPart.indexOf(QLatin1Char(':'), close);
        }
        if (colon >= 0) {
            bool ok = false;
            const int port = hostPart.mid(colon + 1).toInt(&ok);
            if (ok)
                a.Port = port;
            hostPart = hostPart.left(colon);
        }
        if (hostPart.startsWith(QLatin1Char('[')) && hostPart.endsWith(QLatin1Char(']')))
            hostPart = hostPart.mid(1, hostPart.size() - 2);
        a.Host = hostPart;
        a.Remote = !hostPart.isEmpty();
        return a;
    }
    if (s.startsWith(QLatin1String("\\\\")) || s.contains(QLatin1String("://")))
        return a; // named pipes and other protocols: no TCP check
    QString hostPart;
    // In the older form the colon ends the host part. For "[::1]/3051:/x.fdb" the search starts at
    // the bracket, finds the colon at 10 and leaves "[::1]/3051".
    if (s.startsWith(QLatin1Char('['))) {
        const int close = s.indexOf(QLatin1Char(']'));
        if (close < 0)
            return a;
        const int colon = s.indexOf(QLatin1Char(':'), close);
        if (colon < 0)
            return a;
        hostPart = s.left(colon);
    } else {
        const int colon = s.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return a;
        hostPart = s.left(colon);
    }
    QString host = hostPart;
    // "db1/3051:/data/x.fdb" arrives here as "db1/3051": the slash at 3 splits it into host db1
    // and port 3051.
    const int slash = hostPart.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        host = hostPart.left(slash);
        bool ok = false;
        const int port = hostPart.mid(slash + 1).toInt(&ok);
        // A service name (gds_db) is the standard port.
        if (ok)
            a.Port = port;
    }
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // One letter before the colon is a drive, the way Firebird reads "C:\data\x.fdb".
    if (host.size() <= 1 && slash < 0)
        return TServerAddress();
    // A text such as "/3051:x.fdb" leaves no host. A fresh address is returned because a.Port has
    // been set by then.
    if (host.isEmpty())
        return TServerAddress();
    a.Host = host;
    a.Remote = true;
    return a;
}

// Blocks the calling thread for up to timeoutMs. Returning normally means that something accepted
// the TCP connection; nothing is sent and no database is opened.
void QuickServerCheck(const QString &host, int port, const QString &connectionString, int timeoutMs)
{
    QTcpSocket socket;
    socket.connectToHost(host, quint16(port));
    if (socket.waitForConnected(timeoutMs)) {
        socket.disconnectFromHost();
        return;
    }
    QString reason = socket.errorString();
    // A timeout gets this fixed wording, as does an error for which the socket has no text.
    if (socket.error() == QAbstractSocket::SocketTimeoutError || reason.isEmpty())
        reason = QStringLiteral("Connect timed out.");
    socket.abort();
    // The three-argument arg fills all places in one pass, so a "%1" inside the connection string
    // is not taken for a place.
    throw EServerCheckError(reason + QLatin1Char('\r') +
                            SServerUnreachable.arg(host, QString::number(port), connectionString));
}

// Drops the dots and reads the rest as one number: "2.5.9" gives 259. Empty or non-numeric text
// gives 150, which is below the 201 that GetRecordCount asks for and so selects counting by
// cursor.
int ParseEngineVersion(const QString &text)
{
    QString digits = text.trimmed();
    if (digits.isEmpty())
        return 150;
    digits.remove(QLatin1Char('.'));
    bool ok = false;
    const int v = digits.toInt(&ok);
    return ok ? v : 150;
}

// A registry value that exists wins even when it is empty; it is read anew for each call.
QString DriverPresetPassword()
{
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (registry.OpenKeyReadOnly(QStringLiteral("Software\\ZBV\\Tallyhall")) &&
        registry.ValueExists(QStringLiteral("DriverPresetPassword")))
        return registry.ReadString(QStringLiteral("DriverPresetPassword"));
    return presetPasswordDefault();
}

// ---------------------------------------------------------------- session

namespace {
// A local static is built at the first call, so Session below refers to a finished object as soon
// as the reference is initialised.
TSession &sessionInstance()
{
    static TSession session;
    return session;
}
TSessionList &sessionListInstance()
{
    static TSessionList sessions;
    return sessions;
}
} // namespace

TSession &Session = sessionInstance();
TSessionList &Sessions = sessionListInstance();

// Compares the names at search time and returns the first match in order of registration; the
// pointer is not owned, and an unknown name gives nullptr.
TDatabase *TSession::FindDatabase(const QString &name) const
{
    for (TDatabase *db : m_databases)
        if (db->DatabaseName().compare(name, Qt::CaseInsensitive) == 0)
            return db;
    return nullptr;
}

void TSession::GetDatabaseNames(TStrings &list) const
{
    list.Clear();
    for (TDatabase *db : m_databases)
        list.Add(db->DatabaseName());
}

void TSession::GetAliasNames(TStrings &list) const
{
    LoadAliasNames(list);
}

// Loads the alias files again for each call, so an edited file is noticed without a restart.
bool TSession::IsAlias(const QString &name) const
{
    TStringList list;
    GetAliasNames(list);
    for (int i = 0; i < list.Count(); ++i)
        if (list[i].compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString TSession::GetAliasDriverName(const QString &) const
{
    return QStringLiteral("Firebird");
}

void TSession::GetTableNames(const QString &databaseName, const QString &, bool, bool systemTables,
                             TStrings &list, bool procedureNames)
{
    // Cleared before the database is looked up, so an unknown database name gives an empty list
    // and not the old content. The pattern and extension arguments have no effect.
    list.Clear();
    TDatabase *db = FindDatabase(databaseName);
    if (!db)
        return;
    TStringList names;
    // With procedureNames set, the procedures are listed instead of the tables, and systemTables
    // plays no part.
    if (procedureNames)
        db->GetProcedureNames(names);
    else
        db->GetTableNames(names, systemTables);
    for (int i = 0; i < names.Count(); ++i)
        list.Add(names[i]);
}

void TSession::GetFieldNames(const QString &databaseName, const QString &tableName, TStrings &list)
{
    list.Clear();
    TDatabase *db = FindDatabase(databaseName);
    if (!db)
        return;
    TStringList names;
    db->GetFieldNames(tableName, names);
    for (int i = 0; i < names.Count(); ++i)
        list.Add(names[i]);
}

void TSession::AddPassword(const QString &)
{
    throw Exception(SNotImplementedMethod.arg(QStringLiteral("TSession.AddPassword")));
}

void TSession::RemovePassword(const QString &)
{
    throw Exception(SNotImplementedMethod.arg(QStringLiteral("TSession.RemovePassword")));
}

void TSession::DBNotification(TDatabaseEvent event, void *param)
{
    if (OnDBNotify)
        OnDBNotify(event, param);
}

// Keeps plain pointers, each at most once; the destructor of TDatabase takes its own out again.
void TSession::add(TDatabase *database)
{
    if (std::find(m_databases.begin(), m_databases.end(), database) == m_databases.end())
        m_databases.push_back(database);
}

void TSession::remove(TDatabase *database)
{
    m_databases.erase(std::remove(m_databases.begin(), m_databases.end(), database),
                      m_databases.end());
}

// There is a single session, so any name finds it.
TSession *TSessionList::FindSession(const QString &) const
{
    return &Session;
}

// ---------------------------------------------------------------- TDatabase

TDatabase::TDatabase(QObject *AOwner) : TSQLConnection(AOwner)
{
    // Registered before it has a name. That works because FindDatabase reads the name at each
    // search, so later renaming needs no new registration.
    Session.add(this);
    SetLoginPrompt(false);
    ApplyDriverPresets();
}

TDatabase::~TDatabase()
{
    // Closed here and not left to the base destructor, where the overrides of TDatabase,
    // DoDisconnect with its commit among them, would no longer be reached. No exception may leave
    // a destructor.
    try {
        if (Connected())
            Close();
    } catch (...) {
        // A lost connection cannot be closed cleanly; it is released all the same.
    }
    // Holders of a QPointer<TDatabase> are told while this is still a database.
    notifyRemoval();
    Session.remove(this);
}

void TDatabase::ApplyDriverPresets()
{
    SetDriverName(QStringLiteral("DevartInterBase"));
    TStringList &p = Params();
    // Clearing throws away every parameter set so far, so a caller that wants to keep some must
    // save them first, as DoConnect does.
    p.Clear();
    const auto add = [&p](const char *name, const QString &value) {
        p.Add(QString::fromLatin1(name) + QLatin1Char('=') + value);
    };
    add("DriverUnit", QStringLiteral("DBXDevartInterBase"));
    add("ProductName", QStringLiteral("DevartInterBase"));
    add("GetDriverFunc", QStringLiteral("getSQLDriverInterBase"));
    // Stays in place when no alias supplies a connection string. It has no colon, so
    // ParseConnectionString sees no remote host in it.
    add("Database", QStringLiteral("not_found_in_inifile.fdb"));
    add("User_Name", QStringLiteral("sysdba"));
    add("Password", DriverPresetPassword());
    add("SQLDialect", QStringLiteral("1"));
    add("MaxBlobSize", QStringLiteral("-1"));
    add("LocaleCode", QStringLiteral("0000"));
    add("DevartInterBase TransIsolation", QStringLiteral("ReadCommitted"));
    add("WaitOnLocks", QStringLiteral("False"));
    add("CharLength", QStringLiteral("0"));
    add("EnableBCD", QStringLiteral("True"));
    add("OptimizedNumerics", QStringLiteral("False"));
    add("LongStrings", QStringLiteral("True"));
    add("UseQuoteChar", QStringLiteral("False"));
    add("FetchAll", QStringLiteral("False"));
    add("UseUnicode", QStringLiteral("False"));
    add("TrimFixedChar", QStringLiteral("True"));
    add("RoleName", QStringLiteral("RDB$ADMIN"));
}

void TDatabase::ReadState(const TStringList &storedParams)
{
    // The stored list is kept whole in m_bdeParams; of its entries only the password and the user
    // name are carried over to the driver's parameters, under the driver's names.
    m_bdeParams.Assign(storedParams);
    ApplyDriverPresets();
    // In the designer the presets stand as they are, without the stored user and password.
    if (ComponentState().testFlag(csDesigning))
        return;
    Params().SetValues(QStringLiteral("Password"), storedParams.Values(QStringLiteral("PASSWORD")));
    Params().SetValues(QStringLiteral("User_Name"),
                       storedParams.Values(QStringLiteral("USER NAME")));
}

void TDatabase::DoConnect()
{
    if (!m_aliasName.isEmpty()) {
        const bool designing = ComponentState().testFlag(csDesigning);
        bool devart = false;
        QString connection;
        QString iniFile;
        if (designing) {
            connection = DesignTimeConnectionString(m_aliasName, devart);
            iniFile = DesignTimeIniFileName();
        } else {
            connection = RunTimeConnectionString(m_aliasName, devart);
            iniFile = RunTimeIniFileName();
        }
        // The flag only ever gets switched on here: a database already set to use the driver keeps
        // it whatever the ini file says.
        m_useDevartDriver = m_useDevartDriver || devart;
        if (m_useDevartDriver) {
            // ApplyDriverPresets would put the preset logon back, so the user, password and role
            // given before connecting are carried across it.
            const QString user = Params().Values(QStringLiteral("User_Name"));
            const QString password = Params().Values(QStringLiteral("Password"));
            const QString role = Params().Values(QStringLiteral("RoleName"));
            ApplyDriverPresets();
            Params().SetValues(QStringLiteral("User_Name"), user);
            Params().SetValues(QStringLiteral("Password"), password);
            Params().SetValues(QStringLiteral("RoleName"), role);
        }
        // Both settings are looked up under the alias in the file chosen by mode; without an entry
        // the dialect is 1 and Unicode is off.
        Params().SetValues(
            QStringLiteral("SQLDialect"),
            getIniFileString(iniFile, QStringLiteral("Dialect"), m_aliasName, QStringLiteral("1")));
        Params().SetValues(QStringLiteral("UseUnicode"),
                           getIniFileString(iniFile, QStringLiteral("Unicode"), m_aliasName,
                                            QStringLiteral("False")));
        if (!connection.isEmpty())
            Params().SetValues(QStringLiteral("Database"), connection);
    }

    const QString connection = Params().Values(QStringLiteral("Database")).trimmed();
    // The probe runs until it has succeeded once for this object; later reconnects skip it. When
    // it throws, the flag stays unset and the logon is not tried, so the next connect probes
    // again.
    if (!ComponentState().testFlag(csDesigning) && m_quickConnectCheck && !m_basicConnectionCheck) {
        const TServerAddress address = ParseConnectionString(connection);
        if (address.Remote) {
            QuickServerCheck(address.Host, address.Port, connection);
            AFterQuickConnectionCheck();
            m_basicConnectionCheck = true;
        }
    }

    try {
        TSQLConnection::DoConnect();
    } catch (const TDBXError &e) {
        // Both the code and the wording must match before a failure counts as a refused logon and
        // becomes code 12 with entry 10036. Other driver errors go up unchanged.
        if ((e.ErrorCode() == TDBXErrorCodes::ConnectionFailed ||
             e.ErrorCode() == TDBXErrorCodes::InvalidUserOrPassword) &&
            e.Message().contains(QLatin1String("user name and password"), Qt::CaseInsensitive))
            throw EDBEngineError(e.Message(), 12, e.EngineError());
        throw;
    }

    // Asked as soon as the connection stands, since it runs a query; GetFBVersion keeps the
    // answer.
    if (Connected())
        GetFBVersion();
    // Forgets the list of the previous connection; the next FloatFields call reads it again.
    m_floatFields.Clear();
    m_floatFieldsRead = false;
    Session.DBNotification(dbOpen, this);
}

const TStringList &TDatabase::FloatFields()
{
    // Read at the first request of a connection, and only with the Devart driver; otherwise the
    // list is empty. The flag is set after loading, so a load that throws is tried again at the
    // next call.
    if (!m_floatFieldsRead && Connected() && m_useDevartDriver) {
        loadFloatFields();
        m_floatFieldsRead = true;
    }
    return m_floatFields;
}

void TDatabase::loadFloatFields()
{
    m_floatFields.Clear();
    TLiteQuery q;
    // A database without a name cannot be found through the Session, so the query is tied to this
    // object directly.
    if (m_databaseName.isEmpty())
        q.SetSQLConnection(this);
    else
        q.SetDatabaseName(m_databaseName);
    q.SQL().SetText(nobde_sql::SFloatFields);
    q.Open();
    while (!q.Eof()) {
        m_floatFields.Add(q.Fields()[0]->AsString().trimmed());
        q.Next();
    }
    q.Close();
}

void TDatabase::DoDisconnect()
{
    // The connection closes also when the commit fails.
    const th::ScopeGuard disconnect([this] {
        // Cleared before the base disconnects, so no transaction of the closed connection can
        // block a later StartTransaction.
        m_transaction.reset();
        TSQLConnection::DoDisconnect();
    });
    // Closing keeps what the open transaction wrote.
    if (Connected() && m_transaction)
        Commit();
}

void TDatabase::StartTransaction()
{
    // One transaction at a time: a second start raises instead of nesting.
    if (m_transaction)
        throw EDBEngineError(STransactionInProgress, 10256);
    TTransactionDesc desc;
    desc.TransactionID = UserTransactionId;
    try {
        CheckConnected();
        desc.IsolationLevel = DefaultIsolation();
        TSQLConnection::StartTransaction(desc);
    } catch (const TDBXError &e) {
        throw EDBEngineError(e.Message(), 16, e.EngineError());
    }
    // Recorded only after the start has succeeded, so a failed start leaves the database free for
    // another try.
    m_transaction = desc;
}

void TDatabase::Commit()
{
    // Without a transaction of its own it still passes a descriptor with the user ID to the base,
    // which decides what becomes of it.
    TTransactionDesc desc = m_transaction.value_or(TTransactionDesc{UserTransactionId});
    // Forgotten before the call, so StartTransaction is not refused after a commit that failed.
    m_transaction.reset();
    try {
        TSQLConnection::Commit(desc);
    } catch (const TDBXError &e) {
        throw EDBEngineError(e.Message(), 16, e.EngineError());
    }
}

void TDatabase::Rollback()
{
    TTransactionDesc desc = m_transaction.value_or(TTransactionDesc{UserTransactionId});
    // As in Commit, the record goes first, so a failed rollback does not block the next start.
    m_transaction.reset();
    try {
        TSQLConnection::Rollback(desc);
    } catch (const TDBXError &e) {
        throw EDBEngineError(e.Message(), 16, e.EngineError());
    }
}

// Scoped transactions share the one slot with explicit ones, so this raises while another is in
// progress. The returned ID is fixed, and endScopeTransaction can ignore it.
unsigned TDatabase::startScopeTransaction()
{
    StartTransaction();
    return UserTransactionId;
}

void TDatabase::endScopeTransaction(unsigned, bool commit)
{
    if (commit)
        Commit();
    else
        Rollback();
}

int TDatabase::GetFBVersion()
{
    // -1 stands for not asked yet.
    if (m_fbVersion != -1)
        return m_fbVersion;
    int version = 150;
    try {
        TLiteQuery q(this);
        if (m_databaseName.isEmpty())
            q.SetSQLConnection(this);
        else
            q.SetDatabaseName(m_databaseName);
        q.SQL().SetText(nobde_sql::SEngineVersion);
        q.Open();
        // The text is copied out before Close, which takes the fields away. No row gives an empty
        // text and so 150.
        const QString text = q.Eof() ? QString() : q.Fields()[0]->AsString();
        q.Close();
        version = ParseEngineVersion(text);
    } catch (const Exception &) {
        version = 150;
    }
    // The fallback is kept as well, so a server that cannot answer is not asked again by this
    // object.
    m_fbVersion = version;
    return m_fbVersion;
}

// ---------------------------------------------------------------- quote fix

namespace {

/// Walks SQL text, handing each piece to `sink`: kind 0 plain text, 1 apostrophe literal,
/// 2 comment, 3 the inside of a complete double-quoted token ("" already read as "), 4 a double
/// quote that is never closed.
template <class Sink> void scanQuotes(const QString &sql, Sink sink)
{
    const int n = sql.size();
    int i = 0;
    // Text from plainStart up to i is plain and not yet handed over. Each branch flushes it before
    // its own piece and then moves both marks, so the pieces arrive in order, without gaps or
    // overlaps.
    int plainStart = 0;
    const auto flushPlain = [&](int end) {
        if (end > plainStart)
            sink(0, sql.mid(plainStart, end - plainStart));
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'')) {
            flushPlain(i);
            int j = i + 1;
            while (j < n) {
                if (sql[j] == QLatin1Char('\'')) {
                    // Two apostrophes in a row are one inside the literal: 'O''Brien' is a single
                    // piece, not two.
                    if (j + 1 < n && sql[j + 1] == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Includes the closing apostrophe. An open literal has j at n already, and min keeps
            // it there.
            j = std::min(j + 1, n);
            sink(1, sql.mid(i, j - i));
            i = plainStart = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            flushPlain(i);
            // The comment stops before the line break, which then belongs to the following plain
            // text.
            int j = sql.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
            sink(2, sql.mid(i, j - i));
            i = plainStart = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            flushPlain(i);
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            sink(2, sql.mid(i, j - i));
            i = plainStart = j;
        } else if (c == QLatin1Char('"')) {
            QString inside;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (sql[j] == QLatin1Char('"')) {
                    // A doubled quote is one quote character of the content, as in "say ""hi""",
                    // and does not close the token.
                    if (j + 1 < n && sql[j + 1] == QLatin1Char('"')) {
                        inside += QLatin1Char('"');
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                inside += sql[j];
                ++j;
            }
            if (!closed) {
                // Unterminated: only the quote itself becomes an apostrophe, so the engine
                // reports the open literal.
                flushPlain(i);
                sink(4, QString());
                // Only the one character is consumed; the rest is scanned again, so literals and
                // comments behind it are still recognised.
                i = plainStart = i + 1;
                continue;
            }
            flushPlain(i);
            sink(3, inside);
            i = plainStart = j + 1;
        } else {
            ++i;
        }
    }
    flushPlain(n);
}

} // namespace

// Double quotes inside literals or comments do not count: select 'a"b' contains one but needs no
// fix, which is why the quick test alone is not enough.
bool NeedsQuoteFix(const QString &sql)
{
    if (!sql.contains(QLatin1Char('"')))
        return false;
    bool found = false;
    scanQuotes(sql, [&](int kind, const QString &) {
        if (kind >= 3)
            found = true;
    });
    return found;
}

QString ApplyQuoteFix(const QString &sql)
{
    if (!sql.contains(QLatin1Char('"')))
        return sql;
    QString out;
    out.reserve(sql.size());
    scanQuotes(sql, [&](int kind, const QString &text) {
        if (kind == 3) {
            // The content moves between apostrophes, so its own must be doubled: "O'Brien" becomes
            // 'O''Brien'.
            QString inner = text;
            inner.replace(QLatin1Char('\''), QLatin1String("''"));
            out += QLatin1Char('\'') + inner + QLatin1Char('\'');
        } else if (kind == 4) {
            out += QLatin1Char('\'');
        } else {
            // Plain text, literals and comments are copied unchanged.
            out += text;
        }
    });
    return out;
}

// ---------------------------------------------------------------- TNoBDEDateTimeField

TNoBDEDateTimeField::TNoBDEDateTimeField(QObject *AOwner) : TSQLTimeStampField(AOwner)
{
    // Set after the base constructor, so the field reports itself as a date-time although it is
    // built on the timestamp class.
    SetDataTypeInternal(ftDateTime);
}

void TNoBDEDateTimeField::SetAsStringValue(const QString &text)
{
    TSQLTimeStampField::SetAsStringValue(text.trimmed());
}

// ---------------------------------------------------------------- TLiteQuery

namespace {
enum ColumnRule { crNone = 0, crInt64 = 1, crBCD = 2, crTimeStamp = 3 };

bool ownerLoading(const QObject *object)
{
    const auto *c = qobject_cast<const TComponent *>(object);
    return c && c->ComponentState().testFlag(csLoading);
}
} // namespace

TLiteQuery::TLiteQuery(QObject *AOwner) : TCustomSQLDataSet(AOwner)
{
    m_sql.OnChange = [this](TStringList *) { sqlLinesChanged(); };
}

TLiteQuery::~TLiteQuery()
{
    // Unhooked first, so that tearing down the lines cannot call sqlLinesChanged on a query that
    // is half destroyed.
    m_sql.OnChange = nullptr;
}

// A query inside another component, as in TBDEDataSet, counts as loading while its parent does.
bool TLiteQuery::loading() const
{
    return ComponentState().testFlag(csLoading) || ownerLoading(parent());
}

// Finds the connection late, so the database may be created after the query. It looks again only
// while closed, not loading and with a name set that the present connection does not bear; an
// unknown name leaves the query without a connection.
TDatabase *TLiteQuery::Database()
{
    auto *db = qobject_cast<TDatabase *>(SQLConnection());
    if ((!db || db->DatabaseName().compare(m_databaseName, Qt::CaseInsensitive) != 0) &&
        !loading() && !m_databaseName.isEmpty() && !Active()) {
        SetSQLConnection(Session.FindDatabase(m_databaseName));
        db = qobject_cast<TDatabase *>(SQLConnection());
    }
    return db;
}

void TLiteQuery::SetDatabaseName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.compare(m_databaseName, Qt::CaseInsensitive) == 0)
        return;
    // Comes after the comparison, so setting the same name again is harmless even on an open
    // query.
    CheckInactive();
    m_databaseName = trimmed;
    if (Database() && !m_sql.Text().trimmed().isEmpty()) {
        // Re-reading the SQL rebuilds the parameters; keep the definitions already made.
        const TParams copy = Params();
        sqlLinesChanged();
        // Only parameters that come back with an unknown type take their old definition, matched
        // by name.
        for (int i = 0; i < Params().Count(); ++i)
            if (Params()[i].DataType() == ftUnknown)
                if (const TParam *old = copy.FindParam(Params()[i].Name()))
                    Params()[i].Assign(*old);
    }
}

void TLiteQuery::SetCheckQuoteProblem(bool v)
{
    if (v == m_checkQuoteProblem)
        return;
    // The flag changes what GetCommandText returns, so the statements prepared under the old
    // setting are closed and released.
    m_checkQuoteProblem = v;
    Close();
    releaseStatements();
}

void TLiteQuery::sqlLinesChanged()
{
    // SetText below changes the lines and calls back into this method; the flag ends that inner
    // call at once.
    if (m_settingLines)
        return;
    // Copied before anything is rebuilt, since RefreshParams makes the parameters anew from the
    // text.
    const TParams copy = Params();
    if (!loading())
        Close();
    if (!loading() && m_checkQuoteProblem && NeedsQuoteFix(m_sql.Text())) {
        m_settingLines = true;
        // SetText would settle the trailing line break anew from the text it is given, so the
        // earlier setting is put back.
        const bool trailing = m_sql.TrailingLineBreak();
        m_sql.SetText(ApplyQuoteFix(m_sql.Text()));
        m_sql.SetTrailingLineBreak(trailing);
        m_settingLines = false;
    }
    // The same text set again (a search that did not change) keeps the prepared statement; a
    // new text sets the old statement aside, so a search whose text is set and then extended
    // (a division restriction) finds its statement again on the next search.
    if (GetCommandText() != preparedText())
        setStatementAside();
    RefreshParams(GetCommandText());
    // When "where ID = :ID" is extended by "and DIV = :DIV", ID gets its earlier type and value
    // back while DIV stays unknown until it is set.
    for (int i = 0; i < Params().Count(); ++i)
        if (Params()[i].DataType() == ftUnknown)
            if (const TParam *old = copy.FindParam(Params()[i].Name()))
                Params()[i].Assign(*old);
}

QString TLiteQuery::GetCommandText() const
{
    QString text = m_sql.Text();
    // Line breaks at the end are cut, so texts that differ only there compare equal with the
    // prepared one.
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    // Text already fixed by sqlLinesChanged has its tokens in apostrophes and passes unchanged;
    // the fix here also covers lines set while loading, which that method leaves alone.
    return m_checkQuoteProblem ? ApplyQuoteFix(text) : text;
}

void TLiteQuery::Prepare()
{
    // The connection has to be found before the statement can be prepared on it.
    Database();
    SetPrepared(true);
}

int TLiteQuery::ExecSQL(bool ExecDirect)
{
    Database();
    return TCustomSQLDataSet::ExecSQL(ExecDirect);
}

void TLiteQuery::Disconnect()
{
    throw Exception(SNotImplemented);
}

void TLiteQuery::DoBeforeOpen()
{
    // Looks the database up before the base starts opening, as the name may have been set before
    // the database existed.
    Database();
    TCustomSQLDataSet::DoBeforeOpen();
}

void TLiteQuery::InternalInitFieldDefs()
{
    Database();
    TCustomSQLDataSet::InternalInitFieldDefs();
    adjustFieldDefs();
}

void TLiteQuery::InternalOpen()
{
    TCustomSQLDataSet::InternalOpen();
    adjustFieldDefs();
    // Drops the cached row: after a reopen the same buffer address and record number can stand for
    // other data.
    m_convertedFrom = nullptr;
    m_convertedRecNo = -1;
}

void TLiteQuery::adjustFieldDefs()
{
    // Rules are held by column position. They must be noted here, because a large integer column
    // is renamed to ftInteger below and its definition no longer tells that its values need a
    // range check.
    m_columnRules.assign(size_t(FieldDefs().Count()), crNone);
    m_columnNames.clear();
    for (int i = 0; i < FieldDefs().Count(); ++i) {
        TFieldDef &d = FieldDefs()[i];
        m_columnNames << d.Name;
        // Fields made from the definitions do not insist on a value, whatever the column says.
        d.Required = false;
        switch (d.DataType) {
        case ftLargeint:
            d.DataType = ftInteger;
            m_columnRules[size_t(i)] = crInt64;
            break;
        case ftFMTBcd:
        case ftBCD:
            d.Precision = 32;
            d.Size = 4;
            m_columnRules[size_t(i)] = crBCD;
            break;
        case ftTimeStamp:
            m_columnRules[size_t(i)] = crTimeStamp;
            break;
        default:
            break;
        }
    }
}

TField *TLiteQuery::makeField(const TFieldDef &d)
{
    TField *f = nullptr;
    // Timestamps get the date-time field class; CreateField makes the field for every other type.
    if (d.DataType == ftTimeStamp) {
        f = new TNoBDEDateTimeField(this);
        f->SetFieldName(d.Name);
        f->SetOrigin(d.Origin);
        f->SetProviderFlags(d.ProviderFlags);
        f->SetDataSet(this);
    } else {
        f = d.CreateField(this, this);
    }
    // Marks the field as made by the open; keepFields reuses only such fields.
    f->SetDynamic(true);
    return f;
}

void TLiteQuery::SetReusesFields(bool v)
{
    m_reuseFields = v;
    if (!v)
        ForgetKeptFields();
}

void TLiteQuery::keepFields()
{
    m_keptFields.clear();
    const int n = FieldDefs().Count();
    // A differing count means that fields were added or left out by hand, and then nothing is
    // kept; the old store has been emptied already.
    if (!m_reuseFields || Fields().Count() != n)
        return;
    // Only fields the open made, one per definition and in its order.
    for (int i = 0; i < n; ++i) {
        const TField *f = Fields()[i];
        if (!f->IsDynamic() || f->FieldKind() != fkData || f->FieldName() != FieldDefs()[i].Name)
            return;
    }
    // RemoveField changes the query's list, so the loop runs over a copy.
    const std::vector<TField *> fields(Fields().begin(), Fields().end());
    m_keptFields.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        TField *f = fields[size_t(i)];
        // Out of the field list, as a closed query has no fields. It stays the query's (unnamed)
        // child: moving each field out and back would tell the query and the application of
        // every move, for every reopen.
        RemoveField(f);
        // The definition is stored with its field, as takeKeptFields must compare it with the one
        // of the next open.
        m_keptFields.push_back({std::unique_ptr<TField>(f), FieldDefs()[i]});
    }
}

bool TLiteQuery::takeKeptFields()
{
    // Moved into a local, so that a return on any mismatch below frees all the old fields at once.
    std::vector<KeptField> kept = std::move(m_keptFields);
    m_keptFields.clear();
    const int n = FieldDefs().Count();
    if (kept.empty() || int(kept.size()) != n)
        return false;
    // All definitions are compared before any field is handed back: reuse is all or nothing, and
    // one changed column means making every field anew.
    for (int i = 0; i < n; ++i) {
        const TFieldDef &d = FieldDefs()[i];
        const TFieldDef &was = kept[size_t(i)].def;
        if (d.Name != was.Name || d.DataType != was.DataType || d.Size != was.Size ||
            d.Precision != was.Precision)
            return false;
    }
    for (int i = 0; i < n; ++i) {
        const TFieldDef &d = FieldDefs()[i];
        // Ownership passes from the pointer to the query, the field's parent.
        TField *f = kept[size_t(i)].field.release();
        // What makeField gives a new field, so a reused one is one made again.
        const bool timestamp = d.DataType == ftTimeStamp;
        f->SetRequired(!timestamp && d.Required);
        f->SetReadOnly(!timestamp && d.Attributes.testFlag(faReadonly));
        f->SetVisible(timestamp || !d.Attributes.testFlag(faHiddenCol));
        f->SetOrigin(d.Origin);
        f->SetProviderFlags(d.ProviderFlags);
        if (f->parent() != this)
            f->setParent(this);
        f->SetDataSet(this);
    }
    return true;
}

void TLiteQuery::CloseCursor()
{
    // Must come before the base closes, while fields and definitions are still there to be
    // compared.
    keepFields();
    TCustomSQLDataSet::CloseCursor();
}

void TLiteQuery::OpenCursor()
{
    // Runs first because it settles the field definitions that the choice below and the new fields
    // rely on.
    InternalOpen();
    // Dynamic fields are not in the list at this point, so a data field found here was made by the
    // form. Calculated fields alone do not count, and the data fields are then still created.
    bool persistent = false;
    for (TField *f : Fields())
        if (f->FieldKind() == fkData)
            persistent = true;
    if (!persistent) {
        // An internal query reopened for every record of a form keeps its field objects while
        // its columns stay the same: making them costs more than reading the record.
        if (!takeKeptFields())
            for (int i = 0; i < FieldDefs().Count(); ++i)
                makeField(FieldDefs()[i]);
    } else {
        // With fields of the form in place, those kept from an earlier open have no more use.
        ForgetKeptFields();
        // Persistent fields describe what the form expects; the definition takes their size.
        for (TField *f : Fields()) {
            const int i = FieldDefs().IndexOf(f->FieldName());
            if (i >= 0 && f->Size() > 0)
                FieldDefs()[i].Size = f->Size();
        }
    }
    // Binding comes after both branches, once the field list is complete.
    BindFields();
    OpenCursorComplete();
}

namespace {
double zeroTimestamp()
{
    static const double zero = TDateTime::fromDateTime(QDate(1, 1, 1), QTime(0, 0)).value();
    return zero;
}
} // namespace

void TLiteQuery::ConvertRow(std::vector<Variant> &row) const
{
    // Works by position on the shorter of the two lengths; values beyond the known columns stay as
    // they are.
    const size_t n = std::min(row.size(), m_columnRules.size());
    for (size_t i = 0; i < n; ++i) {
        Variant &v = row[i];
        if (v.isNull())
            continue;
        switch (m_columnRules[i]) {
        case crInt64: {
            const std::int64_t value = v.toInt64();
            // The field is a 32-bit integer: 2147483647 passes, while 2147483648 raises with the
            // column's name instead of being cut.
            if (value < INT32_MIN || value > INT32_MAX)
                throw EConvertError(
                    SIntegerOutOfRange.arg(QString::number(value), m_columnNames.value(int(i))));
            v = Variant(int(value));
            break;
        }
        case crBCD:
            // Rounds to two decimals with ties to the even digit, so 2.345 gives 2.34 and 2.355
            // gives 2.36. With the flag off, the value keeps its decimals.
            if (m_bcdRounding)
                v = Variant(v.toDecimal().roundedHalfEven(2));
            break;
        case crTimeStamp:
            // The driver's zero timestamp (1 Jan 0001, midnight) means no value.
            // Compared as the day number: building a local QDateTime per value reads the time
            // zone each time, which costs more than the whole fetch.
            if (v.kind() == Variant::DateTime && v.toDateTime().value() == zeroTimestamp())
                v = Variant::null();
            break;
        default:
            break;
        }
    }
}

const Variant *TLiteQuery::ActiveValues() const
{
    const Variant *raw = TCustomSQLDataSet::ActiveValues();
    if (!raw || m_columnRules.empty())
        return raw;
    // Both must match, since the same buffer may hold another record by now. Reading several
    // fields of one record therefore converts it once.
    if (raw == m_convertedFrom && GetRecNo() == m_convertedRecNo)
        return m_converted.data();
    // Converts a copy and leaves the raw buffer as fetched; the returned pointer holds good until
    // another record is converted.
    m_converted.assign(raw, raw + m_columnRules.size());
    ConvertRow(m_converted);
    m_convertedFrom = raw;
    m_convertedRecNo = GetRecNo();
    return m_converted.data();
}

TSQLConnection *TLiteQuery::PSConnection()
{
    // The query finds its connection by database name the first time it needs one.
    Database();
    return TCustomSQLDataSet::PSConnection();
}

void TLiteQuery::PSSetParams(const TParams &params)
{
    // An empty set leaves the query's own parameters untouched.
    if (params.Count() == 0)
        return;
    // The client's values over the query's own parameters, so their types survive.
    TParams merged = Params();
    merged.AssignValues(params);
    TCustomSQLDataSet::PSSetParams(merged);
}

// ---------------------------------------------------------------- TNoBDEProvider

bool TNoBDEProvider::PSGetRecords(int count, std::vector<std::vector<Variant>> &rows)
{
    // The list may already hold rows; only those appended by this call are converted.
    const size_t first = rows.size();
    const bool more = TDataSetProvider::PSGetRecords(count, rows);
    // The rows collected by the provider get the same conversion as values read through
    // ActiveValues. A provider on another kind of dataset passes them on raw.
    if (auto *q = qobject_cast<TLiteQuery *>(DataSet()))
        for (size_t i = first; i < rows.size(); ++i)
            q->ConvertRow(rows[i]);
    return more;
}

// ---------------------------------------------------------------- TBDEDataSet

TBDEDataSet::TBDEDataSet(QObject *AOwner) : TCustomClientDataSet(AOwner)
{
    m_provider = new TNoBDEProvider(this);
    m_provider->SetOptions(m_provider->Options() | poRetainServerOrder);
    m_provider->SetName(QStringLiteral("InternalProvider"));
    m_dataSet = new TLiteQuery(this);
    m_dataSet->SetName(QStringLiteral("InternalDataSet"));
    // The internal query may be reopened for every master record, which is where keeping its field
    // objects pays.
    m_dataSet->SetReusesFields(true);
    m_provider->SetDataSet(m_dataSet);
    SetProvider(m_provider);
    SetPacketRecords(10);
    SetRequestLive(false);
    m_provider->OnUpdateError = [this](TObject *, TCustomClientDataSet *, EUpdateError &e,
                                       TUpdateKind, TResolverResponse &) {
        // Only the first error is kept. It is recorded and not thrown here, so ApplyUpdates can
        // finish before applyImmediately raises it.
        if (!m_updateError) {
            TUpdateErrorInfo info;
            info.Message = e.Message();
            info.ErrorCode = e.ErrorCode();
            m_updateError = info;
        }
    };
}

TBDEDataSet::~TBDEDataSet()
{
    try {
        Close();
    } catch (...) {
        // The internal query goes away with this dataset either way.
    }
    // The handler holds this pointer, so it is removed before the object goes.
    m_provider->OnUpdateError = nullptr;
}

void TBDEDataSet::SetDatabaseName(const QString &name)
{
    m_dataSet->SetDatabaseName(name);
}

// Three settings move together: a live dataset can be edited and has its query fetch metadata, any
// other is read-only.
void TBDEDataSet::SetRequestLive(bool value)
{
    m_requestLive = value;
    m_dataSet->SetGetMetadata(value);
    SetReadOnly(!value);
}

void TBDEDataSet::Loaded()
{
    TCustomClientDataSet::Loaded();
    // While loading, TLiteQuery::Database refuses to look up a connection, so it is caught up on
    // here.
    if (!m_dataSet->SQLConnection())
        m_dataSet->Database();
}

void TBDEDataSet::DoBeforeOpen()
{
    // A reopen may bring other rows, so the remembered count no longer holds.
    m_recCountValid = false;
    m_dataSet->Database();
    TCustomClientDataSet::DoBeforeOpen();
}

void TBDEDataSet::FilterChanged()
{
    // The remembered count belongs to the old filter.
    m_recCountValid = false;
    TCustomClientDataSet::FilterChanged();
}

void TBDEDataSet::DoBeforeInsert()
{
    // Marks the state before the change; applyImmediately returns to this point when the server
    // refuses the row.
    m_savePoint = SavePoint();
    TCustomClientDataSet::DoBeforeInsert();
}

void TBDEDataSet::DoBeforeEdit()
{
    m_savePoint = SavePoint();
    TCustomClientDataSet::DoBeforeEdit();
}

void TBDEDataSet::DoBeforeDelete()
{
    m_savePoint = SavePoint();
    TCustomClientDataSet::DoBeforeDelete();
}

void TBDEDataSet::DoAfterPost()
{
    TCustomClientDataSet::DoAfterPost();
    // Called after the base's own handling. A refusal raises from here, so it reaches the caller
    // of the post.
    applyImmediately();
}

void TBDEDataSet::DoAfterDelete()
{
    TCustomClientDataSet::DoAfterDelete();
    applyImmediately();
}

void TBDEDataSet::applyImmediately()
{
    // A post that changed nothing sends nothing.
    if (ChangeCount() == 0)
        return;
    m_provider->SetUpdateMode(m_updateMode);
    m_updateError.reset();
    {
        // Covers an exception thrown out of ApplyUpdates, such as a lost connection: the client's
        // rows go back to the save point and the exception travels on.
        th::ScopeGuard undo([this] {
            m_updateError.reset();
            SetSavePoint(m_savePoint);
        });
        ApplyUpdates(0);
        undo.dismiss();
    }
    // ApplyUpdates can return normally although a row was refused; that shows only in the recorded
    // error.
    if (m_updateError) {
        const TUpdateErrorInfo error = *m_updateError;
        m_updateError.reset();
        // The rows are restored before raising, so the handler of the exception already sees the
        // data as it was before the edit.
        SetSavePoint(m_savePoint);
        throw EDBEngineError(error.Message, error.ErrorCode);
    }
    // The accepted change becomes part of the base data. Otherwise ChangeCount would still include
    // it and the next post would send it again.
    MergeChangeLog();
}

int TBDEDataSet::legacyCount() const
{
    // Counting moves the cursor, although the method is const to its callers; the position is put
    // back afterwards.
    auto *self = const_cast<TBDEDataSet *>(this);
    if (Filtered())
        return TCustomClientDataSet::GetRecordCount();
    if (Bof() && Eof())
        return 0;
    if (m_recCountValid)
        return m_recCount;
    // RecNo can be below 1 when no record is current; the first one is then the place to return
    // to.
    const int here = std::max(RecNo(), 1);
    const th::DisableControlsScope controls(self);
    // Going to the end fetches all remaining packets, and the record number there is the count:
    // with 25 rows and the cursor on 7 it reads 25 and then returns to 7.
    self->Last();
    m_recCount = RecNo();
    m_recCountValid = true;
    // Coming from the first record, First and Prior bring back the record together with Bof, which
    // SetRecNo alone might not do.
    if (here == 1) {
        self->First();
        self->Prior();
    } else {
        self->SetRecNo(here);
    }
    return m_recCount;
}

int TBDEDataSet::GetRecordCount() const
{
    // Moving the cursor can ask for the count again; the inner call gets 0 instead of recursing.
    if (m_inRecCount)
        return 0;
    const th::ValueRollback<bool> inCount(m_inRecCount, true);

    // A filter works on the client, so a count made by the server would not match what is visible.
    if (PacketRecords() == 0 || m_legacyRecordCount || Filtered())
        return legacyCount();
    if (m_recCountValid)
        return m_recCount;
    TDatabase *db = m_dataSet->Database();
    if (!db || db->GetFBVersion() < 201)
        return legacyCount();
    try {
        TLiteQuery count;
        count.SetSQLConnection(db);
        count.SetCheckQuoteProblem(false);
        // Wraps the text of the internal query, so the server counts without sending the rows.
        count.SQL().SetText(nobde_sql::SCountQuery.arg(m_dataSet->Text()));
        // After the text, because setting the text is what creates the parameters.
        count.Params().AssignValues(m_dataSet->Params());
        count.Open();
        m_recCount = count.Fields()[0]->AsInteger();
        count.Close();
        m_recCountValid = true;
        return m_recCount;
    } catch (const Exception &) {
        // A query that cannot be wrapped or run this way is counted by walking it.
        return legacyCount();
    }
}

// ---------------------------------------------------------------- TQuery, TTable

TQuery::TQuery(QObject *AOwner) : TDBDataSet(AOwner) {}

void TQuery::SetDataSource(TDataSource *source)
{
    // Both sides need the link: the client dataset follows the master, and the internal query
    // takes its parameter values from it.
    SetMasterSource(source);
    m_dataSet->SetDataSource(source);
}

void TQuery::DoBeforeOpen()
{
    TDBDataSet::DoBeforeOpen();
    if (MasterSource()) {
        QStringList names;
        // The parameter names serve as link fields on both sides: with ":EMP_ID" the master needs
        // a field EMP_ID and the result a column of the same name.
        for (int i = 0; i < m_dataSet->Params().Count(); ++i)
            names << m_dataSet->Params()[i].Name();
        SetMasterFields(names.join(QLatin1Char(';')));
        SetIndexFieldNames(names.join(QLatin1Char(';')));
        // This also makes GetRecordCount take the cursor way.
        SetPacketRecords(0);
    }
}

TTable::TTable(QObject *AOwner) : TDBDataSet(AOwner)
{
    // A table can be edited by default, unlike the base, which starts read-only.
    SetRequestLive(true);
    SetReadOnly(false);
}

void TTable::SetTableName(const QString &name)
{
    m_tableName = name;
    // The table is read through an ordinary select, so changing the lines also rebuilds the
    // internal query's parameters.
    m_dataSet->SQL().SetText(nobde_sql::STableSelect.arg(name));
}

bool TTable::Exists()
{
    TDatabase *db = Database();
    // No database counts as no table. Otherwise the names are fetched anew for each call, system
    // tables left out, and compared regardless of case.
    if (!db)
        return false;
    TStringList names;
    db->GetTableNames(names, false);
    for (int i = 0; i < names.Count(); ++i)
        if (names[i].compare(m_tableName.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TTable::CreateTable()
{
    throw Exception(SCreateTableNotImplemented);
}

void TTable::EmptyTable()
{
    throw Exception(SEmptyTableNotImplemented);
}

// ---------------------------------------------------------------- TStoredProc

TStoredProc::TStoredProc(QObject *AOwner) : TSQLStoredProc(AOwner)
{
    SetMaxBlobSize(-1);
}

void TStoredProc::SetDatabaseName(const QString &name)
{
    if (name.compare(m_databaseName, Qt::CaseInsensitive) == 0)
        return;
    m_databaseName = name;
    const QString trimmed = name.trimmed();
    // A name that is not registered yet leaves the connection empty, and attach tries again later.
    SetSQLConnection(trimmed.isEmpty() ? nullptr : Session.FindDatabase(trimmed));
}

void TStoredProc::attach()
{
    // Fills in a missing connection only and never replaces one already set. The other entry
    // points call it first, so the database may be created after the procedure.
    if (!SQLConnection() && !m_databaseName.trimmed().isEmpty())
        SetSQLConnection(Session.FindDatabase(m_databaseName.trimmed()));
}

TDatabase *TStoredProc::Database()
{
    attach();
    return qobject_cast<TDatabase *>(SQLConnection());
}

int TStoredProc::ExecProc()
{
    attach();
    return TSQLStoredProc::ExecProc();
}

void TStoredProc::Prepare()
{
    attach();
    SetPrepared(true);
}

void TStoredProc::Loaded()
{
    TSQLStoredProc::Loaded();
    attach();
}

void TStoredProc::DoBeforeOpen()
{
    // Repeated before opening, as no database may have been found when the name was set or the
    // form loaded.
    attach();
    TSQLStoredProc::DoBeforeOpen();
}

void TStoredProc::InternalInitFieldDefs()
{
    attach();
    TSQLStoredProc::InternalInitFieldDefs();
}

// ---------------------------------------------------------------- the rest

void TBatchMove::Execute()
{
    throw Exception(SBatchMoveNotImplemented);
}

// Tells none, one and many apart by stepping to the second record, without counting all of them.
// The dataset must be open, and the caller's position is lost: unless it is empty, it ends on the
// first record.
TgrcCount GetGeneralRecordCount(TDataSet *dataSet)
{
    if (dataSet->IsEmpty())
        return grcNone;
    dataSet->First();
    dataSet->Next();
    // With one record, Next runs into the end and gives grcOne; with two or more it stands on the
    // second.
    const TgrcCount result = dataSet->Eof() ? grcOne : grcMultiple;
    dataSet->First();
    return result;
}

bool HasMoreThanOneRecord(TDataSet *dataSet)
{
    // Moves the cursor to the first record, as the method it asks does.
    return GetGeneralRecordCount(dataSet) == grcMultiple;
}
