/*
 * Checks tab strip geometry without any widget: a TcsTabLayout is filled with settings and tab
 * face sizes, computed, and its rectangles are compared with exact pixel numbers. CalcMetrics has
 * to run again after settings or tabs change, and UpdateFirstInView after it where scrolling is
 * involved. One helper builds wrapping rows in the tab-control look, the other a single row. The
 * last tests feed plain index searches with small predicates.
 */
#include "controls/core/CSTCLayout.h"

#include <QtTest>

/// The tab strip's geometry: rows, the four sides, scrolling, and the selection searches.
class TestTabsLayout : public QObject
{
    Q_OBJECT

private slots:
    void rowsWrapAndSelectedRowComesToFront();
    void tooLongTabIsShortenedAndAlone();
    void alignTabsFillsEachRow();
    // Qt Test pairs a data function with its test by name and runs the test once per row, so both
    // have to be renamed together.
    void mappingOnEachSide_data();
    void mappingOnEachSide();
    void cardAndDisplayRect();
    void scrollingSingleRow();
    void tabWidthScalesWithDpi_data();
    void tabWidthScalesWithDpi();
    void keyTargets_data();
    void keyTargets();
    void repairSelection();
    void findNextIndexWrapsAndEndsAtStart();
};

namespace {

/// A layout in the tab-control look, whose tab length is face width + 16.
TcsTabLayout tabControlLayout(const QList<int> &lengths, int stripLength)
{
    TcsTabLayout layout;
    layout.Settings.TabStyle = tsTabControl;
    layout.Settings.MultiLine = true;
    // The strip ends at pixel Width - 1, so a wanted length of 200 needs a width of 201.
    layout.Settings.Width = stripLength + 1;
    layout.Settings.Height = 200;
    // Taking 16 off makes the finished tab as long as the caller asked: 100 gives a face of 84.
    for (int length : lengths)
        layout.Tabs.append(TcsTabLayoutTab{QSize(length - 16, 13), true, {}, 0});
    return layout;
}

// MultiLine and the look stay at their defaults, on which the mapping and scrolling tests rely for
// one row of tabs 58 long.
TcsTabLayout notebookLayout(int count, TcsTabOrientation orientation, TcsTabSequence sequence)
{
    TcsTabLayout layout;
    layout.Settings.TabOrientation = orientation;
    layout.Settings.TabSequence = sequence;
    layout.Settings.Width = 300;
    layout.Settings.Height = 200;
    layout.Settings.ScrollTextHeight = 13;
    for (int i = 0; i < count; ++i)
        layout.Tabs.append(TcsTabLayoutTab{QSize(40, 13), true, {}, 0});
    return layout;
}

} // namespace

void TestTabsLayout::rowsWrapAndSelectedRowComesToFront()
{
    // 100 + 60 = 160 fits into 200, but another 90 would make 250, so the third tab opens row 1.
    // Row 0 is the front row.
    TcsTabLayout layout = tabControlLayout({100, 60, 90}, 200);
    layout.CalcMetrics(QSize(0, 0));
    QCOMPARE(layout.FRowExtent, 2);
    QCOMPARE(layout.Tabs[0].Row, 0);
    QCOMPARE(layout.Tabs[1].Row, 0);
    QCOMPARE(layout.Tabs[2].Row, 1);
    // The back row sits further out by the row thickness less the overlap...
    QCOMPARE(layout.Tabs[0].RawRect.Top - layout.Tabs[2].RawRect.Top,
             layout.FFixedDimension - layout.Settings.RowOverlap);
    // ...and is indented by RowIndent.
    QCOMPARE(layout.CalcTabRect(2).Left, layout.Tabs[2].RawRect.Left + layout.Settings.RowIndent);

    const int frontTop = layout.Tabs[0].RawRect.Top;
    // TabIndex is set along with the call because the CalcMetrics below goes by the selected tab.
    // The rows trade places, and tab 2 takes over the Top that tab 0 had.
    layout.TabIndex = 2;
    layout.BringTabToFrontRow(2);
    QCOMPARE(layout.Tabs[2].Row, 0);
    QCOMPARE(layout.Tabs[0].Row, 1);
    QCOMPARE(layout.Tabs[2].RawRect.Top, frontTop);
    // A fresh layout keeps the selected tab's row in front.
    layout.CalcMetrics(QSize(0, 0));
    QCOMPARE(layout.Tabs[2].Row, 0);
}

