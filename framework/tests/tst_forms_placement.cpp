// Placement arithmetic of the form utility and the rows it keeps in the workstation settings.

#include "framework/core/FormPlacement.h"
#include "framework/core/FormRegistry.h"
#include "framework/core/Ini.h"
#include "platform/core/Registry.h"
#include "platform/core/SettableEnvironment.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace framework;

namespace {
// Scale function that changes nothing, so the expected bounds follow from the margins and minimum
// sizes as they stand.
int identity(int value)
{
    return value;
}
// The primary monitor is 1080 high; the work area leaves out the lowest 40 pixels.
const QRect kWorkArea(0, 0, 1920, 1040);
} // namespace

// The first tests feed plain numbers to the placement functions and compare rectangles, with no
// form involved. The last two write rows through a real TINIForm, which the Settings struct sets
// up on a temporary folder.
class FormsPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void packing_data();
    void packing();
    void restoredBounds_data();
    void restoredBounds();
    void mdiChildKeptInsideClientArea();
    void mainForm_data();
    void mainForm();
    void savedRowKeepsNegativeEdgeOnlyInPlainBounds();
    void registrationRowCountsAndDefaults();
};

void FormsPlacementTest::packing_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("plain") << 100 << 50 << QPoint(100, 50);
    QTest::newRow("negative edges stored as 0") << -20 << -3 << QPoint(0, 0);
    // 40000 does not fit a signed 16-bit half; read back as signed it would come out as 40000 -
    // 65536 = -25536.
    QTest::newRow("left above 32767 reads back unsigned") << 40000 << 5 << QPoint(40000, 5);
}

void FormsPlacementTest::packing()
{
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(QPoint, position);
    QCOMPARE(UnpackFormPosition(PackFormPosition(left, top)), position);
    // Height goes in first, while the QSize that comes back has the width first: 500 and 700
    // become 700 x 500.
    QCOMPARE(UnpackFormSize(PackFormSize(500, 700)), QSize(700, 500));
    // Left fills the upper 16 bits and top the lower ones, so 1 and 2 give 65538.
    QCOMPARE(PackFormPosition(1, 2), (1 << 16) | 2);
}

void FormsPlacementTest::restoredBounds_data()
{
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<int>("savedDPI");
    QTest::addColumn<int>("savedZoom");
    QTest::addColumn<int>("currentDPI");
    QTest::addColumn<int>("currentZoom");
    QTest::addColumn<QRect>("expected");

    const QRect saved(100, 50, 700, 500);
    // The designed 600 x 400 at (30, 40) keeps its corner and grows to the minimum of 640 x 480.
    QTest::newRow("zeros keep the designed bounds, then 640 x 480 at least")
        << QRect() << 96 << 100 << 96 << 100 << QRect(30, 40, 640, 480);
    QTest::newRow("same density and zoom") << saved << 96 << 100 << 96 << 100 << saved;
    // 144 / 96 = 1.5 applies to the position as well as the size: 100 to 150, 50 to 75, 700 to
    // 1050 and 500 to 750.
    QTest::newRow("96 to 144 pixels per inch")
        << saved << 96 << 100 << 144 << 100 << QRect(150, 75, 1050, 750);
    QTest::newRow("zoom 100 to 150")
        << saved << 96 << 100 << 96 << 150 << QRect(150, 75, 1050, 750);
    QTest::newRow("stored 0 density and zoom read as 96 and 100")
        << saved << 0 << 0 << 96 << 100 << saved;
    // At 1.25, 10 gives 12.5 and goes down to 12, while 30 gives 37.5 and goes up to 38. Rounding
    // halves upward would give 13 for the first.
    QTest::newRow("halves go to the even neighbour")
        << QRect(10, 30, 700, 500) << 96 << 100 << 96 << 125 << QRect(12, 38, 875, 625);
    // Left 3000 lies beyond the 1920 wide area. The form comes back to left 5 with width 1915, so
    // its right edge meets 1920; top and height stay.
    QTest::newRow("monitor gone: back inside the work area")
        << QRect(3000, 50, 700, 500) << 96 << 100 << 96 << 100 << QRect(5, 50, 1915, 500);
    // Height 1200 exceeds 1040, so top becomes 5 and height 1035, which ends at 1040; left and
    // width stay.
    QTest::newRow("taller than the work area")
        << QRect(100, 50, 700, 1200) << 96 << 100 << 96 << 100 << QRect(100, 5, 700, 1035);
}

