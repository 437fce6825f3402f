/*
 * Tests the parts behind the tab control first and then the control itself. The caches, the
 * up-down pair, the arrow button and the glyph functions are driven directly, with sizes and
 * pixels worked out by hand. The later tests fill a TcsChameleonTabControl with tabs, call Loaded
 * and then paint it through grab or show, and only after that do they read scroll buttons,
 * rectangles or pixels. The functions ending in _data supply rows to the test of the same name,
 * which Qt Test runs once per row. The test class has no fields, so nothing is carried from one
 * test to the next.
 */
#include "controls/CSGfxMask.h"
#include "controls/CSTCBase.h"
#include "controls/CSTCRgn.h"
#include "controls/CSUpDown.h"
#include "controls/core/CSTCTExC.h"
#include "platform/core/Exception.h"

#include <QtTest>

/// Caches, scroll buttons, glyph masks and caption handling of the tab control.
class TestTabsSupport : public QObject
{
    Q_OBJECT

private slots:
    void regionCacheCapacityOne();
    void regionCacheUnlimitedThenLowered();
    void regionCacheRejectsBadCapacity();
    void textExtentCacheKeepsFirst();
    void upDownSizing_data();
    void upDownSizing();
    void upDownOrientationSwaps();
    void arrowButtonRepeats();
    void monoMaskAndFade();
    void captionAccelerators_data();
    void captionAccelerators();
    void scrollButtonsAppearAndScroll();
    void idleWithScrollButtonsDoesNotRepaint_data();
    void idleWithScrollButtonsDoesNotRepaint();
    void frameColourHandlerForCardOnly();
};

// A new cache holds one region, so the second Add pushes out the first. Find gives a null result
// for a rectangle that is no longer held.
void TestTabsSupport::regionCacheCapacityOne()
{
    TcsTabRegionCache cache;
    cache.Add(Rect(0, 0, 10, 10), QRegion(0, 0, 10, 10));
    cache.Add(Rect(10, 0, 20, 10), QRegion(10, 0, 10, 10));
    QCOMPARE(cache.GetCount(), 1);
    QVERIFY(!cache.Find(Rect(0, 0, 10, 10)));
    QVERIFY(cache.Find(Rect(10, 0, 20, 10)));
    // This rectangle was pushed out above, so the Add is a fresh one and stores the 5 by 5 region.
    // Had the entry still been there, the old region would have stayed.
    cache.Add(Rect(0, 0, 10, 10), QRegion(0, 0, 5, 5));
    QCOMPARE(cache.GetCount(), 1);
    QCOMPARE(*cache.Find(Rect(0, 0, 10, 10)), QRegion(0, 0, 5, 5));
}

void TestTabsSupport::regionCacheUnlimitedThenLowered()
{
    TcsTabRegionCache cache;
    // -1 lifts the limit; the cache then keeps all five regions of the loop.
    cache.SetCapacity(-1);
    for (int i = 0; i < 5; ++i)
        cache.Add(Rect(i, 0, i + 1, 1), QRegion(i, 0, 1, 1));
    QCOMPARE(cache.GetCount(), 5);
    // Re-adding moves an item to the front and keeps its region; Find changes nothing.
    cache.Add(Rect(1, 0, 2, 1), QRegion(9, 9, 1, 1));
    QCOMPARE(*cache.Find(Rect(1, 0, 2, 1)), QRegion(1, 0, 1, 1));
    QVERIFY(cache.Find(Rect(0, 0, 1, 1)));
    // Lowering the capacity drops items from the back. After the loop the order is 4, 3, 2, 1, 0,
    // and re-adding 1 makes it 1, 4, 3, 2, 0, so a capacity of 2 leaves 1 and 4. If Find moved its
    // hit to the front, 0 would have survived here.
    cache.SetCapacity(2);
    QCOMPARE(cache.GetCount(), 2);
    QCOMPARE(cache.ItemRect(0), Rect(1, 0, 2, 1));
    QCOMPARE(cache.ItemRect(1), Rect(4, 0, 5, 1));
}

