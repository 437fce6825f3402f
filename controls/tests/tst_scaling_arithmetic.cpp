/*
 * Checks the pixel rounding and the DPI rules by assigning the global density variables directly
 * and comparing plain integers. init() puts those globals back to a 96 DPI baseline, so a test can
 * change them and leave them changed. The table-driven tests come in pairs: the _data function
 * fills named columns, and the function of the same name runs once for each row. No widget is
 * created, which is why the GUI-less main at the end is enough.
 */
#include "controls/core/DpiScaling.h"

#include <QtTest>

// The pixel arithmetic with the density injected: no screen is read.
class TestScalingArithmetic : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void scaleInteger_data();
    void scaleInteger();
    void roundDivHalvesToEven_data();
    void roundDivHalvesToEven();
    void specialAndReverse();
    void imageSize_data();
    void imageSize();
    void appWindowFonts();
    void setSpecialFontSize();
    void keepOnMonitor();
    void zoomSteps_data();
    void zoomSteps();
    void bitBtnGlyphRules_data();
    void bitBtnGlyphRules();
    void buttonImageDpi();
};

// Qt Test calls this before each test function and before each data row, so values left behind by
// one row cannot reach the next.
void TestScalingArithmetic::init()
{
    SetDPIVariablesUpdater(nullptr);
    DPIMode = dmWindows;
    AdditionalZoomPercent = 100;
    ImageMode = 0;
    // Equal densities make each ratio 1, so a test sees scaling only from the variable it changes
    // itself.
    ActualWindowsDPI = OriginalWindowsDPI = zbvPixelsPerInch = 96;
}

void TestScalingArithmetic::scaleInteger_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("beforeShow");
    // 100 * 144 / 96 = 150. The 120 percent has no effect in this mode, and the before-show
    // variant returns its input.
    QTest::newRow("144 windows") << int(dmWindows) << 144 << 120 << 100 << 150 << 100;
    // Density and percentage multiply: 100 * 1.5 * 1.2 = 180. The before-show variant applies the
    // density alone, which gives 150.
    QTest::newRow("144 additional 120") << int(dmAdditional) << 144 << 120 << 100 << 180 << 150;
    QTest::newRow("144 saved") << int(dmSaved) << 144 << 120 << 100 << 100 << 100;
    QTest::newRow("5 at 120 rounds down") << int(dmWindows) << 120 << 100 << 5 << 6 << 5;
    // 10 * 1.25 * 1.1 = 13.75 becomes 14. Before show it is 10 * 1.25 = 12.5, a tie that goes to
    // the even 12.
    QTest::newRow("10 at 120/110 rounds up") << int(dmAdditional) << 120 << 110 << 10 << 14 << 12;
    QTest::newRow("half to even 2.5") << int(dmWindows) << 120 << 100 << 2 << 2 << 2;
    QTest::newRow("half to even 3.5") << int(dmAdditional) << 96 << 50 << 7 << 4 << 7;
    // -5 * 0.5 = -2.5 goes to the even -2, so ties are not rounded away from zero.
    QTest::newRow("negative half") << int(dmAdditional) << 96 << 50 << -5 << -2 << -5;
}

void TestScalingArithmetic::scaleInteger()
{
    QFETCH(int, mode);
    QFETCH(int, dpi);
    QFETCH(int, percent);
    QFETCH(int, value);
    DPIMode = TzbvDPIMode(mode);
    ActualWindowsDPI = dpi;
    AdditionalZoomPercent = percent;
    // QTEST compares with the named column of the current row, so no QFETCH is needed for the
    // expected values.
    QTEST(ScaleInteger(value), "expected");
    QTEST(ScaleIntegerBeforeShow(value), "beforeShow");
}

void TestScalingArithmetic::roundDivHalvesToEven_data()
{
    QTest::addColumn<int>("num");
    QTest::addColumn<int>("den");
    QTest::addColumn<int>("expected");
    QTest::newRow("0.5") << 1 << 2 << 0;
    QTest::newRow("1.5") << 3 << 2 << 2;
    QTest::newRow("2.5") << 5 << 2 << 2;
    QTest::newRow("-0.5") << -1 << 2 << 0;
    QTest::newRow("-1.5") << -3 << 2 << -2;
    QTest::newRow("6.25") << 25 << 4 << 6;
    QTest::newRow("13.75") << 55 << 4 << 14;
    // 7 / -2 = -3.5 goes to the even -4; the sign may sit in either operand.
    QTest::newRow("negative denominator") << 7 << -2 << -4;
}

void TestScalingArithmetic::roundDivHalvesToEven()
{
    QFETCH(int, num);
    QFETCH(int, den);
    QFETCH(int, expected);
    QCOMPARE(RoundDiv(num, den), expected);
    // The floating-point version must agree with the integer one. The denominators are 2, 4 and
    // -2, so the quotients are exact in a double and a tie really is a tie.
    QCOMPARE(int(RoundHalfEven(double(num) / den)), expected);
}

