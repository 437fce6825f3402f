// Painting of the owner-drawn tab control: background, back rows and cards, tabs with glyph and
// caption, outlines played from small command lists whose colours a handler may change.

#include "controls/CSGfxMask.h"
#include "controls/CSTCBase.h"
#include "controls/core/CSMaxMin.h"
#include "platform/core/Exception.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {

// Paints the tab control into an off-screen image and copies the exposed part to the widget.
// Control runs from the paint event through the background to the back rows, each row's tabs
// before its card, then the selected tab and finally the front card, which is opened beneath that
// tab. An outline is not drawn directly: the Calc functions append pens, gates, moves and lines as
// plain integers to FCommands, and DrawShape plays them. That list is shared by tabs and cards, so
// it has to be cleared and led by its three colour commands before each outline is built. Handlers
// may replace backgrounds and colours along the way.
enum Command {
    cmBorderPen = 0,
    cmHighlightPen = 1,
    cmShadowPen = 2,
    cmGate1 = 3,
    cmGate2 = 4,
    cmMoveTo = 5,
    cmLineTo = 6,
    cmBorderColor = 7,
    cmHighlightColor = 8,
    cmShadowColor = 9,
};

/// GDI-style line: the end point is left out.
void tabLineTo(QPainter &p, QPoint &pos, const QPoint &to)
{
    // QPainter draws both ends of a line, so horizontal, vertical and 45 degree lines are pulled
    // back one pixel: from (2,5) to (6,5) the last pixel is (5,5). Other slopes go to the full end
    // point, because a step back on both axes would change their angle. A zero-length line draws
    // nothing.
    const int dx = to.x() - pos.x();
    const int dy = to.y() - pos.y();
    if (dx != 0 || dy != 0) {
        if (dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy))
            p.drawLine(pos, QPoint(to.x() - (dx > 0) + (dx < 0), to.y() - (dy > 0) + (dy < 0)));
        else
            p.drawLine(pos, to);
    }
    // The position moves to the true end, not the shortened one, so the next line of a chain
    // starts on the pixel just left out and closes the corner.
    pos = to;
}

} // namespace

// Everything is redrawn into the buffer on each event; only the final copy is limited to the
// exposed rectangle. The layout check has to come first because all painting below reads m_layout.
void TcsChameleonTabControl::paintEvent(QPaintEvent *event)
{
    FDoneTabIndexDefault = true;
    RunGuarded(this, [&] { CheckCalcNeeded(); });
    // The buffer is reallocated only after a size change. Its old content does not matter, since
    // the background is painted over it first.
    if (FBuffer.size() != size())
        FBuffer = QImage(size(), QImage::Format_RGB32);
    {
        // The inner block ends this painter before the image is used as a source for the screen
        // painter.
        QPainter p(&FBuffer);
        RunGuarded(this, [&] {
            TRect background = m_layout.CalcWholeRect();
            // The layout's right and bottom are the last pixels inside, while the fill needs
            // exclusive edges, hence the added one. The same step recurs for tabs and cards.
            background.Right += 1;
            background.Bottom += 1;
            bool handled = false;
            PaintBackground(&p, background, handled);
            if (!handled)
                p.fillRect(background.toQRect(), ColorToQColor(BackgroundColor()));
            AlignScrollBtns();
            DrawTabs(p, QRect(QPoint(0, 0), size()));
        });
    }
    QPainter screen(this);
    screen.drawImage(event->rect(), FBuffer, event->rect());
}

