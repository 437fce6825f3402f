/*
 * Sends the server monitor service HTTP GET requests and turns its JSON answers into result
 * objects. A database operation takes one path: fetch a session identifier, hash it between two
 * key texts, put the hash last in the address, send the request, decode the answer, then fetch the
 * status again. Some operations first ask a handler whether to go on, and return a refusal object
 * with no request sent when it says no. Unreadable answers and HTTP failures raise exceptions,
 * while the result code of an operation is left for the caller to examine.
 */
#include "admin/core/ServerMonitorClient.h"

#include "comms/core/RestHttpClient.h"
#include "controls/core/zbvCryptoUtil.h"
#include "platform/core/Registry.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace admin {

namespace {

const QString TypePrefix = QStringLiteral("ServerMonitorResultTypes.");
const QString KeysKey = QStringLiteral("Software\\ZBV\\Tallyhall\\Monitor");
const QString PrefixValue = QStringLiteral("ClidPrefix");
const QString SuffixValue = QStringLiteral("ClidSuffix");
// The built-in texts (32 and 31 characters); a site whose service was set up with others keeps
// them in the settings.
const QString DefaultPrefix = QStringLiteral("Tallyhall-Monitor-Client-Prefix!");
const QString DefaultSuffix = QStringLiteral("Tallyhall-Monitor-Client-Suffix");

// The order must be that of TDatabaseOperation, because an index found here is cast straight to
// the enumeration. Index 3 is both "doSweep" and TDatabaseOperation::doSweep; a new operation goes
// in at the same place in both lists.
const char *const OperationNames[] = {
    "doStart",           "doStop",         "doRestart",  "doSweep",  "doSweepInterval",
    "doBackup",          "doValidate",     "doShutdown", "doOnline", "doClearForcedWrites",
    "doSetForcedWrites", "doDatabaseSize", "doSendHome"};

// Accepts the operation as a number or as a name: 3 and "DOSWEEP" both give doSweep. The numbers
// 13 and -1, an unknown name and a missing field raise SCannotUnmarshal.
TDatabaseOperation operationOf(const QJsonValue &value)
{
    if (value.isDouble()) {
        const int n = value.toInt();
        if (n >= 0 && n < int(std::size(OperationNames)))
            return TDatabaseOperation(n);
        throw Exception(monitor_messages::SCannotUnmarshal);
    }
    const QString name = value.toString();
    for (int i = 0; i < int(std::size(OperationNames)); ++i)
        if (name.compare(QLatin1String(OperationNames[i]), Qt::CaseInsensitive) == 0)
            return TDatabaseOperation(i);
    throw Exception(monitor_messages::SCannotUnmarshal);
}

// Makes a text of whichever JSON type arrives. The number 20000 becomes "20000", which
// TDatabaseStatus::FromResult can parse again; null, a missing field, an array or an object ends
// as an empty text.
QString textOf(const QJsonValue &value)
{
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

// Stricter than textOf: " 7 " gives 7, but an empty text or a missing field raises. An answer
// without FResultCode is thus rejected and not read as code 0, which clid takes for success.
int intOf(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toInt();
    bool ok = false;
    const int n = value.toString().trimmed().toInt(&ok);
    if (!ok)
        throw Exception(monitor_messages::SCannotUnmarshal);
    return n;
}

/// Percent-encodes what a path segment cannot hold as it is; "\" becomes "%5C" afterwards for
/// the whole address.
QString segment(const QString &text)
{
    // Backslash, colon and dollar sign stay as they are, so "C:\Data base" becomes
    // "C:\Data%20base" here and "C:%5CData%20base" in get. A slash turns into %2F, which keeps a
    // path with slashes inside one segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "\\:$"));
}

} // namespace

// Works from the outside in: the first member must be an array of one element, whose "type" picks
// the class and whose "fields" fill it. Callers receive the base type and use dynamic_cast to find
// out whether it is the class they asked for.
std::unique_ptr<TJsonResult> UnmarshalMonitorAnswer(const QByteArray &answer)
{
    // Blank input would fail the parse as well; testing it first gives it a message of its own.
    if (answer.trimmed().isEmpty())
        throw Exception(monitor_messages::SEmptyAnswer);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    if (!document.isObject())
        throw Exception(monitor_messages::SCannotUnmarshal);
    const QJsonObject top = document.object();
    // The first member in the answer's own order; QJsonObject sorts its keys.
    QString first;
    {
        // Takes the text between the first two quotation marks after the brace. For
        // {"result":[...],"a":1} that is result, although the sorted object lists a first. With {}
        // the name stays empty, and the lookup below ends in SNoArray.
        const int brace = answer.indexOf('{');
        const int quote = answer.indexOf('"', brace + 1);
        const int end = quote < 0 ? -1 : answer.indexOf('"', quote + 1);
        if (quote >= 0 && end > quote)
            first = QString::fromUtf8(answer.mid(quote + 1, end - quote - 1));
    }
    const QJsonValue firstValue = top.value(first);
    if (!firstValue.isArray())
        throw Exception(monitor_messages::SNoArray);
    const QJsonArray array = firstValue.toArray();
    if (array.size() != 1)
        throw Exception(monitor_messages::SWrongSize.arg(array.size()));
    // An element that is not an object becomes an empty one here and then fails the type test
    // below.
    const QJsonObject element = array.at(0).toObject();
    const QString type = element.value(QLatin1String("type")).toString();
    const QJsonObject fields = element.value(QLatin1String("fields")).toObject();
    if (!type.startsWith(TypePrefix) || !element.contains(QLatin1String("fields")))
        throw Exception(monitor_messages::SCannotUnmarshal);
    // "ServerMonitorResultTypes.TSidResult" leaves "TSidResult". The comparisons below respect
    // letter case, and a class they do not list is refused.
    const QString className = type.mid(TypePrefix.size());
    std::unique_ptr<TJsonResult> result;
    if (className == QLatin1String("TJsonResult")) {
        result = std::make_unique<TJsonResult>();
    } else if (className == QLatin1String("TSidResult")) {
        auto sid = std::make_unique<TSidResult>();
        sid->FSID = textOf(fields.value(QLatin1String("FSID")));
        result = std::move(sid);
    } else if (className == QLatin1String("TDatabaseOperationResult")) {
        auto op = std::make_unique<TDatabaseOperationResult>();
        op->FOperation = operationOf(fields.value(QLatin1String("FOperation")));
        op->FStatus = textOf(fields.value(QLatin1String("FStatus")));
        op->FValue = textOf(fields.value(QLatin1String("FValue")));
        result = std::move(op);
    } else {
        throw Exception(monitor_messages::SCannotUnmarshal);
    }
    // Both fields belong to the base class, so they are filled once for whichever class was made.
    result->FMessage = textOf(fields.value(QLatin1String("FMessage")));
    result->FResultCode = intOf(fields.value(QLatin1String("FResultCode")));
    return result;
}

// Reads the flags from the wording of the message, in any letter case. The value "20000" with the
// message "Force Write, Maintenance" gives interval 20000, forced writes on and daMaintenance, so
// GetShutdown is true. A null result gives the default status, and a value that is no whole number
// gives interval 0.
TDatabaseStatus TDatabaseStatus::FromResult(std::shared_ptr<TDatabaseOperationResult> result)
{
    TDatabaseStatus status;
    status.FDor = std::move(result);
    if (!status.FDor)
        return status;
    bool number = false;
    const int interval = status.FDor->FValue.trimmed().toInt(&number);
    status.FSweepInterval = number ? interval : 0;
    const QString message = status.FDor->FMessage.toLower();
    status.FForcedWrites = message.contains(QLatin1String("force write"));
    if (message.contains(QLatin1String("maintenance")))
        status.FAttributes.insert(TDatabaseAttribute::daMaintenance);
    if (message.contains(QLatin1String("shutdown")))
        status.FAttributes.insert(TDatabaseAttribute::daShutdown);
    return status;
}

// Each text falls back on its own when nothing is stored for it: a stored prefix without a stored
// suffix is used with the built-in suffix.
TMonitorClidKeys MonitorClidKeys()
{
    TMonitorClidKeys keys{DefaultPrefix, DefaultSuffix};
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(KeysKey))
        return keys;
    const QString prefix = registry.ReadString(PrefixValue);
    const QString suffix = registry.ReadString(SuffixValue);
    registry.CloseKey();
    try {
        if (!prefix.isEmpty())
            keys.prefix = Decrypt(prefix);
        if (!suffix.isEmpty())
            keys.suffix = Decrypt(suffix);
    } catch (const Exception &) {
        // Another workstation's key: the built-in texts apply.
        qWarning("The monitor service keys cannot be decrypted; the built-in ones apply.");
        // Both are reset together, because the prefix may already be decrypted when the suffix
        // fails, and the pair would then be mixed.
        keys = {DefaultPrefix, DefaultSuffix};
    }
    return keys;
}

