#include "comms/core/RestHttpClient.h"

#include "platform/core/EnvironmentService.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

bool TRestHttpClient::HTTPMethod(const QString &method, const QString &url)
{
    ResultCode = 0;
    ResultString.clear();
    LastError.clear();

    QNetworkRequest request{QUrl(url)};
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    request.setSslConfiguration(tls);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    if (!Document.isEmpty() || method.compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0)
        request.setRawHeader("Content-Type", MimeType.toLatin1());
    if (KeepAliveTimeout > 0)
        request.setRawHeader("Keep-Alive", QByteArray::number(KeepAliveTimeout));
    for (const QString &line : Headers) {
        const qsizetype colon = line.indexOf(u':');
        if (colon <= 0)
            continue;
        // One blank after the colon separates; the rest of the value travels as given.
        QString value = line.mid(colon + 1);
        if (value.startsWith(u' '))
            value.remove(0, 1);
        request.setRawHeader(line.left(colon).trimmed().toLatin1(), value.toUtf8());
    }

    QNetworkAccessManager manager;
    QNetworkReply *reply =
        manager.sendCustomRequest(request, method.toUpper().toLatin1(), Document);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(qMax(1, Timeout));
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    Document = reply->readAll();
    const bool completed = status.isValid() && !timedOut;
    if (completed) {
        ResultCode = status.toInt();
        ResultString = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    } else {
        LastError = timedOut ? QStringLiteral("Connection timed out") : reply->errorString();
    }
    delete reply;
    return completed;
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
    client.Headers.append(QStringLiteral("Authorization: Basic ") +
                          QString::fromLatin1((user + u':' + password).toUtf8().toBase64()));
}

QString ServiceBaseAddress(const QString &environmentVariable, const QString &builtIn)
{
    const QString configured = Environment().variable(environmentVariable).trimmed();
    return configured.isEmpty() ? builtIn : configured;
}
