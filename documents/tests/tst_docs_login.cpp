// The whole sign-in inside the embedded browser: the dialog loads the mock identity platform's
// page over HTTPS (its test-made certificate named as the site's own), the page sends the
// browser to the redirect address, the dialog catches it before it loads, checks the state and
// exchanges the code for a token. The browser is the module the program loads; not loading it is
// a failure. Qt WebEngine runs without its sandbox here (tests may run as root); when the browser
// cannot start on this display the test says so and skips. The code's
// exchange with a slow token endpoint waits off the window's thread, and Cancel stops it.
#include "controls/frmProgress.h"
#include "documents/SharePointLoginDlg.h"
#include "documents/core/SharePointAuthSession.h"
#include "documents/tests/SharePointMock.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/browser/BrowserView.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

using namespace sharepoint;
using namespace sharepointmock;

#if defined(__SANITIZE_ADDRESS__)
// The embedded browser's own library frees some objects with a size that differs from the one it
// allocated; that is inside the installed library, not this program. Options given in
// ASAN_OPTIONS still apply on top of this.
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif

class DocsLoginTest : public QObject
{
    Q_OBJECT

public:
    static void initMain() { th::PrepareEmbeddedBrowser(); }

private slots:
    void initTestCase();
    void signInThroughTheBrowser();
    void untrustedPageRefused();
    void slowTokenAnswerKeepsTheWindowTurning_data();
    void slowTokenAnswerKeepsTheWindowTurning();
};

void DocsLoginTest::initTestCase()
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    InstallSharePointLogin();
}

void DocsLoginTest::signInThroughTheBrowser()
{
    Mock mock;
    TSharePointAuthSession::Clear();
    QStringList statuses;
    bool gaveUp = false;
    // Watches the dialog while it runs modally; Cancel after a minute ends a browser that
    // never got going.
    QTimer watch;
    int ticks = 0;
    connect(&watch, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<TSharePointLoginDlg *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        const QString status = dialog->StatusLabel->Caption();
        if (statuses.isEmpty() || statuses.last() != status)
            statuses << status;
        if (++ticks > 600) {
            gaveUp = true;
            dialog->SetModalResult(mrCancel);
        }
    });
    watch.start(100);
    const bool signedIn = TSharePointAuthSession::ForceInteractiveLogin(nullptr);
    watch.stop();
    if (gaveUp && mock.server().requests().isEmpty())
        QSKIP(qPrintable(QStringLiteral("The embedded browser did not start on this display "
                                        "(QT_QPA_PLATFORM=%1); run it under xvfb-run with "
                                        "QT_QPA_PLATFORM=xcb. Statuses: %2")
                             .arg(qEnvironmentVariable("QT_QPA_PLATFORM"),
                                  statuses.join(QLatin1String(" | ")))));
    QVERIFY2(signedIn, qPrintable(statuses.join(QLatin1String(" | "))));
    QCOMPARE(TSharePointAuthSession::AccessToken(), QString::fromLatin1(SAccessToken));
    // The browser asked for the sign-in page and never loaded the redirect address.
    QStringList paths;
    for (const TestRequest &request : mock.server().requests())
        paths << QString::fromLatin1(request.path).section(u'?', 0, 0);
    QVERIFY2(paths.contains(QStringLiteral("/tenant-1/oauth2/v2.0/authorize")),
             qPrintable(paths.join(u' ')));
    QVERIFY(!paths.contains(QStringLiteral("/signed-in")));
    QVERIFY(mock.LastTokenBody.contains("code=code-1"));
    QVERIFY(mock.LastTokenBody.contains("code_verifier="));
}

void DocsLoginTest::untrustedPageRefused()
{
    Mock mock(false);
    TSharePointAuthSession::Clear();
    auto *dialog = TForm::Create<TSharePointLoginDlg>(nullptr);
    const th::FormGuard guard(dialog);
    QVERIFY2(dialog->Browser->isLoaded(), qPrintable(dialog->Browser->errorString()));
    QSignalSpy loaded(dialog->Browser, &th::BrowserView::loadFinished);
    dialog->show();
    if (!loaded.wait(60000))
        QSKIP("The embedded browser did not start on this display; run it under xvfb-run.");
    QCOMPARE(loaded.first().first().toBool(), false);
    QVERIFY(!TSharePointAuthSession::IsTokenValid());
    QVERIFY(mock.LastTokenBody.isEmpty());
}

void DocsLoginTest::slowTokenAnswerKeepsTheWindowTurning_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("answered") << false;
    QTest::newRow("cancelled") << true;
}

/// A token endpoint that answers 1.5 s late. The browser is left out: the redirect is handed to
/// the dialog as the browser hands it. While the code is exchanged a 100 ms timer of the
/// window's thread keeps firing; the answer signs in, or Cancel in the progress dialog stops
/// the request at once and the dialog says so.
void DocsLoginTest::slowTokenAnswerKeepsTheWindowTurning()
{
    QFETCH(bool, cancel);
    Mock mock;
    mock.DelayMs = 1500;
    TSharePointAuthSession::Clear();
    auto *dialog = TForm::Create<TSharePointLoginDlg>(nullptr);
    const th::FormGuard guard(dialog);
    if (auto *load = dialog->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        load->stop();
    int ticks = 0;
    bool cancelPressed = false;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
        ++ticks;
        if (!cancel || cancelPressed || ticks < 4)
            return;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *progress = qobject_cast<TfrmProgress *>(w);
                progress && progress->isVisible()) {
                QTest::mouseClick(progress->bbClose, Qt::LeftButton);
                cancelPressed = true;
            }
    });
    QElapsedTimer clock;
    clock.start();
    timer.start(100);
    QVERIFY(!dialog->NavigationStarting(QUrl(
        TSharePointConfig::RedirectURI + QStringLiteral("?code=code-1&state=") + dialog->State())));
    QCOMPARE(dialog->StatusLabel->Caption(), SFinishing);
    QTRY_VERIFY_WITH_TIMEOUT(
        dialog->ModalResult() == mrOk || dialog->StatusLabel->Caption() != SFinishing, 10000);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(ticks >= 3 && ticks * 200 >= elapsed,
             qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(elapsed)));
    if (cancel) {
        QVERIFY(cancelPressed);
        QVERIFY2(elapsed < 1200, qPrintable(QString::number(elapsed)));
        QCOMPARE(dialog->StatusLabel->Caption(), SSignInCancelled);
        QCOMPARE(dialog->ModalResult(), mrNone);
        QVERIFY(!TSharePointAuthSession::IsTokenValid());
    } else {
        QVERIFY2(elapsed >= 1500, qPrintable(QString::number(elapsed)));
        QCOMPARE(dialog->ModalResult(), mrOk);
        QCOMPARE(TSharePointAuthSession::AccessToken(), QString::fromLatin1(SAccessToken));
        QVERIFY(mock.LastTokenBody.contains("code=code-1"));
    }
}

QTEST_MAIN(DocsLoginTest)
#include "tst_docs_login.moc"
