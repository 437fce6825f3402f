/*
 * Runs the HTTP client and the file downloader against a small server on the loopback interface,
 * whose answers come from route. A test asks for one of the paths and then checks both ends:
 * result, headers and data in the client, and the request that the server recorded. initTestCase
 * creates the server once and the tests share it together with one temporary directory, so they
 * look at the last recorded request and use file names of their own. The TLS tests start further
 * servers with fresh certificates. Failures are provoked with closed ports, paths that never
 * answer or drop the connection, and short timeouts.
 */
#include "HttpTestServer.h"

#include "controls/core/zbvHttpSend.h"
#include "platform/core/SysUtils.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Called with a body alone, it builds a 200 OK. Callers change sendLength or the headers on the
// result when they need an odd answer.
TestResponse answer(const QByteArray &body, int status = 200, const QByteArray &reason = "OK")
{
    TestResponse response;
    response.status = status;
    response.reason = reason;
    response.body = body;
    return response;
}

// Serves /list.ini, /big (100 000 bytes), /nolength, /silent, /reset, /streamed (200 000 bytes
// without a length) and /huge (a length of 10 GB, a short body); 404 for the rest.
TestResponse route(const TestRequest &request)
{
    // The whole path is compared, query included, so /text?key=k1 matches nothing here and gets
    // the 404 at the end.
    if (request.path == "/text")
        return answer("first line\r\nsecond line\r\n");
    if (request.path == "/echo")
        return answer("got " + request.body);
    if (request.path == "/list.ini")
        return answer("other.dll=3\r\ntallyhall=57\r\n");
    if (request.path == "/big")
        return answer(QByteArray(100000, 'b'));
    if (request.path == "/nolength") {
        TestResponse response = answer("no length given");
        // Without a length the client cannot know the total beforehand and has to find the end of
        // the body by other means.
        response.sendLength = false;
        return response;
    }
    if (request.path == "/silent") {
        TestResponse response;
        // No answer comes, so a client that asks for this path waits until its own Timeout. Tests
        // set a short one first.
        response.mode = TestResponse::Silent;
        return response;
    }
    if (request.path == "/reset") {
        TestResponse response;
        response.mode = TestResponse::Reset;
        return response;
    }
    if (request.path == "/streamed") {
        TestResponse response = answer(QByteArray(200000, 's'));
        response.sendLength = false;
        return response;
    }
    if (request.path == "/huge") {
        // Announces ten gigabytes and sends a few bytes.
        TestResponse response = answer("short");
        // The server's own length is turned off so that the false one below is the only one sent.
        // It is 10 times 1024 cubed, against a body of five bytes.
        response.sendLength = false;
        response.headers.append("Content-Length: 10737418240");
        return response;
    }
    return answer("<html>missing</html>", 404, "Not Found");
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // The marker makes a file that cannot be opened differ from an empty one, so a comparison with
    // expected content fails in both cases but shows which it was.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

/// Records the most body bytes the client ever held.
class MeasuringClient : public TzbvHttpSend
{
public:
    qint64 Most = 0;

protected:
    // The client calls this as the body comes in, with the number of bytes received so far.
    // Returning true lets the transfer go on.
    bool DataMonitor(qint64 received, qint64) override
    {
        Most = qMax(Most, received);
        return true;
    }
};

} // namespace

class HttpTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void getTextBinaryAndFile();
    void notFoundIsNoSuccess();
    void postSendsFormInCodePage();
    void resetAfterPost_data();
    void resetAfterPost();
    void multipartBody();
    void postFileFromDisk();
    void connectionFailures();
    void connectionEvents();
    void proxyLookedUpOncePerProtocol();
    void tlsCertificateIsVerified();
    void answerSizeIsLimited_data();
    void answerSizeIsLimited();
    void redirectFromHttpsToHttpIsRefused();
    void redirectRules_data();
    void redirectRules();
    void secretsStayOffPlainHttp_data();
    void secretsStayOffPlainHttp();
    void downloadFile();
    void downloadFileFailures();
    void downloadWithoutCache();
    void isFileCurrent_data();
    void isFileCurrent();
    void isFileCurrentWithoutConnection();

private:
    // Created in initTestCase and kept until the test object goes, so its list of requests grows
    // from test to test.
    std::unique_ptr<HttpTestServer> m_server;
    // The directory and what the tests leave in it are deleted together with the test object.
    QTemporaryDir m_dir;
};

// Runs once before the tests. If a check fails here, Qt Test runs none of them, which spares a row
// of misleading failures when the directory or the server is not to be had.
void HttpTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_server = std::make_unique<HttpTestServer>(route);
    // Port 0 would mean that the server is not listening.
    QVERIFY(m_server->port() != 0);
}