// Draws from back to front, so order alone decides what covers what. Row 0 is the front row and
// higher numbers lie further back.
void TcsChameleonTabControl::DrawTabs(QPainter &p, const QRect &clip)
{
    // Tabs are looked up in the layout by their index in the data list, so a layout calculated for
    // another number of tabs cannot be used and nothing is drawn.
    const int count = FTabDataList.GetCount();
    if (m_layout.Count() != count)
        return;
    // Starts as the rearmost row that has a visible tab; in the loop below it becomes the row of
    // the tab drawn last.
    int lastRow = 0;
    for (const TcsTabLayoutTab &tab : m_layout.Tabs) {
        if (tab.Visible)
            lastRow = MaxInt(lastRow, tab.Row);
    }
    if (count > 1) {
        int firstOfRow0 = -1;
        for (int i = 0; i < count && firstOfRow0 < 0; ++i) {
            if (m_layout.Tabs.at(i).Visible && m_layout.Tabs.at(i).Row == 0)
                firstOfRow0 = i;
        }
        // The walk starts just before the first tab of row 0 and goes backwards with wrap-around,
        // so row 0 comes last. With 6 tabs and row 0 starting at index 2 the order is 1, 0, 5, 4,
        // 3, 2. Within a row, a tab is painted over the one that follows it.
        int i = firstOfRow0 <= 0 ? count - 1 : firstOfRow0 - 1;
        for (int step = 0; step < count; ++step) {
            const TcsTabLayoutTab &tab = m_layout.Tabs.at(i);
            // The selected tab is left out here and drawn after the loop, so that it lies above
            // its neighbours.
            if (tab.Visible && m_layout.TabInView(i) && i >= m_layout.FFirstInView &&
                i != FTabIndex) {
                // A drop in the row number means the row behind is complete. Its card goes on now,
                // over the feet of its own tabs but beneath the tabs of the next row.
                if (tab.Row < lastRow && lastRow > 0)
                    DrawCard(p, lastRow);
                DrawTab(p, i, clip);
                lastRow = tab.Row;
            }
            i = i == 0 ? count - 1 : i - 1;
        }
        // Row 1 still lacks its card when no tab of row 0 was drawn in the loop, for instance when
        // the selected tab is the only one in front.
        if (lastRow == 1)
            DrawCard(p, 1);
    }
    if (FTabIndex >= 0 && FTabIndex < count && FTabIndex >= m_layout.FFirstInView &&
        m_layout.TabInView(FTabIndex))
        DrawTab(p, FTabIndex, clip);
    // The front card must follow the selected tab, because drawing it also cuts the opening that
    // joins the two.
    DrawCard(p, 0);
}

// Paints one tab in two stages: background and face clipped to the tab's shape, then the outline
// without that clip.
void TcsChameleonTabControl::DrawTab(QPainter &p, int index, const QRect &clip)
{
    const TRect mapped = m_layout.CalcMappedTabRect(index);
    // Both rectangles are widened to exclusive edges before the test; a clip 100 pixels wide from
    // 0 has right() 99 and is passed as 100.
    if (!RectsIntersect(Rect(mapped.Left, mapped.Top, mapped.Right + 1, mapped.Bottom + 1),
                        Rect(clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1)))
        return;
    // The clip keeps the rectangular background fill and the glyph out of the corners that lie
    // outside a slanted or cut tab shape.
    const QRegion region = CalcTabRegion(index, mapped);
    if (!region.isEmpty()) {
        p.save();
        p.setClipRegion(region);
        DrawTabBackground(p, index,
                          Rect(mapped.Left, mapped.Top, mapped.Right + 1, mapped.Bottom + 1));
        DrawTabFace(p, index, mapped);
        // The clip has to go before the outline is played, or border pixels on the edge of the
        // region could be lost.
        p.restore();
    }
    FCommands.clear();
    // Each colour command carries two operands, the item kind and its index. They lead the list so
    // that DrawShape has asked for this tab's colours before the first pen command uses them.
    for (int command : {cmBorderColor, cmHighlightColor, cmShadowColor}) {
        AddCommand(command);
        AddCommand(fiTab);
        AddCommand(index);
    }
    CalcTabDrawCommands(index);
    DrawShape(p, index == FTabIndex);
}

// A handler that sets handled replaces the fill entirely; otherwise the tab gets its own colour
// with FColoredTabs, or the control's colour without it.
void TcsChameleonTabControl::DrawTabBackground(QPainter &p, int index, const TRect &r)
{
    bool handled = false;
    PaintTabBackground(&p, index, handled, r);
    if (handled)
        return;
    const TColor color = FColoredTabs ? FTabDataList.GetItem(index)->FColor : Color();
    p.fillRect(r.toQRect(), ColorToQColor(color));
}

// Draws the card of one row: fill, outline and, for row 0 only, the join to the selected tab. An
// empty card rectangle draws nothing, and the handler is not asked either.
void TcsChameleonTabControl::DrawCard(QPainter &p, int row)
{
    const TRect card = m_layout.CalcMappedCardRect(row);
    if (EmptyRect(card))
        return;
    const TRect fill = Rect(card.Left, card.Top, card.Right + 1, card.Bottom + 1);
    bool handled = false;
    PaintCardBackground(&p, row, handled, fill);
    if (!handled) {
        TColor color = Color();
        // With coloured tabs, cards of all rows take the selected tab's colour, not a colour of
        // their own row.
        if (FColoredTabs && FTabIndex >= 0 && FTabIndex < FTabDataList.GetCount()) {
            color = FTabDataList.GetItem(FTabIndex)->FColor;
            // Painting changes the control's own colour here, so later reads of Color() are
            // affected too. The comparison avoids calling the setter again once the colours agree.
            if (color != Color())
                SetColor(color);
        }
        p.fillRect(fill.toQRect(), ColorToQColor(color));
    }
    FCommands.clear();
    for (int command : {cmBorderColor, cmHighlightColor, cmShadowColor}) {
        AddCommand(command);
        AddCommand(fiCard);
        AddCommand(row);
    }
    CalcCardDrawCommands(row);
    DrawShape(p, row == 0);
    // The join overwrites pixels of the card outline just played, so it cannot come earlier.
    if (row == 0)
        DrawSelectedTabJoin(p);
}

