/*
 * Runs a small HTTP or HTTPS server on its own thread for tests, and makes the certificate and the
 * unused port they need. The constructor starts the thread and waits until run() has a port, so
 * url() is usable at once. For each complete request, run() records it under the mutex, asks the
 * handler for a response and sends it or fails in the way the response asks for. The handler is
 * called on the server thread, so data it shares with the test needs its own protection.
 */
#include "HttpTestServer.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <memory>
#include <sys/socket.h>

QByteArray TestRequest::header(const QByteArray &name) const
{
    // The first match wins. A missing header gives an empty value, which run() reads as a
    // Content-Length of 0.
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QByteArray();
}

HttpTestServer::HttpTestServer(TestHandler handler, std::optional<QSslConfiguration> tls)
    : m_handler(std::move(handler)), m_tls(std::move(tls))
{
    start();
    m_ready.acquire();
}

HttpTestServer::~HttpTestServer()
{
    // The thread has to end before the members it uses are destroyed, hence the wait.
    quit();
    wait();
}

QString HttpTestServer::url(const QString &path) const
{
    // The path goes in last, so that a percent escape in it, such as %20, is not taken for a
    // placeholder by a later arg().
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_port)
        .arg(path);
}

QList<TestRequest> HttpTestServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void HttpTestServer::run()
{
    // Created inside run(), so the server and its sockets belong to this thread and their signals
    // are handled by the exec() below.
    std::unique_ptr<QTcpServer> server;
    if (m_tls) {
        auto ssl = std::make_unique<QSslServer>();
        ssl->setSslConfiguration(*m_tls);
        server = std::move(ssl);
    } else {
        server = std::make_unique<QTcpServer>();
    }
    // With QSslServer this signal comes once the TLS handshake is done, so the code below can
    // treat both kinds of socket alike.
    QObject::connect(
        server.get(), &QTcpServer::pendingConnectionAvailable, server.get(),
        [this, s = server.get()] {
            while (QTcpSocket *socket = s->nextPendingConnection()) {
                // One buffer per connection, shared with the readyRead handler and released along
                // with it. A request may arrive in several pieces, and the handler returns until
                // the buffer holds it whole.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    TestRequest request;
                    const QList<QByteArray> lines = buffer->left(end).split('\n');
                    // "GET /a HTTP/1.1" gives method "GET" and path "/a"; value() yields an empty
                    // entry where a part is missing. trimmed() removes the carriage return that
                    // splitting at the newline leaves.
                    const QList<QByteArray> first = lines.first().trimmed().split(' ');
                    request.method = first.value(0);
                    request.path = first.value(1);
                    for (qsizetype i = 1; i < lines.size(); ++i) {
                        const qsizetype colon = lines[i].indexOf(':');
                        if (colon > 0)
                            request.headers.append({lines[i].left(colon).trimmed(),
                                                    lines[i].mid(colon + 1).trimmed()});
                    }
                    const qsizetype length = request.header("Content-Length").toLongLong();
                    // The 4 is the blank line's own length: with the headers ending at 60 and a
                    // body of 10, the handler waits for 74 bytes.
                    if (buffer->size() < end + 4 + length)
                        return;
                    request.body = buffer->mid(end + 4, length);
                    buffer->clear();
                    {
                        // The lock ends before the handler runs, so a handler may call requests()
                        // without a deadlock. Recording comes before the reply, so a client that
                        // has its answer also finds its request listed.
                        QMutexLocker lock(&m_mutex);
                        m_requests.append(request);
                    }
                    const TestResponse response = m_handler(request);
                    // The connection stays open without an answer, which lets a test run into its
                    // client's timeout.
                    if (response.mode == TestResponse::Silent)
                        return;
                    if (response.mode == TestResponse::Close) {
                        socket->disconnectFromHost();
                        return;
                    }
                    if (response.mode == TestResponse::Reset) {
                        // Closing with a zero linger time sends a reset instead of an orderly end.
                        linger option{1, 0};
                        // Has to come before abort(), after which the socket has no descriptor
                        // left.
                        setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &option,
                                   sizeof option);
                        socket->abort();
                        return;
                    }
                    QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                                       response.reason + "\r\n";
                    for (const QByteArray &line : response.headers)
                        reply += line + "\r\n";
                    // Without the length, the client has to take the closing of the connection as
                    // the end of the body.
                    if (response.sendLength)
                        reply +=
                            "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
                    reply += "Connection: close\r\n\r\n" + response.body;
                    socket->write(reply);
                    // Qt first writes out what is still pending and then closes, so the reply is
                    // not cut off.
                    socket->disconnectFromHost();
                });
            }
        });
    // Port 0 lets the system pick a free one. m_port is stored before the semaphore is released,
    // so the waiting constructor's thread sees the final value.
    server->listen(QHostAddress::LocalHost, 0);
    m_port = server->serverPort();
    m_ready.release();
    exec();
}

// Writes a self-signed certificate for the loopback address that url() uses, along with its
// private key, as PEM files. Both paths are opened for writing, so existing files are replaced.
bool MakeTestCertificate(const QString &certificatePath, const QString &keyPath)
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *certificate = X509_new();
    if (!key || !certificate)
        return false;
    // The field counts from zero: 2 means X.509 version 3, which the extensions below require.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from an hour ago until a day from now, in seconds, which tolerates a slightly slow
    // clock.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME *name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
    // Issuer equals subject, as self-signing requires; the name must already contain its CN entry
    // when it is copied.
    X509_set_issuer_name(certificate, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    // Clients match an IP host against the alternative name, and CA:TRUE lets a test install the
    // certificate as its own authority. "hash" is computed from the public key, which therefore
    // has to be set earlier.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                              std::pair{NID_subject_key_identifier, "hash"}}) {
        X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signing comes last because the signature covers the fields and extensions set above.
    bool ok = X509_sign(certificate, key, EVP_sha256()) > 0;
    BIO *certificateFile = BIO_new_file(certificatePath.toLocal8Bit().constData(), "w");
    BIO *keyFile = BIO_new_file(keyPath.toLocal8Bit().constData(), "w");
    ok = ok && certificateFile && keyFile && PEM_write_bio_X509(certificateFile, certificate) &&
         PEM_write_bio_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr);
    BIO_free(certificateFile);
    BIO_free(keyFile);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return ok;
}

// Finds a port on which nothing listens, for testing refused connections: the system assigns a
// free one and the probe gives it up again. It is not reserved afterwards, so use it promptly.
quint16 ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
