// The session generator client against a local HTTPS mock with a test-made certificate: the
// request it makes, the replies it reads and refuses, an untrusted certificate; and the member web
// view's address rules: cookie domains, page addresses and which navigations the view allows.

#include "controls/tests/HttpTestServer.h"
#include "online/core/SessionGeneratorClient.h"
#include "platform/core/Exception.h"

#include <QFile>
#include <QMutex>
#include <QSslKey>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace online;
namespace sgmsg = session_generator_messages;

namespace tst_onl_session {

// A file that cannot be opened gives an empty array and no error; the certificate or key made from
// it is then null.
QByteArray pemFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Turns the outcome of a call into text. A call that raises nothing gives "(no error)", so a
// missing exception fails the comparison that follows. Only Exception is caught; other types pass
// through.
QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

} // namespace tst_onl_session

using namespace tst_onl_session;

// One HTTPS server on this machine serves the whole run. A test sets its reply with answer(),
// calls the client, and then looks at the error raised or at the requests the server has recorded.
// The address tests further down call plain functions and need no server.
class OnlineSessionTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The path of the certificate, not its contents. The server loads the file, and init() names
    // it as the client's CA file, which is what makes the client trust the server.
    QString m_certificate;
    std::unique_ptr<HttpTestServer> m_server;
    // Guards m_reply, which answer() writes and the server's handler reads.
    QMutex m_mutex;
    TestResponse m_reply;

    // The reply stays in force for the requests that follow until the next call. It is rebuilt
    // from empty each time, so headers do not pile up.
    void answer(const QByteArray &body, int status = 200)
    {
        QMutexLocker lock(&m_mutex);
        m_reply = {};
        m_reply.status = status;
        m_reply.body = body;
        m_reply.headers << "Content-Type: application/json";
    }
    QString base() const { return m_server->url(QStringLiteral("/portal/")); }

private slots:
    void initTestCase();
    void init();
    void sessionRequest();
    void replies_data();
    void replies();
    void untrustedCertificateRefused();
    void addresses_data();
    void addresses();
    void bodies_data();
    void bodies();
    void cookieDomains_data();
    void cookieDomains();
    void pageAddresses_data();
    void pageAddresses();
    void navigation_data();
    void navigation();
};

void OnlineSessionTest::initTestCase()
{
    m_certificate = m_dir.filePath(QStringLiteral("server.pem"));
    const QString key = m_dir.filePath(QStringLiteral("server.key"));
    QVERIFY(MakeTestCertificate(m_certificate, key));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(pemFile(m_certificate)));
    // The key is read as an elliptic-curve key, so this must match the kind that
    // MakeTestCertificate writes.
    tls.setPrivateKey(QSslKey(pemFile(key), QSsl::Ec));
    // This is the server's side: it asks no certificate of the client. The client's check of the
    // server is not affected.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server = std::make_unique<HttpTestServer>(
        [this](const TestRequest &) {
            // The reply is copied into the return value before the lock is released. The request
            // itself is ignored here.
            QMutexLocker lock(&m_mutex);
            return m_reply;
        },
        tls);
    QVERIFY(base().startsWith(QLatin1String("https://127.0.0.1:")));
}

// The settings are global and one test clears the CA file, so they are reset before each test,
// along with a reply that holds a valid session id.
void OnlineSessionTest::init()
{
    SessionGeneratorSettings() = {};
    SessionGeneratorSettings().CAFile = m_certificate;
    answer(R"({"sessionId":"SID-42"})");
}

void OnlineSessionTest::sessionRequest()
{
    // The server keeps the requests of earlier tests too, so the count beforehand marks where this
    // test's own begin.
    const qsizetype before = m_server->requests().size();
    QCOMPARE(GetMemberSession(base(), QStringLiteral("tallyhall"), QStringLiteral("YVQ DUES"), true,
                              QStringLiteral("key-7"), 901),
             QStringLiteral("SID-42"));
    const QList<TestRequest> asked = m_server->requests().mid(before);
    // Exactly one request: no retry and no call ahead of it.
    QCOMPARE(asked.size(), 1);
    const TestRequest &r = asked.first();
    QCOMPARE(r.method, QByteArray("POST"));
    // One "/" between the base address and the service's path.
    QCOMPARE(r.path, QByteArray("/portal/api/v1/Main/MemberSession"));
    QCOMPARE(r.header("x-api-key"), QByteArray("key-7"));
    QCOMPARE(r.header("Accept"), QByteArray("application/json"));
    QCOMPARE(r.header("Accept-Language"), QByteArray("en_US"));
    // Role 1 is the member type, the same number that gives MemberSession in addresses_data.
    QCOMPARE(r.header("User-Agent"),
             QByteArray("ZWQ Session Generator: user YVQ DUES, hostApp tallyhall, role 1"));
    QVERIFY(r.header("Content-Type").startsWith("application/json"));
    // Compared byte for byte, blanks included, so writing the same JSON with other spacing would
    // fail. The id is a bare number.
    QCOMPARE(r.body, QByteArray(R"({"memberTableId": 901, "contentOnly": true})"));
}

