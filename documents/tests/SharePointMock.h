#pragma once

// The identity platform and Graph on 127.0.0.1 over HTTPS with a test-made certificate: a
// sign-in page that sends the browser to the redirect address, the token endpoint, and a site
// with one library whose items are the test's.

#include "controls/tests/HttpTestServer.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <memory>

namespace sharepointmock {

inline const QByteArray SAccessToken = "tok-SECRET-4711";
inline const QByteArray SRefreshToken = "refresh-SECRET-0815";
inline const QString STenant = QStringLiteral("tenant-1");
inline const QString SSiteURL = QStringLiteral("https://contoso.example/sites/team/");

class Mock
{
public:
    /// With `trusted`, the configuration names the certificate as a trusted one.
    explicit Mock(bool trusted = true);
    ~Mock();

    /// The library's items ("value" of the items answer).
    QJsonArray Items;
    /// The item contents by identifier.
    QHash<QString, QByteArray> Contents;
    /// The filter the items request carried, decoded.
    QString LastFilter;
    /// The token request's body.
    QByteArray LastTokenBody;
    /// Answer the items request with this status and text instead.
    int ItemsStatus = 200;
    QByteArray ItemsError;
    /// Each answer comes this many milliseconds late: a slow service.
    int DelayMs = 0;

    HttpTestServer &server() { return *m_server; }
    QString certificatePath() const;
    /// Points the settings at the mock (tenant, client, redirect, library, filter column).
    void configure();

private:
    TestResponse answer(const TestRequest &request);

    QTemporaryDir m_dir;
    std::unique_ptr<HttpTestServer> m_server;
};

} // namespace sharepointmock
