// The screen magnifier: zoom and size limits, where the lens goes near the work area's edges,
// the settings round trip, the menu it adds, and following the pointer only over this
// program's windows without ever taking focus or clicks.

#include "platform/core/Registry.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/ui/Menus.h"
#include "shell/core/MagnifierRules.h"
#include "shell/tools/YvqMagnifier.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace magnifier;

// Checks the magnifier in two layers: plain functions that clamp values, place the lens and store
// settings, and the widget that uses them. The table-driven tests feed numbers through ClampZoom,
// ClampSize and LensGeometry, and the later ones click menu items or replace the widget's probes
// so that no real pointer is needed. Settings go through one registry directory shared by the
// whole run, so the two tests that save them use different program paths to stay apart. The
// directory is set before the first test and released after the last.
class MagnifierTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void clamps_data();
    void clamps();
    void position_data();
    void position();
    void settingsRoundTripAndClampOnRead();
    void menuStepsAndLimits();
    void followsOnlyOwnWindows();

private:
    QTemporaryDir m_settings;
};

void MagnifierTest::initTestCase()
{
    // When this fails in initTestCase, Qt Test runs none of the test functions, so no settings are
    // written anywhere else.
    QVERIFY(m_settings.isValid());
    TRegistry::SetStorageDirectory(m_settings.path());
}

void MagnifierTest::cleanupTestCase()
{
    TRegistry::SetStorageDirectory(QString());
}

void MagnifierTest::clamps_data()
{
    QTest::addColumn<int>("zoomIn");
    QTest::addColumn<int>("zoomOut");
    QTest::addColumn<int>("sizeIn");
    QTest::addColumn<int>("sizeOut");
    QTest::newRow("inside") << 250 << 250 << 125 << 125;
    QTest::newRow("limits") << 400 << 400 << 50 << 50;
    QTest::newRow("below") << 100 << 150 << 10 << 50;
    // The limits are 150 to 400 for zoom and 50 to 300 for size; 301 lies one past the upper size
    // limit, so an off-by-one bound shows here.
    QTest::newRow("above") << 900 << 400 << 301 << 300;
}

void MagnifierTest::clamps()
{
    QFETCH(int, zoomIn);
    QFETCH(int, zoomOut);
    QFETCH(int, sizeIn);
    QFETCH(int, sizeOut);
    QCOMPARE(ClampZoom(zoomIn), zoomOut);
    QCOMPARE(ClampSize(sizeIn), sizeOut);
}

void MagnifierTest::position_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("sizePct");
    QTest::addColumn<int>("zoomPct");
    QTest::addColumn<QRect>("lens");
    QTest::addColumn<QRect>("capture");
    const int dpi = 96;
    // 360 x 180 lens, 180 x 90 captured at 200 %, gap 16: the lens starts 16 + 45 below.
    QTest::newRow("middle") << QPoint(500, 300) << dpi << 100 << 200 << QRect(320, 361, 360, 180)
                            << QRect(410, 255, 180, 90);
    // Centred on the pointer the lens would start at 10 - 180 = -170, so it is pushed to 0. The
    // captured area is not pushed: 10 - 90 = -80 keeps the pointer in its middle.
    QTest::newRow("left edge") << QPoint(10, 300) << dpi << 100 << 200 << QRect(0, 361, 360, 180)
                               << QRect(-80, 255, 180, 90);
    // 1015 - 180 = 835 would run past the right edge, so the lens stops at 1024 - 360 = 664, while
    // the capture stays centred at 1015 - 90 = 925.
    QTest::newRow("right edge") << QPoint(1015, 300) << dpi << 100 << 200
                                << QRect(664, 361, 360, 180) << QRect(925, 255, 180, 90);
    // 700 + 61 + 180 would pass the bottom (768): the lens goes 61 above the pointer.
    QTest::newRow("bottom") << QPoint(500, 700) << dpi << 100 << 200 << QRect(320, 459, 360, 180)
                            << QRect(410, 655, 180, 90);
    // 144 dpi, 150 %: 360*144/96 = 540 * 1.5 = 810 wide, 405 high; 400 % captures 202 x 101.
    QTest::newRow("high dpi") << QPoint(500, 100) << 144 << 150 << 400 << QRect(95, 174, 810, 405)
                              << QRect(399, 50, 202, 101);
}