void OnlineSessionTest::replies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    // An empty text stands for a message worded by the JSON parser; replies() then checks only how
    // it begins.
    QTest::addColumn<QString>("error");
    QTest::newRow("result false with a message")
        << QByteArray(R"({"result": false, "message":"Member has no account"})") << 200
        << sgmsg::SExtractPrefix + QStringLiteral(": Member has no account");
    QTest::newRow("result false, quoted singly, no message")
        << QByteArray(R"({'result' :false})") << 200 << QString();
    // A result of true is not enough: without a session id the call fails.
    QTest::newRow("no session id")
        << QByteArray(R"({"result":true})") << 200 << sgmsg::SNoSessionId;
    QTest::newRow("a blank session id")
        << QByteArray(R"({"sessionId":"  "})") << 200 << sgmsg::SNoSessionId;
    // The status alone makes this an error, and the body is quoted in the message as it came.
    QTest::newRow("status 500") << QByteArray("boom") << 500
                                << sgmsg::SResultCode.arg(500).arg(QStringLiteral("boom"));
}

void OnlineSessionTest::replies()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(QString, error);
    // Replaces the good reply that init() has set.
    answer(reply, status);
    const QString raised = errorOf([this] {
        GetSession(base(), stMember, QStringLiteral("tallyhall"), true, QStringLiteral("k"),
                   QStringLiteral("5"), QStringLiteral("u"));
    });
    // A single-quoted member name is no JSON: the parse error speaks then.
    if (error.isEmpty())
        QVERIFY2(raised.startsWith(sgmsg::SExtractPrefix), qPrintable(raised));
    else
        QCOMPARE(raised, error);
}

void OnlineSessionTest::untrustedCertificateRefused()
{
    // Without the CA file nothing vouches for the test-made certificate, so the connection has to
    // fail.
    SessionGeneratorSettings().CAFile.clear();
    const qsizetype before = m_server->requests().size();
    const QString raised = errorOf([this] {
        GetMemberSession(base(), QStringLiteral("t"), QStringLiteral("u"), true,
                         QStringLiteral("key-7"), 1);
    });
    // Only the start is compared, since what follows comes from the network layer and can differ
    // between systems.
    QVERIFY2(raised.startsWith(QStringLiteral("Error in zbvWebSiteLauncher() Sock.LastError: ")),
             qPrintable(raised));
    // Error text may be shown or logged, so it must not carry the key.
    QVERIFY(!raised.contains(QStringLiteral("key-7")));
    // Nothing reached the server: the key never left over an untrusted connection.
    QCOMPARE(m_server->requests().size(), before);
    // Plain http is refused before anything is sent, and a blank key before that.
    QCOMPARE(errorOf([] {
                 GetMemberSession(QStringLiteral("http://portal.test/"), QStringLiteral("t"),
                                  QStringLiteral("u"), true, QStringLiteral("k"), 1);
             }),
             sgmsg::SHttpsRequired);
    // The address is a good one here and the key is two blanks, so a key of blanks counts as none.
    QCOMPARE(errorOf([this] {
                 GetMemberSession(base(), QStringLiteral("t"), QStringLiteral("u"), true,
                                  QStringLiteral("  "), 1);
             }),
             sgmsg::SApiKeyRequired);
}

void OnlineSessionTest::addresses_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("type");
    // Holds either the address or the error text; addresses() puts whichever it gets into one
    // string, so one column serves both.
    QTest::addColumn<QString>("address");
    QTest::newRow("trailing slash")
        << "https://p.test/" << 1 << "https://p.test/api/v1/Main/MemberSession";
    // The base keeps its own path, and the missing slash is added after "app".
    QTest::newRow("no trailing slash")
        << "https://p.test/app" << 6 << "https://p.test/app/api/v1/Main/StaffSession";
    QTest::newRow("type 2 has its word")
        << "https://p.test" << 2 << "https://p.test/api/v1/Main/BusinessRepSession";
    QTest::newRow("type 10") << "https://p.test" << 10 << sgmsg::SUnsupportedType.arg(10);
    // A single blank counts as no base address.
    QTest::newRow("no base") << " " << 1 << sgmsg::SBaseUrlRequired;
}

void OnlineSessionTest::addresses()
{
    QFETCH(QString, base);
    QFETCH(int, type);
    QFETCH(QString, address);
    QString got;
    try {
        got = GetSessionUrl(base, type);
    } catch (const Exception &e) {
        got = e.Message();
    }
    QCOMPARE(got, address);
}