void TestTabsLayout::tooLongTabIsShortenedAndAlone()
{
    // The two 50s could share a row, but tabs are placed in order and the 400 between them needs a
    // row to itself, so three rows result. The long tab is cut to 186.
    TcsTabLayout layout = tabControlLayout({50, 400, 50}, 200);
    layout.CalcMetrics(QSize(0, 0));
    QCOMPARE(layout.FRowExtent, 3);
    QCOMPARE(layout.Tabs[0].Row, 0);
    QCOMPARE(layout.Tabs[1].Row, 1);
    QCOMPARE(layout.Tabs[2].Row, 2);
    const TRect &longTab = layout.Tabs[1].RawRect;
    // Available length 200 less two row indents, less 4 in the tab-control look.
    QCOMPARE(longTab.Right - longTab.Left, 200 - 2 * 5 - 4);
}

void TestTabsLayout::alignTabsFillsEachRow()
{
    // Row 0 holds 100 + 60 and has to span 191, which leaves a gap between its tabs. Row 1 holds
    // the single 90, which is stretched to the same 191.
    TcsTabLayout layout = tabControlLayout({100, 60, 90}, 200);
    layout.Settings.AlignTabs = true;
    layout.CalcMetrics(QSize(0, 0));
    const int fill = 200 - 5 - 4; // strip less one row indent, less 4 in this look
    QCOMPARE(layout.Tabs[1].RawRect.Right - layout.Tabs[0].RawRect.Left, fill);
    QCOMPARE(layout.Tabs[2].RawRect.Right - layout.Tabs[2].RawRect.Left, fill);
    QVERIFY(layout.Tabs[1].RawRect.Left > layout.Tabs[0].RawRect.Right);
}

void TestTabsLayout::mappingOnEachSide_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("sequence");
    // QRect only carries four numbers here. Its two-point constructor keeps the corners as given,
    // so its width() would be one more than the tab's.
    QTest::addColumn<QRect>("firstTab"); // (left, top, right, bottom) of the mapped tab 0
    QTest::addColumn<QRect>("secondTab");
    // Notebook tabs of face 40 x 13: 58 x 20 along top and bottom, 52 x 23 along the sides;
    // neighbours share their border line (advance 58 and 23).
    QTest::newRow("top") << int(toTop) << int(tsStandard) << QRect(QPoint(0, 0), QPoint(58, 20))
                         << QRect(QPoint(58, 0), QPoint(116, 20));
    // Coordinates end at 299 and 199 in a 300 x 200 control, so the bottom strip starts at 199 -
    // 20 = 179 and the right one at 299 - 52 = 247.
    QTest::newRow("bottom") << int(toBottom) << int(tsStandard)
                            << QRect(QPoint(0, 179), QPoint(58, 199))
                            << QRect(QPoint(58, 179), QPoint(116, 199));
    QTest::newRow("left runs upwards")
        << int(toLeft) << int(tsStandard) << QRect(QPoint(0, 176), QPoint(52, 199))
        << QRect(QPoint(0, 153), QPoint(52, 176));
    QTest::newRow("right runs downwards")
        << int(toRight) << int(tsStandard) << QRect(QPoint(247, 0), QPoint(299, 23))
        << QRect(QPoint(247, 23), QPoint(299, 46));
    // Reverse starts from the other end: 299 - 58 = 241, then 183. On the left side that other end
    // is the top.
    QTest::newRow("top reverse") << int(toTop) << int(tsReverse)
                                 << QRect(QPoint(241, 0), QPoint(299, 20))
                                 << QRect(QPoint(183, 0), QPoint(241, 20));
    QTest::newRow("left reverse runs downwards")
        << int(toLeft) << int(tsReverse) << QRect(QPoint(0, 0), QPoint(52, 23))
        << QRect(QPoint(0, 23), QPoint(52, 46));
}

