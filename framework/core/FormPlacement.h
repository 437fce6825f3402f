#pragma once

// The placement arithmetic of the form utility: packing of saved positions and sizes, rescaling
// of saved values from the density and zoom they were saved at, range validation against the MDI
// client area or a monitor's work area, and the main window's placement modes. Plain values in,
// plain values out; the form utility reads the screen and applies the result.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>
#include <functional>

namespace framework {

/// Left (clamped to at least 0) in the upper 16 bits, top (clamped to at least 0) in the lower
/// 16 bits, as a signed 32-bit value.
qint32 PackFormPosition(int left, int top);
/// Height in the upper 16 bits, width's lower 16 bits in the lower.
qint32 PackFormSize(int height, int width);
/// Left and top of a packed position, both read unsigned.
QPoint UnpackFormPosition(qint32 packed);
/// Width and height of a packed size, both read unsigned.
QSize UnpackFormSize(qint32 packed);

/// Round(1000 x currentDPI / savedDPI x currentZoom / savedZoom), half to even; a saved density
/// of 0 counts as 96 and a saved zoom of 0 as 100.
int PlacementScale(int currentDPI, int savedDPI, int currentZoom, int savedZoom);
/// value x scale / 1000, rounded half to even.
int ApplyPlacementScale(int value, int scale);

/// ScaleInteger of the pixel-density unit, passed in so the arithmetic stays testable.
using ScaleIntegerFunction = std::function<int(int)>;

/// The range check for an MDI child: `clientSize` is the MDI client area's size.
QRect ValidateMDIChildRange(QRect bounds, const QSize &clientSize,
                            const ScaleIntegerFunction &scale);
/// The range check for any other form against the main window's monitor's work area; a height or
/// width of 0 or less becomes the main window's client height or width.
QRect ValidateWindowRange(QRect bounds, const QRect &workArea, const QSize &mainClientSize,
                          const ScaleIntegerFunction &scale);

/// What restoring a saved placement needs to know about the form and its surroundings.
struct RestoreInput
{
    qint32 packedPosition = 0;
    qint32 packedSize = 0;
    int savedDPI = 96;
    int savedZoom = 100;
    int currentDPI = 96;
    int currentZoom = 100;
    /// The form's bounds now (used for every saved value that comes out 0).
    QRect current;
    /// Left edge of the work area of the monitor nearest to the form.
    int nearestWorkAreaLeft = 0;
    bool mdiChild = false;
    QSize mdiClientSize;
    QRect mainWorkArea;
    QSize mainClientSize;
};

/// The bounds a form gets from its saved row: unpack, make the left edge relative to the nearest
/// monitor, rescale, fill zeros from the current bounds, validate, and enforce 640 x 480.
QRect RestoredFormBounds(const RestoreInput &input, const ScaleIntegerFunction &scale);

/// The main window's placement modes, in their stored order.
enum TMainFormMode {
    mfmSavedOneMonitor,
    mfmSavedCanOverlap,
    mfmPrimaryMonitorMaximized,
    mfmPrimaryMonitorNotMaximized,
    mfmPrimaryMonitorLarge,
};

/// One monitor as the main-window placement sees it.
struct MonitorInfo
{
    QRect bounds;
    QRect workArea;
    int pixelsPerInch = 96;
    bool primary = false;
};

/// The main window's saved row, when there is one.
struct MainFormRow
{
    bool present = false;
    bool maximized = false;
    int top = 0;
    int left = 0;
    int height = 0;
    int width = 0;
    int savedDPI = 96;
    int savedZoom = 100;
};

struct MainFormPlacement
{
    QRect bounds;
    bool maximized = false;
    /// Index of the monitor the placement was worked out for.
    int monitor = 0;
    /// The window should be rescaled from the density it was on to this monitor's.
    bool rescaleToMonitor = false;
};

/// The monitor nearest to `point` (containing it, else at the smallest distance); -1 when there
/// are no monitors.
int NearestMonitor(const QList<MonitorInfo> &monitors, const QPoint &point);
/// The default size: two thirds of the work area (at least the minimum), centred in it.
QRect DefaultMainFormBounds(const QRect &workArea, const QSize &minimum);
/// Clamps top and left into R, raises the size to the minimum and limits it to R, and centres in
/// R along an axis that still overflows.
QRect CorrectAgainstRect(QRect bounds, const QRect &R, const QSize &minimum);
/// Where the main window goes at start-up. `currentBounds` are the window's bounds now,
/// `startDPI` the density of the monitor it is on now, `zoom` the additional zoom percent.
MainFormPlacement PlaceMainForm(TMainFormMode mode, const MainFormRow &row,
                                const QList<MonitorInfo> &monitors, const QRect &currentBounds,
                                int zoom);

} // namespace framework
