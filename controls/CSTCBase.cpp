/*
 * Holds the tab data of a tab strip, measures captions and glyphs for m_layout, and turns mouse,
 * keyboard and accelerator input into a selection. Property changes only mark the layout stale;
 * CheckCalcNeeded later recomputes it, drops cached regions, repairs the selection and realigns
 * the display area and scroll buttons. Every selection goes through SetTabIndex, which asks
 * CanSelectTab, and so Changing, before storing the index and calls Change afterwards. Callers
 * that have already asked set FChangingDone around the call. Between a data change and the next
 * CheckCalcNeeded the layout can lag behind the tab list, so hit-testing and selection compare the
 * two counts before using it.
 */
#include "controls/CSTCBase.h"

#include "controls/core/CSMaxMin.h"
#include "platform/core/Exception.h"
#include "platform/ui/Forms.h"

#include <QApplication>
#include <QCursor>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPolygon>
#include <QToolTip>

namespace {

/// Whether no sibling widget lies above `widget` (other child objects do not count).
bool isTopmostChild(const QWidget *widget)
{
    // Qt keeps child widgets in stacking order with the topmost last, so the first widget met from
    // the back decides. The widget must have a parent.
    const QObjectList &siblings = widget->parentWidget()->children();
    for (auto it = siblings.crbegin(); it != siblings.crend(); ++it) {
        if ((*it)->isWidgetType())
            return *it == widget;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Tab data

void TcsTabData::Assign(const TcsTabData &Source)
{
    // Only the descriptive fields are copied. FRawRect and FRow are results that CalcMetrics
    // writes, so a copy gets its own at its next layout.
    FCaption = Source.FCaption;
    FBitmap = Source.FBitmap.copy();
    FNumGlyphs = Source.FNumGlyphs;
    FColor = Source.FColor;
    FEnabled = Source.FEnabled;
    FVisible = Source.FVisible;
    FHint = Source.FHint;
}

TcsTabDataList::~TcsTabDataList()
{
    Clear();
}

int TcsTabDataList::Add(TcsTabData *Item)
{
    // The list owns its items from here on: Delete, Remove, Clear, SetItem and the destructor
    // delete them, so Item must come from new and belong to no other list.
    FTabList.append(Item);
    return int(FTabList.size()) - 1;
}

void TcsTabDataList::Insert(int Index, TcsTabData *Item)
{
    FTabList.insert(Index, Item);
}

void TcsTabDataList::Delete(int Index)
{
    delete FTabList.takeAt(Index);
}

int TcsTabDataList::Remove(TcsTabData *Item)
{
    // An item that is not in the list gives -1 and stays alive; a found one is deleted, so the
    // caller's pointer is dead afterwards.
    const int index = int(FTabList.indexOf(Item));
    if (index >= 0)
        Delete(index);
    return index;
}

void TcsTabDataList::Clear()
{
    qDeleteAll(FTabList);
    FTabList.clear();
}

void TcsTabDataList::SetItem(int Index, TcsTabData *Item)
{
    // Without this check, storing the same pointer again would delete the item and keep a dangling
    // pointer in its place.
    if (FTabList.at(Index) == Item)
        return;
    delete FTabList.at(Index);
    FTabList[Index] = Item;
}

int TcsTabDataList::IndexOf(const TcsTabData *Item) const
{
    return int(FTabList.indexOf(const_cast<TcsTabData *>(Item)));
}

void TcsTabDataList::Move(int CurIndex, int NewIndex)
{
    if (CurIndex != NewIndex)
        FTabList.move(CurIndex, NewIndex);
}

void TcsTabDataList::Assign(const TcsTabDataList &Source)
{
    // Assigning a list to itself must stop here, since Clear would destroy the items about to be
    // copied.
    if (&Source == this)
        return;
    Clear();
    for (const TcsTabData *item : Source.FTabList) {
        auto *copy = new TcsTabData;
        copy->Assign(*item);
        Add(copy);
    }
}

// ---------------------------------------------------------------------------------------------
// Construction

TcsChameleonTabControl::TcsChameleonTabControl(QWidget *parent) : TControl<QWidget>(parent)
{
    // Qt no longer erases the background before a paint, so painting has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends move events only while a button is held, and hot tracking and tab
    // hints would not follow the pointer.
    setMouseTracking(true);
    SetTabStop(true);
    resize(300, 100);
    FHotTrackTimer.setInterval(60);
    // Polling the cursor ends hot tracking once the pointer is off the tabs, even if no move or
    // leave event reached the control.
    connect(&FHotTrackTimer, &QTimer::timeout, this, [this] {
        if (FHotTrackIndex >= 0) {
            const QPoint pos = mapFromGlobal(QCursor::pos());
            if (TabAtPos(pos.x(), pos.y()) < 0)
                StopHotTracking();
        }
    });
}

TcsChameleonTabControl::~TcsChameleonTabControl()
{
    FHotTrackTimer.stop();
}

void TcsChameleonTabControl::SetComponentStateFlag(TComponentStateFlag flag, bool on)
{
    m_state.setFlag(flag, on);
}

void TcsChameleonTabControl::Loaded()
{
    // The flags are cleared first because SetTabIndex merely stores its value while loading.
    m_state.setFlag(csLoading, false);
    m_state.setFlag(csReading, false);
    FOriginalHint = Hint();
    SetCalcNeeded(true);
    // FTabIndex is preset so that SetTabIndex sees no change: it range-checks the default and
    // passes it to the layout without running Changing or Change. A default beyond the last tab
    // becomes -1.
    FTabIndex = FTabIndexDefault;
    SetTabIndex(FTabIndex);
}

// ---------------------------------------------------------------------------------------------
// Layout

void TcsChameleonTabControl::SetCalcNeeded(bool Value)
{
    // This only marks the layout stale and asks for a repaint. The work waits for CheckCalcNeeded,
    // so a run of property changes costs one calculation.
    FCalcNeeded = Value;
    if (Value)
        update();
}

void TcsChameleonTabControl::Rebuild()
{
    SetCalcNeeded(true);
}

QFont TcsChameleonTabControl::SelectFont(bool bold) const
{
    QFont f = font();
    f.setBold(bold);
    return f;
}

int TcsChameleonTabControl::SidewaysAngle() const
{
    if (!FSidewaysText)
        return 0;
    return FTabOrientation == toRight ? 90 : -90;
}

QString TcsChameleonTabControl::StripAccelerator(const QString &line)
{
    // Only the first mark is handled: "&File" becomes "File" and "A && B" becomes "A & B". A lone
    // mark at the end has no letter to mark and stays.
    const int amp = int(line.indexOf(QLatin1Char('&')));
    if (amp < 0 || amp == line.size() - 1)
        return line;
    // Dropping the mark leaves the letter it marks, or the second "&" of a doubled one.
    QString result = line;
    result.remove(amp, 1);
    return result;
}

QChar TcsChameleonTabControl::AcceleratorOf(const QString &caption)
{
    const int amp = int(caption.indexOf(QLatin1Char('&')));
    // "Fi&le" gives "l". A mark at the end, or a first mark that is doubled as in "R&&D", gives a
    // null QChar, which callers take as no accelerator.
    if (amp < 0 || amp == caption.size() - 1 || caption.at(amp + 1) == QLatin1Char('&'))
        return QChar();
    return caption.at(amp + 1);
}

QStringList TcsChameleonTabControl::ParseTextLines(const QString &text)
{
    QStringList lines;
    QString rest = text;
    while (!rest.isEmpty()) {
        // Only a carriage return followed by a line feed splits lines. A break at the very end
        // adds no empty line, while one at the start or in the middle of a double break does.
        // Empty text gives an empty list.
        const int at = int(rest.indexOf(QStringLiteral("\r\n")));
        if (at < 0) {
            lines.append(rest);
            break;
        }
        lines.append(rest.left(at));
        rest = rest.mid(at + 2);
    }
    return lines;
}

QSize TcsChameleonTabControl::GetTextExtent(const QString &text, bool horizontal, bool bold)
{
    TcsTextExtentCache &cache = bold ? FTextExtentCacheBold : FTextExtentCacheNormal;
    // The direction is part of the key because vertical extents are stored transposed: a line of
    // 40 by 13 is cached as 13 by 40 under "V". Bold and normal text have separate caches, and
    // CalcMetrics empties both.
    const QString key = (horizontal ? QStringLiteral("H") : QStringLiteral("V")) + text;
    QSize extent;
    if (cache.Find(key, extent))
        return extent;
    const QFontMetrics metrics(SelectFont(bold));
    // At most 255 characters are measured, after the accelerator mark is removed, since the mark
    // takes no room.
    const QString shown = StripAccelerator(text).left(255);
    extent = QSize(metrics.horizontalAdvance(shown), metrics.height());
    if (!horizontal)
        extent.transpose();
    cache.Add(key, extent);
    return extent;
}

QSize TcsChameleonTabControl::CalcTextExtent(const QString &text, bool horizontal, bool bold)
{
    QSize total(0, 0);
    // Horizontal lines stack downwards: 40 by 13 and 60 by 13 give 60 by 26. Sideways lines stand
    // next to each other: 13 by 40 and 13 by 60 give 26 by 60.
    for (const QString &line : ParseTextLines(text)) {
        const QSize e = GetTextExtent(line, horizontal, bold);
        if (horizontal)
            total = QSize(MaxInt(total.width(), e.width()), total.height() + e.height());
        else
            total = QSize(total.width() + e.width(), MaxInt(total.height(), e.height()));
    }
    return total;
}

QSize TcsChameleonTabControl::CalcGlyphExtent(const QImage &bitmap, int numGlyphs) const
{
    if (bitmap.isNull())
        return QSize(0, 0);
    // The bitmap is a strip of equally wide images side by side: 48 by 16 with three glyphs gives
    // 16 by 16. A count below 1 is taken as 1, which also avoids a division by zero.
    return QSize(bitmap.width() / MaxInt(numGlyphs, 1), bitmap.height());
}

QSize TcsChameleonTabControl::CalcDefaultTabFaceExtent(const QFont &font)
{
    QFont f = font;
    f.setBold(FBoldCurrentTab);
    const QFontMetrics metrics(f);
    const QString sample = FTabStyle == tsTabControl ? QStringLiteral("AAA") : QStringLiteral("A");
    // QFontInfo reports the font actually in use. QFont's own pixelSize is -1 when the font was
    // set in points.
    const QFontInfo info(f);
    const int adjustment =
        std::abs(info.pixelSize()) + TabFontMargin(info.pointSize(), FTabStyle) / 2;
    const int length = metrics.horizontalAdvance(sample);
    if (!FSidewaysText)
        return QSize(length, adjustment);
    return QSize(adjustment, length);
}

QSize TcsChameleonTabControl::CalcTabFaceExtent(int index)
{
    // Every caption is measured in bold when FBoldCurrentTab is set, not just the selected one, so
    // tabs keep their size when the selection moves.
    const TcsTabData *tab = FTabDataList.GetItem(index);
    if (!tab->FVisible)
        return QSize(0, 0);
    const QSize glyph = CalcGlyphExtent(tab->FBitmap, tab->FNumGlyphs);
    const QSize text = tab->FCaption.isEmpty()
                           ? QSize(0, 0)
                           : CalcTextExtent(tab->FCaption, !FSidewaysText, FBoldCurrentTab);
    QSize face = CalcTabFaceExtentFrom(glyph, text, FGlyphPosition, FGlyphMargin);
    const QSize floor = CalcDefaultTabFaceExtent(font());
    // The minimum applies only to a dimension left automatic, that is 0. A face 5 wide with a
    // minimum of 21 becomes 21; with a fixed FTabWidth the measured width stays and the layout
    // gets the scaled setting as well.
    if (FTabWidth == 0)
        face.setWidth(MaxInt(face.width(), floor.width()));
    if (FTabHeight == 0)
        face.setHeight(MaxInt(face.height(), floor.height()));
    return face;
}

int TcsChameleonTabControl::TabLengthScale(int value) const
{
    // The parent form's resolution wins, then the screen's; 96 is used only when there is neither.
    int dpi = 96;
    if (const TForm *form = GetParentForm(this))
        dpi = form->PixelsPerInch();
    else if (Screen)
        dpi = Screen->PixelsPerInch();
    return ScaleTabLength(value, dpi);
}

void TcsChameleonTabControl::CalcMetrics()
{
    // Cached extents may belong to an earlier font, so each calculation starts with empty caches.
    FTextExtentCacheNormal.Clear();
    FTextExtentCacheBold.Clear();
    // The layout works on its own copy of the settings, so a property changed later has no effect
    // on it until the next calculation.
    TcsTabLayoutSettings &s = m_layout.Settings;
    s.TabStyle = FTabStyle;
    s.TabOrientation = FTabOrientation;
    s.TabSequence = FTabSequence;
    s.MultiLine = FMultiLine;
    s.AlignTabs = FAlignTabs;
    s.SidewaysText = FSidewaysText;
    s.Ctl3D = FCtl3D;
    s.BevelWidth = FBevelWidth;
    s.CornerSize = FCornerSize;
    s.Margin = FMargin;
    s.RowIndent = FRowIndent;
    s.RowOverlap = FRowOverlap;
    s.ScaledTabWidth = FTabWidth > 0 ? TabLengthScale(FTabWidth) : 0;
    s.ScaledTabHeight = FTabHeight > 0 ? TabLengthScale(FTabHeight) : 0;
    s.Width = width();
    s.Height = height();
    s.ScrollTextHeight = QFontMetrics(SelectFont(FBoldCurrentTab)).height();
    const int count = FTabDataList.GetCount();
    m_layout.Tabs.resize(count);
    for (int i = 0; i < count; ++i) {
        m_layout.Tabs[i].Visible = FTabDataList.GetItem(i)->FVisible;
        m_layout.Tabs[i].FaceExtent = CalcTabFaceExtent(i);
    }
    // The selected index may point past a list that has since become shorter; the layout then gets
    // -1, and CheckCalcNeeded repairs FTabIndex itself.
    m_layout.TabIndex = FTabIndex < count ? FTabIndex : -1;
    m_layout.CalcMetrics(CalcDefaultTabFaceExtent(font()));
    // The computed rectangles and rows are copied back, so each tab's data carries its position
    // from the latest calculation.
    for (int i = 0; i < count; ++i) {
        FTabDataList.GetItem(i)->FRawRect = m_layout.Tabs.at(i).RawRect;
        FTabDataList.GetItem(i)->FRow = m_layout.Tabs.at(i).Row;
    }
}

void TcsChameleonTabControl::CheckCalcNeeded()
{
    if (!FCalcNeeded)
        return;
    // The flag is cleared before the work, so a Rebuild requested by a handler during the steps
    // below stays pending instead of being lost.
    FCalcNeeded = false;
    CalcMetrics();
    // Regions are cached by tab rectangle, and the same rectangle may have another outline under
    // the new settings.
    FTabRegionCache.Clear();
    m_layout.UpdateFirstInView();
    const int count = FTabDataList.GetCount();
    // RepairSelection asks CanSelectTab, which runs Changing for an index other than the current
    // one.
    const int selection = RepairSelection(count, FTabIndex, m_layout.GetFirstVisible() >= 0,
                                          [this](int i) { return CanSelectTab(i); });
    if (selection != FTabIndex) {
        // Changing has already run for this index, so the flag keeps SetTabIndex from asking a
        // second time. Change still fires.
        FChangingDone = true;
        SetTabIndex(selection);
        FChangingDone = false;
    }
    DoRealign();
}

void TcsChameleonTabControl::DoRealign()
{
    // AlignControls records the rectangle it used, so an unchanged display area causes no further
    // alignment here.
    if (GetDisplayRect() != FPrevDisplayRect)
        AlignControls();
}

QRect TcsChameleonTabControl::GetDisplayRect() const
{
    return m_layout.GetDisplayRect().toQRect();
}

void TcsChameleonTabControl::AlignControls()
{
    AlignScrollBtns();
    const QRect display = GetDisplayRect();
    if (QLayout *l = layout()) {
        // QRect's right and bottom name the last pixel inside, hence the extra 1: in a control 300
        // wide, a display area from 4 to 295 leaves a margin of 4 on both sides.
        l->setContentsMargins(display.left(), display.top(), width() - display.right() - 1,
                              height() - display.bottom() - 1);
    }
    FPrevDisplayRect = display;
}

void TcsChameleonTabControl::AlignScrollBtns()
{
    if (Loading())
        return;
    if (m_layout.FScrollBtnsNeeded) {
        if (!FScrollBtns) {
            FScrollBtns = new TcsUpDown(this);
            FScrollBtns->SetArrowColor(FScrollBtnArrowColor);
            FScrollBtns->SetBorderColor(FFrameBorderColor);
            FScrollBtns->SetFaceColor(FScrollBtnFaceColor);
            FScrollBtns->SetHighlightColor(FFrameHighlightColor);
            FScrollBtns->SetShadowColor(FFrameShadowColor);
            FScrollBtns->OnClick = [this](TObject *sender) { ScrollBtnClick(sender); };
            // Resetting the remembered rectangle makes the comparison below place the new buttons
            // at once.
            FScrollBtnsRequested = QRect();
        }
        // This runs from every paint: the buttons are placed, shown and raised only when that
        // changes something, since each of those schedules another paint of this control.
        const TcsArrowButtonStyle style = FTabStyle == tsTabControl ? bsWin95 : bsWin31;
        const TcsUpDownOrientation orientation =
            m_layout.IsHorizontal() ? udHorizontal : udVertical;
        const TRect r = m_layout.ScrollBtnsRect();
        // The requested rectangle is remembered, not the resulting geometry. SetBounds may round
        // the size, so comparing with the actual size could find a difference on every call.
        const QRect requested(r.Left, r.Top, r.Width(), r.Height());
        if (style != FScrollBtns->Style() || orientation != FScrollBtns->Orientation() ||
            requested != FScrollBtnsRequested) {
            FScrollBtns->SetStyle(style);
            FScrollBtns->SetOrientation(orientation);
            FScrollBtns->SetBounds(r.Left, r.Top, r.Width(), r.Height());
            FScrollBtnsRequested = requested;
        }
        // Right and bottom placements keep their edge after the size is rounded to whole buttons.
        const TRect s = m_layout.GetIndexRect();
        int left = r.Left;
        int top = r.Top;
        // A left edge well inside the strip means the buttons sit at its right end. With the strip
        // ending at 300 and buttons 30 wide, they start at 268, leaving 2 pixels. The vertical
        // case works the same way.
        if (r.Left > s.Left + 2)
            left = s.Right - 2 - FScrollBtns->width();
        if (r.Top > s.Top + 2)
            top = s.Bottom - 2 - FScrollBtns->height();
        if (FScrollBtns->pos() != QPoint(left, top))
            FScrollBtns->move(left, top);
        if (FScrollBtns->isHidden())
            FScrollBtns->show();
        if (!isTopmostChild(FScrollBtns))
            FScrollBtns->raise();
    } else if (FScrollBtns) {
        // Buttons no longer needed are parked outside the top-left corner, not deleted: at 30 by
        // 16 they go to -31, -17. They keep their colours and only have to be moved back later.
        const QPoint away(-FScrollBtns->width() - 1, -FScrollBtns->height() - 1);
        if (FScrollBtns->pos() != away)
            FScrollBtns->move(away);
    }
}

void TcsChameleonTabControl::ScrollBtnClick(TObject *Sender)
{
    auto *button = qobject_cast<TcsArrowButton *>(Sender);
    if (!button)
        return;
    const TcsArrowButtonDirection d = button->Direction();
    // In standard order the next tab lies to the right for top and bottom strips, upwards for a
    // left strip and downwards for a right one. The reverse order swaps each of these.
    const bool standard = FTabSequence == tsStandard;
    bool next = false;
    switch (FTabOrientation) {
    case toTop:
    case toBottom:
        next = d == (standard ? bdRight : bdLeft);
        break;
    case toLeft:
        next = d == (standard ? bdUp : bdDown);
        break;
    case toRight:
        next = d == (standard ? bdDown : bdUp);
        break;
    }
    // The layout reports whether the view moved; at either end nothing changes and no repaint is
    // needed.
    if (next ? m_layout.ScrollNext() : m_layout.ScrollPrevious())
        update();
}

// ---------------------------------------------------------------------------------------------
// Hit-testing and selection

QRegion TcsChameleonTabControl::CalcTabRegion(int index, const TRect &ARect)
{
    // The key is the rectangle, not the index, so entries are valid only until the layout changes;
    // CheckCalcNeeded clears them.
    if (const QRegion *cached = FTabRegionCache.Find(ARect))
        return *cached;
    const QVector<QPoint> points = m_layout.CalcMappedTabRegionPts(index);
    if (points.size() < 3)
        return QRegion();
    // The outline runs along the points (inclusive), so the region spans one pixel further.
    QPolygon polygon(points);
    // A polygon region leaves out its right and bottom edge: an outline from 0 to 10 covers 0 to
    // 9. The shifted copies add pixel 10 in each direction.
    const QRegion region = QRegion(polygon, Qt::OddEvenFill)
                               .united(QRegion(polygon.translated(1, 0), Qt::OddEvenFill))
                               .united(QRegion(polygon.translated(0, 1), Qt::OddEvenFill))
                               .united(QRegion(polygon.translated(1, 1), Qt::OddEvenFill));
    FTabRegionCache.Add(ARect, region);
    return region;
}

int TcsChameleonTabControl::TabAtPos(int X, int Y)
{
    const int count = FTabDataList.GetCount();
    // Until the next CheckCalcNeeded the layout may still describe an older tab list, and its
    // indexes would not fit; no tab is reported then.
    if (count == 0 || m_layout.Count() != count)
        return -1;
    const int first = m_layout.FFirstInView;
    if (first < 0 || first >= count)
        return -1;
    const QPoint point(X, Y);
    const auto hit = [&](int i) {
        if (!m_layout.TabInView(i))
            return false;
        TRect r = m_layout.CalcMappedTabRect(i);
        r.Right += 1; // the outline's last column and row belong to the tab
        r.Bottom += 1;
        // The rectangle test is cheap and rejects most tabs before a region has to be built.
        if (!PointInRect(r, point))
            return false;
        return CalcTabRegion(i, m_layout.CalcMappedTabRect(i)).contains(point);
    };
    // The selected tab is tried first, so it wins wherever its outline overlaps a neighbour's.
    if (FTabIndex >= 0 && FTabIndex < count && hit(FTabIndex))
        return FTabIndex;
    int i = first;
    // The search goes once round the list from the first tab in view: with five tabs and first at
    // 3, it tries 3, 4, 0, 1, 2.
    do {
        if (i != FTabIndex && hit(i))
            return i;
        i = (i + 1) % count;
    } while (i != first);
    return -1;
}

bool TcsChameleonTabControl::CanSelectTab(int index)
{
    if (index < 0 || index >= FTabDataList.GetCount())
        return false;
    const TcsTabData *tab = FTabDataList.GetItem(index);
    // A disabled tab can be selected only in design mode, a hidden one not at all.
    bool allowed = tab->FVisible && (tab->FEnabled || (m_state & csDesigning));
    // This is more than a query: Changing runs the OnChanging handlers, and an override may act on
    // the answer, as the page control does by switching pages. Ask once for each intended change
    // and then set FChangingDone.
    if (allowed && index != FTabIndex)
        Changing(index, allowed);
    return allowed;
}

void TcsChameleonTabControl::SetTabIndex(int Value)
{
    // While loading, the value is stored unchecked because the tabs may not exist yet.
    if (Loading()) {
        FTabIndex = Value;
        return;
    }
    const int count = FTabDataList.GetCount();
    // An index out of range clears the selection without running Changing or Change, so neither a
    // veto nor a notification takes place.
    if (Value < 0 || Value >= count) {
        FTabIndex = -1;
        m_layout.TabIndex = -1;
        update();
        return;
    }
    const int old = FTabIndex;
    // The order matters: an unchanged index or a set FChangingDone must short-circuit before
    // CanSelectTab, which would run the handlers again.
    const bool allowed = Value == old || FChangingDone || CanSelectTab(Value);
    if (!allowed)
        return;
    FTabIndex = Value;
    m_layout.TabIndex = Value;
    bool scrolled = false;
    // With a stale layout the index is only recorded, and the next calculation uses it. Otherwise
    // the tab is scrolled into view, or its row brought to the front when there are no scroll
    // buttons. This happens for the current tab too.
    if (m_layout.Count() == count) {
        if (m_layout.FScrollBtnsNeeded)
            scrolled = m_layout.MakeTabInView(Value);
        else
            m_layout.BringTabToFrontRow(Value);
    }
    if (scrolled || Value != old)
        update();
    // Change comes last, so handlers already see the new index in both the control and the layout.
    if (Value != old)
        Change();
}

void TcsChameleonTabControl::Change()
{
    FireEvent(this, OnChange, this);
}

void TcsChameleonTabControl::Changing(int NewIndex, bool &AllowChange)
{
    if (OnChanging) {
        // The answer starts as yes, so a handler has to set it to false to veto. With no handler
        // the caller's value stays as it was.
        AllowChange = true;
        FireEvent(this, OnChanging, this, NewIndex, AllowChange);
    }
}

void TcsChameleonTabControl::TabClick()
{
    FireEvent(this, OnTabClick, this);
}

void TcsChameleonTabControl::GetFrameColor(TcsFrameItem AItem, TcsFrameFacet AFacet, int AIndex,
                                           TColor &AColor, bool &Handled)
{
    FireEvent(this, OnGetFrameColor, this, AItem, AFacet, AIndex, AColor, Handled);
}

void TcsChameleonTabControl::GetTextColor(int ATabIndex, TcsTextStyle AStyle, bool &Handled,
                                          TColor &AColor)
{
    // The event takes the colour before Handled, the reverse of this method's parameters; keep
    // that in mind when changing either list.
    FireEvent(this, OnGetTextColor, this, ATabIndex, AStyle, AColor, Handled);
}

void TcsChameleonTabControl::PaintBackground(QPainter *ACanvas, const TRect &ARect, bool &Handled)
{
    FireEvent(this, OnPaintBackground, this, ACanvas, ARect, Handled);
}

void TcsChameleonTabControl::PaintCardBackground(QPainter *ACanvas, int ARow, bool &Handled,
                                                 const TRect &ARect)
{
    FireEvent(this, OnPaintCardBackground, this, ACanvas, ARow, ARect, Handled);
}

void TcsChameleonTabControl::PaintTabBackground(QPainter *ACanvas, int ATabIndex, bool &Handled,
                                                const TRect &ARect)
{
    FireEvent(this, OnPaintTabBackground, this, ACanvas, ATabIndex, ARect, Handled);
}

// ---------------------------------------------------------------------------------------------
// Keyboard, mouse, focus

void TcsChameleonTabControl::keyPressEvent(QKeyEvent *event)
{
    int key = event->key();
    FireEvent(this, OnKeyDown, this, key, ShiftStateOf(event->modifiers()));
    // A handler swallows the key by setting it to 0; it can also replace it, since the switch
    // below uses the changed value.
    if (key == 0) {
        event->accept();
        return;
    }
    const bool reverse = FTabSequence == tsReverse;
    TabKey which;
    switch (key) {
    case Qt::Key_Home:
        which = TabKey::Home;
        break;
    case Qt::Key_End:
        which = TabKey::End;
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        // Arrow keys follow the screen, not the index: in reverse order the left arrow leads to
        // the next index.
        which = reverse ? TabKey::Next : TabKey::Previous;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        which = reverse ? TabKey::Previous : TabKey::Next;
        break;
    default:
        // QWidget's handler ignores the event, so other keys go on to the parent widget.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    RunGuarded(this, [&] {
        const int count = FTabDataList.GetCount();
        if (count == 0)
            return;
        const int target =
            KeyTargetIndex(which, count, FTabIndex, [this](int i) { return CanSelectTab(i); });
        if (target >= 0 && target != FTabIndex) {
            // KeyTargetIndex has already asked CanSelectTab about the target, so Changing must not
            // run again.
            FChangingDone = true;
            SetTabIndex(target);
            FChangingDone = false;
            TabClick();
        }
    });
}

void TcsChameleonTabControl::mousePressEvent(QMouseEvent *event)
{
    TControl<QWidget>::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    RunGuarded(this, [&] {
        const QPoint pos = event->position().toPoint();
        const int tab = TabAtPos(pos.x(), pos.y());
        if (tab < 0 || !FTabDataList.GetItem(tab)->FEnabled)
            return;
        // Only a click on the tab already selected takes the focus. If the focus cannot be
        // obtained, the click ends here without TabClick.
        if (FTabStop && tab == FTabIndex) {
            setFocus(Qt::MouseFocusReason);
            if (!hasFocus())
                return;
        }
        SetTabIndex(tab);
        // A vetoed change leaves FTabIndex as it was, and TabClick is then skipped. Clicking the
        // current tab does fire TabClick, but not Change.
        if (FTabIndex == tab)
            TabClick();
    });
}

void TcsChameleonTabControl::mouseMoveEvent(QMouseEvent *event)
{
    if (FHotTrack || FTabHints) {
        const QPoint pos = event->position().toPoint();
        const int tab = TabAtPos(pos.x(), pos.y());
        // The strip's right and bottom are inclusive, so 1 is added to count its last column and
        // row.
        const bool inStrip = PointInRect(Rect(GetIndexRect().Left, GetIndexRect().Top,
                                              GetIndexRect().Right + 1, GetIndexRect().Bottom + 1),
                                         pos);
        if (tab < 0) {
            if (FTabHints && (FHotTrackIndex >= 0 || inStrip))
                QToolTip::hideText();
            if (FHotTrackIndex >= 0 || FHotTrackTimer.isActive())
                StopHotTracking();
            if (FTabHints && inStrip)
                setToolTip(QString()); // the empty part of the strip shows no hint
            else
                setToolTip(ShowHint() ? GetShortHint(Hint()) : QString());
        } else if (tab != FHotTrackIndex) {
            // This branch runs only on entering another tab, so moving within one tab causes no
            // repaint and does not reset its hint.
            FHotTrackIndex = tab;
            if (FHotTrackIndex >= 0 && FHotTrack)
                update(GetIndexRect().toQRect().adjusted(0, 0, 1, 1));
            if (FTabHints) {
                QToolTip::hideText();
                const QString hint = FTabDataList.GetItem(tab)->FHint;
                if (!hint.isEmpty())
                    setToolTip(GetShortHint(hint));
            }
            if (!FHotTrackTimer.isActive())
                FHotTrackTimer.start();
        }
    }
    TControl<QWidget>::mouseMoveEvent(event);
}

void TcsChameleonTabControl::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (FHotTrackIndex >= 0)
        StopHotTracking();
}

void TcsChameleonTabControl::StopHotTracking()
{
    FHotTrackTimer.stop();
    // The index is cleared before the repaint is requested, so no tab is drawn hot any more. The
    // control's own hint then replaces the tab's.
    FHotTrackIndex = -1;
    update(GetIndexRect().toQRect().adjusted(0, 0, 1, 1));
    setToolTip(ShowHint() ? GetShortHint(Hint()) : QString());
}

void TcsChameleonTabControl::focusInEvent(QFocusEvent *event)
{
    update();
    TControl<QWidget>::focusInEvent(event);
}

void TcsChameleonTabControl::focusOutEvent(QFocusEvent *event)
{
    update();
    TControl<QWidget>::focusOutEvent(event);
}

bool TcsChameleonTabControl::DialogChar(QChar key)
{
    if (!isEnabled() || !isVisible() || focusPolicy() == Qt::NoFocus)
        return false;
    for (int i = 0; i < FTabDataList.GetCount(); ++i) {
        const TcsTabData *tab = FTabDataList.GetItem(i);
        if (!tab->FVisible || !tab->FEnabled)
            continue;
        const QChar accel = AcceleratorOf(tab->FCaption);
        // Matching ignores case, and the first visible, enabled tab with the letter wins.
        if (accel.isNull() || accel.toUpper() != key.toUpper())
            continue;
        setFocus(Qt::ShortcutFocusReason);
        // If the focused control refuses to give up the focus, the tab is not changed. The key
        // still counts as used, so nobody else acts on it.
        if (hasFocus()) {
            SetTabIndex(i);
            if (FTabIndex == i)
                TabClick();
        }
        return true;
    }
    return false;
}

bool TcsChameleonTabControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filteredWindow && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only Alt with a key that produces exactly one character is treated as an accelerator;
        // returning true keeps it from the window.
        if ((key->modifiers() & Qt::AltModifier) && key->text().size() == 1) {
            bool used = false;
            RunGuarded(this, [&] { used = DialogChar(key->text().at(0)); });
            if (used)
                return true;
        }
    }
    return TControl<QWidget>::eventFilter(watched, event);
}