void HttpTest::getTextBinaryAndFile()
{
    TzbvHttpSend client;
    TStringList lines;
    QVERIFY(client.GetText(m_server->url(QStringLiteral("/text")), lines));
    QCOMPARE(lines.toQStringList(),
             (QStringList{QStringLiteral("first line"), QStringLiteral("second line")}));
    QCOMPARE(client.ResultCode, 200);
    // The status line is kept as the first entry of Headers, before the header fields.
    QCOMPARE(client.Headers[0], QStringLiteral("HTTP/1.1 200 OK"));
    QCOMPARE(m_server->requests().last().method, QByteArray("GET"));
    QCOMPARE(m_server->requests().last().header("User-Agent"), client.UserAgent.toLatin1());

    // The buffer starts out longer than the answer of 25 bytes and is moved to position 5.
    // GetBinary must still write from the beginning; the check looks only at the start of the
    // buffer and leaves open what becomes of the old tail.
    QByteArray target("old content that is longer than the answer");
    QBuffer buffer(&target);
    buffer.open(QIODevice::ReadWrite);
    buffer.seek(5);
    QVERIFY(client.GetBinary(m_server->url(QStringLiteral("/text")), buffer));
    QVERIFY(target.startsWith("first line\r\nsecond line\r\n"));

    const QString path = m_dir.filePath(QStringLiteral("got.txt"));
    QVERIFY(client.GetFile(m_server->url(QStringLiteral("/text")), path));
    QCOMPARE(readFile(path), QByteArray("first line\r\nsecond line\r\n"));
}

void HttpTest::notFoundIsNoSuccess()
{
    TzbvHttpSend client;
    // HTTPMethod returns true as soon as an answer has come, whatever its status. GetText returns
    // true only for a success, so callers of HTTPMethod have to look at ResultCode themselves.
    QVERIFY(client.HTTPMethod(QStringLiteral("GET"), m_server->url(QStringLiteral("/nothing"))));
    QCOMPARE(client.ResultCode, 404);
    QCOMPARE(client.ResultString, QStringLiteral("Not Found"));
    TStringList lines;
    lines.Add(QStringLiteral("kept"));
    QVERIFY(!client.GetText(m_server->url(QStringLiteral("/nothing")), lines));
    // A failed GetText leaves the caller's list as it was. The body of the error page can still be
    // read from Document.
    QCOMPARE(lines.toQStringList(), QStringList{QStringLiteral("kept")});
    QCOMPARE(client.Document, QByteArray("<html>missing</html>"));
}

