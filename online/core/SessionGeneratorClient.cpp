/*
 * Fetches a session id from the session service and answers address questions for the portal
 * pages. GetSession checks the key, builds the address and JSON body for the session type, posts
 * them over https while it blocks, and takes the id from the answer; input it rejects raises
 * before a request is sent. The cookie domain, page address and navigation check work on text
 * alone and need no session.
 */
#include "online/core/SessionGeneratorClient.h"

#include "comms/core/JsonUtils.h"
#include "platform/core/Exception.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace sgmsg = session_generator_messages;

Q_LOGGING_CATEGORY(lcSessionGenerator, "tallyhall.online.session", QtWarningMsg)

namespace online {

namespace {

// Types 3 and 4 share one word, and anything outside 1 to 9 raises. More types pass here than in
// GetContent, which builds a body for members and staff alone, so GetSession succeeds for just
// those two.
QString roleWord(int SessionType)
{
    switch (SessionType) {
    case 1:
        return QStringLiteral("Member");
    case 2:
        return QStringLiteral("BusinessRep");
    case 3:
    case 4:
        return QStringLiteral("Employer");
    case 5:
        return QStringLiteral("Instructor");
    case 6:
        return QStringLiteral("Staff");
    case 7:
        return QStringLiteral("Administrator");
    case 8:
        return QStringLiteral("ApiKey");
    case 9:
        return QStringLiteral("ZbvSupport");
    default:
        throw Exception(sgmsg::SUnsupportedType.arg(SessionType));
    }
}

// The host is tested too, because an address can be valid and have the scheme yet name no
// computer.
bool isHttps(const QUrl &url)
{
    return url.isValid() &&
           url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty();
}

} // namespace

TSessionGeneratorSettings &SessionGeneratorSettings()
{
    static TSessionGeneratorSettings settings;
    return settings;
}

// The role word goes into the path: type 6 appends "/api/v1/Main/StaffSession". One trailing slash
// of the base is dropped first, so that the join does not double it.
QString GetSessionUrl(const QString &BaseUrl, int SessionType)
{
    const QString role = roleWord(SessionType);
    if (BaseUrl.trimmed().isEmpty())
        throw Exception(sgmsg::SBaseUrlRequired);
    QString base = BaseUrl;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/api/v1/Main/") + role + QStringLiteral("Session");
}

// The user is trimmed and must not be empty. Its meaning depends on the type: a whole number for a
// member, a name for staff.
QString GetContent(int SessionType, const QString &RequestedUser, bool ContentOnly)
{
    const QString user = RequestedUser.trimmed();
    if (user.isEmpty())
        throw Exception(sgmsg::SRequestedUserRequired);
    const QString contentOnly = ContentOnly ? QStringLiteral("true") : QStringLiteral("false");
    if (SessionType == stMember) {
        bool ok = false;
        const int id = user.toInt(&ok);
        if (!ok)
            throw Exception(sgmsg::SContentPrefix + sgmsg::SNotInteger.arg(user));
        // The parsed number is written, not the text: "0042" is sent as 42, while "12a" has
        // already raised.
        return QStringLiteral("{\"memberTableId\": %1, \"contentOnly\": %2}")
            .arg(id)
            .arg(contentOnly);
    }
    if (SessionType == stStaff) {
        // The user name goes in as a JSON string, escaped.
        const QString name = EscapeJsonString(user);
        // Both values go into one arg call, which replaces in a single pass; chained calls would
        // also replace a %2 inside the user name. The name fills userName and staffCode alike.
        return QStringLiteral("{\"userName\":\"%1\", \"staffCode\": \"%1\", \"contentOnly\": %2}")
            .arg(name, contentOnly);
    }
    throw Exception(sgmsg::SContentType.arg(SessionType));
}

// A refusal is looked for first, so an answer with result false raises even if it carries a
// session id. The pattern works on the raw text and takes either kind of quote and blanks around
// the colon, but not "false" as a string.
QString ExtractSessionId(const QString &Reply)
{
    static const QRegularExpression failed(QStringLiteral("['\"]result['\"]\\s*:\\s*false"));
    if (failed.match(Reply).hasMatch()) {
        const std::unique_ptr<TJSONObject> reply = StrToJsonObject(Reply, sgmsg::SExtractPrefix);
        const QString message = JsonGetString(reply.get(), QStringLiteral("message")).trimmed();
        if (message.isEmpty())
            throw Exception(sgmsg::SUnableToExtract);
        throw Exception(sgmsg::SExtractPrefix + QStringLiteral(": ") + message);
    }
    const std::unique_ptr<TJSONObject> reply = StrToJsonObject(Reply, sgmsg::SExtractPrefix);
    const QString sessionId = JsonGetString(reply.get(), QStringLiteral("sessionId")).trimmed();
    if (sessionId.isEmpty())
        throw Exception(sgmsg::SNoSessionId);
    return sessionId;
}

QString GetSession(const QString &BaseUrl, int SessionType, const QString &HostApp,
                   bool ContentOnly, const QString &ApiKey, const QString &RequestedUser,
                   const QString &UserName)
{
    if (ApiKey.trimmed().isEmpty())
        throw Exception(sgmsg::SApiKeyRequired);
    const QUrl url(GetSessionUrl(BaseUrl, SessionType));
    // The key goes in a header: never to a computer that could read it on the way.
    if (!isHttps(url))
        throw Exception(sgmsg::SHttpsRequired);
    const QByteArray body = GetContent(SessionType, RequestedUser, ContentOnly).toUtf8();

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!SessionGeneratorSettings().CAFile.isEmpty())
        tls.addCaCertificates(
            QSslCertificate::fromPath(SessionGeneratorSettings().CAFile, QSsl::Pem));
    request.setSslConfiguration(tls);
    // The Connection header set below is not allowed in HTTP/2.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("ZWQ Session Generator: user %1, hostApp %2, role %3")
                          .arg(UserName, HostApp)
                          .arg(SessionType));
    request.setRawHeader("Connection", "close");
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Accept-Language", "en_US");
    request.setRawHeader("x-api-key", ApiKey.toUtf8());
    qCDebug(lcSessionGenerator) << "POST" << url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);

    QNetworkReply *reply = manager.post(request, body);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // After the time limit abort() finishes the reply, and that ends the loop; if no HTTP status
    // had come by then, the call raises the socket error.
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(qMax(1, SessionGeneratorSettings().TimeoutMs));
    // Skipped for a finished reply, whose signal would not come again to end the loop.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();
    // All that is needed is copied out before the reply is deleted, since the checks come
    // afterwards.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray answer = reply->readAll();
    const int error = int(reply->error());
    const QString errorText = reply->errorString();
    delete reply;
    // No status means that no HTTP answer came, so the network error is reported. With a status,
    // any code from 200 to 299 goes on, and others raise with the answer's text.
    if (!status.isValid())
        throw Exception(sgmsg::SSocketError.arg(error).arg(errorText));
    if (status.toInt() < 200 || status.toInt() > 299)
        throw Exception(sgmsg::SResultCode.arg(status.toInt()).arg(QString::fromUtf8(answer)));
    return ExtractSessionId(QString::fromUtf8(answer));
}

