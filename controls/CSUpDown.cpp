/*
 * Draws and lays out a pair of arrow buttons that act as one control. The control keeps the
 * colours, style and orientation and hands them to both buttons, which paint from their own
 * copies. New bounds, a new style or a new orientation first round the size to two square buttons.
 * Clicks from either button run through DoClick to OnClick.
 */
#include "controls/CSUpDown.h"

#include <QPainter>
#include <QPolygon>

namespace {

/// GDI-style line: the end point is left out, so joined lines do not paint corners twice.
void lineTo(QPainter &p, QPoint &pos, const QPoint &to)
{
    const int dx = to.x() - pos.x();
    const int dy = to.y() - pos.y();
    if (dx != 0 || dy != 0) {
        // Steps back one pixel on each axis that moves: from (1, 18) to (1, 1) the last painted
        // pixel is (1, 2). Slopes other than straight or 45 degrees are drawn to the end point,
        // since a step back on both axes would leave the line.
        const QPoint last(to.x() - (dx > 0) + (dx < 0), to.y() - (dy > 0) + (dy < 0));
        if (dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy))
            p.drawLine(pos, last);
        else
            p.drawLine(pos, to);
    }
    pos = to;
}

// Joins the points with lineTo, so the last point can stay unpainted; a line ending at x = -1
// paints down to column 0. The list must hold at least one point.
void polyline(QPainter &p, const QColor &color, std::initializer_list<QPoint> points)
{
    p.setPen(QPen(color, 0));
    QPoint pos = *points.begin();
    for (auto it = points.begin() + 1; it != points.end(); ++it)
        lineTo(p, pos, *it);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TcsArrowButton::TcsArrowButton(QWidget *parent) : TSpeedButton(parent)
{
    setAutoRepeat(true);
    setAutoRepeatDelay(400);
    setAutoRepeatInterval(100);
    setFocusPolicy(Qt::NoFocus);
}

// Equal values are ignored so they cause no repaint; the other setters of this class follow the
// same pattern.
void TcsArrowButton::SetArrowColor(TColor Value)
{
    if (Value != FArrowColor) {
        FArrowColor = Value;
        update();
    }
}

void TcsArrowButton::SetBorderColor(TColor Value)
{
    if (Value != FBorderColor) {
        FBorderColor = Value;
        update();
    }
}

void TcsArrowButton::SetDirection(TcsArrowButtonDirection Value)
{
    if (Value != FDirection) {
        FDirection = Value;
        update();
    }
}

void TcsArrowButton::SetFaceColor(TColor Value)
{
    if (Value != FFaceColor) {
        FFaceColor = Value;
        update();
    }
}

void TcsArrowButton::SetHighlightColor(TColor Value)
{
    if (Value != FHighlightColor) {
        FHighlightColor = Value;
        update();
    }
}

void TcsArrowButton::SetShadowColor(TColor Value)
{
    if (Value != FShadowColor) {
        FShadowColor = Value;
        update();
    }
}

void TcsArrowButton::SetStyle(TcsArrowButtonStyle Value)
{
    if (Value != FStyle) {
        FStyle = Value;
        update();
    }
}

void TcsArrowButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int W = width();
    const int H = height();
    const bool pressed = isDown();
    p.fillRect(rect(), ColorToQColor(FFaceColor));
    const QColor border = ColorToQColor(FBorderColor);
    const QColor highlight = ColorToQColor(FHighlightColor);
    const QColor shadow = ColorToQColor(FShadowColor);
    if (FStyle == bsWin95) {
        if (!pressed) {
            // Later lines overpaint the corners of earlier ones: the shadow starts at (W - 2, 1)
            // and ends at (1, H - 2), both already painted in the highlight colour.
            polyline(p, highlight, {QPoint(1, H - 2), QPoint(1, 1), QPoint(W - 1, 1)});
            polyline(p, border, {QPoint(W - 1, 0), QPoint(W - 1, H - 1), QPoint(-1, H - 1)});
            polyline(p, shadow, {QPoint(W - 2, 1), QPoint(W - 2, H - 2), QPoint(0, H - 2)});
        } else {
            polyline(p, shadow, {QPoint(0, H - 1), QPoint(0, 0), QPoint(W, 0)});
            polyline(p, border, {QPoint(1, H - 3), QPoint(1, 1), QPoint(W - 2, 1)});
            polyline(p, highlight, {QPoint(W - 1, 0), QPoint(W - 1, H - 1), QPoint(-1, H - 1)});
        }
    } else {
        polyline(
            p, border,
            {QPoint(0, 0), QPoint(W - 1, 0), QPoint(W - 1, H - 1), QPoint(0, H - 1), QPoint(0, 0)});
        if (!pressed) {
            polyline(p, highlight, {QPoint(W - 2, 1), QPoint(1, 1), QPoint(1, H - 2)});
            polyline(p, shadow, {QPoint(1, H - 2), QPoint(W - 2, H - 2), QPoint(W - 2, 1)});
        } else {
            polyline(p, shadow, {QPoint(1, H - 2), QPoint(1, 1), QPoint(W - 1, 1)});
        }
    }
    // The arrow is measured from the width alone, which suits the square buttons AdjustButtonSize
    // makes. At width 20, T is 6, Q is 5 and M is 10, so the left arrow has its tip at (6, 10) and
    // its base from (11, 5) to (11, 15); the right one mirrors x through E1, giving 13 and 8. A
    // pressed button moves the arrow by one pixel on both axes.
    const int E = W;
    const int T = E / 3;
    const int Q = E / 4;
    const int M = 2 * Q;
    const int o = pressed ? 1 : 0;
    const int E1 = E - 1;
    QPolygon arrow;
    switch (FDirection) {
    case bdLeft:
        arrow << QPoint(o + T, o + M) << QPoint(Q + T + o, M + o - Q)
              << QPoint(Q + T + o, Q + M + o);
        break;
    case bdRight:
        arrow << QPoint(E1 + o - T, o + M) << QPoint(E1 + o - T - Q, M + o - Q)
              << QPoint(E1 + o - T - Q, Q + M + o);
        break;
    case bdUp:
        arrow << QPoint(o + M, o + T) << QPoint(M + o - Q, Q + T + o)
              << QPoint(Q + M + o, Q + T + o);
        break;
    case bdDown:
        arrow << QPoint(o + M, E1 + o - T) << QPoint(M + o - Q, E1 + o - T - Q)
              << QPoint(Q + M + o, E1 + o - T - Q);
        break;
    }
    const QColor arrowColor = ColorToQColor(isEnabled() ? FArrowColor : FShadowColor);
    p.setPen(QPen(arrowColor, 0));
    p.setBrush(arrowColor);
    p.drawPolygon(arrow);
}