// Appends one integer, which may be a command or an operand. The list holds no lengths, so writer
// and DrawShape must agree on how many operands follow each command.
void TcsChameleonTabControl::AddCommand(int command)
{
    FCommands.append(command);
}

void TcsChameleonTabControl::AddCommandPt(int command, const QPoint &pt)
{
    FCommands.append(command);
    FCommands.append(pt.x());
    FCommands.append(pt.y());
}

// Plays FCommands from the start. Moves, lines and colour commands take two operands, pens and
// gates none; a new command has to skip exactly its own operands or the next one is read as a
// command.
void TcsChameleonTabControl::DrawShape(QPainter &p, bool current)
{
    TColor border = FFrameBorderColor;
    TColor highlight = FFrameHighlightColor;
    TColor shadow = FFrameShadowColor;
    QPoint pos;
    p.setRenderHint(QPainter::Antialiasing, false);
    // A colour written by the handler counts only if it also sets handled; otherwise the property
    // value is used, whatever the handler left in the variable.
    const auto askColor = [this](int item, TcsFrameFacet facet, int index, TColor property) {
        TColor color = property;
        bool handled = false;
        GetFrameColor(TcsFrameItem(item), facet, index, color, handled);
        return handled ? color : property;
    };
    for (int i = 0; i < FCommands.size();) {
        const int command = FCommands.at(i++);
        switch (command) {
        case cmBorderPen:
            // Width 0 is a cosmetic pen, one pixel wide under any transformation. The pen takes
            // the colour held at this moment, so a later colour command does not alter it.
            p.setPen(QPen(ColorToQColor(border), 0));
            break;
        case cmHighlightPen:
            p.setPen(QPen(ColorToQColor(highlight), 0));
            break;
        case cmShadowPen:
            p.setPen(QPen(ColorToQColor(shadow), 0));
            break;
        case cmGate1:
            // A closed gate ends the whole list, not just a section, so bevel commands have to
            // stand after the plain border. In the tsTabSet style only the current item gets past
            // this gate.
            if (!(FCtl3D && FBevelWidth >= 1 && (FTabStyle != tsTabSet || current)))
                return;
            break;
        case cmGate2:
            // The second bevel ring needs a bevel width of exactly 2, the tsTabbedNotebook style
            // and the current item.
            if (!(FCtl3D && FBevelWidth == 2 && FTabStyle == tsTabbedNotebook && current))
                return;
            break;
        case cmMoveTo:
            pos = QPoint(FCommands.at(i), FCommands.at(i + 1));
            i += 2;
            break;
        case cmLineTo:
            tabLineTo(p, pos, QPoint(FCommands.at(i), FCommands.at(i + 1)));
            i += 2;
            break;
        case cmBorderColor:
            border = askColor(FCommands.at(i), ffBorder, FCommands.at(i + 1), FFrameBorderColor);
            i += 2;
            break;
        case cmHighlightColor:
            highlight =
                askColor(FCommands.at(i), ffHighlight, FCommands.at(i + 1), FFrameHighlightColor);
            i += 2;
            break;
        case cmShadowColor:
            shadow = askColor(FCommands.at(i), ffShadow, FCommands.at(i + 1), FFrameShadowColor);
            i += 2;
            break;
        default:
            break;
        }
    }
}

