// Leaving the program: File > Exit ends the message loop and frees the single-instance name, so
// that the next start runs instead of handing over to a copy without a window.

#include "controls/core/SingleInstanceGuard.h"
#include "framework/Formutil.h"
#include "framework/zbvOptions.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/Menus.h"
#include "shell/MAIN.h"
#include "shell/tests/MainWindowTestSupport.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QtTest>

// Runs the real main form inside Application->Run and clicks its Exit1 item from within the loop.
// Once Run has returned 0, the form must be destroyed and the instance guard, which is still alive
// as an object, must no longer listen. A second guard on the same socket and lock file then has to
// start as the first instance.
class MainWindowExitTest : public QObject
{
    Q_OBJECT

private slots:
    void exitEndsTheLoopAndFreesTheName();
};

void MainWindowExitTest::exitEndsTheLoopAndFreesTheName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    std::unique_ptr<TzbvOptions> options;
    mainwindowtest::setUp(dir.path(), options);
    RegisterMainWindowClasses();

    // Both guards share this socket and lock file, or the second start would succeed without
    // proving anything; the random part keeps parallel runs apart.
    const QString socket = QStringLiteral("th-exit-") + QUuid::createUuid().toString(QUuid::Id128);
    const QString lockFile = dir.filePath(QStringLiteral("guard.lock"));
    const auto guard = std::make_unique<TSingleInstanceGuard>(TSingleInstanceGuard::DefaultName(),
                                                              socket, lockFile);
    QCOMPARE(guard->Start(false), TSingleInstanceGuard::srFirstInstance);

    auto *form = new TMainForm();
    form->SetParams({QStringLiteral("tallyhall")});
    form->DoCreate();
    Application->SetMainForm(form);
    const QPointer<TMainForm> watched(form);
    bool exited = false;
    // A zero timer fires only when events are processed, so the click arrives once Run is turning
    // the loop.
    QTimer::singleShot(0, form, [form, &exited] {
        exited = true;
        form->Exit1->Click();
    });
    const int result = Application->Run();

    QVERIFY(exited);
    QCOMPARE(result, 0);
    QVERIFY(watched.isNull());
    QVERIFY(!guard->Listening());
    TSingleInstanceGuard next(TSingleInstanceGuard::DefaultName(), socket, lockFile);
    QCOMPARE(next.Start(false), TSingleInstanceGuard::srFirstInstance);
    next.Stop();

    // The form is already gone here, so the application drops its pointer before the remaining
    // forms are closed.
    Application->SetMainForm(nullptr);
    mainwindowtest::closeOpenForms();
    QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
    mainwindowtest::tearDown(options);
    TRegistry::SetStorageDirectory(QString());
}

QTEST_MAIN(MainWindowExitTest)
#include "tst_mainwindow_exit.moc"