void OnlineSessionTest::bodies_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("contentOnly");
    QTest::addColumn<QString>("body");
    // The blanks around the id are trimmed, and the id is written as a number without quotes.
    QTest::newRow("member") << 1 << " 901 " << false
                            << R"({"memberTableId": 901, "contentOnly": false})";
    // The same name fills both userName and staffCode, and its quotes are escaped in both places.
    QTest::newRow("staff, escaped")
        << 6 << "ann \"a\"" << true
        << R"({"userName":"ann \"a\"", "staffCode": "ann \"a\"", "contentOnly": true})";
    QTest::newRow("member not a number")
        << 1 << "9x" << true
        << sgmsg::SContentPrefix + sgmsg::SNotInteger.arg(QStringLiteral("9x"));
    // Type 2 has an address in addresses_data but is refused here, so a type needs support in both
    // functions before a session can be asked for.
    QTest::newRow("type 2 has no body") << 2 << "5" << true << sgmsg::SContentType.arg(2);
    QTest::newRow("no user") << 1 << "  " << true << sgmsg::SRequestedUserRequired;
}

void OnlineSessionTest::bodies()
{
    QFETCH(int, type);
    QFETCH(QString, user);
    QFETCH(bool, contentOnly);
    QFETCH(QString, body);
    QString got;
    try {
        got = GetContent(type, user, contentOnly);
    } catch (const Exception &e) {
        got = e.Message();
    }
    QCOMPARE(got, body);
}

// The cookie domain is the host with a dot in front; scheme, port and path are dropped.
void OnlineSessionTest::cookieDomains_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("domain");
    QTest::newRow("host and path") << "https://portal.union.test/app/x"
                                   << ".portal.union.test";
    // The scheme is recognised in any case, but the host keeps its capitals. QUrl would turn the
    // host to lower case, so going through it would change this result.
    QTest::newRow("host only, upper-case scheme") << "HTTPS://Portal.test"
                                                  << ".Portal.test";
    QTest::newRow("http") << "http://p.test/"
                          << ".p.test";
    QTest::newRow("port") << "https://p.test:8443/app"
                          << ".p.test";
}

void OnlineSessionTest::cookieDomains()
{
    QFETCH(QString, url);
    QFETCH(QString, domain);
    QCOMPARE(GetCookieDomain(url), domain);
}

// Base and path are joined by exactly one slash, whether both, one or neither brings it.
void OnlineSessionTest::pageAddresses_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("page");
    QTest::newRow("both slashes") << "https://p.test/"
                                  << "/pay/dues"
                                  << "https://p.test/pay/dues";
    QTest::newRow("neither") << "https://p.test/app"
                             << "pay"
                             << "https://p.test/app/pay";
    QTest::newRow("base only") << "https://p.test/"
                               << "pay"
                               << "https://p.test/pay";
}

void OnlineSessionTest::pageAddresses()
{
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, page);
    QCOMPARE(PageUrl(base, path), page);
}

// Read these rows with the portal address and the paths in navigation(). A page is allowed when
// scheme, host and port equal the portal's and its path is the base path followed by a listed one;
// a query makes no difference.
void OnlineSessionTest::navigation_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("allowed path on the portal") << "https://portal.test/app/pay/dues" << true;
    QTest::newRow("with a query") << "https://portal.test/app/pay/dues?step=2" << true;
    QTest::newRow("the other allowed path") << "https://portal.test/app/receipt" << true;
    QTest::newRow("same path, another host") << "https://evil.test/app/pay/dues" << false;
    // The host is compared as a whole; a test on its ending would let this one through.
    QTest::newRow("host that ends like the portal's")
        << "https://xportal.test/app/pay/dues" << false;
    QTest::newRow("http on the portal") << "http://portal.test/app/pay/dues" << false;
    QTest::newRow("another port") << "https://portal.test:8443/app/pay/dues" << false;
    QTest::newRow("another path") << "https://portal.test/app/admin" << false;
    // The listed path has to follow the base directly, so the extra "x" is enough to refuse it.
    QTest::newRow("path that ends like an allowed one")
        << "https://portal.test/app/x/pay/dues" << false;
    // Taken as a pattern, the listed "rec.*" would match "receiptX"; as plain text it does not.
    QTest::newRow("pattern characters are literal") << "https://portal.test/app/receiptX" << false;
    // Refused although host and path are right: a name in front of the host is not accepted.
    QTest::newRow("user info") << "https://a@portal.test/app/pay/dues" << false;
}

void OnlineSessionTest::navigation()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    // One path comes without a leading slash and one with it, and both must join the base "/app/"
    // properly. The third is there for the row on pattern characters.
    const QStringList paths = {QStringLiteral("pay/dues"), QStringLiteral("/receipt"),
                               QStringLiteral("rec.*")};
    QCOMPARE(NavigationAllowed(QStringLiteral("https://portal.test/app/"), paths, QUrl(url)),
             allowed);
}

QTEST_MAIN(OnlineSessionTest)
#include "tst_onl_session.moc"