// Builds the outline in the layout's unmapped space, where the card lies below the tab, and maps
// each point as it is appended. Insets are therefore written once for all orientations, and mostly
// the choice of pens depends on the side.
void TcsChameleonTabControl::CalcTabDrawCommands(int index)
{
    QVector<QPoint> P = m_layout.CalcTabRegionPts(index);
    const auto pt = [this](const QPoint &raw) { return m_layout.CalcMapPoint(raw); };
    const auto move = [&](const QPoint &raw) { AddCommandPt(cmMoveTo, pt(raw)); };
    const auto line = [&](const QPoint &raw) { AddCommandPt(cmLineTo, pt(raw)); };
    const TcsTabOrientation o = FTabOrientation;
    if (P.size() == 4 && FTabStyle == tsTabSet) {
        AddCommand(cmBorderPen);
        move(P[0]);
        line(P[1]);
        line(P[2]);
        line(P[3]);
        AddCommand(cmGate1);
        // The inner points are moved before mapping, so inward is always right, left or down here,
        // whichever side the tabs are on.
        const QPoint q0 = P[0] + QPoint(1, 0), q1 = P[1] + QPoint(1, 1);
        const QPoint q2 = P[2] + QPoint(-1, 1), q3 = P[3] + QPoint(-1, 0);
        int leftPen = cmHighlightPen, rightPen = cmShadowPen, topPen = cmHighlightPen;
        if (o == toLeft)
            leftPen = cmShadowPen, rightPen = cmHighlightPen, topPen = cmShadowPen;
        else if (o == toRight)
            topPen = cmShadowPen;
        AddCommand(leftPen);
        move(q0);
        // Ending one pixel above q1 keeps the bevel parallel to the slanted border. With P[0]
        // (0,20) and P[1] (10,0), the bevel runs from (1,20) to (11,0), the same slope one pixel
        // further in.
        line(q1 - QPoint(0, 1));
        AddCommand(rightPen);
        move(q3);
        line(q2 - QPoint(0, 1));
        AddCommand(topPen);
        move(q1);
        line(q2);
        return;
    }
    // The remaining looks index points 0 to 5, so any other number of points is refused before the
    // first access.
    if (P.size() != 6)
        throw Exception(WrongPointsMessage);
    if (FTabStyle == tsTabbedNotebook) {
        AddCommand(cmBorderPen);
        move(P[0]);
        for (int k = 1; k < 6; ++k)
            line(P[k]);
        for (int bevel = 0; bevel < 2; ++bevel) {
            AddCommand(bevel == 0 ? cmGate1 : cmGate2);
            // The points are changed in place, so the insets add up: a left side at x 10 has its
            // first bevel at 11 and its second at 12.
            P[0].rx() += 1, P[1].rx() += 1, P[2].ry() += 1, P[3].ry() += 1, P[4].rx() -= 1,
                P[5].rx() -= 1;
            int switchAt = 1; // the point from which the second pen draws
            int firstPen = cmHighlightPen, secondPen = cmShadowPen;
            // For tabs on top the first pen covers the left side, its corner and the top edge,
            // points 0 to 3, and the second pen the rest. On the left the change comes at point 2,
            // otherwise at point 1.
            if (o == toTop)
                switchAt = 3;
            else if (o == toLeft)
                switchAt = 2, firstPen = cmShadowPen, secondPen = cmHighlightPen;
            AddCommand(firstPen);
            move(P[0]);
            for (int k = 1; k <= switchAt; ++k)
                line(P[k]);
            // There is no move here: the second pen continues from the point the first one
            // reached, as DrawShape keeps its position across pen changes.
            AddCommand(secondPen);
            for (int k = switchAt + 1; k < 6; ++k)
                line(P[k]);
        }
        // These lines run along the inner side of the two cut corners. They use the points after
        // both insets and stand behind both gates, so they appear only with the second bevel.
        const QPoint d1 = P[1] + QPoint(0, 1), d2 = P[2] + QPoint(1, 0);
        const QPoint d3 = P[3] + QPoint(-1, 0), d4 = P[4] + QPoint(0, 1);
        int leftDiagonal = cmShadowPen, rightDiagonal = cmShadowPen;
        if (o == toTop)
            leftDiagonal = cmHighlightPen;
        else if (o == toLeft)
            rightDiagonal = cmHighlightPen;
        AddCommand(leftDiagonal);
        move(d1);
        line(d2);
        AddCommand(rightDiagonal);
        move(d3);
        line(d4);
        return;
    }
    // The tab-control look: no bevel gate, the light from the top left.
    if (o == toTop) {
        // Both strokes start at P[3] and run down opposite sides. The highlight is played later
        // and so owns that shared pixel.
        AddCommand(cmBorderPen);
        move(P[3]);
        line(P[4]);
        line(P[5]);
        AddCommand(cmShadowPen);
        move(P[4] - QPoint(1, 0));
        line(P[5] - QPoint(1, 0));
        AddCommand(cmHighlightPen);
        move(P[3]);
        line(P[2]);
        line(P[1]);
        line(P[0]);
    } else if (o == toLeft) {
        AddCommand(cmBorderPen);
        move(P[2]);
        line(P[1]);
        line(P[0]);
        AddCommand(cmShadowPen);
        move(P[1] + QPoint(1, 0));
        line(P[0] + QPoint(1, 0));
        AddCommand(cmHighlightPen);
        move(P[2]);
        line(P[3]);
        line(P[4]);
        line(P[5]);
    } else {
        AddCommand(cmBorderPen);
        move(P[3]);
        line(P[4]);
        line(P[5]);
        AddCommand(cmShadowPen);
        move(P[4] - QPoint(1, 0));
        line(P[5] - QPoint(1, 0));
        move(P[3] + QPoint(0, 1));
        line(P[2] + QPoint(0, 1));
        AddCommand(cmHighlightPen);
        move(P[2]);
        line(P[1]);
        line(P[0]);
    }
}

