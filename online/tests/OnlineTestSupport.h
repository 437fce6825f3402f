#pragma once

// Shared fixture of the online tests: a database with the ENDPOINT rows of the address and
// district service pointing at a fake service on 127.0.0.1, and the connection to it.

#include "controls/core/zbvCryptoUtil.h"
#include "controls/tests/HttpTestServer.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

namespace onlinetest {

inline const QString SToken = QStringLiteral("tok-5ecret-A7f3");

/// Replaces the interaction data of one service's row (no row when `data` is empty).
inline void setEndpoint(const testsupport::TestDatabase &db, const QString &service,
                        const QString &context, const QJsonObject &data)
{
    fb::Attachment a = db.attach();
    fb::Transaction t(a);
    a.execute(t, QStringLiteral("DELETE FROM ENDPOINT WHERE SERVICE = ?"), {service});
    if (!data.isEmpty())
        a.execute(t,
                  QStringLiteral("INSERT INTO ENDPOINT (SERVICE, PROGRAM, ENVIRONMENT, CONTEXT, "
                                 "ROLE, INTERACTION_DATA) VALUES (?, 'YVQEXP', 'PROD', ?, "
                                 "'STAFF', ?)"),
                  {service, context,
                   Encrypt(QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact)))});
    t.commit();
}

inline QJsonObject endpointData(const QString &url, const QString &token = SToken)
{
    return QJsonObject{{QStringLiteral("URL"), url}, {QStringLiteral("BearerToken"), token}};
}

/// The fake service's answers, set by the test thread and read by the server's thread.
class FakeService
{
public:
    void set(const TestResponse &verify, const TestResponse &districts)
    {
        QMutexLocker lock(&m_mutex);
        m_verify = verify;
        m_districts = districts;
    }
    TestResponse answer(const TestRequest &request)
    {
        QMutexLocker lock(&m_mutex);
        return request.path.startsWith("/districts") ? m_districts : m_verify;
    }

private:
    QMutex m_mutex;
    TestResponse m_verify, m_districts;
};

inline TestResponse json(const QByteArray &body, int status = 200, const QByteArray &reason = "OK")
{
    TestResponse r;
    r.status = status;
    r.reason = reason;
    r.body = body;
    r.headers << "Content-Type: application/json";
    return r;
}

inline TestResponse silent()
{
    TestResponse r;
    r.mode = TestResponse::Silent;
    return r;
}

/// A verification reply with the status and the address members given.
inline QByteArray verifyReply(int status, const QJsonObject &address)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("verification"),
                                      QJsonObject{{QStringLiteral("Status"), status},
                                                  {QStringLiteral("Address"), address}}}})
        .toJson(QJsonDocument::Compact);
}

} // namespace onlinetest