// Nothing is stored, and nothing raised, when the key cannot be opened. A client that already
// exists goes on with the copy of the keys it was constructed with.
void SetMonitorClidKeys(const TMonitorClidKeys &keys)
{
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKey(KeysKey, true))
        return;
    registry.WriteString(PrefixValue, Encrypt(keys.prefix));
    registry.WriteString(SuffixValue, Encrypt(keys.suffix));
    registry.CloseKey();
}

QString MonitorClid(const TMonitorClidKeys &keys, const QString &sid)
{
    const QString text = keys.prefix + sid + keys.suffix;
    QByteArray utf16;
    utf16.reserve(text.size() * 2);
    // The bytes are laid out by hand, low byte first, so the hash does not depend on the machine's
    // byte order. The letter A (U+0041) gives 41 00, the euro sign (U+20AC) gives AC 20. With the
    // built-in texts and a SID of 10 characters, 73 characters make 146 bytes.
    for (QChar c : text) {
        utf16.append(char(c.unicode() & 0xff));
        utf16.append(char(c.unicode() >> 8));
    }
    return QString::fromLatin1(QCryptographicHash::hash(utf16, QCryptographicHash::Sha256).toHex());
}

QString MonitorBaseUrl(const QString &server, int port)
{
    return QStringLiteral("http://%1:%2/datasnap/rest/TServerMonitor").arg(server).arg(port);
}

