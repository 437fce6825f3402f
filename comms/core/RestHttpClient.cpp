/*
 * Carries out one HTTP request for the program's JSON REST clients and keeps its outcome in the
 * client object. HTTPMethod clears the last result, wraps exchange in a TTransmission and runs it
 * directly or through RunTransmission; exchange copies the fields into a TzbvHttpSend and brings
 * the answer back. Document serves both ways, so a caller fills it before each call and reads it
 * afterwards. The free functions prepare a client, its credentials and a service's address.
 */
#include "comms/core/RestHttpClient.h"

#include "comms/core/Transmission.h"
#include "controls/core/zbvHttpSend.h"
#include "platform/core/EnvironmentService.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>
#include <atomic>

namespace {

// The authorities an installation (or a test) added to the default TLS configuration are
// trusted as before, besides the system's.
QByteArray defaultConfigurationAuthorities()
{
    QByteArray pem;
    for (const QSslCertificate &certificate :
         QSslConfiguration::defaultConfiguration().caCertificates())
        pem += certificate.toPem();
    return pem;
}

} // namespace

TRestHttpClient::TRestHttpClient() : MaxResponseSize(DefaultMaxResponseSize) {}

bool TRestHttpClient::HTTPMethod(const QString &method, const QString &url)
{
    namespace msg = rest_http_messages;
    ResultCode = 0;
    ResultString.clear();
    LastError.clear();
    Cancelled = false;

    // Atomic because Cancel sets it on the calling thread while the exchange may be running on a
    // worker.
    std::atomic<bool> stop{false};
    bool completed = false;
    TTransmission request;
    request.Caption = msg::SRequestCaption;
    request.Work = [&](const TProgressProc &progress) {
        progress(0, 0,
                 msg::SRequestUnderWay.arg(
                     method.toUpper(),
                     QUrl(url)
                         .adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
                         .toDisplayString()));
        // Made inside Work so that the scope belongs to the thread that does the exchange.
        const TzbvHttpStopScope scope(stop);
        completed = exchange(method, url);
    };
    request.Cancel = [&stop] { stop = true; };
    if (WaitOffWindowThread)
        RunTransmission(request, {});
    else
        request.Work([](int, int, const QString &) {});
    // An answer that came before Cancel was seen is kept: the peer has acted on the request.
    // A worker's own Cancel (an enclosing stop scope) counts as the user's too.
    if (!completed && (stop || TzbvHttpStopScope::StopRequested())) {
        Cancelled = true;
        LastError = msg::SRequestCancelled;
    }
    return completed;
}

bool TRestHttpClient::exchange(const QString &method, const QString &url)
{
    TzbvHttpSend http;
    // A Timeout of 0 or less becomes 1 ms; the same figure limits the whole exchange.
    http.Timeout = qMax(1, Timeout);
    http.TotalTimeout = qMax(1, Timeout);
    http.MaxResponseSize = MaxResponseSize;
    http.MimeType = MimeType;
    http.ExtraTrustedCertificates = defaultConfigurationAuthorities();
    http.Document = Document;
    http.BodyWithAnyMethod = true;
    if (KeepAliveTimeout > 0)
        http.RequestHeaders.Add(QStringLiteral("Keep-Alive: %1").arg(KeepAliveTimeout));
    for (const QString &line : Headers) {
        // A line without a colon, or with nothing before it, is dropped. "X-Id:  a" gives the name
        // "X-Id" and the value " a".
        const qsizetype colon = line.indexOf(u':');
        if (colon <= 0)
            continue;
        // One blank after the colon separates; the rest of the value travels as given.
        QString value = line.mid(colon + 1);
        if (value.startsWith(u' '))
            value.remove(0, 1);
        http.RequestHeaders.Add(line.left(colon).trimmed() + QStringLiteral(": ") + value);
    }
    try {
        http.HTTPMethod(method.toUpper(), url);
    } catch (const Exception &e) {
        // Emptied so that the caller cannot take its own request body for an answer.
        Document.clear();
        LastError = e.Message();
        return false;
    }
    Document = http.Document;
    ResultCode = http.ResultCode;
    ResultString = http.ResultString;
    return true;
}

std::unique_ptr<TRestHttpClient> getHttpClient(const QString &bearerToken)
{
    auto client = std::make_unique<TRestHttpClient>();
    client->KeepAliveTimeout = 600;
    client->MimeType = QStringLiteral("application/json;charset=UTF-8");
    client->Headers.append(QStringLiteral("Accept: */*"));
    if (!bearerToken.trimmed().isEmpty())
        client->Headers.append(QStringLiteral("Authorization: Bearer %1").arg(bearerToken));
    return client;
}

void WriteUtf8ToStream(QByteArray &stream, const QString &text)
{
    stream.append(text.toUtf8());
}

void SetBasicAuthentication(TRestHttpClient &client, const QString &user, const QString &password)
{
    // Basic credentials are the Base64 of the UTF-8 bytes of user:password, so a and b give
    // "YTpi". The line is appended: a second call adds a second one.
    client.Headers.append(QStringLiteral("Authorization: Basic ") +
                          QString::fromLatin1((user + u':' + password).toUtf8().toBase64()));
}

QString ServiceBaseAddress(const QString &environmentVariable, const QString &builtIn)
{
    // A variable holding only blanks counts as unset.
    const QString configured = Environment().variable(environmentVariable).trimmed();
    return configured.isEmpty() ? builtIn : configured;
}