void HttpTest::postSendsFormInCodePage()
{
    TzbvHttpSend client;
    TStringList lines;
    QVERIFY(client.PostURL(m_server->url(QStringLiteral("/echo")),
                           QStringLiteral("name=Gr\u00fc\u00dfe&id=7"), lines));
    const TestRequest request = m_server->requests().last();
    QCOMPARE(request.method, QByteArray("POST"));
    // The form goes out in the code page, one byte per character: FC for the umlaut and DF for the
    // sharp s. The literal is split after DF because the e that follows is a hex digit too and
    // would be read as part of the escape.
    QCOMPARE(request.body, QByteArray("name=Gr\xfc\xdf"
                                      "e&id=7"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(lines.toQStringList(), QStringList{QStringLiteral("got name=Gr\u00fc\u00dfe&id=7")});

    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    // The umlaut is written as its two UTF-8 bytes C3 BC, while the Cyrillic letter, which the
    // code page lacks, ends as a question mark.
    TzbvHttpSend::ConvertToAnsiandStuffInStream(stream, QStringLiteral("\u00fc\u0416"));
    QCOMPARE(stream.data(), QByteArray("\xc3\xbc?"));
}

void HttpTest::resetAfterPost_data()
{
    QTest::addColumn<bool>("ignore");
    QTest::newRow("ignored") << true;
    QTest::newRow("raised") << false;
}

// The server takes the request and then drops the connection. With the reset ignored, PostURL
// reports success although no answer came; otherwise it raises the socket error.
void HttpTest::resetAfterPost()
{
    QFETCH(bool, ignore);
    TzbvHttpSend client;
    client.SetIgnoreConnectionReset(ignore);
    QBuffer data;
    data.open(QIODevice::ReadWrite);
    try {
        QVERIFY(
            client.PostURL(m_server->url(QStringLiteral("/reset")), QStringLiteral("a=1"), data));
        // Reached only when PostURL has returned normally, which is right only for the row that
        // ignores the reset.
        QVERIFY(ignore);
    } catch (const EzbvSocketError &e) {
        QVERIFY2(!ignore, qPrintable(e.Message()));
        // The errors carry the Windows socket numbers on every platform: 10054 for a reset here,
        // 10060 for a timeout and 10061 for a refused connection in the tests below.
        QCOMPARE(e.ErrorCode(), 10054);
        QVERIFY(e.Message().contains(QStringLiteral("Connection reset by peer")));
    }
    // In both rows the server has received the body. A reset after a POST therefore does not show
    // that the data failed to arrive, and sending it again could deliver it twice.
    QCOMPARE(m_server->requests().last().body, QByteArray("a=1"));
}

void HttpTest::multipartBody()
{
    TzbvHttpSend client;
    QBuffer file;
    file.setData(QByteArray("\x01\x02xyz", 5));
    file.open(QIODevice::ReadOnly);
    // The stream is left at position 3, yet the expected body holds all five bytes, so PostFile
    // has to read from the start.
    file.seek(3);
    TStringList result;
    const TzbvFormFields fields{{QStringLiteral("member"), QStringLiteral("42")},
                                {QStringLiteral("kind"), QStringLiteral("Gr\u00fc\u00dfe")}};
    // Only the last part of the path, card.pdf, may appear in the body; the user's directories
    // stay off the wire.
    QVERIFY(client.PostFile(m_server->url(QStringLiteral("/echo")), QStringLiteral("upload"),
                            QStringLiteral("/home/someone/docs/card.pdf"), fields, file, result));
    const TestRequest request = m_server->requests().last();
    const QByteArray contentType = request.header("Content-Type");
    // The boundary starts with eight hex digits that the test cannot predict, so it is taken from
    // the header and used to build the expected body.
    const QRegularExpressionMatch match =
        QRegularExpression(
            QStringLiteral("^multipart/form-data; boundary=([0-9A-F]{8}_Synapse_boundary)$"))
            .match(QString::fromLatin1(contentType));
    QVERIFY2(match.hasMatch(), contentType.constData());
    const QByteArray boundary = match.captured(1).toLatin1();
    // The fields come in the order given and the file comes last. Text is in the code page, as in
    // a plain form, and the final boundary ends with two more dashes. The literal is again split
    // before the e so that it does not join the escape DF.
    const QByteArray expected =
        "--" + boundary +
        "\r\ncontent-disposition: form-data; name=\"member\"\r\n\r\n42\r\n"
        "--" +
        boundary +
        "\r\ncontent-disposition: form-data; name=\"kind\"\r\n\r\nGr\xfc\xdf"
        "e\r\n"
        "--" +
        boundary +
        "\r\ncontent-disposition: form-data; name=\"upload\"; filename=\"card.pdf\"\r\n"
        "Content-Type: Application/octet-string\r\n\r\n\x01\x02xyz"
        "\r\n--" +
        boundary + "--\r\n";
    QCOMPARE(request.body, expected);
    QVERIFY(result.Count() > 1);
    // The server puts "got " before the echoed body, so the first line of the result is that word
    // followed by the opening boundary.
    QCOMPARE(result[0], QStringLiteral("got --") + QString::fromLatin1(boundary));
}

// This PostFile reads the file itself and has three ways to fail. A refused connection returns
// false with the socket number in the error text, an HTTP error returns false with status and
// reason, and a file that does not exist raises an exception.
void HttpTest::postFileFromDisk()
{
    const QString path = m_dir.filePath(QStringLiteral("upload.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("abc");
    // Closing writes the buffered bytes to disk before the client opens the same file.
    file.close();

    TzbvHttpSend client;
    TStringList result;
    QString error;
    QVERIFY(client.PostFile(m_server->url(QStringLiteral("/echo")), QStringLiteral("f"), path,
                            result, error));
    QVERIFY(m_server->requests().last().body.contains(
        "filename=\"upload.bin\"\r\nContent-Type: Application/octet-string\r\n\r\nabc\r\n--"));
    QVERIFY(error.isEmpty());

    QVERIFY(!client.PostFile(QStringLiteral("http://127.0.0.1:%1/").arg(ClosedPort()),
                             QStringLiteral("f"), path, result, error));
    QVERIFY2(error.contains(QStringLiteral("10061")), qPrintable(error));
    QVERIFY(!client.PostFile(m_server->url(QStringLiteral("/nowhere")), QStringLiteral("f"), path,
                             result, error));
    QCOMPARE(error, QStringLiteral("404 Not Found"));
    QVERIFY_THROWS_EXCEPTION(
        Exception, client.PostFile(m_server->url(QStringLiteral("/echo")), QStringLiteral("f"),
                                   path + QStringLiteral(".missing"), result, error));
}

void HttpTest::connectionFailures()
{
    TzbvHttpSend client;
    QStringList errors;
    // The handler is told about an error in addition to the exception, with the same text as the
    // exception's message.
    client.SetOnSocketError([&errors](QObject *, const QString &value) { errors << value; });
    try {
        client.HTTPMethod(QStringLiteral("GET"),
                          QStringLiteral("http://127.0.0.1:%1/").arg(ClosedPort()));
        QFAIL("no exception");
    } catch (const EzbvSocketError &e) {
        QCOMPARE(e.ErrorCode(), 10061);
        QCOMPARE(errors, QStringList{e.Message()});
    }
    // The flag has to be reset even when the attempt ends in an exception, or the client would
    // seem busy for good.
    QVERIFY(!client.TryingConnection());

    // The same client is used again after its failure, now with 200 ms so that the path without an
    // answer ends quickly.
    client.Timeout = 200;
    try {
        client.HTTPMethod(QStringLiteral("GET"), m_server->url(QStringLiteral("/silent")));
        QFAIL("no exception");
    } catch (const EzbvSocketError &e) {
        QCOMPARE(e.ErrorCode(), 10060);
        QVERIFY(e.Message().startsWith(QStringLiteral("Connection timed out (10060)")));
    }
    // One report for each of the two failures, so an error is not announced twice on its way up.
    QCOMPARE(errors.size(), 2);
}

void HttpTest::connectionEvents()
{
    TzbvHttpSend client;
    QStringList events;
    // QCOMPARE inside a handler returns from the handler alone. A wrong sender marks the test as
    // failed, and the event is then missing from the list as well.
    client.SetOnConnect([&](QObject *sender, const QString &value) {
        QCOMPARE(sender, &client);
        events << QStringLiteral("connect ") + value;
    });
    client.SetOnCloseSocket([&](QObject *, const QString &) { events << QStringLiteral("close"); });
    TStringList lines;
    QVERIFY(client.GetText(m_server->url(QStringLiteral("/text")), lines));
    QVERIFY(client.GetText(m_server->url(QStringLiteral("/text")), lines));
    const QString connect = QStringLiteral("connect 127.0.0.1:%1").arg(m_server->port());
    // Each request opens and closes a connection of its own, even when the same address is asked
    // twice in a row. Code in the connect handler therefore runs once per request.
    QCOMPARE(events,
             (QStringList{connect, QStringLiteral("close"), connect, QStringLiteral("close")}));
    QCOMPARE(client.CurrentConnectionNumber(), 2);
}

void HttpTest::proxyLookedUpOncePerProtocol()
{
    TzbvHttpSend client;
    QStringList lookups;
    // The lookup is a replaceable function that receives the protocol name. The empty setting
    // returned here means a direct connection.
    client.ProxyLookup = [&lookups](const QString &protocol) {
        lookups << protocol;
        return TzbvProxySetting();
    };
    TStringList lines;
    client.GetText(m_server->url(QStringLiteral("/text")), lines);
    client.GetText(m_server->url(QStringLiteral("/text")), lines);
    // Two http requests in a row cause one lookup, since the setting is kept while the protocol
    // stays the same.
    QCOMPARE(lookups, QStringList{QStringLiteral("http")});
    // The connection is bound to fail because nothing listens there. The error is swallowed, as
    // only the lookup for https matters here.
    try {
        client.GetText(QStringLiteral("https://127.0.0.1:%1/").arg(ClosedPort()), lines);
    } catch (const EzbvSocketError &) {
    }
    client.GetText(m_server->url(QStringLiteral("/text")), lines);
    // Only the latest protocol is remembered: going back to http after https asks again, which
    // makes three lookups for four requests.
    QCOMPARE(lookups, (QStringList{QStringLiteral("http"), QStringLiteral("https"),
                                   QStringLiteral("http")}));

    // A proxy named for the protocol is used: here one where nothing listens.
    TzbvHttpSend proxied;
    proxied.ProxyLookup = [](const QString &) {
        return TzbvProxySetting{QStringLiteral("127.0.0.2"), QString::number(ClosedPort())};
    };
    // The .invalid domain is reserved and never resolves, so no outside server can answer.
    // ProxyHost then shows that the setting from the lookup was taken over.
    QVERIFY_THROWS_EXCEPTION(EzbvSocketError,
                             proxied.GetText(QStringLiteral("http://example.invalid/"), lines));
    QCOMPARE(proxied.ProxyHost, QStringLiteral("127.0.0.2"));
}

void HttpTest::tlsCertificateIsVerified()
{
    const QString certificate = m_dir.filePath(QStringLiteral("server.pem"));
    const QString key = m_dir.filePath(QStringLiteral("server.key"));
    // The certificate is made anew for the test, so the system's list of authorities does not know
    // it.
    QVERIFY(MakeTestCertificate(certificate, key));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(readFile(certificate)));
    tls.setPrivateKey(QSslKey(readFile(key), QSsl::Ec));
    // This concerns the server's side alone: it does not ask the client for a certificate. The
    // client's check of the server stays on.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    HttpTestServer server(route, tls);

    TzbvHttpSend client;
    TStringList lines;
    try {
        client.GetText(server.url(QStringLiteral("/text")), lines);
        QFAIL("an unknown certificate was accepted");
    } catch (const EzbvSocketError &e) {
        // A refused certificate is not a socket failure, so the error has no number and the reason
        // is in the message.
        QCOMPARE(e.ErrorCode(), 0);
        QVERIFY(!e.Message().isEmpty());
    }
    // With the server's own certificate as the CA file, the same client gets through to the same
    // address. The refusal before was thus about the certificate and not about the connection.
    client.CAFile = certificate;
    QVERIFY(client.GetText(server.url(QStringLiteral("/text")), lines));
    QCOMPARE(lines.Count(), 2);
}

void HttpTest::answerSizeIsLimited_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("refused");
    QTest::newRow("announced, over") << "/big" << qint64(1000) << true;
    // The body has exactly as many bytes as the limit, which is still allowed: the limit is
    // inclusive.
    QTest::newRow("announced, at the limit") << "/big" << qint64(100000) << false;
    QTest::newRow("not announced, over") << "/streamed" << qint64(1000) << true;
    // The body is 200000 bytes long, so this row too sits exactly on the limit, this time without
    // an announced length.
    QTest::newRow("not announced, under") << "/streamed" << qint64(200000) << false;
    // The announced length alone has to cause the refusal, since only five bytes of body ever
    // come.
    QTest::newRow("announced 10 GB") << "/huge" << DefaultMaxResponseSize << true;
}

// A refusal must come as EzbvHttpRefused, reach the error handler and leave no partial body
// behind. The client counts the bytes it held, so the test also sees an overrun that the final
// result would hide.
void HttpTest::answerSizeIsLimited()
{
    QFETCH(QString, path);
    QFETCH(qint64, limit);
    QFETCH(bool, refused);
    MeasuringClient client;
    QCOMPARE(client.MaxResponseSize, DefaultMaxResponseSize);
    client.MaxResponseSize = limit;
    client.Timeout = 5000;
    QStringList errors;
    client.SetOnSocketError([&errors](QObject *, const QString &value) { errors << value; });
    try {
        QVERIFY(client.HTTPMethod(QStringLiteral("GET"), m_server->url(path)));
        QVERIFY2(!refused, "an answer over the limit was taken");
        // On success the last count reported to DataMonitor equals the size of the document, so
        // the count covers the whole body.
        QCOMPARE(client.Document.size(), client.Most);
    } catch (const EzbvHttpRefused &e) {
        QVERIFY2(refused, qPrintable(e.Message()));
        // The message names the address and the limit. The (0) at the end is the error code, as no
        // socket error lies behind a refusal.
        QCOMPARE(e.Message(), http_messages::STooLarge.arg(m_server->url(path)).arg(limit) +
                                  QStringLiteral(" (0)"));
        QCOMPARE(errors, QStringList{e.Message()});
        QVERIFY(client.Document.isEmpty());
    }
    // Never more held than the limit allows, whatever the answer.
    QVERIFY(client.Most <= limit);

    // A download goes to disk and may be larger, up to its own limit.
    TzbvHTTPFileDownloader downloader;
    QCOMPARE(downloader.MaxResponseSize, DefaultMaxDownloadSize);
}

void HttpTest::redirectFromHttpsToHttpIsRefused()
{
    const QString certificate = m_dir.filePath(QStringLiteral("redirect.pem"));
    const QString key = m_dir.filePath(QStringLiteral("redirect.key"));
    QVERIFY(MakeTestCertificate(certificate, key));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(readFile(certificate)));
    tls.setPrivateKey(QSslKey(readFile(key), QSsl::Ec));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    const QString plainTarget = m_server->url(QStringLiteral("/text"));
    // /away is redirected to the plain server and /secure-text gets the text. Other paths are
    // redirected to /secure-text by a Location without scheme or host, which the client has to
    // complete from the address it asked for.
    HttpTestServer secure(
        [plainTarget](const TestRequest &request) {
            TestResponse response = answer("moved", 302, "Found");
            response.headers.append("Location: " + (request.path == "/away"
                                                        ? plainTarget.toLatin1()
                                                        : QByteArray("/secure-text")));
            if (request.path == "/secure-text")
                return answer("first line\r\nsecond line\r\n");
            return response;
        },
        tls);
    // Taken before the request so that the count below can show that the plain server was never
    // contacted. The exception alone would not prove that.
    const qsizetype before = m_server->requests().size();

    TzbvHttpSend client;
    // Without this the TLS handshake would fail first and the redirect would never be seen.
    client.CAFile = certificate;
    try {
        client.HTTPMethod(QStringLiteral("GET"), secure.url(QStringLiteral("/away")));
        QFAIL("a redirect from https to http was followed");
    } catch (const EzbvHttpRefused &e) {
        QCOMPARE(e.Message(), http_messages::SInsecureRedirect.arg(
                                  secure.url(QStringLiteral("/away")), plainTarget) +
                                  QStringLiteral(" (0)"));
    }
    QCOMPARE(m_server->requests().size(), before);

    // Within https a redirect is followed.
    TStringList lines;
    // /elsewhere is redirected to /secure-text, so the two lines prove that the client went on to
    // the second address.
    QVERIFY(client.GetText(secure.url(QStringLiteral("/elsewhere")), lines));
    QCOMPARE(lines.Count(), 2);
}

void HttpTest::redirectRules_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("refused");
    QTest::newRow("https to http") << "https://a.example/x"
                                   << "http://a.example/y" << true;
    // Loopback is no exception here, unlike in the rule for secrets over plain http further down:
    // a step from https to http is refused wherever it leads.
    QTest::newRow("https to http, loopback") << "https://127.0.0.1/x"
                                             << "http://127.0.0.1/y" << true;
    QTest::newRow("https to https") << "https://a.example/x"
                                    << "https://b.example/y" << false;
    QTest::newRow("http to https") << "http://a.example/x"
                                   << "https://a.example/y" << false;
    QTest::newRow("http to http") << "http://a.example/x"
                                  << "http://b.example/y" << false;
    // A target that is neither http nor https is refused.
    QTest::newRow("to another scheme") << "https://a.example/x"
                                       << "ftp://a.example/y" << true;
    // A redirect between plain addresses is allowed as such, but here the target carries a token
    // to a host that is not loopback.
    QTest::newRow("http to http with a token") << "http://127.0.0.1/x"
                                               << "http://b.example/y?token=t" << true;
}