void TestTabsLayout::mappingOnEachSide()
{
    QFETCH(int, orientation);
    QFETCH(int, sequence);
    QFETCH(QRect, firstTab);
    QFETCH(QRect, secondTab);
    TcsTabLayout layout =
        notebookLayout(2, TcsTabOrientation(orientation), TcsTabSequence(sequence));
    layout.CalcMetrics(QSize(0, 0));
    layout.UpdateFirstInView();
    const auto asRect = [](const TRect &r) {
        return QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom));
    };
    QCOMPARE(asRect(layout.CalcMappedTabRect(0)), firstTab);
    QCOMPARE(asRect(layout.CalcMappedTabRect(1)), secondTab);
}

void TestTabsLayout::cardAndDisplayRect()
{
    TcsTabLayout layout = notebookLayout(2, toTop, tsStandard);
    layout.CalcMetrics(QSize(0, 0));
    QCOMPARE(layout.CalcMappedCardRect(0), Rect(0, 20, 299, 199));
    // One pixel inside the border plus the two bevel lines.
    QCOMPARE(layout.GetDisplayRect(), Rect(3, 23, 297, 197));
    layout.Settings.TabOrientation = toRight;
    layout.CalcMetrics(QSize(0, 0));
    QCOMPARE(layout.CalcMappedCardRect(0), Rect(0, 0, 247, 199));
    // Without tabs the card is the whole control.
    layout.Tabs.clear();
    layout.CalcMetrics(QSize(0, 0));
    QCOMPARE(layout.CalcMappedCardRect(0), Rect(0, 0, 299, 199));
}

void TestTabsLayout::scrollingSingleRow()
{
    // Twenty tabs of 58 need 1160 pixels. The buttons start at 267, so tab 3, ending at 232, is in
    // view while tab 4, ending at 290, is not.
    TcsTabLayout layout = notebookLayout(20, toTop, tsStandard);
    layout.CalcMetrics(QSize(0, 0));
    layout.UpdateFirstInView();
    QVERIFY(layout.FScrollBtnsNeeded);
    QCOMPARE(layout.FFirstInView, 0);
    QVERIFY(layout.TabInView(3));
    QVERIFY(!layout.TabInView(4));
    // Buttons of 15 (text height 13 + 2) at the strip's far end, bottom-aligned.
    QCOMPARE(layout.ScrollBtnsRect(), Rect(299 - 2 - 30, 20 - 2 - 15, 299 - 2, 20 - 2));

    // The loop ends when ScrollNext returns false. With tab 16 first, tab 19 ends at 4 * 58 = 232;
    // with 15 first it would end at 290, under the buttons.
    int steps = 0;
    while (layout.ScrollNext())
        ++steps;
    QCOMPARE(layout.FFirstInView, 16);
    QCOMPARE(steps, 16);
    QVERIFY(layout.TabInView(19));
    QVERIFY(!layout.TabInView(15));
    QVERIFY(layout.ScrollPrevious());
    QCOMPARE(layout.FFirstInView, 15);

    // Selecting a tab before the first in view scrolls back to it.
    QVERIFY(layout.MakeTabInView(2));
    QCOMPARE(layout.FFirstInView, 2);

    // Wide enough for all: no buttons, the strip starts at the first tab again.
    layout.Settings.Width = 1200;
    layout.CalcMetrics(QSize(0, 0));
    layout.UpdateFirstInView();
    QVERIFY(!layout.FScrollBtnsNeeded);
    QCOMPARE(layout.FFirstInView, 0);
}