// ---------------------------------------------------------------------------------------------

TcsUpDown::TcsUpDown(QWidget *parent) : TControl<QWidget>(parent)
{
    FDecBtn = new TcsArrowButton(this);
    FIncBtn = new TcsArrowButton(this);
    FDecBtn->SetDirection(bdLeft);
    FIncBtn->SetDirection(bdRight);
    for (TcsArrowButton *button : {FDecBtn, FIncBtn}) {
        button->SetArrowColor(FArrowColor);
        button->SetBorderColor(FBorderColor);
        button->SetFaceColor(FFaceColor);
        button->SetHighlightColor(FHighlightColor);
        button->SetShadowColor(FShadowColor);
        button->SetStyle(FStyle);
        connect(button, &QAbstractButton::clicked, this, [this, button] { DoClick(button); });
        button->show();
    }
    // Comes last because the layout moves both buttons; 40 by 20 gives two squares of 20.
    SetBounds(0, 0, 40, 20);
}

void TcsUpDown::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    AdjustButtonSize(AWidth, AHeight);
    TControl<QWidget>::SetBounds(ALeft, ATop, AWidth, AHeight);
}

// Changes the size in place: the thickness passed in is ignored and replaced by the button size,
// and SetBounds uses the results.
void TcsUpDown::AdjustButtonSize(int &AWidth, int &AHeight)
{
    const bool horizontal = FOrientation == udHorizontal;
    int &length = horizontal ? AWidth : AHeight;
    int &thickness = horizontal ? AHeight : AWidth;
    int overlap = 0;
    if (FStyle == bsWin95) {
        if (length % 2 != 0)
            --length;
    } else {
        // Win31 buttons share their border column, so the pair is one pixel short of two squares.
        overlap = 1;
        if (length % 2 == 0)
            --length;
    }
    // In Win95 style a length of 41 becomes 40 and gives two buttons of 20. In Win31 style 40
    // becomes 39, (39 + 1) / 2 is again 20, and the second button starts at 19.
    const int size = (length + overlap) / 2;
    thickness = size;
    FDecBtn->setGeometry(0, 0, size, size);
    if (horizontal)
        FIncBtn->setGeometry(size - overlap, 0, size, size);
    else
        FIncBtn->setGeometry(0, size - overlap, size, size);
}

void TcsUpDown::SetOrientation(TcsUpDownOrientation Value)
{
    if (Value == FOrientation)
        return;
    FOrientation = Value;
    FDecBtn->SetDirection(Value == udHorizontal ? bdLeft : bdUp);
    FIncBtn->SetDirection(Value == udHorizontal ? bdRight : bdDown);
    // Width and height are swapped so the long side stays the long side: 40 by 20 turns into 20 by
    // 40. FOrientation is already set, as AdjustButtonSize reads it to pick the length.
    SetBounds(Left(), Top(), Height(), Width());
}

void TcsUpDown::SetStyle(TcsArrowButtonStyle Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    FDecBtn->SetStyle(Value);
    FIncBtn->SetStyle(Value);
    // The parity rule depends on the style, so the size is fitted again: 40 by 20 becomes 39 by 20
    // when switching to Win31.
    SetBounds(Left(), Top(), Width(), Height());
}

void TcsUpDown::SetArrowColor(TColor Value)
{
    FArrowColor = Value;
    FDecBtn->SetArrowColor(Value);
    FIncBtn->SetArrowColor(Value);
}

void TcsUpDown::SetBorderColor(TColor Value)
{
    FBorderColor = Value;
    FDecBtn->SetBorderColor(Value);
    FIncBtn->SetBorderColor(Value);
}

void TcsUpDown::SetFaceColor(TColor Value)
{
    FFaceColor = Value;
    FDecBtn->SetFaceColor(Value);
    FIncBtn->SetFaceColor(Value);
}

void TcsUpDown::SetHighlightColor(TColor Value)
{
    FHighlightColor = Value;
    FDecBtn->SetHighlightColor(Value);
    FIncBtn->SetHighlightColor(Value);
}

void TcsUpDown::SetShadowColor(TColor Value)
{
    FShadowColor = Value;
    FDecBtn->SetShadowColor(Value);
    FIncBtn->SetShadowColor(Value);
}

void TcsUpDown::DoClick(TObject *Sender)
{
    FireEvent(this, OnClick, Sender);
}