void HttpTest::redirectRules()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, refused);
    // RedirectRefusal returns the reason as text, and an empty text means that the redirect may be
    // followed.
    QCOMPARE(!RedirectRefusal(QUrl(from), QUrl(to)).isEmpty(), refused);
}

void HttpTest::secretsStayOffPlainHttp_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("refused");
    QTest::newRow("key in the query") << "http://example.invalid/send?api_key=k1"
                                      << "" << true;
    // The name of the parameter is in upper case here and must be recognised all the same.
    QTest::newRow("session id") << "http://example.invalid/portal?SID=0A1B&MUON"
                                << "" << true;
    QTest::newRow("token") << "http://example.invalid/a?access_token=t"
                           << "" << true;
    // User name and password stand in the address itself, so neither query nor header gives the
    // secret away.
    QTest::newRow("user and password") << "http://u:p@example.invalid/"
                                       << "" << true;
    QTest::newRow("basic authorization") << "http://example.invalid/v1/Account/MA1/Message/"
                                         << "Authorization: Basic dTpw" << true;
    QTest::newRow("key header") << "http://example.invalid/"
                                << "x-api-key: k1" << true;
    // A query and a header by themselves are harmless; it is their names that decide.
    QTest::newRow("nothing secret") << "http://example.invalid/list.ini?page=2"
                                    << "Accept: */*" << false;
    QTest::newRow("https") << "https://example.invalid/a?token=t"
                           << "Authorization: Bearer t" << false;
    // The whole 127 block counts as loopback, not just its first address.
    QTest::newRow("loopback address") << "http://127.8.0.1/a?SID=1"
                                      << "" << false;
    // The host name is matched without regard to case, and a port does not matter.
    QTest::newRow("loopback name") << "http://LocalHost:8080/a?token=t"
                                   << "" << false;
    QTest::newRow("loopback IPv6") << "http://[::1]/a"
                                   << "Authorization: Bearer t" << false;
    // A private address is still reached over a network that others may share, so it gets no
    // exemption.
    QTest::newRow("private address") << "http://10.1.2.3/a?key=k"
                                     << "" << true;
}