void TcsChameleonTabControl::showEvent(QShowEvent *event)
{
    TControl<QWidget>::showEvent(event);
    // The control may have moved to another window since it was last shown, so the filter moves
    // along. A control that is itself the window installs none.
    QWidget *top = window();
    if (top != m_filteredWindow) {
        if (m_filteredWindow)
            m_filteredWindow->removeEventFilter(this);
        m_filteredWindow = top;
        if (top != this)
            top->installEventFilter(this);
    }
}

void TcsChameleonTabControl::resizeEvent(QResizeEvent *event)
{
    TControl<QWidget>::resizeEvent(event);
    // Width and height are inputs of the layout, so each new size makes it stale.
    Rebuild();
}

void TcsChameleonTabControl::changeEvent(QEvent *event)
{
    TControl<QWidget>::changeEvent(event);
    // A new font changes the measured sizes. A new parent or palette affects only colours taken
    // from them, so a repaint is enough.
    if (event->type() == QEvent::FontChange)
        Rebuild();
    else if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange)
        update();
}

// ---------------------------------------------------------------------------------------------
// Properties

#define TH_REBUILD_SETTER(Name, Type, Field)                                                       \
    void TcsChameleonTabControl::Set##Name(Type Value)                                             \
    {                                                                                              \
        if (Field == Value)                                                                        \
            return;                                                                                \
        Field = Value;                                                                             \
        Rebuild();                                                                                 \
    }
