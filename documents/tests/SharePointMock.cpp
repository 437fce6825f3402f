/*
 * Plays both the sign-in service and Microsoft Graph on one local TLS server, so that the
 * SharePoint client can be tested without a network account. The constructor starts the server and
 * points the static TSharePointConfig at it; answer then serves the requests by path. A full run
 * goes from the authorize page through the code and token to the site, the library, its items and
 * a download by redirect. Tests steer the replies through members such as Items, Contents and
 * ItemsStatus, and read back LastTokenBody and LastFilter.
 */
#include "documents/tests/SharePointMock.h"

#include "documents/core/SharePointAuthSession.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslKey>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

namespace sharepointmock {

namespace {

// A file that cannot be opened gives empty bytes, the same as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TestResponse json(const QJsonObject &object)
{
    TestResponse response;
    response.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    response.headers << "Content-Type: application/json";
    return response;
}

TestResponse status(int code, const QByteArray &body)
{
    TestResponse response;
    response.status = code;
    response.reason = "Error";
    response.body = body;
    return response;
}

} // namespace

Mock::Mock(bool trusted)
{
    const QString certificate = m_dir.filePath(QStringLiteral("server.pem"));
    const QString key = m_dir.filePath(QStringLiteral("server.key"));
    if (!MakeTestCertificate(certificate, key))
        qFatal("no test certificate");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(readAll(certificate)));
    // The algorithm must match the generated key: PEM data of another kind would load as a null
    // key.
    tls.setPrivateKey(QSslKey(readAll(key), QSsl::Ec));
    // The server asks the client for no certificate; this does not affect how the client checks
    // the server.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server = std::make_unique<HttpTestServer>(
        [this](const TestRequest &request) { return answer(request); }, tls);
    // Has to follow the server's creation, since the configured addresses come from m_server.
    configure();
    TSharePointConfig::CAFile = trusted ? certificate : QString();
}

// The configuration is static and outlives this object, so the server's addresses and certificate
// path are cleared before the server goes.
Mock::~Mock()
{
    TSharePointConfig::CAFile.clear();
    TSharePointConfig::AuthorityURL.clear();
    TSharePointConfig::GraphURL.clear();
}

QString Mock::certificatePath() const
{
    return m_dir.filePath(QStringLiteral("server.pem"));
}

void Mock::configure()
{
    // Authority and Graph share one root; answer tells them apart by path alone.
    TSharePointConfig::AuthorityURL = m_server->url(QString());
    TSharePointConfig::GraphURL = m_server->url(QString());
    TSharePointConfig::SiteURL = SSiteURL;
    TSharePointConfig::TenantID = STenant;
    TSharePointConfig::ClientID = QStringLiteral("client-1");
    TSharePointConfig::RedirectURI = m_server->url(QStringLiteral("/signed-in"));
    TSharePointConfig::Scope.clear();
    TSharePointConfig::LibraryName = QStringLiteral("Member Files");
    TSharePointConfig::FilterFieldName = QStringLiteral("CardNo");
}

// The order of the checks matters: the sign-in paths and "/files/" come before the bearer check
// and work without a token, while the Graph paths after it get 401 without the exact one.
TestResponse Mock::answer(const TestRequest &request)
{
    if (DelayMs > 0)
        QThread::msleep(ulong(DelayMs));
    const QUrl url(QString::fromLatin1(request.path));
    const QString path = url.path();
    const QUrlQuery query(url);
    if (path == QLatin1String("/") + STenant + QLatin1String("/oauth2/v2.0/authorize")) {
        // The sign-in page sends the browser on at once, with a code and the state it was given.
        const QString target =
            query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded) +
            QStringLiteral("?code=code-1&state=") +
            query.queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded);
        TestResponse response;
        response.body = "<html><body>Signing in<script>window.location.href = '" + target.toUtf8() +
                        "';</script></body></html>";
        response.headers << "Content-Type: text/html";
        return response;
    }
    // A client has to take the code from the redirect's address itself; following it ends in this
    // error.
    if (path == QLatin1String("/signed-in"))
        return status(500, "the redirect must never load");
    if (request.method == "POST" &&
        path == QLatin1String("/") + STenant + QLatin1String("/oauth2/v2.0/token")) {
        LastTokenBody = request.body;
        return json({{QStringLiteral("access_token"), QString::fromLatin1(SAccessToken)},
                     {QStringLiteral("refresh_token"), QString::fromLatin1(SRefreshToken)},
                     {QStringLiteral("expires_in"), 3599}});
    }
    if (path.startsWith(QLatin1String("/files/"))) {
        const QString id = path.mid(7);
        // Testing for the key rather than for content lets an empty file download normally, while
        // an unknown id gets 404.
        if (!Contents.contains(id))
            return status(404, "gone");
        TestResponse response;
        response.body = Contents.value(id);
        return response;
    }
    if (request.header("Authorization") != "Bearer " + SAccessToken)
        return status(401, "no token");
    // The search text is ignored. The wrong site comes first and the right one has its host in
    // capitals, so taking the first entry or comparing case leads to the wrong result.
    if (path == QLatin1String("/v1.0/sites"))
        return json(
            {{QStringLiteral("value"),
              QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("other")},
                                     {QStringLiteral("webUrl"),
                                      QStringLiteral("https://contoso.example/sites/x")}},
                         QJsonObject{{QStringLiteral("id"), QStringLiteral("site-1")},
                                     {QStringLiteral("webUrl"),
                                      QStringLiteral("https://CONTOSO.example/sites/team")}}}}});
    // The name differs from the configured "Member Files" in case and outer blanks, so the lookup
    // succeeds only if both are ignored.
    if (path == QLatin1String("/v1.0/sites/site-1/lists"))
        return json({{QStringLiteral("value"),
                      QJsonArray{QJsonObject{
                          {QStringLiteral("id"), QStringLiteral("list-1")},
                          {QStringLiteral("displayName"), QStringLiteral(" member files ")}}}}});
    if (path == QLatin1String("/v1.0/sites/site-1/lists/list-1/items")) {
        // Recorded before the status check, so a test can inspect the filter even when it forces
        // an error.
        LastFilter = query.queryItemValue(QStringLiteral("$filter"), QUrl::FullyDecoded);
        if (ItemsStatus != 200)
            return status(ItemsStatus, ItemsError);
        return json({{QStringLiteral("value"), Items}});
    }
    const QString contentPrefix = QStringLiteral("/v1.0/sites/site-1/lists/list-1/items/");
    if (path.startsWith(contentPrefix) && path.endsWith(QLatin1String("/driveItem/content"))) {
        // Graph answers with the file's own address, which the client follows.
        const QString id = path.mid(contentPrefix.size()).section(u'/', 0, 0);
        TestResponse response;
        response.status = 302;
        response.reason = "Found";
        response.headers << "Location: " + m_server->url(QStringLiteral("/files/") + id).toUtf8();
        return response;
    }
    return status(404, "unknown");
}

} // namespace sharepointmock