// First asks the rule itself, then sends a request for the refused rows to see that the client
// obeys it. Address and header are judged together: a secret in either one is enough.
void HttpTest::secretsStayOffPlainHttp()
{
    QFETCH(QString, url);
    QFETCH(QString, header);
    QFETCH(bool, refused);
    const QString refusal = InsecureSecretRefusal(QUrl(url), HeaderCarriesSecret(header));
    QCOMPARE(!refusal.isEmpty(), refused);
    // The allowed rows end here because sending them would need hosts that do not exist or are not
    // running.
    if (!refused)
        return;
    // Refused before any connection. The proxy is a trap on this machine: no name is looked up
    // and nothing leaves it even when the refusal fails.
    TzbvHttpSend client;
    client.ProxyLookup = [](const QString &) {
        return TzbvProxySetting{QStringLiteral("127.0.0.1"), QString::number(ClosedPort())};
    };
    client.Timeout = 2000;
    if (!header.isEmpty())
        client.RequestHeaders.Add(header);
    bool connected = false;
    // Set as soon as a connection is made, so the check after the request shows that the refusal
    // came before it and not after the secret had left.
    client.SetOnConnect([&connected](QObject *, const QString &) { connected = true; });
    try {
        client.HTTPMethod(QStringLiteral("POST"), url);
        QFAIL("sent");
    } catch (const EzbvHttpRefused &e) {
        QCOMPARE(e.Message(), refusal + QStringLiteral(" (0)"));
        // The message says why but must not repeat the secret, since error texts tend to end up in
        // dialogs and logs.
        QVERIFY2(!e.Message().contains(QStringLiteral("k1")) &&
                     !e.Message().contains(QStringLiteral("0A1B")),
                 qPrintable(e.Message()));
    }
    QVERIFY(!connected);

    // A loopback server takes the same request: tests and local services keep working.
    QVERIFY(
        client.HTTPMethod(QStringLiteral("POST"), m_server->url(QStringLiteral("/text?key=k1"))));
    // The request arrives although the proxy lookup still names a closed port, so a loopback host
    // is reached directly and not through the proxy. The path with its query has no route and gets
    // a 404, but HTTPMethod returns true for that as well.
    QVERIFY(m_server->requests().last().path.endsWith("?key=k1"));
}