// A negative length is ignored and the old value stays; 0 is accepted, and for TabWidth and
// TabHeight it means automatic.
#define TH_REBUILD_LENGTH_SETTER(Name, Field)                                                      \
    void TcsChameleonTabControl::Set##Name(int Value)                                              \
    {                                                                                              \
        if (Value < 0 || Field == Value)                                                           \
            return;                                                                                \
        Field = Value;                                                                             \
        Rebuild();                                                                                 \
    }
// For properties that affect only colours: the layout stays valid and a repaint is enough.
#define TH_REPAINT_SETTER(Name, Type, Field)                                                       \
    void TcsChameleonTabControl::Set##Name(Type Value)                                             \
    {                                                                                              \
        if (Field == Value)                                                                        \
            return;                                                                                \
        Field = Value;                                                                             \
        update();                                                                                  \
    }

// Each line defines one Set method that the class must declare with the same name and type. A
// property that influences sizes or positions belongs in a rebuild group.
TH_REBUILD_SETTER(BoldCurrentTab, bool, FBoldCurrentTab)
TH_REBUILD_SETTER(GlyphHAlignment, TcsHorizontalAlignment, FGlyphHAlignment)
TH_REBUILD_SETTER(GlyphPosition, TcsGlyphPosition, FGlyphPosition)
TH_REBUILD_SETTER(GlyphVAlignment, TcsVerticalAlignment, FGlyphVAlignment)
TH_REBUILD_SETTER(MultiLine, bool, FMultiLine)
TH_REBUILD_SETTER(SidewaysText, bool, FSidewaysText)
TH_REBUILD_SETTER(TabSequence, TcsTabSequence, FTabSequence)
TH_REBUILD_SETTER(TabStyle, TcsTabStyle, FTabStyle)
TH_REBUILD_SETTER(TextHAlignment, TcsHorizontalAlignment, FTextHAlignment)
TH_REBUILD_SETTER(TextVAlignment, TcsVerticalAlignment, FTextVAlignment)
TH_REBUILD_SETTER(Ctl3D, bool, FCtl3D)
TH_REBUILD_LENGTH_SETTER(CornerSize, FCornerSize)
TH_REBUILD_LENGTH_SETTER(GlyphMargin, FGlyphMargin)
TH_REBUILD_LENGTH_SETTER(Margin, FMargin)
TH_REBUILD_LENGTH_SETTER(RowIndent, FRowIndent)
TH_REBUILD_LENGTH_SETTER(RowOverlap, FRowOverlap)
TH_REBUILD_LENGTH_SETTER(TabHeight, FTabHeight)
TH_REBUILD_LENGTH_SETTER(TabWidth, FTabWidth)
TH_REPAINT_SETTER(TextColorDisabledHighlight, TColor, FTextColorDisabledHighlight)
TH_REPAINT_SETTER(TextColorDisabledShadow, TColor, FTextColorDisabledShadow)
TH_REPAINT_SETTER(TextColorHotTrack, TColor, FTextColorHotTrack)
TH_REPAINT_SETTER(TextColorSelected, TColor, FTextColorSelected)
TH_REPAINT_SETTER(TextColorUnselected, TColor, FTextColorUnselected)

