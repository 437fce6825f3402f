/*
 * Asks the address and district service for verified addresses and political divisions, one
 * blocking HTTP request per call. Both public calls take the same path: read the endpoint from the
 * database, check its token and address, send, then parse the JSON reply. Failures found on the
 * way go through one routine that sets the caller's status and raises. For districts, the division
 * names in the reply are taken apart in text order and stored in the fields of a
 * TGoogleDistrictInfo.
 */
#include "online/core/OrvekClient.h"

#include "comms/core/EndpointUtils.h"
#include "comms/core/JsonUtils.h"
#include "platform/core/Exception.h"

#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

// Both slots stay empty until InstallOrvekHandlers runs; calling an empty std::function throws
// std::bad_function_call.
TVerifyAddressFromOrvekHandler VerifyAddressFromOrvekHandler;
TGetDistrictFromOrvekHandler GetDistrictFromOrvekHandler;

Q_LOGGING_CATEGORY(lcOrvek, "tallyhall.online", QtWarningMsg)

namespace online {

namespace {

namespace msg = orvek_messages;

const QString SRole = QStringLiteral("STAFF");

// The status is written before the throw, since the caller can read it only through the reference
// once it has caught the exception. As the function never returns, a caller such as the catch
// block of VerifyAddressFromOrvek needs no return value after it.
[[noreturn]] void fail(int &status, int code, const QString &detail)
{
    status = code;
    throw Exception(msg::SPrefix + detail);
}

// When ok is false, resultText is the detail for the error message. The body is filled for any
// HTTP status that arrived in time, not just for 200.
struct Reply
{
    bool ok = false;
    QByteArray body;
    QString resultText;
};

struct Endpoint
{
    QString url;
    QString token;
};

// A missing endpoint is reported here as 101. An empty URL or token is handed on as it is, and
// checkEndpoint turns it into 102.
Endpoint readEndpoint(TSQLConnection &db, const QString &service, const QString &context,
                      int &status)
{
    if (!HasApiEndpoint(db, service, pcYvqExp, SRole, context))
        fail(status, 101, msg::SNoEndpoint);
    TDispatchJsonObject data = ApiInteractionData(db, service, pcYvqExp, context, SRole);
    return {data.Get(QStringLiteral("URL")).value().toString(),
            data.Get(QStringLiteral("BearerToken")).value().toString()};
}

/// A service answer that must be a JSON object; anything else raises "<Prefix>: Unable to
/// parse Json".
QJsonObject replyObject(const QString &Text, const QString &Prefix)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(Text.toUtf8(), &error);
    // Parsing without error is not enough: [1] is valid JSON but no object, so it raises too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw Exception(QStringLiteral("%1: %2").arg(Prefix, json_messages::SUnableToParseJson));
    return document.object();
}

// Has to run before send, which puts the token into the request without looking at the address.
// The three cases share code 102 and differ only in their message.
void checkEndpoint(const Endpoint &endpoint, int &status)
{
    if (endpoint.token.isEmpty())
        fail(status, 102, msg::SNoApiKey);
    if (endpoint.url.isEmpty())
        fail(status, 102, msg::SNoURL);
    // An endpoint row that says http would put the token on the wire in clear.
    if (!BearerTokenMayGoTo(QUrl(endpoint.url)))
        fail(status, 102, msg::SPlainHttp);
}

// The extra authorities are added to the system's defaults and do not replace them. The setting is
// read for each request, so a change takes effect with the next one.
QSslConfiguration tlsConfiguration()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString caFile = OrvekClientSettings().CAFile;
    if (!caFile.isEmpty())
        tls.addCaCertificates(QSslCertificate::fromPath(caFile, QSsl::Pem));
    return tls;
}