void HttpTest::downloadFile()
{
    TzbvHTTPFileDownloader downloader;
    QList<QPair<qint64, qint64>> progress;
    // The handler gets the expected total first and the bytes received so far second.
    downloader.SetOnDownloadProgress([&](QObject *, qint64 total, qint64 sent) {
        progress.append({total, sent});
    });
    const QString path = m_dir.filePath(QStringLiteral("big.bin"));
    QVERIFY(downloader.DownloadFile(m_server->url(QStringLiteral("/big")), path));
    QCOMPARE(readFile(path), QByteArray(100000, 'b'));
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), (QPair<qint64, qint64>(100000, 100000)));
    // The total is right from the first call on, because the server announces the length before
    // the body.
    QCOMPARE(progress.first().first, qint64(100000));
}

void HttpTest::downloadFileFailures()
{
    TzbvHTTPFileDownloader downloader;
    const QString fresh = m_dir.filePath(QStringLiteral("fresh.bin"));
    const QString url = m_server->url(QStringLiteral("/missing.zip"));
    try {
        downloader.DownloadFile(url, fresh);
        QFAIL("no exception");
    } catch (const Exception &e) {
        // The message holds the address in quotes, a bare carriage return and then the answer's
        // headers, so the status line follows the carriage return directly.
        QCOMPARE(e.Message(), QStringLiteral("Unable to get file at location: \"") + url +
                                  QStringLiteral("\"\r") + downloader.Headers.Text());
        QVERIFY(e.Message().contains(QStringLiteral("\rHTTP/1.1 404 Not Found\r\n")));
    }
    // The error page must not be stored under the name of the file that was asked for.
    QVERIFY(!QFile::exists(fresh));

    // An older file stays when the new one cannot be had.
    const QString older = m_dir.filePath(QStringLiteral("older.bin"));
    QVERIFY(downloader.DownloadFile(m_server->url(QStringLiteral("/text")), older));
    downloader.Timeout = 200;
    try {
        downloader.DownloadFile(m_server->url(QStringLiteral("/silent")), older);
        QFAIL("no exception");
    } catch (const Exception &e) {
        // A timeout reaches the caller of DownloadFile as this general text and not as the socket
        // error that HTTPMethod raises.
        QCOMPARE(
            e.Message(),
            QStringLiteral("No connection to internet.  A firewall may be preventing connection to "
                           "the internet from this application."));
    }
    QCOMPARE(readFile(older), QByteArray("first line\r\nsecond line\r\n"));
    QVERIFY(!downloader.DoTimeOuts());
    // Counts files with "older" in their name, hidden ones included. A temporary file left beside
    // the target by the broken download would make it two.
    QCOMPARE(QDir(m_dir.path())
                 .entryList(QDir::Files | QDir::Hidden)
                 .filter(QStringLiteral("older"))
                 .size(),
             1);
}