void TestTabsSupport::regionCacheRejectsBadCapacity()
{
    TcsTabRegionCache cache;
    // -1 is left out because it means no limit. The check after the loop shows that a refused
    // value leaves the earlier capacity in force.
    for (int bad : {0, -2}) {
        try {
            cache.SetCapacity(bad);
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), TcsTabRegionCache::CapacityMessage);
        }
    }
    QCOMPARE(cache.Capacity(), 1);
}

void TestTabsSupport::textExtentCacheKeepsFirst()
{
    TcsTextExtentCache cache;
    QSize extent;
    QVERIFY(!cache.Find("Tab", extent));
    cache.Add("Tab", QSize(20, 13));
    // The first size stored for a text wins, so this Add has no effect. A new measurement, after a
    // change of font for instance, needs Clear first.
    cache.Add("Tab", QSize(99, 99));
    QVERIFY(cache.Find("Tab", extent));
    QCOMPARE(extent, QSize(20, 13));
    QVERIFY(!cache.Find("TAB", extent)); // exact comparison: different widths
    cache.Clear();
    QVERIFY(!cache.Find("Tab", extent));
}

void TestTabsSupport::upDownSizing_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("expectedWidth");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("incLeft");
    // Two buttons of 21 pixels in a width of 41 share one column: the right one starts at 20, the
    // last column of the left one, and ends at 20 + 21 = 41.
    QTest::newRow("win31 odd keeps, shared column") << int(bsWin31) << 41 << 41 << 21 << 20;
    // Here the buttons stand side by side without sharing, so the odd pixel is given up: 41
    // becomes 40, which is 2 times 20.
    QTest::newRow("win95 odd becomes even") << int(bsWin95) << 41 << 40 << 20 << 20;
}

void TestTabsSupport::upDownSizing()
{
    QFETCH(int, style);
    QFETCH(int, width);
    QFETCH(int, expectedWidth);
    QFETCH(int, button);
    QFETCH(int, incLeft);
    TcsUpDown upDown;
    upDown.SetStyle(TcsArrowButtonStyle(style));
    // The height of 20 is only a request. The control takes its height from the square buttons, so
    // the first row ends up 21 high.
    upDown.SetBounds(0, 0, width, 20);
    QCOMPARE(upDown.width(), expectedWidth);
    QCOMPARE(upDown.height(), button);
    QCOMPARE(upDown.DecButton()->geometry(), QRect(0, 0, button, button));
    QCOMPARE(upDown.IncButton()->geometry(), QRect(incLeft, 0, button, button));
}

// Turning the control swaps its width and height, stacks the buttons and changes their arrows to
// up and down. The second button then starts at y = 20, directly below the first.
void TestTabsSupport::upDownOrientationSwaps()
{
    TcsUpDown upDown;
    QCOMPARE(upDown.size(), QSize(40, 20));
    upDown.SetOrientation(udVertical);
    QCOMPARE(upDown.size(), QSize(20, 40));
    QCOMPARE(upDown.DecButton()->Direction(), bdUp);
    QCOMPARE(upDown.IncButton()->Direction(), bdDown);
    QCOMPARE(upDown.IncButton()->geometry(), QRect(0, 20, 20, 20));
    QObject *sender = nullptr;
    // OnClick passes the button that was pressed, not the up-down control, so a handler can tell
    // the two directions apart by the sender.
    upDown.OnClick = [&](TObject *s) { sender = s; };
    upDown.IncButton()->click();
    QCOMPARE(sender, upDown.IncButton());
}

void TestTabsSupport::arrowButtonRepeats()
{
    // Held down, the button clicks again after 400 ms and then every 100 ms, so a long press
    // scrolls on without further clicks.
    TcsArrowButton button;
    QVERIFY(button.autoRepeat());
    QCOMPARE(button.autoRepeatDelay(), 400);
    QCOMPARE(button.autoRepeatInterval(), 100);
}