/// One blocking request. The address is logged without its query, which holds the member's
/// address; the headers (the token among them) never are.
Reply send(const QByteArray &method, const QUrl &url, const QByteArray &token,
           const QByteArray &body, bool http11Only)
{
    // The manager lives for this one request, so no connection is kept for the next.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setSslConfiguration(tlsConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + token);
    // HTTP/2 does not allow a Connection header, so it is switched off together with asking the
    // server to close.
    if (http11Only) {
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        request.setRawHeader("Connection", "close");
    }
    qCDebug(lcOrvek) << method << url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);

    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    bool timedOut = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // abort() finishes the reply, which ends the loop through the connection below. The flag lets
    // the code after the loop tell a timeout from other transport errors.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A setting of 0 or less becomes 1 ms: almost no wait, not an endless one.
    timer.start(qMax(1, OrvekClientSettings().TimeoutMs));
    // A reply that has already finished will not signal again, so entering the loop for it could
    // wait forever. User input is held back during the wait, but timers and other events still
    // run.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    Reply result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Tested before the status, because a status may have arrived before the time ran out; a reply
    // cut off like that must not count as ok.
    if (timedOut) {
        result.resultText = msg::STimedOut;
    } else if (status.isValid()) {
        // Nothing but 200 is a success; a 201 or 204 ends as a failure in the callers.
        result.ok = status.toInt() == 200;
        result.body = reply->readAll();
        result.resultText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        // HTTP/2 replies carry no reason phrase, so the number stands in, such as "404".
        if (result.resultText.isEmpty())
            result.resultText = QString::number(status.toInt());
    } else {
        result.resultText = reply->errorString();
    }
    qCDebug(lcOrvek) << "reply" << (status.isValid() ? status.toInt() : 0);
    // The timer is stopped by now, so its handler can no longer reach the deleted reply.
    delete reply;
    return result;
}

// Picks the target as a pointer to member and assigns once at the end. gdPlace and gdNone have no
// field here and are dropped; a second value of one kind overwrites the first.
void storeDivision(TGoogleDistrictInfo &info, TGoogleDistrict kind, const QString &value)
{
    QString TGoogleDistrictInfo::*field = nullptr;
    switch (kind) {
    case gdCountry:
        field = &TGoogleDistrictInfo::Country;
        break;
    case gdState:
        field = &TGoogleDistrictInfo::State;
        break;
    case gdCongDist:
        field = &TGoogleDistrictInfo::CongDist;
        break;
    case gdCounty:
        field = &TGoogleDistrictInfo::County;
        break;
    case gdCouncil:
        field = &TGoogleDistrictInfo::Council;
        break;
    case gdSchool:
        field = &TGoogleDistrictInfo::School;
        break;
    case gdSenate:
        field = &TGoogleDistrictInfo::Senate;
        break;
    case gdHouse:
        field = &TGoogleDistrictInfo::House;
        break;
    case gdCountyCouncil:
        field = &TGoogleDistrictInfo::CountyCouncil;
        break;
    case gdCityCouncil:
        field = &TGoogleDistrictInfo::CityCouncil;
        break;
    case gdMunicipality:
        field = &TGoogleDistrictInfo::Municipality;
        break;
    case gdPlace:
    case gdNone:
        break;
    }
    if (field)
        info.*field = value;
}

// Gives a value as JSON text, strings in their quotes, which readDivisions then strips. Seventeen
// digits are enough to restore any double: 5 gives 5, while 0.1 gives 0.10000000000000001. Null
// and undefined both give null.
QString jsonText(const QJsonValue &value)
{
    if (value.isString())
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return QStringLiteral("null");
}

/// Reads the member names of the top-level "divisions" object in the order of the text (which
/// is known to be valid JSON).
class KeyOrderScanner
{
public:
    explicit KeyOrderScanner(const QString &text) : m_s(text) {}

