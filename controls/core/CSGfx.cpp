/*
 * Supplies the edge arithmetic on TRect used by the tab geometry. The point and intersection tests
 * expect ordered corners, so a mirrored rectangle has to pass through OrderRectCorners first.
 */
#include "controls/core/CSGfx.h"

#include <utility>

TRect Rect(int Left, int Top, int Right, int Bottom)
{
    return TRect{Left, Top, Right, Bottom};
}

bool EmptyRect(const TRect &ARect)
{
    return ARect.Left == 0 && ARect.Top == 0 && ARect.Right == 0 && ARect.Bottom == 0;
}

void OrderRectCorners(TRect &ARect)
{
    if (ARect.Left > ARect.Right)
        std::swap(ARect.Left, ARect.Right);
    if (ARect.Top > ARect.Bottom)
        std::swap(ARect.Top, ARect.Bottom);
}

bool PointInRect(const TRect &ARect, const QPoint &APoint)
{
    return APoint.x() >= ARect.Left && APoint.x() < ARect.Right && APoint.y() >= ARect.Top &&
           APoint.y() < ARect.Bottom;
}

bool RectsIntersect(const TRect &a, const TRect &b)
{
    // Strict comparisons keep neighbours apart: 0..10 and 10..20 do not intersect.
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}