// The card rectangle is already mapped, so its corners go into the list as they are; passing them
// through CalcMapPoint would map them twice.
void TcsChameleonTabControl::CalcCardDrawCommands(int row)
{
    const TRect r = m_layout.CalcMappedCardRect(row);
    QPoint c0(r.Left, r.Top), c1(r.Right, r.Top), c2(r.Right, r.Bottom), c3(r.Left, r.Bottom);
    // The path returns to c0 because each line omits its end pixel; the last line stops just short
    // of the corner that the first one drew.
    const auto border = [&] {
        AddCommand(cmBorderPen);
        AddCommandPt(cmMoveTo, c0);
        AddCommandPt(cmLineTo, c1);
        AddCommandPt(cmLineTo, c2);
        AddCommandPt(cmLineTo, c3);
        AddCommandPt(cmLineTo, c0);
    };
    const auto bevel = [&] {
        // The corners are captured by reference and stay moved, so a second call draws its ring
        // inside the first: a card from 0 to 100 gets rings from 1 to 99 and from 2 to 98.
        c0 += QPoint(1, 1), c1 += QPoint(-1, 1), c2 += QPoint(-1, -1), c3 += QPoint(1, -1);
        AddCommand(cmHighlightPen);
        AddCommandPt(cmMoveTo, c0);
        AddCommandPt(cmLineTo, c1);
        AddCommand(cmShadowPen);
        AddCommandPt(cmLineTo, c2);
        AddCommandPt(cmLineTo, c3);
        AddCommand(cmHighlightPen);
        AddCommandPt(cmLineTo, c0);
    };
    switch (FTabStyle) {
    case tsTabSet:
        border();
        AddCommand(cmGate1);
        bevel();
        break;
    case tsTabbedNotebook:
        border();
        AddCommand(cmGate1);
        bevel();
        // With a bevel width of 1, or for a card behind the front one, playback ends here and the
        // second ring is not drawn.
        AddCommand(cmGate2);
        bevel();
        break;
    case tsTabControl:
        AddCommand(cmHighlightPen);
        AddCommandPt(cmMoveTo, c3);
        AddCommandPt(cmLineTo, c0);
        AddCommandPt(cmLineTo, c1);
        AddCommand(cmBorderPen);
        AddCommandPt(cmLineTo, c2);
        // The extra pixel makes up for the omitted end point. With c3 at (0,50) the line aims at
        // (-1,50) and its last pixel is (0,50), so the border replaces the highlight drawn there
        // by the first stroke.
        AddCommandPt(cmLineTo, c3 - QPoint(1, 0));
        AddCommand(cmShadowPen);
        AddCommandPt(cmMoveTo, c1 + QPoint(-1, 1));
        AddCommandPt(cmLineTo, c2 + QPoint(-1, -1));
        AddCommandPt(cmLineTo, c3 + QPoint(0, -1));
        break;
    }
}