    // A text that does not start with an object gives an empty list.
    QStringList divisions()
    {
        skipBlanks();
        if (peek() == u'{')
            object(true, nullptr);
        return m_names;
    }

private:
    QChar peek() const { return m_i < m_s.size() ? m_s.at(m_i) : QChar(); }
    void skipBlanks()
    {
        while (m_i < m_s.size() && m_s.at(m_i).isSpace())
            ++m_i;
    }
    // Starts on the opening quote and stops behind the closing one. A backslash skips two
    // characters, so an escaped quote does not end the string. The raw piece is decoded by the
    // JSON parser inside a one-element array, so escapes come out as they do in the parsed object
    // and the name can be looked up there.
    QString string()
    {
        const qsizetype start = m_i++;
        while (m_i < m_s.size() && m_s.at(m_i) != u'"')
            m_i += m_s.at(m_i) == u'\\' ? 2 : 1;
        ++m_i;
        const QString raw = m_s.mid(start, m_i - start);
        return QJsonDocument::fromJson((u'[' + raw + u']').toUtf8()).array().at(0).toString();
    }
    // Steps over one value of any kind. Nested objects get no name list, so their keys are not
    // collected.
    void value()
    {
        skipBlanks();
        const QChar c = peek();
        if (c == u'{') {
            object(false, nullptr);
        } else if (c == u'[') {
            ++m_i;
            for (;;) {
                skipBlanks();
                // The null test ends the loop at the end of the text, where peek() has no
                // character left to give.
                if (peek() == u']' || peek().isNull()) {
                    ++m_i;
                    return;
                }
                value();
                skipBlanks();
                if (peek() == u',')
                    ++m_i;
            }
        } else if (c == u'"') {
            string();
        } else {
            while (m_i < m_s.size() && !QStringLiteral(",}] \t\r\n").contains(m_s.at(m_i)))
                ++m_i;
        }
    }
    // Starts on the opening brace and stops behind the closing one. Just the outermost object is
    // read with topLevel set, so a "divisions" deeper down is passed over:
    // {"a":{"divisions":{"x":1}},"divisions":{"p":2,"q":3}} gives p and q.
    void object(bool topLevel, QStringList *names)
    {
        ++m_i;
        for (;;) {
            skipBlanks();
            if (peek() != u'"') {
                ++m_i;
                return;
            }
            const QString key = string();
            if (names)
                *names << key;
            skipBlanks();
            ++m_i; // the colon
            skipBlanks();
            if (topLevel && key == QLatin1String("divisions") && peek() == u'{')
                object(false, &m_names);
            else
                value();
            skipBlanks();
            if (peek() == u',')
                ++m_i;
        }
    }

    // Held by reference: the text must outlive the scanner.
    const QString &m_s;
    qsizetype m_i = 0;
    QStringList m_names;
};

QStringList DivisionNamesInOrder(const QString &text)
{
    return KeyOrderScanner(text).divisions();
}

// The last part of a name after its slashes decides: "state:ny/cd:12" leaves "cd:12", so type cd
// and value 12, stored in CongDist. Exceptions raised here reach the caller as status 103.
void readDivisions(TGoogleDistrictInfo &info, const QByteArray &body)
{
    const QJsonObject reply =
        replyObject(QString::fromUtf8(body), QStringLiteral("Error in StrToJsonObject()"));
    const QJsonValue divisions = reply.value(QStringLiteral("divisions"));
    if (!divisions.isObject())
        throw Exception(QStringLiteral("divisions is not an object"));
    const QJsonObject list = divisions.toObject();
    // The parser does not keep the members' order, but a later member of one type must win:
    // the order is read from the reply text.
    const QStringList names = DivisionNamesInOrder(QString::fromUtf8(body));
    for (const QString &name : names) {
        QString part = name;
        part.remove(QLatin1Char('"'));
        // Without a slash, lastIndexOf gives -1 and the whole name is kept.
        part = part.mid(part.lastIndexOf(QLatin1Char('/')) + 1);
        QString type = part;
        QString value;
        if (const qsizetype colon = part.indexOf(QLatin1Char(':')); colon >= 0) {
            type = part.left(colon);
            value = part.mid(colon + 1);
        } else {
            // No colon means the value comes from the member itself: "county" with the value
            // "Erie" stores Erie as the county.
            value = jsonText(list.value(name)).remove(QLatin1Char('"'));
        }
        storeDivision(info, StringToGoogleDistrict(type), value);
    }
}

} // namespace