QByteArray MonitorHttpGet(const QString &url)
{
    TRestHttpClient client;
    client.Headers << QStringLiteral("Accept: application/json");
    if (!client.HTTPMethod(QStringLiteral("GET"), url))
        throw Exception(client.LastError);
    // An exchange can succeed and still bring an error page, so the status is tested apart from
    // the return value. Redirects count as errors too: 301 raises, 204 passes.
    if (client.ResultCode >= 300)
        throw Exception(
            QStringLiteral("HTTP %1 %2").arg(client.ResultCode).arg(client.ResultString));
    return client.Document;
}

// ---------------------------------------------------------------------------------------------

TServerMonitorClient::TServerMonitorClient(const QString &BaseURL, const QString &Database,
                                           TMonitorHttpGet http, TMonitorClidKeys keys)
    : FBaseURL(BaseURL), FDatabase(Database), FHTTP(std::move(http)), m_keys(std::move(keys))
{
    // Needs the address, the database and the HTTP function, which the initializers have set by
    // now. OnConnectedUsers cannot be assigned yet, and this request does not use it.
    refreshStatus();
}

QByteArray TServerMonitorClient::get(const QString &url)
{
    QString address = url;
    // Runs over the complete address, so the backslashes that segment leaves alone are encoded
    // here, in one place.
    address.replace(u'\\', QLatin1String("%5C"));
    return FHTTP(address);
}

std::shared_ptr<TSidResult> TServerMonitorClient::GetSID()
{
    std::unique_ptr<TJsonResult> answer = UnmarshalMonitorAnswer(get(FBaseURL + "/sid"));
    auto *sid = dynamic_cast<TSidResult *>(answer.get());
    if (!sid)
        throw Exception(monitor_messages::SCannotUnmarshal);
    // Given up only after the cast has succeeded; until then answer still owns the object and
    // frees it if the exception is thrown.
    answer.release();
    return std::shared_ptr<TSidResult>(sid);
}

// Costs a request on every call, since no session identifier is kept. A nonzero result code raises
// the service's own message before anything is hashed.
QString TServerMonitorClient::clid()
{
    const std::shared_ptr<TSidResult> sid = GetSID();
    if (sid->FResultCode != 0)
        throw Exception(sid->FMessage);
    return MonitorClid(m_keys, sid->FSID);
}

// Leaves FStatus alone; only refreshStatus stores an answer there. The optional flag goes through
// FromResult, so it follows the same reading of the message as the status.
std::shared_ptr<TDatabaseOperationResult> TServerMonitorClient::GetSweepInterval(bool *forcedWrites)
{
    std::unique_ptr<TJsonResult> answer = UnmarshalMonitorAnswer(
        get(QStringLiteral("%1/GetSweepInterval/%2").arg(FBaseURL, segment(FDatabase))));
    auto *result = dynamic_cast<TDatabaseOperationResult *>(answer.get());
    if (!result)
        throw Exception(monitor_messages::SCannotUnmarshal);
    answer.release();
    std::shared_ptr<TDatabaseOperationResult> shared(result);
    if (forcedWrites)
        *forcedWrites = TDatabaseStatus::FromResult(shared).FForcedWrites;
    return shared;
}

// The new status is complete before it is assigned, so an exception on the way leaves the previous
// one in place.
void TServerMonitorClient::refreshStatus()
{
    FStatus = TDatabaseStatus::FromResult(GetSweepInterval());
}

// Callers build the address with clid(), so the session request has been answered before this one
// goes out. A nonzero result code is returned, not raised.
std::unique_ptr<TDatabaseOperationResult> TServerMonitorClient::operation(const QString &url)
{
    std::unique_ptr<TJsonResult> answer = UnmarshalMonitorAnswer(get(url));
    auto *result = dynamic_cast<TDatabaseOperationResult *>(answer.get());
    if (!result)
        throw Exception(monitor_messages::SCannotUnmarshal);
    answer.release();
    std::unique_ptr<TDatabaseOperationResult> owned(result);
    // Runs whatever the result code says. An exception from this second request reaches the caller
    // in place of the result, although the operation itself has been answered.
    refreshStatus();
    return owned;
}

