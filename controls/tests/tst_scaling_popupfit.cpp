// The question dialog on a 1280x800 screen: rows that fit show without any scroll bar; more rows
// than the screen holds scroll in the rows' box, with the window on the screen and its buttons in
// sight. The screen is an offscreen one of that size, so the test runs itself again as a child
// process with it.

#include "controls/frmValidatedPopup.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char *const PopupFitChild = "TH_POPUPFIT_CHILD";

} // namespace

class TestScalingPopupFit : public QObject
{
    Q_OBJECT

private slots:
    void rowsOnAnEightHundredPixelScreen_data();
    void rowsOnAnEightHundredPixelScreen();
};

void TestScalingPopupFit::rowsOnAnEightHundredPixelScreen_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("scrolls");
    // About as many rows as the letter choices have.
    QTest::newRow("ten rows fit") << 10 << false;
    QTest::newRow("forty rows do not") << 40 << true;
}

void TestScalingPopupFit::rowsOnAnEightHundredPixelScreen()
{
    QFETCH(int, rows);
    QFETCH(bool, scrolls);
    if (!qEnvironmentVariableIsSet(PopupFitChild)) {
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("screen.json"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"screens\": [{\"name\": \"laptop\", \"x\": 0, \"y\": 0, \"width\": 1280, "
                   "\"height\": 800, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}");
        file.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(PopupFitChild), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=") + config);
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("tst_scaling_popupfit"),
                     QStringLiteral("rowsOnAnEightHundredPixelScreen:") +
                         QString::fromLatin1(QTest::currentDataTag())});
        QVERIFY(child.waitForStarted());
        child.waitForFinished(-1);
        const QString output = QString::fromUtf8(child.readAll());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("PASS   : TestScalingPopupFit::"
                                                "rowsOnAnEightHundredPixelScreen(")),
                 qPrintable(output));
        return;
    }

    QScreen *screen = QGuiApplication::primaryScreen();
    QCOMPARE(screen->availableGeometry().height(), 800);
    auto *home = TForm::Create<TForm>(nullptr);
    auto *popup = TForm::Create<TfrmValidatedPopup>(nullptr);
    popup->SetCaption(QStringLiteral("Letter Choices"));
    for (int i = 0; i < rows; ++i) {
        auto *check = new TCheckBox(home);
        check->SetCaption(QStringLiteral("Choice %1").arg(i + 1));
        check->resize(200, 21);
        popup->AddCheckBox(check);
    }
    // What the shown window looks like, read while it is up and checked once it is closed.
    bool shown = false, wrapped = true, onScreen = false, vertical = false, horizontal = true,
         okInSight = false;
    QTimer::singleShot(0, qApp, [&] {
        QCoreApplication::processEvents();
        shown = popup->isVisible();
        wrapped = popup->findChild<QScrollArea *>(QStringLiteral("FormScrollArea")) != nullptr;
        onScreen = screen->availableGeometry().contains(popup->frameGeometry());
        vertical = popup->MainScrollBox->verticalScrollBar()->isVisible();
        horizontal = popup->MainScrollBox->horizontalScrollBar()->isVisible();
        const QRect ok(popup->btnOK->mapTo(popup, QPoint(0, 0)), popup->btnOK->size());
        okInSight = popup->rect().contains(ok);
        popup->SetModalResult(mrCancel);
    });
    popup->ShowModal();
    QVERIFY(shown);
    // The window keeps its rows in its own box; it is never wrapped in a scrolled area.
    QVERIFY(!wrapped);
    QVERIFY2(onScreen,
             qPrintable(QStringLiteral("%1x%2").arg(popup->width()).arg(popup->height())));
    QCOMPARE(vertical, scrolls);
    QVERIFY(!horizontal);
    QVERIFY(okInSight);
    popup->Free();
    home->Free();
}

QTEST_MAIN(TestScalingPopupFit)
#include "tst_scaling_popupfit.moc"