TOrvekClientSettings &OrvekClientSettings()
{
    static TOrvekClientSettings settings;
    return settings;
}

// Judges the address as written and resolves no names.
bool BearerTokenMayGoTo(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QJsonObject VerifyAddressFromOrvek(const QJsonObject &AddressInput, int &Status,
                                   TSQLConnection *Database)
{
    if (!Database)
        fail(Status, 104, msg::SNoDatabase);
    const Endpoint endpoint = readEndpoint(*Database, QStringLiteral("ORVEK_VERIFY"),
                                           QStringLiteral("ADDRESS_VERIFICATION"), Status);
    checkEndpoint(endpoint, Status);
    const Reply reply = send("POST", QUrl(endpoint.url), endpoint.token.toUtf8(),
                             QJsonDocument(AddressInput).toJson(QJsonDocument::Compact), true);
    if (!reply.ok)
        fail(Status, 103, reply.resultText);
    // Only the parsing is inside the try, so a transport failure raised above keeps its own text
    // and is not labelled as invalid data.
    try {
        return replyObject(QString::fromUtf8(reply.body),
                           QStringLiteral("Error in StrToJsonObject()"));
    } catch (const Exception &e) {
        fail(Status, 103, msg::SInvalidData + e.Message());
    }
}

// The result is handed over only after the whole reply was read; on a failure the partly filled
// object is freed and the exception leaves instead.
std::unique_ptr<TGoogleDistrictInfo> GetDistrictInfoFromOrvek(const QString &Address, int &Status,
                                                              TSQLConnection *Database)
{
    Status = 0;
    if (!Database)
        fail(Status, 104, msg::SNoDatabase);
    auto info = std::make_unique<TGoogleDistrictInfo>();
    const Endpoint endpoint = readEndpoint(*Database, QStringLiteral("ORVEK_DISTRICTS"),
                                           QStringLiteral("POLITICAL_DISTRICT"), Status);
    checkEndpoint(endpoint, Status);
    QUrl url(endpoint.url);
    // Starting from the address's own query keeps parameters the endpoint row already has.
    QUrlQuery query(url);
    // Encoded beforehand, so that an ampersand in the address does not start a new parameter: "1
    // A&B St" travels as 1%20A%26B%20St.
    query.addQueryItem(QStringLiteral("address"),
                       QString::fromUtf8(QUrl::toPercentEncoding(Address)));
    url.setQuery(query);
    const Reply reply = send("GET", url, endpoint.token.toUtf8(), QByteArray(), false);
    if (!reply.ok)
        fail(Status, 103, reply.resultText);
    try {
        readDivisions(*info, reply.body);
    } catch (const Exception &e) {
        fail(Status, 103, msg::SInvalidData + e.Message());
    }
    return info;
}

// The match is exact and minds case: "cd" is gdCongDist, "CD" is gdNone. An unknown type is no
// error; storeDivision simply ignores it.
TGoogleDistrict StringToGoogleDistrict(const QString &DivisionType)
{
    static const QHash<QString, TGoogleDistrict> kinds{
        {QStringLiteral("country"), gdCountry},
        {QStringLiteral("state"), gdState},
        {QStringLiteral("cd"), gdCongDist},
        {QStringLiteral("county"), gdCounty},
        {QStringLiteral("council_district"), gdCouncil},
        {QStringLiteral("school_district"), gdSchool},
        {QStringLiteral("sldu"), gdSenate},
        {QStringLiteral("sldl"), gdHouse},
        {QStringLiteral("city_district"), gdCityCouncil},
        {QStringLiteral("county_district"), gdCountyCouncil},
        {QStringLiteral("county_subdivision"), gdMunicipality},
    };
    return kinds.value(DivisionType, gdNone);
}

// Belongs at start-up, before the corrector's first call through the slots. Running it again
// assigns the same routines.
void InstallOrvekHandlers()
{
    VerifyAddressFromOrvekHandler = &VerifyAddressFromOrvek;
    GetDistrictFromOrvekHandler = &GetDistrictInfoFromOrvek;
}

} // namespace online
