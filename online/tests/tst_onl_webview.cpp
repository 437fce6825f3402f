// The member web view in its embedded browser against a local HTTPS mock of the session
// generator and the portal (its test-made certificate named as the site's own): the page is
// asked for with the session cookie, and a link off the allowed page does not load. The browser
// is the module the program loads; not loading it is a failure. Qt WebEngine runs without its
// sandbox here (tests may run as root); when the browser cannot start on this display the test
// says so and skips. On the demo office, whose dues page has no portal address,
// the window says that no portal is set up instead of failing.

#include "controls/tests/HttpTestServer.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/core/CustomForm.h"
#include "online/MemberWebView.h"
#include "online/core/SessionGeneratorClient.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/browser/BrowserView.h"

#include <QFile>
#include <QLabel>
#include <QMutex>
#include <QSignalSpy>
#include <QSslKey>
#include <QTemporaryDir>
#include <QtTest>

#if defined(__SANITIZE_ADDRESS__)
// The embedded browser's own library frees some objects with a size that differs from the one it
// allocated; that is inside the installed library, not this program.
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif

namespace {

QByteArray readWebFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TestResponse portal(const TestRequest &request)
{
    TestResponse r;
    if (request.path.endsWith("/MemberSession")) {
        r.body = R"({"sessionId":"SID-42"})";
        r.headers << "Content-Type: application/json";
        return r;
    }
    r.headers << "Content-Type: text/html";
    r.body = "<html><body><h1>Pay Charges</h1><p>Dues owed: $125.00</p>"
             "<a id=away href='/portal/admin'>admin</a></body></html>";
    return r;
}

} // namespace

class OnlineWebViewTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<HttpTestServer> m_server;

public:
    static void initMain() { th::PrepareEmbeddedBrowser(); }

private slots:
    void initTestCase();
    void pageLoadsWithTheSessionCookie();
    void demoOfficeWithoutPortalSaysSo();
};

void OnlineWebViewTest::initTestCase()
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const QString certificate = m_dir.filePath(QStringLiteral("server.pem"));
    const QString key = m_dir.filePath(QStringLiteral("server.key"));
    QVERIFY(MakeTestCertificate(certificate, key));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(readWebFile(certificate)));
    tls.setPrivateKey(QSslKey(readWebFile(key), QSsl::Ec));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server = std::make_unique<HttpTestServer>(&portal, tls);
    online::SessionGeneratorSettings().CAFile = certificate;
}

void OnlineWebViewTest::pageLoadsWithTheSessionCookie()
{
    auto *view = new TMemberWebView(nullptr);
    const th::FormGuard guard(view);
    view->show();
    // The page is loaded here, not from the ENDPOINT row the window's timer would read.
    view->Timer1->stop();
    QVERIFY2(view->Browser->isLoaded(), qPrintable(view->Browser->errorString()));
    QSignalSpy loaded(view->Browser, &th::BrowserView::loadFinished);
    const QString base = m_server->url(QStringLiteral("/portal/"));
    view->AddAllowedPath(QStringLiteral("pay/dues"));
    view->LoadPageAsMember(base, QStringLiteral("/pay/dues"), true, QStringLiteral("key-7"), 901,
                           QStringLiteral("YVQ DUES"));
    if (!loaded.wait(60000))
        QSKIP("The embedded browser did not start on this display; run it under xvfb-run.");
    QVERIFY(loaded.first().first().toBool());
    QCOMPARE(view->Browser->url().path(), QStringLiteral("/portal/pay/dues"));
    QByteArray cookie;
    for (const TestRequest &request : m_server->requests()) {
        if (request.path == "/portal/pay/dues")
            cookie = request.header("Cookie");
    }
    QVERIFY2(cookie.contains("ZBV_SESSION_ID=SID-42"), cookie.constData());
    QVERIFY2(cookie.contains("UserRole=6"), cookie.constData());
    if (!qEnvironmentVariable("TH_SCREENSHOT_DIR").isEmpty()) {
        QTest::qWait(500);
        view->grab().save(qEnvironmentVariable("TH_SCREENSHOT_DIR") +
                          QStringLiteral("/member-web-view.png"));
    }

    // A link off the allowed page is refused: the browser stays and the portal is not asked.
    loaded.clear();
    view->Browser->runJavaScript(QStringLiteral("document.getElementById('away').click()"));
    loaded.wait(10000);
    QCOMPARE(view->Browser->url().path(), QStringLiteral("/portal/pay/dues"));
    for (const TestRequest &request : m_server->requests())
        QVERIFY(request.path != "/portal/admin");
}

void OnlineWebViewTest::demoOfficeWithoutPortalSaysSo()
{
    const testsupport::TestDatabase db(testsupport::TestDatabase::Where::Embedded, true, 20);
    const facadetest::Connected connected(db, framework::MainDatabaseName);
    QCOMPARE(db.queryRows(QStringLiteral("SELECT COUNT(*) FROM ENDPOINT WHERE SERVICE = "
                                         "'MEMBER_DUES' AND INTERACTION_DATA IS NULL")),
             QList<QStringList>{{QStringLiteral("1")}});
    const QString notSetUp = member_web_view_messages::SPortalNotSetUp.arg("MEMBER_DUES");
    // The demo's row without an address, then no row at all: the same plain words, no error.
    for (const bool row : {true, false}) {
        if (!row)
            facadetest::run(db,
                            QStringLiteral("DELETE FROM ENDPOINT WHERE SERVICE = 'MEMBER_DUES'"));
        auto *view = new TMemberWebView(nullptr);
        const th::FormGuard guard(view);
        view->Service = QStringLiteral("MEMBER_DUES");
        view->AppType = QStringLiteral("YVQ DUES");
        view->MemberTableId = 1;
        view->show();
        view->Timer1->stop();
        view->LoadPage();
        QVERIFY(view->NotSetUpLabel->isVisible());
        QCOMPARE(view->NotSetUpLabel->text(), notSetUp);
        QVERIFY(!view->Browser->isVisible());
        QVERIFY(view->BaseUrl().isEmpty());
    }
}

QTEST_MAIN(OnlineWebViewTest)
#include "tst_onl_webview.moc"
