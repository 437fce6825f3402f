#pragma once

#include <QPoint>
#include <QRect>

/// A rectangle by its four edges, as the tab control's geometry works with them. Whether Right
/// and Bottom are inside the rectangle depends on the caller: raw tab rectangles are inclusive,
/// fill rectangles are not.
struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect &other) const = default;
    /// The Qt rectangle covering Left..Right-1 and Top..Bottom-1.
    QRect toQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
};

TRect Rect(int Left, int Top, int Right, int Bottom);
/// True when all four coordinates are 0.
bool EmptyRect(const TRect &ARect);
/// Exchanges coordinates so that Left <= Right and Top <= Bottom.
void OrderRectCorners(TRect &ARect);
/// Whether the point lies in the ordered rectangle, right and bottom edges excluded.
bool PointInRect(const TRect &ARect, const QPoint &APoint);
/// Whether two rectangles (right and bottom excluded) share at least one pixel.
bool RectsIntersect(const TRect &a, const TRect &b);