void TestTabsSupport::monoMaskAndFade()
{
    QImage glyph(4, 4, QImage::Format_RGB32);
    glyph.fill(Qt::magenta);
    glyph.setPixel(1, 1, qRgb(0, 0, 255));
    QCOMPARE(GlyphTransparentColor(glyph), QColor(Qt::magenta));
    // In the mask, index 1 stands for the transparent colour and 0 for the picture. Only (1, 1)
    // was painted blue, so it is the one pixel with 0.
    const QImage mask = CreateMonoMask(glyph, Qt::magenta);
    QCOMPARE(mask.pixelIndex(0, 0), 1);
    QCOMPARE(mask.pixelIndex(1, 1), 0);
    QImage solid(4, 4, QImage::Format_RGB32);
    solid.fill(Qt::blue);
    // FadeGlyph lays a chequerboard of the transparent colour over the glyph: in the pixels
    // checked, those with an even x + y are replaced, such as (0, 0) and (1, 1), while (1, 0)
    // keeps its blue. (0, 3) has an odd sum, so its magenta comes from the glyph and not from the
    // board.
    solid.setPixel(0, 3, qRgb(255, 0, 255));
    const QImage faded = FadeGlyph(solid, Qt::magenta);
    QCOMPARE(QColor(faded.pixel(0, 0)), QColor(Qt::magenta)); // white square of the board
    QCOMPARE(QColor(faded.pixel(1, 0)), QColor(Qt::blue));
    QCOMPARE(QColor(faded.pixel(1, 1)), QColor(Qt::magenta));
    QCOMPARE(QColor(faded.pixel(0, 3)), QColor(Qt::magenta)); // transparent colour kept
}

void TestTabsSupport::captionAccelerators_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("accelerator");
    QTest::newRow("marked") << "&General"
                            << "General"
                            << "G";
    // A doubled ampersand is an escape: it shows as one and marks no accelerator.
    QTest::newRow("doubled") << "Dues && Fees"
                             << "Dues & Fees"
                             << "";
    // With no character after it, the ampersand has nothing to mark and stays visible.
    QTest::newRow("trailing") << "Notes&"
                              << "Notes&"
                              << "";
    // The first ampersand is taken out and marks b. The second one is then ordinary text, which
    // gives Ab&c.
    QTest::newRow("only the first counts") << "A&b&c"
                                           << "Ab&c"
                                           << "b";
}

void TestTabsSupport::captionAccelerators()
{
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    QFETCH(QString, accelerator);
    QCOMPARE(TcsChameleonTabControl::StripAccelerator(caption), shown);
    const QChar accel = TcsChameleonTabControl::AcceleratorOf(caption);
    // A string made from a null QChar has length one and would not equal the empty string in the
    // row, so no accelerator is mapped to an empty string first.
    QCOMPARE(accel.isNull() ? QString() : QString(accel), accelerator);
    // These two checks do not depend on the row. CR LF counts as one line break, and a null string
    // gives no lines instead of a single empty one.
    QCOMPARE(TcsChameleonTabControl::ParseTextLines("One\r\nTwo"), QStringList({"One", "Two"}));
    QVERIFY(TcsChameleonTabControl::ParseTextLines(QString()).isEmpty());
}

void TestTabsSupport::scrollButtonsAppearAndScroll()
{
    TcsChameleonTabControl tabs;
    tabs.resize(300, 100);
    for (int i = 0; i < 20; ++i) {
        auto *tab = new TcsTabData;
        tab->FCaption = QStringLiteral("Tab %1").arg(i);
        tabs.GetTabDataList().Add(tab);
    }
    tabs.Loaded();
    // grab paints the control although it is never shown. The scroll buttons are asked for only
    // after this pass.
    tabs.grab();
    QVERIFY(tabs.ScrollBtns());
    const TRect strip = tabs.GetIndexRect();
    // At the strip's far end, inside the control.
    QVERIFY(tabs.ScrollBtns()->geometry().right() <= strip.Right - 2);
    QVERIFY(tabs.ScrollBtns()->x() > strip.Right / 2);
    int clicks = 0;
    // The bound of 40 clicks, twice the number of tabs, ends the loop if the button fails to
    // scroll. The check after it then reports the failure instead of hanging.
    while (!tabs.TabInView(19) && clicks < 40) {
        tabs.ScrollBtns()->IncButton()->click();
        ++clicks;
    }
    QVERIFY(tabs.TabInView(19));
    const int first = tabs.FirstInView();
    tabs.ScrollBtns()->IncButton()->click();
    QCOMPARE(tabs.FirstInView(), first); // stops once the last tab shows
    // At 3000 pixels all the tabs fit, so the strip goes back to the first one. The button pair
    // still exists but is parked outside the control, so a non-null ScrollBtns does not mean that
    // the buttons can be seen.
    tabs.resize(3000, 100);
    tabs.grab();
    QCOMPARE(tabs.FirstInView(), 0);
    QVERIFY(tabs.ScrollBtns()->geometry().right() < 0); // moved off the control
}