void TestScalingArithmetic::specialAndReverse()
{
    // A zero divisor returns the value unchanged instead of dividing.
    QCOMPARE(ScaleIntegerSpecial(9, 150, 0), 9);
    QCOMPARE(ScaleIntegerSpecial(9, 150, 100), 14); // 13.5 to even
    QCOMPARE(ScaleIntegerSpecial(10, 96 * 100, 9600), 10);
    // With 144 pixels per inch the reverse is value * 96 / 144, so 150 gives 100 and 3 gives 2.
    // ZoomToDPI keeps 96 as its base all the same: 150 percent is 144, not 216.
    zbvPixelsPerInch = 144;
    QCOMPARE(ReverseScaleInteger(150), 100);
    QCOMPARE(ReverseScaleInteger(3), 2);
    QCOMPARE(ZoomToDPI(150), 144);
    QCOMPARE(ZoomToDPI(125), 120);
}

// The rows sit on both sides of each step. An image size holds until the density reaches the next
// step, so 143 still gives 16 pixels and 144 gives 24.
void TestScalingArithmetic::imageSize_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("pixels");
    QTest::newRow("96") << 96 << 16;
    QTest::newRow("143") << 143 << 16;
    QTest::newRow("144") << 144 << 24;
    QTest::newRow("191") << 191 << 24;
    QTest::newRow("192") << 192 << 32;
    QTest::newRow("287") << 287 << 32;
    QTest::newRow("288") << 288 << 48;
    QTest::newRow("383") << 383 << 48;
    QTest::newRow("384") << 384 << 64;
}

void TestScalingArithmetic::imageSize()
{
    QFETCH(int, dpi);
    QTEST(SizeFromImageSize(GetImageSize(dpi)), "pixels");
}

void TestScalingArithmetic::appWindowFonts()
{
    // The base size is 9: at 200 percent the other fonts get 18 while the menu font stops at 13.
    // At 150 percent the menu font is also 13, although 13.5 would round to 14.
    AdditionalZoomPercent = 200;
    AppWindowFontSizes sizes = AppWindowFontSizesFor(96);
    QCOMPARE(sizes.other, 18);
    QCOMPARE(sizes.menu, 13);
    AdditionalZoomPercent = 150;
    sizes = AppWindowFontSizesFor(96);
    QCOMPARE(sizes.other, 14); // 13.5 to even
    QCOMPARE(sizes.menu, 13);
    AdditionalZoomPercent = 100;
    QCOMPARE(AppWindowFontSizesFor(96).other, 9);
}

void TestScalingArithmetic::setSpecialFontSize()
{
    QCOMPARE(SetSpecialFontSize(12, 9), 9);
    OriginalWindowsDPI = 144;
    ActualWindowsDPI = 96;
    // The second argument is scaled by actual over original density: 9 * 96 / 144 = 6, and below 9
    // * 192 / 144 = 12.
    QCOMPARE(SetSpecialFontSize(12, 9), 6);
    ActualWindowsDPI = 192;
    QCOMPARE(SetSpecialFontSize(12, 9), 12);
    DPIMode = dmAdditional;
    ActualWindowsDPI = 96;
    // In this mode the first argument comes back as it is; the ratio would have given 6.
    QCOMPARE(SetSpecialFontSize(12, 9), 12);
}

void TestScalingArithmetic::keepOnMonitor()
{
    // Right edge past the monitor: left 5, five pixels narrower.
    controls::WindowBounds b = controls::KeepOnMonitor({300, 10, 1800, 600}, 1920, 1080);
    // 300 + 1800 = 2100 is past 1920, so the window moves to 5 and ends at 5 + 1795 = 1800. The
    // vertical extent, 10 + 600, fits and stays as it was.
    QCOMPARE(b.left, 5);
    QCOMPARE(b.width, 1795);
    QCOMPARE(b.top, 10);
    QCOMPARE(b.height, 600);
    // Fits: unchanged.
    b = controls::KeepOnMonitor({100, 100, 800, 600}, 1920, 1080);
    QCOMPARE(b.left, 100);
    QCOMPARE(b.width, 800);
    // Taller than the monitor: limited, then 5 less.
    b = controls::KeepOnMonitor({-20, 50, 400, 2000}, 1920, 1080);
    // The negative left edge becomes 0. The height is cut from 2000 to 1080 and then to 1075, so
    // with top 5 the window ends exactly at 1080.
    QCOMPARE(b.left, 0);
    QCOMPARE(b.top, 5);
    QCOMPARE(b.height, 1075);
}