void TcsChameleonTabControl::SetAlignTabs(bool Value)
{
    if (FAlignTabs == Value)
        return;
    FAlignTabs = Value;
    // Alignment matters only with several rows. Otherwise the value is just stored, and the next
    // calculation picks it up.
    if (FMultiLine)
        Rebuild();
}

TColor TcsChameleonTabControl::BackgroundColor() const
{
    if (FParentBackgroundColor && parentWidget())
        return QColorToColor(parentWidget()->palette().color(QPalette::Window));
    return FBackgroundColor;
}

void TcsChameleonTabControl::SetBackgroundColor(TColor Value)
{
    FBackgroundColor = Value;
    // Setting a colour explicitly ends following the parent, or BackgroundColor would go on
    // returning the parent's.
    FParentBackgroundColor = false;
    update();
}

void TcsChameleonTabControl::SetParentBackgroundColor(bool Value)
{
    FParentBackgroundColor = Value;
    update();
}

void TcsChameleonTabControl::SetBevelWidth(int Value)
{
    // Widths are clamped to 0 to 2, so 5 becomes 2. The layout is rebuilt only if the 3D frame is
    // on.
    Value = qBound(0, Value, 2);
    if (FBevelWidth == Value)
        return;
    FBevelWidth = Value;
    if (FCtl3D)
        Rebuild();
}

