#pragma once

// A small HTTP(S) server on 127.0.0.1 for the client tests. It runs in its own thread, since
// the client blocks the test's thread while a request runs.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QSemaphore>
#include <QSslConfiguration>
#include <QThread>
#include <functional>
#include <optional>

struct TestRequest
{
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(const QByteArray &name) const;
};

struct TestResponse
{
    /// Silent keeps the connection open without answering; Close ends it in order unanswered.
    enum Mode { Answer, Reset, Silent, Close };
    int status = 200;
    QByteArray reason = "OK";
    QByteArray body;
    QList<QByteArray> headers;
    bool sendLength = true;
    Mode mode = Answer;
};

using TestHandler = std::function<TestResponse(const TestRequest &)>;

class HttpTestServer : public QThread
{
public:
    explicit HttpTestServer(TestHandler handler,
                            std::optional<QSslConfiguration> tls = std::nullopt);
    ~HttpTestServer() override;

    quint16 port() const { return m_port; }
    QString url(const QString &path) const;
    QList<TestRequest> requests() const;

protected:
    void run() override;

private:
    TestHandler m_handler;
    std::optional<QSslConfiguration> m_tls;
    QSemaphore m_ready;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QList<TestRequest> m_requests;
};

/// A self-signed certificate for 127.0.0.1 and its key, written as PEM files.
bool MakeTestCertificate(const QString &certificatePath, const QString &keyPath);
/// A port on 127.0.0.1 where nothing listens.
quint16 ClosedPort();