void TestTabsLayout::tabWidthScalesWithDpi_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("expected");
    QTest::newRow("144 dpi") << 80 << 144 << 120;
    QTest::newRow("96 dpi") << 80 << 96 << 80;
    QTest::newRow("half rounds to even, down") << 1 << 144 << 2; // 1.5 -> 2
    QTest::newRow("half rounds to even, up") << 5 << 144 << 8;   // 7.5 -> 8
    QTest::newRow("half to even stays even") << 3 << 112 << 4;   // 3.5 -> 4
    // 5 * 48 / 96 = 2.5 is the row that tells rounding to even from rounding half up, which would
    // give 3. The other halves come out the same either way.
    QTest::newRow("2.5 goes to 2") << 5 << 48 << 2;
}

void TestTabsLayout::tabWidthScalesWithDpi()
{
    QFETCH(int, value);
    QFETCH(int, dpi);
    QFETCH(int, expected);
    QCOMPARE(ScaleTabLength(value, dpi), expected);

    TcsTabLayout layout = notebookLayout(1, toTop, tsStandard);
    layout.Settings.ScaledTabWidth = ScaleTabLength(value, dpi);
    layout.CalcMetrics(QSize(0, 0));
    // Checked as a lower bound: the tab is 58 long by its face alone, so only the results 80 and
    // 120 ask it to grow.
    QVERIFY(layout.Tabs[0].RawRect.Width() >= layout.Settings.ScaledTabWidth);
}

void TestTabsLayout::keyTargets_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("expected");
    // Tabs 0 and 1 are disabled, 4 of 5 is the last selectable one.
    QTest::newRow("home skips disabled") << int(TabKey::Home) << 3 << 2;
    QTest::newRow("end") << int(TabKey::End) << 2 << 4;
    QTest::newRow("previous wraps to last") << int(TabKey::Previous) << 2 << 4;
    QTest::newRow("next wraps past disabled") << int(TabKey::Next) << 4 << 2;
    QTest::newRow("home at the first selectable stays") << int(TabKey::Home) << 2 << 2;
    QTest::newRow("nothing selected, next") << int(TabKey::Next) << -1 << 2;
}

void TestTabsLayout::keyTargets()
{
    QFETCH(int, key);
    QFETCH(int, current);
    QFETCH(int, expected);
    const auto selectable = [](int i) { return i >= 2; };
    QCOMPARE(KeyTargetIndex(TabKey(key), 5, current, selectable), expected);
}

void TestTabsLayout::repairSelection()
{
    const auto allow = [](QSet<int> set) { return [set](int i) { return set.contains(i); }; };
    QCOMPARE(RepairSelection(4, 1, true, allow({0, 1, 2, 3})), 1);
    QCOMPARE(RepairSelection(4, 1, true, allow({0, 2})), 2); // next enabled
    // Nothing allowed follows 3, and the search turns back to 2 instead of wrapping to 0.
    QCOMPARE(RepairSelection(4, 3, true, allow({0, 2})), 2); // else the previous one
    QCOMPARE(RepairSelection(4, 2, true, allow({})), -1);
    // A false third argument gives -1 even though tab 1 itself is allowed. In the next line, an
    // empty selection stays empty.
    QCOMPARE(RepairSelection(4, 1, false, allow({0, 1})), -1);
    QCOMPARE(RepairSelection(4, -1, true, allow({0, 1})), -1);
}

void TestTabsLayout::findNextIndexWrapsAndEndsAtStart()
{
    const auto all = [](int) { return true; };
    QCOMPARE(FindNextIndex(3, 2, true, all), 0);
    QCOMPARE(FindNextIndex(3, 0, false, all), 2);
    QCOMPARE(FindNextIndex(3, -1, true, all), 0);
    QCOMPARE(FindNextIndex(3, -1, false, all), 2);
    // The start itself is tried last, after a full round, so it is still found when it is the only
    // match. With no match, or no tabs, the result is -1.
    QCOMPARE(FindNextIndex(3, 1, true, [](int i) { return i == 1; }), 1);
    QCOMPARE(FindNextIndex(3, 1, true, [](int) { return false; }), -1);
    QCOMPARE(FindNextIndex(0, -1, true, all), -1);
}

// No test here creates a widget, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestTabsLayout)
#include "tst_tabs_layout.moc"