void FormsPlacementTest::restoredBounds()
{
    QFETCH(QRect, saved);
    QFETCH(int, savedDPI);
    QFETCH(int, savedZoom);
    QFETCH(int, currentDPI);
    QFETCH(int, currentZoom);
    QFETCH(QRect, expected);

    RestoreInput input;
    // A null rectangle stands for a form without a saved row: the packed values keep their
    // defaults and the designed bounds count.
    if (!saved.isNull()) {
        input.packedPosition = PackFormPosition(saved.x(), saved.y());
        input.packedSize = PackFormSize(saved.height(), saved.width());
    }
    input.savedDPI = savedDPI;
    input.savedZoom = savedZoom;
    input.currentDPI = currentDPI;
    input.currentZoom = currentZoom;
    input.current = QRect(30, 40, 600, 400);
    input.mainWorkArea = kWorkArea;
    input.mainClientSize = QSize(1900, 900);
    QCOMPARE(RestoredFormBounds(input, identity), expected);
}

void FormsPlacementTest::mdiChildKeptInsideClientArea()
{
    RestoreInput input;
    input.packedPosition = PackFormPosition(900, 650);
    input.packedSize = PackFormSize(300, 700);
    input.mdiChild = true;
    input.mdiClientSize = QSize(1000, 700);
    // Usable area 990 x 660: the form is pulled back in, then raised to the 480 floor.
    QCOMPARE(RestoredFormBounds(input, identity), QRect(290, 360, 700, 480));
    // Nothing saved: the designed 800 x 600 (scaled) limited to the usable area.
    RestoreInput unsaved;
    unsaved.mdiChild = true;
    unsaved.mdiClientSize = QSize(1000, 700);
    // The margins pass through the scale function too: 10 and 40 double to 20 and 80, which leaves
    // 1000 - 20 = 980 by 700 - 80 = 620. The doubled 1600 x 1200 is cut down to that.
    const QRect bounds = RestoredFormBounds(unsaved, [](int v) { return v * 2; });
    QCOMPARE(bounds.size(), QSize(980, 620));
}

void FormsPlacementTest::mainForm_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<int>("monitor");
    QTest::addColumn<bool>("expectMaximized");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("larger than the work area: shrunk and centred")
        << int(mfmSavedOneMonitor) << true << false << QRect(10, 10, 3000, 2000) << 0 << false
        << kWorkArea;
    // The saved rectangle is the second monitor less one pixel on each side. The normal bounds
    // keep its corner but take the 800 x 600 passed in as the current size.
    QTest::newRow("maximised on the second monitor stays there")
        << int(mfmSavedOneMonitor) << true << true << QRect(1921, 1, 1278, 1022) << 1 << true
        << QRect(1921, 1, 800, 600);
    // The mode outweighs the row, which names the second monitor and is not maximised. The normal
    // bounds are two thirds of 1920 x 1040, that is 1280 x 693, centred at (320, 174), with 173.5
    // rounded up to 174.
    QTest::newRow("without saving: maximised on the primary monitor")
        << int(mfmPrimaryMonitorMaximized) << true << false << QRect(1921, 1, 1278, 1022) << 0
        << true << QRect(320, 174, 1280, 693);
    QTest::newRow("no row: two thirds, centred, not maximised")
        << int(mfmSavedCanOverlap) << false << false << QRect() << 0 << false
        << QRect(320, 174, 1280, 693);
    QTest::newRow("large: the whole work area")
        << int(mfmPrimaryMonitorLarge) << false << false << QRect() << 0 << false << kWorkArea;
}

void FormsPlacementTest::mainForm()
{
    QFETCH(int, mode);
    QFETCH(bool, present);
    QFETCH(bool, maximized);
    QFETCH(QRect, saved);
    QFETCH(int, monitor);
    QFETCH(bool, expectMaximized);
    QFETCH(QRect, expected);

    // The second monitor begins at x = 1920, where the first ends, so a saved left edge of 1921
    // belongs to it.
    const QList<MonitorInfo> monitors = {
        {QRect(0, 0, 1920, 1080), kWorkArea, 96, true},
        {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 984), 96, false},
    };
    MainFormRow row;
    row.present = present;
    row.maximized = maximized;
    row.left = saved.x();
    row.top = saved.y();
    row.width = saved.width();
    row.height = saved.height();
    const MainFormPlacement placement =
        PlaceMainForm(TMainFormMode(mode), row, monitors, QRect(0, 0, 800, 600), 100);
    QCOMPARE(placement.monitor, monitor);
    QCOMPARE(placement.maximized, expectMaximized);
    QCOMPARE(placement.bounds, expected);
    // Among the data rows this is true only for the one maximised on the second monitor.
    QCOMPARE(placement.rescaleToMonitor, mode == mfmSavedOneMonitor && monitor == 1);
}