// Gives a refusal the same form as an answer of the service; the code -100 tells it apart.
// FOperation keeps its default doStart and does not say what was refused.
std::unique_ptr<TDatabaseOperationResult> TServerMonitorClient::refused(const QString &message)
{
    auto result = std::make_unique<TDatabaseOperationResult>();
    result->FResultCode = monitor_messages::RefusedResultCode;
    result->FMessage = message;
    return result;
}

// Without a handler the list stays empty and the operation goes ahead. What a handler fills in can
// be read through ConnectedUsers() until the next check.
bool TServerMonitorClient::CheckForConnectedUsers()
{
    FConnectedUsers.clear();
    bool proceed = true;
    if (OnConnectedUsers)
        OnConnectedUsers(this, FConnectedUsers, proceed);
    return proceed;
}

std::unique_ptr<TDatabaseOperationResult> TServerMonitorClient::Backup(const QString &Folder)
{
    return operation(QStringLiteral("%1/backupdatabase/%2/%3/%4")
                         .arg(FBaseURL, segment(FDatabase), segment(Folder), clid()));
}

std::unique_ptr<TDatabaseOperationResult> TServerMonitorClient::ChangeForcedWrites(bool On)
{
    // Comes before clid(), so a refusal sends nothing at all, not even the request for a session
    // identifier.
    if (!CheckForConnectedUsers())
        return refused(monitor_messages::SForcedWritesRefused);
    return operation(
        QStringLiteral("%1/%2/%3/%4")
            .arg(FBaseURL,
                 On ? QStringLiteral("SetForcedWrites") : QStringLiteral("ClearForcedWrites"),
                 segment(FDatabase), clid()));
}

std::unique_ptr<TDatabaseOperationResult> TServerMonitorClient::ChangeSweepInterval(int Interval)
{
    if (!CheckForConnectedUsers())
        return refused(monitor_messages::SSweepIntervalRefused);
    return operation(QStringLiteral("%1/SetSweepInterval/%2/%3/%4")
                         .arg(FBaseURL, segment(FDatabase))
                         .arg(Interval)
                         .arg(clid()));
}

std::unique_ptr<TDatabaseOperationResult> TServerMonitorClient::Shutdown()
{
    if (!CheckForConnectedUsers())
        return refused(monitor_messages::SShutdownRefused);
    return operation(QStringLiteral("%1/shutdown/%2/%3").arg(FBaseURL, segment(FDatabase), clid()));
}

std::unique_ptr<TDatabaseOperationResult> TServerMonitorClient::Online()
{
    return operation(QStringLiteral("%1/online/%2/%3").arg(FBaseURL, segment(FDatabase), clid()));
}

std::unique_ptr<TDatabaseOperationResult> TServerMonitorClient::Sweep()
{
    return operation(QStringLiteral("%1/sweep/%2/%3").arg(FBaseURL, segment(FDatabase), clid()));
}

std::unique_ptr<TDatabaseOperationResult> TServerMonitorClient::Validate()
{
    if (!CheckForConnectedUsers())
        return refused(monitor_messages::SValidateRefused);
    return operation(QStringLiteral("%1/validate/%2/%3").arg(FBaseURL, segment(FDatabase), clid()));
}

std::unique_ptr<TDatabaseOperationResult>
TServerMonitorClient::SendToZBV(const QString &BackupFolderServerName)
{
    QString folder = BackupFolderServerName;
    // Adds a missing separator in the style the path already uses: "/srv/backup" gets a slash,
    // "D:\Backup" a backslash, and so does a text with neither, such as "D:". "D:\Backup" ends up
    // as "D:\Backup\NightlyBackups\".
    if (!folder.endsWith(u'\\') && !folder.endsWith(u'/'))
        folder += folder.contains(u'\\') || !folder.contains(u'/') ? u'\\' : u'/';
    folder += QStringLiteral("NightlyBackups\\");
    return operation(
        QStringLiteral("%1/SendDatabaseHome/%2/%3").arg(FBaseURL, segment(folder), clid()));
}

// The address has no database segment, here and in Stop. The refresh inside operation still asks
// about FDatabase.
std::unique_ptr<TDatabaseOperationResult> TServerMonitorClient::Start()
{
    return operation(QStringLiteral("%1/start/%2").arg(FBaseURL, clid()));
}

std::unique_ptr<TDatabaseOperationResult> TServerMonitorClient::Stop()
{
    return operation(QStringLiteral("%1/stop/%2").arg(FBaseURL, clid()));
}

} // namespace admin