void TestScalingArithmetic::zoomSteps_data()
{
    QTest::addColumn<int>("oldMode");
    QTest::addColumn<int>("newMode");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("scale");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // The tag holds the percentage already applied to the form. With tag 0 the step starts from
    // 100.
    QTest::newRow("windows to additional")
        << int(dmWindows) << int(dmAdditional) << 150 << 0 << true << 100 << 150;
    QTest::newRow("additional to windows")
        << int(dmAdditional) << int(dmWindows) << 150 << 150 << true << 150 << 100;
    QTest::newRow("additional same percent")
        << int(dmAdditional) << int(dmAdditional) << 150 << 150 << false << 150 << 100;
    QTest::newRow("additional new percent")
        << int(dmAdditional) << int(dmAdditional) << 125 << 150 << true << 150 << 125;
    QTest::newRow("to saved") << int(dmAdditional) << int(dmSaved) << 150 << 100 << false << 100
                              << 100;
    QTest::newRow("from saved") << int(dmSaved) << int(dmAdditional) << 150 << 100 << false << 100
                                << 100;
}

void TestScalingArithmetic::zoomSteps()
{
    QFETCH(int, oldMode);
    QFETCH(int, newMode);
    QFETCH(int, percent);
    QFETCH(int, tag);
    QFETCH(bool, scale);
    const controls::ZoomStep step =
        controls::ZoomStepFor(TzbvDPIMode(oldMode), TzbvDPIMode(newMode), percent, tag);
    QCOMPARE(step.scale, scale);
    // The from and to cells count only in rows that scale; in the other rows they are never
    // compared.
    if (scale) {
        QTEST(step.oldPercent, "from");
        QTEST(step.newPercent, "to");
    }
    QVERIFY(controls::IsZoomExemptClass("TFormUtility"));
    QVERIFY(!controls::IsZoomExemptClass("TIniForms"));
}

void TestScalingArithmetic::bitBtnGlyphRules_data()
{
    using controls::GlyphAction;
    QTest::addColumn<bool>("hasGlyph");
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("action");
    // Kind 1 with tag 0 takes the list image. The row "custom tag 0 extended" differs only in its
    // kind, 0, and stretches the glyph instead.
    QTest::newRow("OK kind tag 0 extended") << true << 0 << 1 << 1 << int(GlyphAction::FromList);
    QTest::newRow("tag 10001 legacy") << true << 10001 << 0 << 0 << int(GlyphAction::None);
    QTest::newRow("tag 10001 extended") << true << 10001 << 1 << 1 << int(GlyphAction::None);
    QTest::newRow("tag -5 extended") << true << -5 << 0 << 1 << int(GlyphAction::None);
    QTest::newRow("tag -5 legacy") << true << -5 << 0 << 0 << int(GlyphAction::Stretch);
    QTest::newRow("custom tag 0 extended") << true << 0 << 0 << 1 << int(GlyphAction::Stretch);
    QTest::newRow("list tag extended") << true << 5003 << 0 << 1 << int(GlyphAction::FromList);
    QTest::newRow("web style") << true << 5003 << 0 << 2 << int(GlyphAction::None);
    QTest::newRow("beyond web style") << true << 0 << 0 << 7 << int(GlyphAction::None);
    // Same tag, kind and mode as the first row: without a glyph there is nothing to replace.
    QTest::newRow("no glyph") << false << 0 << 1 << 1 << int(GlyphAction::None);
}

void TestScalingArithmetic::bitBtnGlyphRules()
{
    QFETCH(bool, hasGlyph);
    QFETCH(int, tag);
    QFETCH(int, kind);
    QFETCH(int, mode);
    QTEST(int(controls::BitBtnGlyphAction(hasGlyph, tag, kind, mode)), "action");
}

void TestScalingArithmetic::buttonImageDpi()
{
    // With tag 0 the kind picks the image: list 4, index 1, which is written back as tag 4 * 1000
    // + 1 = 4001.
    controls::GlyphSource source = controls::BitBtnGlyphSource(0, 1);
    QCOMPARE(source.newTag, 4001);
    QCOMPARE(source.list, int(iltTBitBtnStandard));
    QCOMPARE(source.index, 1);
    source = controls::BitBtnGlyphSource(7, 0);
    QCOMPARE(source.list, int(iltTBitBtnStandard)); // list 0 is read as 4
    QCOMPARE(source.index, 7);
    // A tag splits into list and index by thousands: 5012 is list 5, image 12.
    source = controls::BitBtnGlyphSource(5012, 0);
    QCOMPARE(source.list, 5);
    QCOMPARE(source.index, 12);
    // A negative first argument is a percentage, so -150 gives 96 * 150 / 100 = 144. Zero falls
    // back to the density in the second argument.
    QCOMPARE(controls::ButtonImageDPI(-150, 96), 144);
    QCOMPARE(controls::ButtonImageDPI(0, 120), 120);
}

QTEST_GUILESS_MAIN(TestScalingArithmetic)
#include "tst_scaling_arithmetic.moc"