void TcsChameleonTabControl::SetColoredTabs(bool Value)
{
    if (FColoredTabs == Value)
        return;
    FColoredTabs = Value;
    update();
}

void TcsChameleonTabControl::SetFrameBorderColor(TColor Value)
{
    FFrameBorderColor = Value;
    // The buttons are created on first need and take the current colours then; existing ones have
    // to be told.
    if (FScrollBtns)
        FScrollBtns->SetBorderColor(Value);
    update();
}

void TcsChameleonTabControl::SetFrameHighlightColor(TColor Value)
{
    FFrameHighlightColor = Value;
    if (FScrollBtns)
        FScrollBtns->SetHighlightColor(Value);
    update();
}

void TcsChameleonTabControl::SetFrameShadowColor(TColor Value)
{
    FFrameShadowColor = Value;
    if (FScrollBtns)
        FScrollBtns->SetShadowColor(Value);
    update();
}

void TcsChameleonTabControl::SetScrollBtnArrowColor(TColor Value)
{
    FScrollBtnArrowColor = Value;
    if (FScrollBtns)
        FScrollBtns->SetArrowColor(Value);
}

void TcsChameleonTabControl::SetScrollBtnFaceColor(TColor Value)
{
    FScrollBtnFaceColor = Value;
    if (FScrollBtns)
        FScrollBtns->SetFaceColor(Value);
}