void MagnifierTest::position()
{
    QFETCH(QPoint, pointer);
    QFETCH(int, dpi);
    QFETCH(int, sizePct);
    QFETCH(int, zoomPct);
    QFETCH(QRect, lens);
    QFETCH(QRect, capture);
    const TLensGeometry geometry =
        LensGeometry(pointer, dpi, sizePct, zoomPct, QRect(0, 0, 1024, 768));
    // In the high dpi row the top is 100 + 24 + 50 = 174: the gap has grown from 16 to 24 and half
    // of the 101 captured rows rounds down to 50.
    QCOMPARE(geometry.Lens, lens);
    QCOMPARE(geometry.Capture, capture);
}

void MagnifierTest::settingsRoundTripAndClampOnRead()
{
    const QString program = QStringLiteral("/opt/th/tallyhall");
    QCOMPARE(SettingsKey(program),
             QStringLiteral("Software\\ZBV\\Tallyhall\\tallyhall\\Magnifier"));
    // This load has to come before the first save under this program path, as it checks what a
    // missing key yields.
    TMagnifierSettings missing = LoadSettings(program);
    QCOMPARE(missing.On, false);
    QCOMPARE(missing.ZoomPct, DefaultZoomPct);
    QCOMPARE(missing.SizePct, DefaultSizePct);

    SaveSettings(program, {true, 300, 75});
    TMagnifierSettings read = LoadSettings(program);
    QCOMPARE(read.On, true);
    QCOMPARE(read.ZoomPct, 300);
    QCOMPARE(read.SizePct, 75);

    // Values edited out of range by hand come back inside the limits.
    {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        QVERIFY(registry.OpenKey(SettingsKey(program), false));
        // Written without SaveSettings, so the clamping seen below can only come from
        // LoadSettings: 1000 becomes 400 and 5 becomes 50.
        registry.WriteInteger(ZoomPctValue, 1000);
        registry.WriteInteger(SizePctValue, 5);
        registry.CloseKey();
    }
    read = LoadSettings(program);
    QCOMPARE(read.ZoomPct, MaxZoomPct);
    QCOMPARE(read.SizePct, MinSizePct);
}