QString GetMemberSession(const QString &BaseUrl, const QString &HostApp, const QString &UserName,
                         bool ContentOnly, const QString &ApiKey, int MemberTableId)
{
    return GetSession(BaseUrl, stMember, HostApp, ContentOnly, ApiKey,
                      QString::number(MemberTableId), UserName);
}

// Cuts the scheme, then the path, then the port, and puts a dot in front: "a.b:8443/x" becomes
// ".a.b". Cutting the path first keeps a colon inside it from being taken for the port.
QString GetCookieDomain(const QString &Url)
{
    QString host = Url;
    for (const char *scheme : {"https://", "http://"}) {
        const QLatin1String prefix(scheme);
        const qsizetype at = host.indexOf(prefix, 0, Qt::CaseInsensitive);
        if (at >= 0)
            host.remove(at, prefix.size());
    }
    const qsizetype slash = host.indexOf(QLatin1Char('/'));
    if (slash > 0)
        host.truncate(slash);
    // A cookie's domain never carries the port.
    const qsizetype colon = host.indexOf(QLatin1Char(':'));
    if (colon > 0)
        host.truncate(colon);
    return QLatin1Char('.') + host;
}

// Joins with a single slash whether the base, the path, both or neither bring one: "a/" and "/b"
// give "a/b".
QString PageUrl(const QString &BaseUrl, const QString &Path)
{
    QString path = Path;
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (BaseUrl.endsWith(QLatin1Char('/')))
        return BaseUrl + path;
    return BaseUrl + QLatin1Char('/') + path;
}

// The origin has to match before any path is looked at, and an empty list allows nothing. Paths
// are compared whole, not by their beginning, so allowing "home" does not allow "home/edit"; query
// and fragment play no part.
bool NavigationAllowed(const QString &BaseUrl, const QStringList &AllowedPaths,
                       const QUrl &Requested)
{
    const QUrl portal(BaseUrl);
    if (!isHttps(portal) || !isHttps(Requested))
        return false;
    // With 443 as the default, an address that names port 443 equals one without a port. A request
    // carrying a user name or password is refused.
    if (Requested.host().compare(portal.host(), Qt::CaseInsensitive) != 0 ||
        Requested.port(443) != portal.port(443) || !Requested.userInfo().isEmpty())
        return false;
    const QString path = Requested.path(QUrl::FullyEncoded);
    // Blank entries are skipped, as they would otherwise allow the base address itself. Both sides
    // are compared fully encoded, so they are in the same form.
    for (const QString &allowed : AllowedPaths)
        if (!allowed.trimmed().isEmpty() &&
            QUrl(PageUrl(BaseUrl, allowed)).path(QUrl::FullyEncoded) == path)
            return true;
    return false;
}

} // namespace online