namespace {
/// Workstation settings on a registry folder of the test's own.
struct Settings
{
    // The order of the members matters: scope refers to environment and so comes after it, and the
    // folder, declared first, is removed last.
    QTemporaryDir dir;
    SettableEnvironment environment;
    EnvironmentScope scope{environment};
    // A pointer, because the settings may be created only after the constructor body has set the
    // storage folder and the program file.
    std::unique_ptr<TINIForm> ini;

    Settings()
    {
        TRegistry::SetStorageDirectory(dir.path());
        environment.setProgramFile(dir.filePath(QStringLiteral("tallyhall")));
        ini = std::make_unique<TINIForm>();
    }
    ~Settings()
    {
        // The settings go while their storage folder is still set, and the registry lets go of the
        // folder before it is removed.
        ini.reset();
        TRegistry::SetStorageDirectory(QString());
    }
};
} // namespace

void FormsPlacementTest::savedRowKeepsNegativeEdgeOnlyInPlainBounds()
{
    Settings s;
    TINIForm &ini = *s.ini;
    const int count = ini.FormCount();
    SavedFormPlacement placement;
    placement.bounds = QRect(-15, 20, 700, 500);
    placement.zoom = 125;
    placement.pixelsPerInch = 120;
    SaveFormRow(ini, QStringLiteral("TSampleForm"), placement);

    const int row = FindFormRow(ini, QStringLiteral("TSampleForm"));
    QCOMPARE(row, 0);
    // Rows are found by exact class name, including upper and lower case.
    QCOMPARE(FindFormRow(ini, QStringLiteral("TSAMPLEFORM")), -1);
    // The packed position cannot hold -15 and stores 0; the plain left column beside it keeps the
    // true edge.
    QCOMPARE(ini.FormPositions()[row], QString::number(PackFormPosition(0, 20)));
    QCOMPARE(ini.FormLeft()[row], QStringLiteral("-15"));
    QCOMPARE(ini.FormSizes()[row], QString::number(PackFormSize(500, 700)));
    QCOMPARE(ini.FormTags()[row], QStringLiteral("125"));
    QCOMPARE(ini.FormPixelsPerInch()[row], QStringLiteral("120"));
    QCOMPARE(ini.FormOpenList()[row], QStringLiteral("False"));
    // Saving a placement adds a row to the lists but leaves the form count alone; registering a
    // form raises it.
    QCOMPARE(ini.FormCount(), count);

    // Overwriting keeps the open flag and adds no row.
    ini.FormOpenList().SetStrings(row, QStringLiteral("True"));
    placement.bounds = QRect(10, 20, 800, 600);
    SaveFormRow(ini, QStringLiteral("TSampleForm"), placement);
    QCOMPARE(ini.FormList().Count(), 1);
    QCOMPARE(ini.FormOpenList()[row], QStringLiteral("True"));
    QCOMPARE(ini.FormWidth()[row], QStringLiteral("800"));
}

void FormsPlacementTest::registrationRowCountsAndDefaults()
{
    Settings s;
    TINIForm &ini = *s.ini;
    // The count starts at -1, so one registered form makes it 0, not 1.
    QCOMPARE(ini.FormCount(), -1);
    const int row = AppendRegisteredFormRow(ini, QStringLiteral("TMemberForm"));
    QCOMPARE(ini.FormCount(), 0);
    QCOMPARE(ini.FormTags()[row], QStringLiteral("100"));
    QCOMPARE(ini.FormPixelsPerInch()[row], QStringLiteral("96"));
    QCOMPARE(ini.FormPositions()[row], QStringLiteral("0"));
    QCOMPARE(ini.FormMaximizes()[row], QStringLiteral("0"));

    SavedFormPlacement main;
    main.maximized = true;
    // For a maximised main form the row takes the monitor bounds drawn in by one pixel: 1920 + 1 =
    // 1921, 0 + 1 = 1, 1280 - 2 = 1278 and 1024 - 2 = 1022. The work area height of 984 in the
    // plain bounds is not used.
    main.monitorBounds = QRect(1920, 0, 1280, 1024);
    main.bounds = QRect(1920, 0, 1280, 984);
    SaveMainFormRow(ini, QStringLiteral("TMainForm"), main);
    const int mainRow = FindFormRow(ini, QStringLiteral("TMainForm"));
    QCOMPARE(ini.FormLeft()[mainRow], QStringLiteral("1921"));
    QCOMPARE(ini.FormTop()[mainRow], QStringLiteral("1"));
    QCOMPARE(ini.FormWidth()[mainRow], QStringLiteral("1278"));
    QCOMPARE(ini.FormHeight()[mainRow], QStringLiteral("1022"));
    QCOMPARE(ini.FormSizes()[mainRow], QStringLiteral("0"));
}

// Rectangles and settings need no window, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(FormsPlacementTest)
#include "tst_forms_placement.moc"