void HttpTest::downloadWithoutCache()
{
    TzbvHTTPFileDownloader downloader;
    QList<qint64> blocks;
    downloader.SetOnDownloadProgress([&](QObject *, qint64 total, qint64 sent) {
        QCOMPARE(total, qint64(100000));
        blocks << sent;
    });
    const QString path = m_dir.filePath(QStringLiteral("ie.bin"));
    QVERIFY(downloader.DownloadFileWithIE(m_server->url(QStringLiteral("/big")), path));
    QCOMPARE(readFile(path).size(), 100000);
    // 100000 / 2048 is 48 in whole numbers, so the handler must be called at least 48 times. One
    // call at the end would not do for a progress bar.
    QVERIFY(blocks.size() >= 100000 / 2048);
    // Asks caches on the way to fetch the file from the server instead of giving out a stored
    // copy.
    QCOMPARE(m_server->requests().last().header("Pragma"), QByteArray("no-cache"));

    // Cancelled from the progress handler: nothing is kept.
    const QString cancelled = m_dir.filePath(QStringLiteral("cancelled.bin"));
    // The flag is set during the first progress call, in the middle of the transfer. Cancelling is
    // reported by a result of false and not by an exception.
    downloader.SetOnDownloadProgress(
        [&](QObject *, qint64, qint64) { downloader.CancelDownload = true; });
    QVERIFY(!downloader.DownloadFileWithIE(m_server->url(QStringLiteral("/big")), cancelled));
    QVERIFY(!QFile::exists(cancelled));

    const QString noLength = m_dir.filePath(QStringLiteral("nolength.bin"));
    QVERIFY(!downloader.DownloadFileWithIE(m_server->url(QStringLiteral("/nolength")), noLength));
    QVERIFY(!QFile::exists(noLength));
    // A missing file gives false here, where DownloadFile raises an exception with the headers.
    QVERIFY(!downloader.DownloadFileWithIE(m_server->url(QStringLiteral("/missing")), noLength));
    QVERIFY(!QFile::exists(noLength));
}

