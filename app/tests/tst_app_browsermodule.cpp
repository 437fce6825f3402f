// The program does not link the embedded browser's engine: the dynamic loader maps none of Qt
// WebEngine's libraries for it (they cost every start-up 40-60 ms before main()). The module
// is built beside the program, where the program looks first, and loads from there. A module
// that cannot be loaded leaves the web windows saying why instead of failing.

#include "LinkedLibraries.h"
#include "documents/SharePointLoginDlg.h"
#include "online/MemberWebView.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/browser/BrowserView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class AppBrowserModuleTest : public QObject
{
    Q_OBJECT

public:
    static void initMain() { th::PrepareEmbeddedBrowser(); }

private slots:
    void initTestCase();
    void programMapsNoBrowserEngine();
    // Before any view of this process has loaded the real module (it stays loaded).
    void unloadableModuleIsSaid();
    void moduleLoadsFromTheProgramFolder();

private:
    QString m_program;
};

void AppBrowserModuleTest::initTestCase()
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    m_program = apptest::builtProgram();
    QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));
}

void AppBrowserModuleTest::programMapsNoBrowserEngine()
{
    const QStringList program = apptest::linkedLibraries(m_program);
    // An answer that lists the window toolkit is a real one.
    QVERIFY2(!program.filter(QStringLiteral("libQt6Widgets")).isEmpty(),
             qPrintable(program.join(u'\n')));
    const QStringList engine = program.filter(QStringLiteral("webengine"), Qt::CaseInsensitive);
    QVERIFY2(engine.isEmpty(), qPrintable(engine.join(u'\n')));
    qInfo("the program maps %d libraries", int(program.size()));
    // The same look finds the engine where it is linked: the module.
    const QString module = QFileInfo(m_program).dir().filePath(th::BrowserModuleFileName());
    QVERIFY(!apptest::linkedLibraries(module)
                 .filter(QStringLiteral("libQt6WebEngineCore"), Qt::CaseInsensitive)
                 .isEmpty());
}

void AppBrowserModuleTest::unloadableModuleIsSaid()
{
    QTemporaryDir folder;
    QFile damaged(folder.filePath(th::BrowserModuleFileName()));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a library");
    damaged.close();
    SettableEnvironment environment;
    environment.setProgramFile(folder.filePath(QStringLiteral("tallyhall")));
    const EnvironmentScope scope(environment);

    // The member web view shows the loader's reason in the browser's place and asks nothing:
    // without a database its page load would throw.
    auto *view = new TMemberWebView(nullptr);
    const th::FormGuard viewGuard(view);
    view->show();
    view->Timer1->stop();
    QVERIFY(!view->Browser->isLoaded());
    QVERIFY2(view->Browser->errorString().contains(damaged.fileName()),
             qPrintable(view->Browser->errorString()));
    auto *label = view->Browser->findChild<QLabel *>(QStringLiteral("BrowserErrorLabel"));
    QVERIFY(label && label->isVisible());
    QCOMPARE(label->text(),
             th::browser_view_messages::SBrowserNotLoaded.arg(view->Browser->errorString()));
    view->LoadPage();
    QVERIFY(view->Browser->url().isEmpty());

    // The sign-in says so on its status line at its first attempt.
    auto *dialog = TForm::Create<TSharePointLoginDlg>(nullptr);
    const th::FormGuard dialogGuard(dialog);
    dialog->show();
    QTRY_COMPARE(dialog->StatusLabel->Caption(),
                 QStringLiteral("Could not start the embedded browser: ") +
                     dialog->Browser->errorString());
}

void AppBrowserModuleTest::moduleLoadsFromTheProgramFolder()
{
    const QString folder = QFileInfo(m_program).absolutePath();
    const QString module = QDir(folder).filePath(th::BrowserModuleFileName());
    QVERIFY2(QFileInfo::exists(module), qPrintable(module));
    QCOMPARE(th::BrowserModuleSearchPath(folder).value(0), module);
    SettableEnvironment environment;
    environment.setProgramFile(m_program);
    const EnvironmentScope scope(environment);
    th::BrowserView view(true);
    QVERIFY2(view.isLoaded(), qPrintable(view.errorString()));
    QVERIFY(!view.findChild<QLabel *>(QStringLiteral("BrowserErrorLabel")));
}

QTEST_MAIN(AppBrowserModuleTest)
#include "tst_app_browsermodule.moc"