void TcsChameleonTabControl::DrawSelectedTabJoin(QPainter &p)
{
    // The front card is opened between the selected tab's feet so that tab and card form one
    // outline: each card line on the strip side is cut there, and the tab's side lines run on
    // into the card down to the line they meet.
    const int index = FTabIndex;
    // There is something to join only when the selected tab is in view and stands in the front
    // row; otherwise the card outline stays closed.
    if (index < 0 || index >= m_layout.Count() || index < m_layout.FFirstInView ||
        !m_layout.TabInView(index) || m_layout.Tabs.at(index).Row != 0)
        return;
    const TRect r = m_layout.CalcTabRect(index);
    // Counts the card lines to be cut on the strip side: the outer line plus the bevel lines that
    // CalcCardDrawCommands and the gates let through. It has to change together with them.
    int lines = 1;
    int leftPen = cmHighlightPen, rightPen = cmShadowPen;
    const TcsTabOrientation o = FTabOrientation;
    switch (FTabStyle) {
    case tsTabSet:
        lines += FCtl3D && FBevelWidth >= 1 ? 1 : 0;
        if (o == toLeft)
            leftPen = cmShadowPen, rightPen = cmHighlightPen;
        break;
    case tsTabbedNotebook:
        // Bevel widths 0, 1 and 2 give 1, 2 and 3 lines, matching the border and the rings behind
        // the two gates.
        lines += FCtl3D ? FBevelWidth : 0;
        if (o == toLeft)
            leftPen = cmShadowPen, rightPen = cmHighlightPen;
        break;
    case tsTabControl:
        // The card's bottom and right sides carry a border with a shadow line inside it, the top
        // and left sides a single highlight line.
        lines += o == toBottom || o == toRight ? 1 : 0;
        if (o == toLeft)
            leftPen = cmShadowPen, rightPen = cmHighlightPen;
        break;
    }
    // Colours are asked for as the tab's, not the card's, because the lines drawn here continue
    // the tab's sides.
    const auto frame = [this, index](TcsFrameFacet facet, TColor property) {
        TColor color = property;
        bool handled = false;
        GetFrameColor(fiTab, facet, index, color, handled);
        return ColorToQColor(handled ? color : property);
    };
    const QColor border = frame(ffBorder, FFrameBorderColor);
    const QColor highlight = frame(ffHighlight, FFrameHighlightColor);
    const QColor shadow = frame(ffShadow, FFrameShadowColor);
    const auto penColor = [&](int pen) { return pen == cmHighlightPen ? highlight : shadow; };
    const TColor fillColor = FColoredTabs ? FTabDataList.GetItem(index)->FColor : Color();
    const QColor fill = ColorToQColor(fillColor);
    // Each pixel is mapped on its own, so the loops can work in unmapped space and no line end has
    // to be corrected for the orientation.
    const auto dot = [&](int x, int y, const QColor &color) {
        p.fillRect(QRect(m_layout.CalcMapPoint(QPoint(x, y)), QSize(1, 1)), color);
    };
    for (int k = 0; k < lines; ++k) {
        const int y = r.Bottom + k;
        // The opening narrows by one pixel at each end per line: for a tab from 10 to 30 it covers
        // 11 to 29, then 12 to 28, then 13 to 27. The pixels beside it belong to the tab's side
        // lines.
        for (int x = r.Left + k + 1; x <= r.Right - k - 1; ++x)
            dot(x, y, fill);
        if (k == 0)
            continue;
        for (int j = 0; j <= k; ++j) {
            dot(r.Left + k, r.Bottom + j, FTabStyle == tsTabControl ? border : penColor(leftPen));
            dot(r.Right - k, r.Bottom + j, penColor(rightPen));
        }
    }
    Q_UNUSED(border);
}

// Takes an unmapped tab rectangle with inclusive edges and returns the area for glyph and caption
// with exclusive ones.
TRect TcsChameleonTabControl::CalcTabFaceRect(const TRect &tabRect) const
{
    // Inverse of the frame added to a face: the insets along the strip (each end) and across it
    // (outer edge, card edge) of each look.
    const bool horizontal = m_layout.IsHorizontal();
    const int cs = FCornerSize;
    int along = 0, outer = 0, card = 0;
    switch (FTabStyle) {
    case tsTabSet:
        // The slanted sides take up room that depends on the tab's height, so the slope's offset
        // is added to the inset at each end.
        along = 3 + m_layout.GetTabOffset(tabRect.Bottom - tabRect.Top);
        outer = 3;
        card = 3;
        break;
    case tsTabbedNotebook:
        // The corner size is added at the ends when the text runs along the strip, and at the
        // outer edge when it runs across it.
        if (horizontal && !FSidewaysText)
            along = 4 + cs, outer = 4, card = 3;
        else if (!horizontal && !FSidewaysText)
            along = 5, outer = 4 + cs, card = 3;
        else if (horizontal && FSidewaysText)
            along = 5, outer = 4 + cs, card = 3;
        else
            along = 4 + cs, outer = 4, card = 3;
        break;
    case tsTabControl:
        // True when the text runs along the strip, that is upright on top or bottom, or sideways
        // on the left or right; the wide inset of 8 then lies at the two ends.
        if (horizontal != FSidewaysText)
            along = 8, outer = 3, card = 3;
        else
            along = 3, outer = 8, card = 8;
        break;
    }
    // With left 10, right 60 and an inset of 8 the face goes from 18 to 53, so its last pixel is
    // 52, which is 8 before the tab's last one.
    return Rect(tabRect.Left + along, tabRect.Top + outer, tabRect.Right - along + 1,
                tabRect.Bottom - card + 1);
}