namespace {
// Counts the paint events sent to the object it is installed on; those of child widgets such as
// the scroll buttons are not included.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on to the control. True would swallow it, and the control would
        // never paint.
        return false;
    }
};
} // namespace

void TestTabsSupport::idleWithScrollButtonsDoesNotRepaint_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("style");
    QTest::newRow("top, tab control") << int(toTop) << int(tsTabControl);
    QTest::newRow("bottom, tab set") << int(toBottom) << int(tsTabSet);
    QTest::newRow("left, tab control") << int(toLeft) << int(tsTabControl);
    QTest::newRow("right, notebook") << int(toRight) << int(tsTabbedNotebook);
}

void TestTabsSupport::idleWithScrollButtonsDoesNotRepaint()
{
    QFETCH(int, orientation);
    QFETCH(int, style);
    const bool horizontal = orientation == toTop || orientation == toBottom;
    TcsChameleonTabControl tabs;
    tabs.SetTabOrientation(TcsTabOrientation(orientation));
    tabs.SetTabStyle(TcsTabStyle(style));
    // Tabs on the left or right run down the control, so the long side of 300 pixels lies along
    // the strip in both cases and twenty tabs overflow it.
    tabs.resize(horizontal ? QSize(300, 120) : QSize(160, 300));
    for (int i = 0; i < 20; ++i) {
        auto *tab = new TcsTabData;
        tab->FCaption = QStringLiteral("Tab %1").arg(i);
        tabs.GetTabDataList().Add(tab);
    }
    tabs.Loaded();
    PaintCounter counter;
    // Installed before show, so that the first paints are counted as well.
    tabs.installEventFilter(&counter);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    // qWait keeps the event loop running. A control that asks for a repaint while it paints or
    // places its buttons would go far beyond five paints in this time.
    QTest::qWait(300);
    QVERIFY(tabs.ScrollBtns() && tabs.ScrollBtns()->isVisible());
    QVERIFY(tabs.rect().contains(tabs.ScrollBtns()->geometry()));
    // Shown and left alone, the control paints a few times, not on every pass of the loop.
    QVERIFY2(counter.paints <= 5, qPrintable(QStringLiteral("%1 paints").arg(counter.paints)));
}

void TestTabsSupport::frameColourHandlerForCardOnly()
{
    TcsChameleonTabControl tabs;
    tabs.resize(200, 80);
    tabs.SetColor(clWhite);
    tabs.SetBackgroundColor(clWhite);
    tabs.SetFrameBorderColor(clBlack);
    auto *tab = new TcsTabData;
    tab->FCaption = "One";
    tabs.GetTabDataList().Add(tab);
    tabs.Loaded();
    // The handler answers for the border of the card alone. For other items and facets it leaves
    // handled untouched, and the control falls back to FrameBorderColor, black in this test.
    tabs.OnGetFrameColor = [](TObject *, TcsFrameItem item, TcsFrameFacet facet, int, TColor &color,
                              bool &handled) {
        if (item == fiCard && facet == ffBorder) {
            color = clRed;
            handled = true;
        }
    };
    const QImage image = tabs.grab().toImage();
    const TRect card = tabs.Layout().CalcMappedCardRect(0);
    const TRect tabRect = tabs.CalcMappedTabRect(0);
    // The card's bottom border is red; the tab's left border keeps the property colour.
    QCOMPARE(QColor(image.pixel(card.Left + 50, card.Bottom)), QColor(Qt::red));
    // Half way down the edge, the sample stays clear of the corners of the tab.
    QCOMPARE(QColor(image.pixel(tabRect.Left, (tabRect.Top + tabRect.Bottom) / 2)),
             QColor(Qt::black));
}

// QTEST_MAIN creates the full application object that widgets need.
QTEST_MAIN(TestTabsSupport)
#include "tst_tabs_support.moc"
