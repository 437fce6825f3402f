/*
 * Turns saved window placements into screen rectangles, for ordinary forms and for the main
 * window. An ordinary form's position and size arrive as two packed 32-bit values; they are
 * unpacked, rescaled by a factor in thousandths, completed from the current bounds and fitted into
 * the MDI client area or a work area. The main window uses plain coordinates instead: a monitor is
 * picked first, then the mode decides between the saved rectangle and a default one. No state is
 * kept between calls.
 */
#include "framework/core/FormPlacement.h"

#include "controls/core/DpiScaling.h"

#include <algorithm>
#include <limits>

namespace framework {

qint32 PackFormPosition(int left, int top)
{
    // The mask keeps each value inside its own half. Left 100 and top 50 give 100 x 65536 + 50 =
    // 6553650; a left of 32768 or more sets the sign bit, so the packed number is negative.
    const quint32 l = quint32(std::max(left, 0)) & 0xFFFFu;
    const quint32 t = quint32(std::max(top, 0)) & 0xFFFFu;
    return qint32((l << 16) | t);
}

qint32 PackFormSize(int height, int width)
{
    const quint32 h = quint32(height) & 0xFFFFu;
    const quint32 w = quint32(width) & 0xFFFFu;
    return qint32((h << 16) | w);
}

QPoint UnpackFormPosition(qint32 packed)
{
    // Going through unsigned makes the shift bring in zeros, so a negative packed value still
    // yields a left of 32768 to 65535.
    const quint32 value = quint32(packed);
    return QPoint(int(value >> 16), int(value & 0xFFFFu));
}

QSize UnpackFormSize(qint32 packed)
{
    // Height was packed into the upper half but QSize takes the width first, hence the swapped
    // halves.
    const quint32 value = quint32(packed);
    return QSize(int(value & 0xFFFFu), int(value >> 16));
}

int PlacementScale(int currentDPI, int savedDPI, int currentZoom, int savedZoom)
{
    // Both replacements keep the divisor below from being zero when a row holds no density or
    // zoom. From 96 to 144 dpi at an unchanged zoom of 100 the factor is 14400000 / 9600 = 1500.
    if (savedDPI == 0)
        savedDPI = 96;
    if (savedZoom == 0)
        savedZoom = 100;
    // Kept as one fraction so that the factor is rounded once, as the saved values are.
    return RoundDiv(qint64(currentDPI) * currentZoom * 1000, qint64(savedDPI) * savedZoom);
}

int ApplyPlacementScale(int value, int scale)
{
    return RoundDiv(qint64(value) * scale, 1000);
}

QRect ValidateMDIChildRange(QRect bounds, const QSize &clientSize,
                            const ScaleIntegerFunction &scale)
{
    // The steps run from position to size to fit, and the last one relies on the size being
    // limited already. With an unscaled client area of 1000 x 700, a form of 800 x 600 at (500,
    // 300) has 990 x 660 to use and moves to (190, 60).
    int left = std::max(bounds.x(), 0);
    int top = std::max(bounds.y(), 0);
    int height = bounds.height();
    int width = bounds.width();
    if (height == 0)
        height = scale(600);
    if (width == 0)
        width = scale(800);
    // The lower limit comes before the upper one, so in a very small client area the usable size
    // wins over the 50 units.
    height = std::max(height, scale(50));
    width = std::max(width, scale(50));
    const int usableHeight = clientSize.height() - scale(40);
    const int usableWidth = clientSize.width() - scale(10);
    height = std::min(height, usableHeight);
    width = std::min(width, usableWidth);
    if (top + height > usableHeight)
        top = usableHeight - height;
    if (left + width > usableWidth)
        left = usableWidth - width;
    return QRect(left, top, width, height);
}

QRect ValidateWindowRange(QRect bounds, const QRect &workArea, const QSize &mainClientSize,
                          const ScaleIntegerFunction &scale)
{
    // The work area is taken where it lies (not at the origin), so that a form saved on a
    // monitor that is gone lands inside the main window's monitor.
    const int areaLeft = workArea.x();
    const int areaTop = workArea.y();
    const int areaWidth = workArea.width();
    const int areaHeight = workArea.height();
    // The far edges are allowed here; a form that starts there is caught by the overflow tests
    // below.
    int left = std::clamp(bounds.x(), areaLeft, areaLeft + areaWidth);
    int top = std::clamp(bounds.y(), areaTop, areaTop + areaHeight);
    int height = bounds.height();
    int width = bounds.width();
    if (height <= 0)
        height = mainClientSize.height();
    if (width <= 0)
        width = mainClientSize.width();
    // The inner max keeps the upper bound from dropping below 0, because std::clamp requires its
    // bounds in order.
    height = std::clamp(height, 0, std::max(areaHeight, 0));
    width = std::clamp(width, 0, std::max(areaWidth, 0));
    // A form that reaches the bottom edge, even exactly, is not shifted but stretched over the
    // area from 5 scaled units below its top. In an unscaled area of height 1040 at 0, top 500
    // with height 600 becomes top 5 with height 1035. The width is treated likewise.
    if (top + height >= areaTop + areaHeight) {
        top = areaTop + scale(5);
        height = areaHeight - scale(5);
    }
    if (left + width >= areaLeft + areaWidth) {
        left = areaLeft + scale(5);
        width = areaWidth - scale(5);
    }
    return QRect(left, top, width, height);
}

QRect RestoredFormBounds(const RestoreInput &input, const ScaleIntegerFunction &scale)
{
    const QPoint position = UnpackFormPosition(input.packedPosition);
    const QSize size = UnpackFormSize(input.packedSize);
    // Only the left edge is made relative to the monitor, and this must precede the scaling: 2020
    // on a work area starting at 1920 gives 100, which a factor of 1500 turns into 150.
    int left = position.x() - input.nearestWorkAreaLeft;
    int top = position.y();
    int height = size.height();
    int width = size.width();

    const int factor =
        PlacementScale(input.currentDPI, input.savedDPI, input.currentZoom, input.savedZoom);
    left = ApplyPlacementScale(left, factor);
    top = ApplyPlacementScale(top, factor);
    height = ApplyPlacementScale(height, factor);
    width = ApplyPlacementScale(width, factor);

    // Zeros are filled after the scaling because the current bounds are already in today's units
    // and must not be scaled again.
    if (left == 0)
        left = input.current.x();
    if (top == 0)
        top = input.current.y();
    if (height == 0)
        height = input.current.height();
    if (width == 0)
        width = input.current.width();

    QRect bounds(left, top, width, height);
    bounds = input.mdiChild
                 ? ValidateMDIChildRange(bounds, input.mdiClientSize, scale)
                 : ValidateWindowRange(bounds, input.mainWorkArea, input.mainClientSize, scale);
    // This minimum is applied last and in unscaled pixels, so it takes precedence over the range
    // check above.
    if (bounds.width() < 640)
        bounds.setWidth(640);
    if (bounds.height() < 480)
        bounds.setHeight(480);
    return bounds;
}

int NearestMonitor(const QList<MonitorInfo> &monitors, const QPoint &point)
{
    int best = -1;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (int i = 0; i < monitors.size(); ++i) {
        const QRect &r = monitors.at(i).bounds;
        // QRect::right() is the last column inside the rectangle, so a point within the bounds has
        // distance 0. For a monitor covering columns 0 to 1919, x = 2000 gives dx = 81.
        const qint64 dx = point.x() < r.left()    ? r.left() - point.x()
                          : point.x() > r.right() ? point.x() - r.right()
                                                  : 0;
        const qint64 dy = point.y() < r.top()      ? r.top() - point.y()
                          : point.y() > r.bottom() ? point.y() - r.bottom()
                                                   : 0;
        const qint64 distance = dx * dx + dy * dy;
        // The strict comparison lets the first monitor in the list win a tie. Squared distances
        // order the same way as real ones, so no root is needed.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

QRect DefaultMainFormBounds(const QRect &workArea, const QSize &minimum)
{
    // A work area of 1920 x 1040 gives 1280 x 693. A minimum larger than the work area is kept,
    // and the offsets below then turn negative, so the form overhangs on both sides.
    const int height = std::max(minimum.height(), RoundDiv(qint64(workArea.height()) * 2, 3));
    const int width = std::max(minimum.width(), RoundDiv(qint64(workArea.width()) * 2, 3));
    const int top = workArea.y() + RoundDiv(workArea.height() - height, 2);
    const int left = workArea.x() + RoundDiv(workArea.width() - width, 2);
    return QRect(left, top, width, height);
}

QRect CorrectAgainstRect(QRect bounds, const QRect &R, const QSize &minimum)
{
    const int rLeft = R.x();
    const int rTop = R.y();
    // Computed from the width because QRect::right() and bottom() lie one pixel short of these
    // edges.
    const int rRight = R.x() + R.width();
    const int rBottom = R.y() + R.height();
    int top = std::clamp(bounds.y(), rTop, rBottom);
    int left = std::clamp(bounds.x(), rLeft, rRight);
    int height = std::min(std::max(bounds.height(), minimum.height()), R.height());
    int width = std::min(std::max(bounds.width(), minimum.width()), R.width());
    // An overflowing axis is centred and loses its saved offset: in a height of 1040, top 800 with
    // height 600 becomes top 220.
    if (top + height > rBottom)
        top = RoundDiv(R.height() - height, 2) + rTop;
    if (left + width > rRight)
        left = RoundDiv(R.width() - width, 2) + rLeft;
    return QRect(left, top, width, height);
}

MainFormPlacement PlaceMainForm(TMainFormMode mode, const MainFormRow &row,
                                const QList<MonitorInfo> &monitors, const QRect &currentBounds,
                                int zoom)
{
    MainFormPlacement placement;
    if (monitors.isEmpty()) {
        placement.bounds = currentBounds;
        return placement;
    }
    bool maximize = false;
    int left = 0;
    int top = 0;
    int height = currentBounds.height();
    int width = currentBounds.width();
    const bool savedMode = mode == mfmSavedOneMonitor || mode == mfmSavedCanOverlap;
    if (savedMode && row.present) {
        maximize = row.maximized;
        top = row.top;
        left = row.left;
        // A maximised row supplies only its corner, which is enough to find the monitor; the size
        // stays that of the current window.
        if (!maximize) {
            height = row.height;
            width = row.width;
        }
    } else if (savedMode) {
        // Without a row, left and top are still 0, so the default placement uses the monitor
        // nearest to the origin.
        mode = mfmPrimaryMonitorNotMaximized;
    }

    int monitor = NearestMonitor(monitors, QPoint(left, top));
    if (monitor < 0)
        monitor = 0;
    auto minimumFor = [&](int index) {
        const int ppi = monitors.at(index).pixelsPerInch;
        return QSize(ScaleIntegerSpecial(350, ppi, 96), ScaleIntegerSpecial(200, ppi, 96));
    };
    // Scales from the row's saved density and zoom to the given monitor's density and the current
    // zoom, so the monitor has to be chosen beforehand from the unscaled corner.
    auto scaled = [&](int index) {
        const int factor =
            PlacementScale(monitors.at(index).pixelsPerInch, row.savedDPI, zoom, row.savedZoom);
        return QRect(ApplyPlacementScale(left, factor), ApplyPlacementScale(top, factor),
                     ApplyPlacementScale(width, factor), ApplyPlacementScale(height, factor));
    };

    switch (mode) {
    case mfmSavedOneMonitor:
        placement.rescaleToMonitor = !monitors.at(monitor).primary;
        placement.bounds =
            CorrectAgainstRect(scaled(monitor), monitors.at(monitor).workArea, minimumFor(monitor));
        placement.maximized = maximize;
        break;
    case mfmSavedCanOverlap:
        placement.maximized = maximize;
        if (maximize) {
            // Maximised bounds are passed on without scaling or correction.
            placement.bounds = QRect(left, top, width, height);
        } else {
            QRect desktop;
            // The union of all monitors is the limit here, so a form may lie across two of them.
            for (const MonitorInfo &m : monitors)
                desktop = desktop.united(m.bounds);
            placement.bounds = CorrectAgainstRect(scaled(monitor), desktop, minimumFor(monitor));
        }
        break;
    case mfmPrimaryMonitorMaximized:
        monitor = std::max(NearestMonitor(monitors, QPoint(0, 0)), 0);
        placement.bounds =
            DefaultMainFormBounds(monitors.at(monitor).workArea, minimumFor(monitor));
        placement.maximized = true;
        break;
    case mfmPrimaryMonitorNotMaximized:
        placement.bounds =
            DefaultMainFormBounds(monitors.at(monitor).workArea, minimumFor(monitor));
        placement.maximized = false;
        break;
    case mfmPrimaryMonitorLarge:
        // Whatever the mode's name says, this takes the monitor nearest to the window's current
        // centre, and fills its work area without maximising.
        monitor = std::max(NearestMonitor(monitors, currentBounds.center()), 0);
        placement.bounds = monitors.at(monitor).workArea;
        placement.maximized = false;
        break;
    }
    placement.monitor = monitor;
    return placement;
}

} // namespace framework