void HttpTest::isFileCurrent_data()
{
    QTest::addColumn<QString>("installed");
    QTest::addColumn<bool>("current");
    // The server's list says tallyhall=57. 56 is behind it, while 57 and 58 both count as current.
    QTest::newRow("older") << "56" << false;
    QTest::newRow("same") << "57" << true;
    QTest::newRow("newer") << "58" << true;
    // An empty entry makes the test write no status file at all. An unknown installed version
    // counts as out of date.
    QTest::newRow("no status file") << "" << false;
}

void HttpTest::isFileCurrent()
{
    QFETCH(QString, installed);
    QFETCH(bool, current);
    const QString target = m_dir.filePath(QStringLiteral("versions.ini"));
    const QString status = m_dir.filePath(QStringLiteral("status.ini"));
    // The rows share one directory, so a status file from the row before would otherwise decide
    // the row that needs none.
    QFile::remove(status);
    if (!installed.isEmpty()) {
        QFile file(status);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("tallyhall=" + installed.toLatin1() + "\r\n");
    }
    TzbvHTTPFileDownloader downloader;
    // The program is given with its full path, but its entry in both files is just the last part,
    // tallyhall.
    QCOMPARE(downloader.IsFileCurrent(m_server->url(QStringLiteral("/list.ini")), target, status,
                                      QStringLiteral("/opt/tallyhall/tallyhall")),
             current);
    // The target receives the list as fetched, whether or not the installed version turns out to
    // be current.
    QCOMPARE(readFile(target), QByteArray("other.dll=3\r\ntallyhall=57\r\n"));
}

void HttpTest::isFileCurrentWithoutConnection()
{
    const QString target = m_dir.filePath(QStringLiteral("versions2.ini"));
    // Leaves a list from an earlier check in place, with version 1, against which nearly any
    // installation would look current.
    QFile stale(target);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("tallyhall=1\r\n");
    stale.close();
    TzbvHTTPFileDownloader downloader;
    try {
        // Without a connection there is no answer either way, so the call raises an exception
        // instead of returning false, which would read as out of date.
        downloader.IsFileCurrent(QStringLiteral("http://127.0.0.1:%1/list.ini").arg(ClosedPort()),
                                 target, m_dir.filePath(QStringLiteral("status.ini")),
                                 QStringLiteral("tallyhall"));
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(
            e.Message(),
            QStringLiteral(
                "No available connection to the internet.  Please verify no firewalls "
                "are blocking this application and you can view web sites through your browser."));
    }
    // The old list is gone after the failure, so nobody can take it for the result of this check.
    QVERIFY(!QFile::exists(target));
}

// No windows are involved, so the application object without a GUI is enough; the sockets and
// timers need only its event loop.
QTEST_GUILESS_MAIN(HttpTest)
#include "tst_utilities_http.moc"
