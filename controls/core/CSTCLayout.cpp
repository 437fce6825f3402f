/*
 * Computes where tabs, card and scroll buttons go for a strip on one of four sides. CalcMetrics
 * turns face sizes into raw rectangles in one orientation-free system: x runs along the strip, y
 * runs from its outer edge towards the card, and row 0 touches the card. The mapping methods then
 * turn raw coordinates into control coordinates, using FFirstInView as the scroll position.
 * UpdateFirstInView has to run after a new layout, because the scroll state is derived from the
 * raw rectangles. The free routines at the end handle font margins, scaling and the search for a
 * selectable tab.
 */
#include "controls/core/CSTCLayout.h"

#include "controls/core/CSMaxMin.h"

#include <QMap>
#include <cstdlib>

namespace {

int alongOf(const QSize &size, bool horizontal)
{
    return horizontal ? size.width() : size.height();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Metrics

QSize TcsTabLayout::CalcTabExtentFromTabFaceExtent(const QSize &face) const
{
    const int w = face.width();
    const int h = face.height();
    const int cs = Settings.CornerSize;
    const bool horizontal = IsHorizontal();
    switch (Settings.TabStyle) {
    case tsTabSet:
        // The slanted ends take a quarter of the tab's thickness each, the same share as in
        // GetTabOffset. A 50 x 14 face on a horizontal strip gives 56 + 2 * 5 = 66 by 20.
        if (horizontal)
            return QSize(w + 6 + 2 * ((h + 6) / 4), h + 6);
        return QSize(w + 6, h + 6 + 2 * ((w + 6) / 4));
    case tsTabbedNotebook:
        // The corner allowance goes to the width for upright text and to the height for sideways
        // text. It counts twice where that side runs along the strip, which has a corner at both
        // ends, and once across it, where only the outer edge has corners.
        if (!Settings.SidewaysText)
            return horizontal ? QSize(w + 8 + 2 * cs, h + 7) : QSize(w + 7 + cs, h + 10);
        return horizontal ? QSize(w + 10, h + 7 + cs) : QSize(w + 7, h + 8 + 2 * cs);
    case tsTabControl:
        return Settings.SidewaysText ? QSize(w + 6, h + 16) : QSize(w + 16, h + 6);
    }
    return face;
}

// Raises the face to the largest thickness first, so faces 12 and 20 high on a horizontal strip
// both count as 20. The scaled width and height act as minimums, not as fixed sizes. The result
// depends on m_maxFace, so it is valid only after the first loop of CalcMetrics.
QSize TcsTabLayout::CalcActualTabExtent(const QSize &face) const
{
    QSize f = face;
    if (IsHorizontal())
        f.setHeight(MaxInt(f.height(), m_maxFace.height()));
    else
        f.setWidth(MaxInt(f.width(), m_maxFace.width()));
    QSize extent = CalcTabExtentFromTabFaceExtent(f);
    if (Settings.ScaledTabWidth > 0)
        extent.setWidth(MaxInt(extent.width(), Settings.ScaledTabWidth));
    if (Settings.ScaledTabHeight > 0)
        extent.setHeight(MaxInt(extent.height(), Settings.ScaledTabHeight));
    return extent;
}

int TcsTabLayout::TabLengthAlong(int index) const
{
    const TcsTabLayoutTab &tab = Tabs.at(index);
    if (!tab.Visible)
        return 0;
    return alongOf(CalcActualTabExtent(tab.FaceExtent), IsHorizontal());
}

// The steps build on each other: the largest face gives the tab extents, these give
// FFixedDimension, and the raw rectangles need that thickness. Faces are enlarged in place, so a
// later call with a smaller default face does not shrink them.
void TcsTabLayout::CalcMetrics(const QSize &defaultFace)
{
    m_maxFace = QSize(0, 0);
    for (TcsTabLayoutTab &tab : Tabs) {
        if (!tab.Visible)
            continue;
        // Every face is at least the default face of the font, so empty captions still get a
        // usable tab.
        tab.FaceExtent = tab.FaceExtent.expandedTo(defaultFace);
        m_maxFace = m_maxFace.expandedTo(tab.FaceExtent);
    }
    QSize largest(0, 0);
    // A second pass is needed because each extent depends on the maximum over all visible faces.
    for (const TcsTabLayoutTab &tab : Tabs) {
        if (tab.Visible)
            largest = largest.expandedTo(CalcActualTabExtent(tab.FaceExtent));
    }
    FFixedDimension = IsHorizontal() ? largest.height() : largest.width();
    CalcRawTabRects();
    AlignRawTabRects();
    // The selected tab's row belongs next to the card after every layout, not only after a
    // change of selection.
    if (TabIndex >= 0 && TabIndex < Count() && Tabs.at(TabIndex).Visible)
        BringTabToFrontRow(TabIndex);
}

int TcsTabLayout::availableLength() const
{
    // The strip's length does not depend on FRowExtent, although GetIndexRect also computes its
    // thickness from it. That is why CalcRowsNeeded can use this before the row count is known.
    return GetIndexWidth() - 2 * Settings.Margin;
}

// Simulates the row breaks for an assumed row count and starts over with one more row when the
// tabs do not fit, because each added row costs RowIndent of length. With length 100, no margin,
// indent 10 and three notebook tabs of 40, the third fails at 120; the retry with two rows has
// length 90, puts two tabs on the first row and one on the second, and returns 2.
int TcsTabLayout::CalcRowsNeeded() const
{
    if (!Settings.MultiLine)
        return 1;
    QVector<int> visible;
    for (int i = 0; i < Count(); ++i) {
        if (Tabs.at(i).Visible)
            visible.append(i);
    }
    if (visible.isEmpty())
        return 1;
    const int margin = Settings.Margin;
    const int offset = GetTabOffset(FFixedDimension);
    const int trim = Settings.TabStyle == tsTabControl ? 4 : 0;
    int available = availableLength();
    int assumed = 1;
    int rows = 1;
    int position = margin;
    int k = 0;
    while (k < visible.size()) {
        if (available - trim <= 0 || assumed > visible.size() + 1)
            break; // nothing fits any more; more rows would not help
        // Clipping lets an overlong tab fill a row instead of forcing endless retries.
        const int w = MinInt(TabLengthAlong(visible.at(k)), available - trim);
        if (position + w < available) {
            position += w - offset + 1;
            ++k;
            continue;
        }
        if (rows < assumed) {
            ++rows;
            const bool wasEmpty = position == margin;
            position = margin;
            if (wasEmpty)
                ++k; // the too-long tab keeps the row to itself
            continue;
        }
        // Another row is tried unless the tab is the last one and already stands at the start of a
        // row, where a further row would gain nothing.
        if (position != margin || k != visible.size() - 1) {
            ++assumed;
            available -= Settings.RowIndent;
            rows = 1;
            position = margin;
            k = 0;
            continue;
        }
        position = margin;
        ++k;
    }
    return rows;
}

void TcsTabLayout::CalcRawTabRects()
{
    const int rows = CalcRowsNeeded();
    // FRowExtent has to be stored before GetIndexHeight is called below, since the strip's
    // thickness is computed from it.
    FRowExtent = rows;
    const int th = FFixedDimension;
    const int margin = Settings.Margin;
    const int offset = GetTabOffset(th);
    int available = availableLength();
    // The multi-line length must match the one CalcRowsNeeded settled on. A single line instead
    // leaves room for two scroll buttons, so that the widest possible tab still fits beside them.
    if (Settings.MultiLine)
        available -= (rows - 1) * Settings.RowIndent;
    else
        available -= 2 * GetScrollBtnSize() + 2;
    const int trim = Settings.TabStyle == tsTabControl ? 4 : 0;
    const int cap = MaxInt(available - trim, 1);
    // Row 0 lies next to the card and further rows go outwards. With thickness 20, overlap 2 and
    // two rows of notebook tabs the strip is 38 deep, so row 0 starts at 18 and row 1 at 0.
    int top = GetIndexHeight() - th;
    int row = 0;
    const bool reverse = Settings.TabSequence == tsReverse;
    // The reverse sequence is laid out leftwards from -margin into negative coordinates and
    // shifted into place at the end.
    int edge = reverse ? -margin : margin; // left edge (standard) or right edge (reverse)
    int lastVisible = -1;
    for (int i = 0; i < Count(); ++i) {
        TcsTabLayoutTab &tab = Tabs[i];
        if (!tab.Visible) {
            tab.RawRect = TRect();
            tab.Row = 0;
            continue;
        }
        lastVisible = i;
        const int w = MinInt(TabLengthAlong(i), cap);
        const auto used = [&] { return reverse ? -edge : edge; };
        // This is the exact opposite of the fit test in CalcRowsNeeded; if the two differed, the
        // row count and the actual breaks would disagree.
        if (Settings.MultiLine && used() + w >= available) {
            if (used() == margin) {
                // Alone on its row; the next tab starts the following row.
                tab.Row = row;
                tab.RawRect = reverse ? Rect(edge - w, top, edge, top + th)
                                      : Rect(edge, top, edge + w, top + th);
                ++row;
                top -= th - Settings.RowOverlap;
                edge = reverse ? -margin : margin;
                continue;
            }
            ++row;
            top -= th - Settings.RowOverlap;
            edge = reverse ? -margin : margin;
        }
        tab.Row = row;
        if (reverse) {
            tab.RawRect = Rect(edge - w, top, edge, top + th);
            edge -= w - offset + 1;
        } else {
            tab.RawRect = Rect(edge, top, edge + w, top + th);
            // Neighbours overlap by offset - 1. A tab-set tab 66 long with offset 5 that starts at
            // 5 ends at 71, and the next one starts at 67.
            edge += w - offset + 1;
        }
    }
    // A last tab that took a row alone must not leave an empty row behind.
    if (lastVisible >= 0)
        FRowExtent = MaxInt(rows, Tabs.at(lastVisible).Row + 1);
    if (reverse) {
        // On a single line the shift brings the running edge to 0. With margin 5 and two notebook
        // tabs of 40 the edge ends at -85, so the first tab moves to 40..80 and the second to
        // 0..40.
        const int shift = Settings.MultiLine ? GetIndexWidth() : std::abs(edge);
        for (TcsTabLayoutTab &tab : Tabs) {
            if (tab.Visible) {
                tab.RawRect.Left += shift;
                tab.RawRect.Right += shift;
            }
        }
    }
}

void TcsTabLayout::AlignRawTabRects()
{
    if (!Settings.MultiLine || !Settings.AlignTabs)
        return;
    // Rows are stretched only while the length along the strip is automatic; a configured length
    // is left alone.
    const bool lengthAutomatic =
        IsHorizontal() ? Settings.ScaledTabWidth == 0 : Settings.ScaledTabHeight == 0;
    if (!lengthAutomatic)
        return;
    const bool reverse = Settings.TabSequence == tsReverse;
    QMap<int, QVector<int>> rows;
    for (int i = 0; i < Count(); ++i) {
        if (Tabs.at(i).Visible)
            rows[Tabs.at(i).Row].append(i);
    }
    for (const QVector<int> &run : rows) {
        int left = Tabs.at(run.first()).RawRect.Left;
        int right = Tabs.at(run.first()).RawRect.Right;
        // Taking the extremes over the whole row makes the span right for both sequences.
        for (int i : run) {
            left = MinInt(left, Tabs.at(i).RawRect.Left);
            right = MaxInt(right, Tabs.at(i).RawRect.Right);
        }
        const int extra = GetIndexWidth() - 2 * Settings.Margin -
                          (FRowExtent - 1) * Settings.RowIndent -
                          (Settings.TabStyle == tsTabControl ? 4 : 0) - (right - left);
        if (extra < 1)
            continue;
        const int count = int(run.size());
        int moved = 0;
        for (int k = 0; k < count; ++k) {
            // The remainder goes to the first tabs one pixel at a time, so the row is filled
            // exactly: 7 spare pixels over 3 tabs become 3, 2 and 2.
            const int grow = extra / count + (k < extra % count ? 1 : 0);
            TRect &r = Tabs[run.at(k)].RawRect;
            // Reverse rows are anchored at their right edge, so growth and the accumulated shift
            // both go to the left.
            if (reverse) {
                r.Right -= moved;
                r.Left -= moved + grow;
            } else {
                r.Left += moved;
                r.Right += moved + grow;
            }
            moved += grow;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Strip and card

int TcsTabLayout::GetTabOffset(int thickness) const
{
    switch (Settings.TabStyle) {
    case tsTabSet:
        return thickness / 4;
    case tsTabbedNotebook:
        return 1;
    case tsTabControl:
        return 0;
    }
    return 0;
}

int TcsTabLayout::GetExtraTopMargin() const
{
    return Settings.TabStyle == tsTabControl ? 3 : 0;
}

int TcsTabLayout::GetIndexHeight() const
{
    return GetExtraTopMargin() + FFixedDimension +
           (FFixedDimension - Settings.RowOverlap) * (FRowExtent - 1);
}

TRect TcsTabLayout::GetIndexRect() const
{
    // These are the last pixel coordinates, not sizes: a control 400 wide has its right edge at
    // 399.
    const int w = Settings.Width - 1;
    const int h = Settings.Height - 1;
    const int ih = GetIndexHeight();
    switch (Settings.TabOrientation) {
    case toTop:
        return Rect(0, 0, w, ih);
    case toLeft:
        return Rect(0, 0, ih, h);
    case toBottom:
        return Rect(0, h - ih, w, h);
    case toRight:
        return Rect(w - ih, 0, w, h);
    }
    return TRect();
}

int TcsTabLayout::GetIndexWidth() const
{
    const TRect r = GetIndexRect();
    return IsHorizontal() ? r.Right - r.Left : r.Bottom - r.Top;
}

TRect TcsTabLayout::CalcWholeRect() const
{
    return Rect(0, 0, Settings.Width - 1, Settings.Height - 1);
}

// Each row has its own card, moved by RowIndent along the strip and by one row step across it. For
// a 400 x 300 control with two rows of notebook tabs on top, thickness 20, overlap 2 and indent
// 10, row 0 gets (0, 38, 389, 299) and row 1 gets (10, 20, 399, 281). Without a visible tab the
// card fills the control, and a card that would turn inside out becomes the empty rectangle.
TRect TcsTabLayout::CalcMappedCardRect(int ARow) const
{
    const TRect whole = CalcWholeRect();
    if (GetFirstVisible() < 0)
        return whole;
    const int L = whole.Left, T = whole.Top, R = whole.Right, B = whole.Bottom;
    const int a = ARow * Settings.RowIndent;
    const int b = ARow * (FFixedDimension - Settings.RowOverlap);
    const int ih = GetIndexHeight() - b;
    const int c = Settings.RowIndent * (FRowExtent - ARow - 1);
    const bool standard = Settings.TabSequence == tsStandard;
    TRect r;
    switch (Settings.TabOrientation) {
    case toTop:
        r = standard ? Rect(L + a, T + ih, R - c, B - b) : Rect(L + c, T + ih, R - a, B - b);
        break;
    case toLeft:
        r = standard ? Rect(L + ih, T + c, R - b, B - a) : Rect(L + ih, T + a, R - b, B - c);
        break;
    case toBottom:
        r = standard ? Rect(L + a, T + b, R - c, B - ih) : Rect(L + c, T + b, R - a, B - ih);
        break;
    case toRight:
        r = standard ? Rect(L + b, T + a, R - ih, B - c) : Rect(L + b, T + c, R - ih, B - a);
        break;
    }
    if (r.Right < r.Left || r.Bottom < r.Top)
        return TRect();
    return r;
}

TRect TcsTabLayout::GetDisplayRect() const
{
    // The client area comes from the card of row 0, which is the front one.
    TRect r = CalcMappedCardRect(0);
    r.Left += 1;
    r.Top += 1;
    int inset = 0;
    if (Settings.Ctl3D && Settings.TabStyle == tsTabSet)
        inset = MinInt(1, Settings.BevelWidth);
    else if (Settings.Ctl3D && Settings.TabStyle == tsTabbedNotebook)
        inset = Settings.BevelWidth;
    r.Left += inset;
    r.Top += inset;
    r.Right -= inset;
    r.Bottom -= inset;
    if (Settings.TabStyle == tsTabControl) {
        r.Right -= 1;
        r.Bottom -= 1;
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// Mapping

int TcsTabLayout::GetInitialTabOffset() const
{
    // Returns the raw position that maps to the start of the strip, so changing FFirstInView is
    // all that scrolling takes. With margin 5 and a first notebook tab at raw 85 the offset is 80,
    // and the tab appears 5 pixels in.
    const int adj = Settings.Margin + (Settings.TabStyle == tsTabControl ? 2 : 0);
    if (FFirstInView < 0 || FFirstInView >= Count())
        return Settings.TabSequence == tsStandard ? -adj : adj;
    const TRect &r = Tabs.at(FFirstInView).RawRect;
    return Settings.TabSequence == tsStandard ? r.Left - adj : r.Right + adj;
}

QPoint TcsTabLayout::CalcMapPoint(const QPoint &raw) const
{
    const int O = GetInitialTabOffset();
    const TRect s = GetIndexRect();
    const int x = raw.x();
    const int y = raw.y();
    const bool standard = Settings.TabSequence == tsStandard;
    switch (Settings.TabOrientation) {
    case toTop:
        return standard ? QPoint(x - O + s.Left, y + s.Top) : QPoint(s.Right - (O - x), y + s.Top);
    case toLeft:
        // On the left side the standard sequence runs upwards: with the strip's bottom at 299 and
        // no offset, raw x 5 lands at y 294.
        return standard ? QPoint(y + s.Left, s.Bottom - (x - O))
                        : QPoint(y + s.Left, s.Top + (O - x));
    case toBottom:
        return standard ? QPoint(x - O + s.Left, s.Bottom - y)
                        : QPoint(s.Right - (O - x), s.Bottom - y);
    case toRight:
        return standard ? QPoint(s.Right - y, s.Top + (x - O))
                        : QPoint(s.Right - y, s.Bottom - (O - x));
    }
    return raw;
}

TRect TcsTabLayout::CalcMapRect(const TRect &raw) const
{
    const QPoint a = CalcMapPoint(QPoint(raw.Left, raw.Top));
    const QPoint b = CalcMapPoint(QPoint(raw.Right, raw.Bottom));
    TRect r = Rect(a.x(), a.y(), b.x(), b.y());
    // Some orientations mirror an axis, which swaps the mapped corners.
    OrderRectCorners(r);
    return r;
}

TRect TcsTabLayout::CalcTabRect(int index) const
{
    const TcsTabLayoutTab &tab = Tabs.at(index);
    TRect r = tab.RawRect;
    // The indent of rows further back is applied here and not stored in RawRect, so the scrolling
    // tests keep working on unshifted rectangles.
    if (tab.Row > 0) {
        const int shift = tab.Row * Settings.RowIndent;
        const int d = Settings.TabSequence == tsStandard ? shift : -shift;
        r.Left += d;
        r.Right += d;
    }
    if (Settings.TabStyle == tsTabControl && index == TabIndex) {
        // The selected tab grows over its neighbours and outwards. GetExtraTopMargin reserves 3
        // pixels, so even in the outermost row the top stays inside the strip, moving from 3 to 1.
        r.Left -= 2;
        r.Right += 2;
        r.Top -= 2;
    }
    return r;
}

TRect TcsTabLayout::CalcMappedTabRect(int index) const
{
    return CalcMapRect(CalcTabRect(index));
}

QVector<QPoint> TcsTabLayout::CalcTabRegionPts(int index) const
{
    const TRect r = CalcTabRect(index);
    const int L = r.Left, T = r.Top, R = r.Right, B = r.Bottom;
    switch (Settings.TabStyle) {
    case tsTabSet: {
        const int to = GetTabOffset(B - T);
        // The outline starts and ends on the card side, which leaves the base as the edge between
        // the last and first point.
        return {QPoint(L, B), QPoint(L + to, T), QPoint(R - to, T), QPoint(R, B)};
    }
    case tsTabbedNotebook:
    case tsTabControl: {
        const int cs = Settings.TabStyle == tsTabControl ? 2 : Settings.CornerSize;
        return {QPoint(L, B),      QPoint(L, T + cs), QPoint(L + cs, T),
                QPoint(R - cs, T), QPoint(R, T + cs), QPoint(R, B)};
    }
    }
    return {};
}

QVector<QPoint> TcsTabLayout::CalcMappedTabRegionPts(int index) const
{
    QVector<QPoint> points = CalcTabRegionPts(index);
    for (QPoint &p : points)
        p = CalcMapPoint(p);
    return points;
}

// ---------------------------------------------------------------------------------------------
// Scrolling

int TcsTabLayout::GetFirstVisible() const
{
    for (int i = 0; i < Count(); ++i) {
        if (Tabs.at(i).Visible)
            return i;
    }
    return -1;
}

int TcsTabLayout::GetLastVisible() const
{
    for (int i = Count() - 1; i >= 0; --i) {
        if (Tabs.at(i).Visible)
            return i;
    }
    return -1;
}

bool TcsTabLayout::CalcScrollBtnsNeeded() const
{
    if (Settings.MultiLine)
        return false;
    const int first = GetFirstVisible();
    if (first < 0)
        return false;
    // The far end of the tabs is the last tab's right edge in the standard sequence but the first
    // tab's in reverse, where later tabs lie further left.
    const int edge = Settings.TabSequence == tsStandard ? Tabs.at(GetLastVisible()).RawRect.Right
                                                        : Tabs.at(first).RawRect.Right;
    return availableLength() < edge;
}

int TcsTabLayout::GetScrollBtnSize() const
{
    // The second limit keeps the buttons inside a single row's thickness: text height 14 gives 16,
    // but in a row 16 thick the size is 14.
    return MinInt(Settings.ScrollTextHeight + 2, FFixedDimension - 2);
}

// The whole tab has to fit into the length left beside the buttons. The window starts at
// FFirstInView, so the callers that step this index move the window with each test. Strip length
// 400, buttons of 16 and margin 5 leave 358; from offset 80, a tab ending at 430 needs 350 and is
// in view.
bool TcsTabLayout::TabInView(int index) const
{
    if (index < 0 || index >= Count() || !Tabs.at(index).Visible)
        return false;
    if (!FScrollBtnsNeeded)
        return true;
    const int v = GetIndexWidth() - 2 * GetScrollBtnSize() - 2 * Settings.Margin;
    const int o = GetInitialTabOffset();
    const TRect &r = Tabs.at(index).RawRect;
    if (Settings.TabSequence == tsStandard)
        return r.Left >= o && r.Right - o <= v;
    return o >= r.Right && o - r.Left <= v;
}

void TcsTabLayout::UpdateFirstInView()
{
    const int remembered = FFirstInView;
    const int first = GetFirstVisible();
    // This has to be refreshed before the searches below, because TabInView accepts any visible
    // tab while the flag is false.
    FScrollBtnsNeeded = CalcScrollBtnsNeeded();
    if (!FScrollBtnsNeeded) {
        FFirstInView = first;
        return;
    }
    // The old position is kept if it still works. Otherwise the search goes forward past hidden or
    // overlong tabs, then back from the old position, and falls back to the first visible tab.
    FFirstInView = MaxInt(remembered, 0);
    while (FFirstInView < Count() && !TabInView(FFirstInView))
        ++FFirstInView;
    if (FFirstInView >= Count()) {
        FFirstInView = remembered - 1;
        while (FFirstInView >= 0 && !TabInView(FFirstInView))
            --FFirstInView;
        if (FFirstInView < 0)
            FFirstInView = first;
    }
}

bool TcsTabLayout::MakeTabInView(int index)
{
    if (!FScrollBtnsNeeded || index < 0 || index >= Count())
        return false;
    if (index < FFirstInView) {
        FFirstInView = index;
        return true;
    }
    const int before = FFirstInView;
    // Stops as soon as the tab fits, so it scrolls no further than needed; a tab too long to fit
    // ends up as the first one.
    while (FFirstInView < index && !TabInView(index))
        ++FFirstInView;
    return FFirstInView != before;
}

bool TcsTabLayout::ScrollNext()
{
    if (FFirstInView >= Count() - 1 || TabInView(GetLastVisible()))
        return false;
    const int saved = FFirstInView;
    // Hidden tabs are stepped over; if no later tab qualifies, the old position is restored and
    // false reports that nothing moved.
    do {
        ++FFirstInView;
    } while (FFirstInView < Count() && !TabInView(FFirstInView));
    if (FFirstInView >= Count()) {
        FFirstInView = saved;
        return false;
    }
    return true;
}

bool TcsTabLayout::ScrollPrevious()
{
    if (FFirstInView <= 0 || TabInView(GetFirstVisible()))
        return false;
    const int saved = FFirstInView;
    do {
        --FFirstInView;
    } while (FFirstInView >= 0 && !TabInView(FFirstInView));
    if (FFirstInView < 0) {
        FFirstInView = saved;
        return false;
    }
    return true;
}

void TcsTabLayout::BringTabToFrontRow(int index)
{
    if (!Settings.MultiLine || index < 0 || index >= Count() || !Tabs.at(index).Visible)
        return;
    int highest = 0;
    for (const TcsTabLayoutTab &tab : Tabs) {
        if (tab.Visible)
            highest = MaxInt(highest, tab.Row);
    }
    if (highest == 0)
        return;
    // One rectangle per row is saved before any row number changes, as the loop below overwrites
    // the edges it would otherwise read.
    QMap<int, TRect> kept;
    for (const TcsTabLayoutTab &tab : Tabs) {
        if (tab.Visible && !kept.contains(tab.Row))
            kept.insert(tab.Row, tab.RawRect);
    }
    const int rows = highest + 1;
    // The rows rotate and keep their cyclic order. With three rows and the tab on row 1 the shift
    // is 2, so row 1 becomes 0, row 2 becomes 1 and row 0 becomes 2.
    const int shift = (rows - Tabs.at(index).Row) % rows;
    if (shift == 0)
        return;
    for (TcsTabLayoutTab &tab : Tabs) {
        if (!tab.Visible)
            continue;
        tab.Row = (tab.Row + shift) % rows;
        const TRect rowRect = kept.value(tab.Row);
        tab.RawRect.Top = rowRect.Top;
        tab.RawRect.Bottom = rowRect.Bottom;
    }
}

TRect TcsTabLayout::ScrollBtnsRect() const
{
    const int size = GetScrollBtnSize();
    const bool horizontal = IsHorizontal();
    const int w = horizontal ? 2 * size : size;
    const int h = horizontal ? size : 2 * size;
    const TRect s = GetIndexRect();
    const int atLeft = s.Left + 2;
    const int atRight = s.Right - 2 - w;
    const int atTop = s.Top + 2;
    const int atBottom = s.Bottom - 2 - h;
    int left = atLeft;
    int top = atTop;
    // The pair of square buttons sits at the end towards which the tabs run, 2 pixels off the card
    // side of the strip.
    if (Settings.TabSequence == tsStandard) {
        switch (Settings.TabOrientation) {
        case toTop:
            left = atRight, top = atBottom;
            break;
        case toLeft:
        case toBottom:
            left = atRight, top = atTop;
            break;
        case toRight:
            left = atLeft, top = atBottom;
            break;
        }
    } else {
        switch (Settings.TabOrientation) {
        case toTop:
            left = atLeft, top = atBottom;
            break;
        case toLeft:
            left = atRight, top = atBottom;
            break;
        case toBottom:
        case toRight:
            left = atLeft, top = atTop;
            break;
        }
    }
    return Rect(left, top, left + w, top + h);
}

// ---------------------------------------------------------------------------------------------
// Free routines

int TabFontMargin(int pointSize, TcsTabStyle style)
{
    // The sign is ignored. The steps do not rise evenly: 9 gives 11 but 10 gives 10, and sizes
    // above 47 keep 16.
    const int size = std::abs(pointSize);
    int margin = 16;
    if (size <= 5)
        margin = 8;
    else if (size <= 7)
        margin = 10;
    else if (size <= 9)
        margin = 11;
    else if (size <= 18)
        margin = 10;
    else if (size <= 29)
        margin = 12;
    else if (size <= 35)
        margin = 13;
    else if (size <= 39)
        margin = 14;
    else if (size <= 47)
        margin = 15;
    return style == tsTabControl ? margin - 4 : margin;
}

QSize CalcTabFaceExtentFrom(const QSize &glyph, const QSize &text, TcsGlyphPosition position,
                            int glyphMargin)
{
    // A 16 x 16 glyph, 40 x 13 text and margin 4 give 60 x 16 side by side and 40 x 33 stacked. A
    // background glyph shares its space with the text, and a stretched one adds nothing.
    switch (position) {
    case gpLeft:
    case gpRight:
        return QSize(glyphMargin + glyph.width() + text.width(),
                     MaxInt(glyph.height(), text.height()));
    case gpTop:
    case gpBottom:
        return QSize(MaxInt(glyph.width(), text.width()),
                     glyphMargin + glyph.height() + text.height());
    case gpBack:
        return glyph.expandedTo(text);
    case gpStretch:
        return text;
    }
    return text;
}

int ScaleTabLength(int value, int dpi)
{
    const long long num = static_cast<long long>(dpi) * value;
    long long q = num / 96;
    const long long r = num % 96;
    // Exact halves go to the even neighbour: at 144 DPI a value of 1 is 1.5 and becomes 2, while 3
    // is 4.5 and becomes 4.
    if (2 * r > 96 || (2 * r == 96 && (q % 2) != 0))
        ++q;
    return int(q);
}

int RepairSelection(int count, int current, bool anyVisible,
                    const std::function<bool(int)> &canSelect)
{
    if (!anyVisible || count <= 0)
        return -1;
    int n = current;
    // Searches forward from the current tab first, then back. With four tabs, current 2 and only 0
    // and 1 selectable, it runs off the end and returns 1. A current index of -1 stays -1.
    while (n >= 0 && n < count && !canSelect(n))
        ++n;
    if (n >= count) {
        n = MinInt(current, count - 1);
        while (n >= 0 && !canSelect(n))
            --n;
    }
    return n;
}

int KeyTargetIndex(TabKey key, int count, int current, const std::function<bool(int)> &canSelect)
{
    if (count <= 0)
        return current;
    switch (key) {
    case TabKey::Home:
    case TabKey::End: {
        const int step = key == TabKey::Home ? 1 : -1;
        for (int i = key == TabKey::Home ? 0 : count - 1; i >= 0 && i < count; i += step) {
            // Reaching the current tab means that no tab nearer the requested end can be selected,
            // so the selection stays.
            if (i == current)
                return current;
            if (canSelect(i))
                return i;
        }
        return current;
    }
    case TabKey::Previous:
    case TabKey::Next: {
        const int step = key == TabKey::Next ? 1 : -1;
        int i = current;
        // The count bounds the search even when current is -1, an index the wrapped steps cannot
        // reach.
        for (int tries = 0; tries < count; ++tries) {
            // Adding count before the second remainder keeps a step back from 0 positive: with
            // five tabs, -1 becomes 4.
            i = ((i + step) % count + count) % count;
            if (i == current)
                return current;
            if (canSelect(i))
                return i;
        }
        return current;
    }
    }
    return current;
}

int FindNextIndex(int count, int start, bool forward, const std::function<bool(int)> &accept)
{
    if (count <= 0)
        return -1;
    // An invalid start is placed so that the first step lands on index 0 going forward or on the
    // last index going back.
    if (start < 0 || start >= count)
        start = forward ? count - 1 : 0;
    int i = start;
    // The start index is tested last, so it is returned when it is the only match.
    do {
        i = forward ? (i + 1) % count : (i - 1 + count) % count;
        if (accept(i))
            return i;
    } while (i != start);
    return -1;
}