// Draws glyph, caption and focus frame inside the clip set by DrawTab. The face is calculated in
// unmapped space and then mapped, so all positions below are real widget coordinates.
void TcsChameleonTabControl::DrawTabFace(QPainter &p, int index, const TRect &)
{
    const TcsTabData *tab = FTabDataList.GetItem(index);
    const TRect face = m_layout.CalcMapRect(CalcTabFaceRect(m_layout.CalcTabRect(index)));
    const bool hasGlyph = !tab->FBitmap.isNull();
    const QSize g = CalcGlyphExtent(tab->FBitmap, tab->FNumGlyphs);
    const int gw = g.width(), gh = g.height();
    const int margin = hasGlyph ? FGlyphMargin : 0;
    TRect text = face;
    TRect glyph = face;
    // The glyph's strip is cut from one side of the face and the caption gets the rest. With
    // gpLeft, a face from 10, a glyph 16 wide and a margin of 4, the glyph takes 10 to 26 and the
    // text starts at 30.
    switch (FGlyphPosition) {
    case gpLeft:
        text.Left += gw + margin;
        glyph.Right = glyph.Left + gw;
        break;
    case gpTop:
        text.Top += gh + margin;
        glyph.Bottom = glyph.Top + gh;
        break;
    case gpRight:
        text.Right -= gw + margin;
        glyph.Left = glyph.Right - gw;
        break;
    case gpBottom:
        text.Bottom -= gh + margin;
        glyph.Top = glyph.Bottom - gh;
        break;
    // Both rectangles keep the full face here, and the caption, drawn later, lies over the glyph.
    case gpBack:
    case gpStretch:
        break;
    }
    if (hasGlyph && gw > 0) {
        QRect target;
        if (FGlyphPosition == gpStretch) {
            target = face.toQRect();
        } else {
            const int w = glyph.Width(), h = glyph.Height();
            const int x = FGlyphHAlignment == haLeft     ? 0
                          : FGlyphHAlignment == haCenter ? (w - gw) / 2
                                                         : w - gw;
            const int y = FGlyphVAlignment == vaTop      ? 0
                          : FGlyphVAlignment == vaCenter ? (h - gh) / 2
                                                         : h - gh;
            target = QRect(glyph.Left + x, glyph.Top + y, gw, gh);
        }
        // The bitmap holds its images side by side: 0 is the normal one, 1 is for disabled tabs, 2
        // for enabled tabs that are not selected. Without a third image unselected tabs use 0;
        // without a second one a disabled tab shows image 0 faded.
        int image = 0;
        bool fade = false;
        if (tab->FEnabled)
            image = (index == FTabIndex || tab->FNumGlyphs < 3) ? 0 : 2;
        else if (tab->FNumGlyphs >= 2)
            image = 1;
        else
            fade = true;
        // The colour is determined from the whole bitmap before one image is cut out, so all its
        // images share the same transparent colour.
        const QColor transparent = GlyphTransparentColor(tab->FBitmap);
        QImage picture =
            tab->FBitmap.copy(image * gw, 0, gw, gh).convertToFormat(QImage::Format_RGB32);
        if (fade)
            picture = FadeGlyph(picture, transparent);
        // Pixels of the transparent colour let the tab show through.
        const QImage mask = CreateMonoMask(picture, transparent);
        QImage composite = picture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < composite.height(); ++y) {
            for (int x = 0; x < composite.width(); ++x) {
                if (mask.pixelIndex(x, y) == 1)
                    composite.setPixel(x, y, qRgba(0, 0, 0, 0));
            }
        }
        p.drawImage(target, composite);
    }
    if (!tab->FCaption.isEmpty()) {
        bool handled = false;
        TColor color;
        if (tab->FEnabled) {
            if (FHotTrack && index == FHotTrackIndex) {
                color = FTextColorHotTrack;
                GetTextColor(index, tsHotTrack, handled, color);
                if (!handled)
                    color = FTextColorHotTrack;
            } else {
                const bool selected = index == FTabIndex;
                const TColor property = selected ? FTextColorSelected : FTextColorUnselected;
                color = property;
                GetTextColor(index, selected ? tsSelected : tsUnselected, handled, color);
                if (!handled)
                    color = property;
            }
            DrawTabText(p, index, text, color, 0);
        } else {
            color = FTextColorDisabledHighlight;
            // A disabled caption is drawn twice, first in the highlight colour one pixel right and
            // down, then in the shadow colour at its proper place on top, which gives the engraved
            // look.
            GetTextColor(index, tsDisabledHighlight, handled, color);
            if (!handled)
                color = FTextColorDisabledHighlight;
            DrawTabText(p, index, text, color, 1);
            TColor shadow = FTextColorDisabledShadow;
            GetTextColor(index, tsDisabledShadow, handled, shadow);
            if (!handled)
                shadow = FTextColorDisabledShadow;
            DrawTabText(p, index, text, shadow, 0);
        }
    }
    if (index == FTabIndex && hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = face.toQRect().adjusted(-1, -1, 1, 1);
        option.backgroundColor = ColorToQColor(Color());
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

// Places the caption line by line. The rectangle is a copy and is narrowed to the text block;
// offset shifts the result by the same amount on both axes.
void TcsChameleonTabControl::DrawTabText(QPainter &p, int index, TRect textRect, TColor color,
                                         int offset)
{
    const TcsTabData *tab = FTabDataList.GetItem(index);
    const bool bold = FBoldCurrentTab && index == FTabIndex;
    const QFont font = SelectFont(bold);
    const QFontMetrics metrics(font);
    const bool upright = !FSidewaysText;
    const QSize extent = CalcTextExtent(tab->FCaption, upright, bold);
    const QColor qcolor = ColorToQColor(color);
    const QStringList lines = ParseTextLines(tab->FCaption);
    if (upright) {
        // The block of lines is placed vertically as a whole, whereas each line is aligned
        // horizontally by its own width.
        const int textHeight = extent.height();
        if (FTextVAlignment == vaBottom)
            textRect.Top = textRect.Bottom - textHeight;
        else if (FTextVAlignment == vaCenter) {
            const int d = (textRect.Height() - textHeight) / 2;
            textRect.Top += d;
            textRect.Bottom -= d;
        }
        int y = textRect.Top;
        for (const QString &line : lines) {
            const QSize e = GetTextExtent(line, true, bold);
            int x = textRect.Left;
            if (FTextHAlignment == haCenter)
                x += (textRect.Width() - e.width()) / 2;
            else if (FTextHAlignment == haRight)
                x += textRect.Width() - e.width();
            p.save();
            // Moving the origin lets DoTextOut start at (0,0) for upright and rotated text alike.
            p.translate(x + offset, y + offset);
            QPoint pos(0, 0);
            DoTextOut(p, pos, line, qcolor, font);
            p.restore();
            y += e.height();
        }
        return;
    }
    const bool onRight = FTabOrientation == toRight;
    // For sideways text the extent's width is the thickness of all lines together, so horizontal
    // alignment moves the block and vertical alignment moves each line along its length.
    const int across = extent.width();
    if (onRight) {
        if (FTextHAlignment == haLeft)
            textRect.Right = textRect.Left + across;
        else if (FTextHAlignment == haCenter) {
            const int d = (textRect.Width() - across) / 2;
            textRect.Left += d;
            textRect.Right -= d;
        }
    } else {
        if (FTextHAlignment == haRight)
            textRect.Left = textRect.Right - across;
        else if (FTextHAlignment == haCenter) {
            const int d = (textRect.Width() - across) / 2;
            textRect.Left += d;
            textRect.Right -= d;
        }
    }
    int before = 0;
    for (const QString &line : lines) {
        const QSize e = GetTextExtent(line, false, bold); // (line height, line length)
        const int length = e.height();
        const int h = textRect.Height();
        int x, y;
        if (onRight) {
            // After a clockwise quarter turn the text reads downwards and its lower side points
            // left. The first line therefore starts at the right edge and later ones stack to the
            // left.
            x = textRect.Right - before;
            y = textRect.Top + (FTextVAlignment == vaTop      ? 0
                                : FTextVAlignment == vaCenter ? (h - length) / 2
                                                              : h - length);
        } else {
            x = textRect.Left + before;
            // Here the text reads upwards, so y is where it begins at its lower end. With top 0,
            // bottom 50 and a length of 30, vaTop starts at 30 and ends at 0.
            y = textRect.Bottom - (FTextVAlignment == vaTop      ? h - length
                                   : FTextVAlignment == vaCenter ? (h - length) / 2
                                                                 : 0);
        }
        p.save();
        p.translate(x + offset, y + offset);
        p.rotate(onRight ? 90 : -90);
        QPoint pos(0, 0);
        DoTextOut(p, pos, line, qcolor, font);
        p.restore();
        before += e.width();
    }
}

// Writes one line and underlines the character after the first ampersand. Further ampersands get
// no special treatment and are drawn as they are.
void TcsChameleonTabControl::DoTextOut(QPainter &p, QPoint &pos, const QString &line,
                                       const QColor &color, const QFont &font)
{
    const auto write = [&](const QString &part, bool underline) {
        if (part.isEmpty())
            return;
        QFont f = font;
        if (underline)
            f.setUnderline(true);
        p.setFont(f);
        p.setPen(color);
        const QFontMetrics metrics(f);
        // drawText expects the baseline, while pos is the top left of the line, so the ascent is
        // added. Advancing pos lets the next part follow directly.
        p.drawText(QPoint(pos.x(), pos.y() + metrics.ascent()), part);
        pos.rx() += metrics.horizontalAdvance(part);
    };
    const int amp = int(line.indexOf(QLatin1Char('&')));
    // An ampersand at the very end has no character to mark and is drawn as text; the test also
    // keeps the access to amp + 1 within the line.
    if (amp < 0 || amp == line.size() - 1) {
        write(line, false);
        return;
    }
    if (line.at(amp + 1) == QLatin1Char('&')) {
        write(line.left(amp + 1) + line.mid(amp + 2), false);
        return;
    }
    // For "&File" the first part is empty and skipped, F is underlined and "ile" follows.
    write(line.left(amp), false);
    write(line.mid(amp + 1, 1), true);
    write(line.mid(amp + 2), false);
}