void MagnifierTest::menuStepsAndLimits()
{
    SettableEnvironment environment;
    environment.setProgramFile(QStringLiteral("/opt/th/menutest"));
    SetEnvironmentService(&environment);
    QWidget owner;
    TMenu menu(&owner);
    auto *window = new TMenuItem(&owner);
    window->SetName(QStringLiteral("Window1"));
    window->SetCaption(QStringLiteral("&Window"));
    menu.Items()->Add(window);
    auto *tile = new TMenuItem(&owner);
    tile->SetCaption(QStringLiteral("Tile"));
    window->Add(tile);

    // The submenu and a separator are put in front of the existing item, which makes 1 + 2 = 3
    // entries and moves Tile to index 2.
    TYvqMagnifier *lens = InstallYvqMagnifier(&owner, window);
    QCOMPARE(window->Count(), 3);
    TMenuItem *sub = window->Items(0);
    QCOMPARE(sub->Caption(), SMagnifierCaption);
    QCOMPARE(window->Items(1)->Caption(), QStringLiteral("-"));
    QCOMPARE(window->Items(2), tile);
    QStringList captions;
    for (int i = 0; i < sub->Count(); ++i)
        captions << sub->Items(i)->Caption();
    QCOMPARE(captions, QStringList({SMagnifierOnCaption, SZoomInCaption, SZoomOutCaption,
                                    SLargerLensCaption, SSmallerLensCaption}));
    QCOMPARE(sub->Items(0)->ShortCut(), QKeySequence(QStringLiteral("Ctrl+Shift+M")));
    QCOMPARE(sub->Items(3)->ShortCut(), QKeySequence(QStringLiteral("Ctrl+Shift+PgUp")));
    QVERIFY(!lens->IsOn());

    // Zoom In while off switches the lens on, checks the item and saves.
    sub->Items(1)->Click();
    QVERIFY(lens->IsOn());
    QVERIFY(sub->Items(0)->Checked());
    QVERIFY(lens->HelpShown());
    QCOMPARE(lens->ZoomPct(), 250);
    TMagnifierSettings saved = LoadSettings(environment.programFile());
    QVERIFY(saved.On);
    QCOMPARE(saved.ZoomPct, 250);

    // From 250 in steps of 50 the third click reaches 400; the remaining two must leave it there.
    for (int i = 0; i < 5; ++i)
        sub->Items(1)->Click();
    QCOMPARE(lens->ZoomPct(), MaxZoomPct);
    for (int i = 0; i < 3; ++i)
        sub->Items(4)->Click();
    QCOMPARE(lens->SizePct(), MinSizePct);
    saved = LoadSettings(environment.programFile());
    QCOMPARE(saved.ZoomPct, MaxZoomPct);
    QCOMPARE(saved.SizePct, MinSizePct);

    sub->Items(0)->Click();
    QVERIFY(!lens->IsOn());
    QVERIFY(!sub->Items(0)->Checked());
    QVERIFY(!LoadSettings(environment.programFile()).On);

    // Saved on: the next start switches the lens on with the saved zoom and size.
    SaveSettings(environment.programFile(), {true, 350, 200});
    QWidget secondOwner;
    // A null menu is accepted: the lens is still made and takes up its saved state.
    TYvqMagnifier *second = InstallYvqMagnifier(&secondOwner, nullptr);
    QVERIFY(second->IsOn());
    QCOMPARE(second->ZoomPct(), 350);
    QCOMPARE(second->SizePct(), 200);
    second->SwitchOff();
    // The service points at a local object, so it is cleared before that object goes out of scope.
    SetEnvironmentService(nullptr);
}

void MagnifierTest::followsOnlyOwnWindows()
{
    QWidget window;
    window.setGeometry(0, 0, 400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    TYvqMagnifier lens;
    QVERIFY(lens.testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(lens.testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(lens.windowFlags().testFlag(Qt::WindowTransparentForInput));
    QVERIFY(lens.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QCOMPARE(lens.focusPolicy(), Qt::NoFocus);

    // The probes capture these variables by reference, so changing one is enough to alter what the
    // next UpdateLens call sees.
    QPoint pointer(100, 100);
    bool ownWindow = true;
    bool active = true;
    lens.Probes().PointerPos = [&] { return std::optional<QPoint>(pointer); };
    lens.Probes().OwnWindowAt = [&](QPoint) { return ownWindow ? &window : nullptr; };
    lens.Probes().ApplicationActive = [&] { return active; };
    lens.Probes().Monitor = [](QPoint) {
        return std::pair<int, QRect>(96, QRect(0, 0, 1024, 768));
    };

    lens.UpdateLens();
    QVERIFY(lens.isVisible());
    // Same rules as in position_data: 100 - 180 is pushed to 0, and 100 + 16 + 45 gives 161.
    QCOMPARE(lens.geometry(), QRect(0, 161, 360, 180));
    QCOMPARE(lens.Buffer().size(), QSize(180, 90));
    QVERIFY(QApplication::focusWidget() != &lens);

    ownWindow = false;
    lens.UpdateLens();
    QVERIFY(!lens.isVisible());
    ownWindow = true;
    lens.UpdateLens();
    QVERIFY(lens.isVisible());
    active = false;
    lens.UpdateLens();
    QVERIFY(!lens.isVisible());

    // An unreadable pointer leaves the lens as it is.
    active = true;
    // The previous step hid the lens, so it is brought back first; otherwise the check after the
    // unreadable pointer would prove nothing.
    lens.UpdateLens();
    lens.Probes().PointerPos = [] { return std::optional<QPoint>(); };
    lens.UpdateLens();
    QVERIFY(lens.isVisible());
    lens.SwitchOff();
    QVERIFY(!lens.isVisible());
}

QTEST_MAIN(MagnifierTest)
#include "tst_magnifier.moc"