void TcsChameleonTabControl::SetHotTrack(bool Value)
{
    FHotTrack = Value;
    // Hot tracking and tab hints share the index and the timer, so tracking stops only when both
    // are off.
    if (!FHotTrack && !FTabHints)
        StopHotTracking();
}

void TcsChameleonTabControl::SetTabHints(bool Value)
{
    FTabHints = Value;
    if (!FHotTrack && !FTabHints)
        StopHotTracking();
}

void TcsChameleonTabControl::SetTabOrientation(TcsTabOrientation Value)
{
    if (FTabOrientation == Value)
        return;
    FTabOrientation = Value;
    // No rebuild is needed while loading, because Loaded marks the layout stale anyway.
    if (!Loading())
        Rebuild();
}

TColor TcsChameleonTabControl::Color() const
{
    // clDefault means the colour follows the parent's window colour, read anew on each call.
    if (m_color != clDefault)
        return m_color;
    if (parentWidget())
        return QColorToColor(parentWidget()->palette().color(QPalette::Window));
    return clBtnFace;
}

void TcsChameleonTabControl::SetColor(TColor Value)
{
    if (m_color == Value)
        return;
    m_color = Value;
    // The field is set first because overrides of ColorChanged read the new value through Color().
    ColorChanged();
    update();
}

void TcsChameleonTabControl::SetTabStop(bool Value)
{
    // The flag is kept besides the focus policy because mousePressEvent uses it to let a click on
    // the current tab take the focus. Without a tab stop, DialogChar ignores accelerators too.
    FTabStop = Value;
    // Keyboard focus only: a click on another tab must not take the focus.
    setFocusPolicy(Value ? Qt::TabFocus : Qt::NoFocus);
}
