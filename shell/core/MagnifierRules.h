#pragma once

// The lens arithmetic and the saved settings of the screen magnifier, apart from its window:
// the zoom and lens-size limits, where the lens goes around the pointer and what it captures,
// and the help overlay's texts.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

namespace magnifier {

inline constexpr int DefaultZoomPct = 200;
inline constexpr int MinZoomPct = 150;
inline constexpr int MaxZoomPct = 400;
inline constexpr int ZoomStep = 50;
inline constexpr int DefaultSizePct = 100;
inline constexpr int MinSizePct = 50;
inline constexpr int MaxSizePct = 300;
inline constexpr int SizeStep = 25;
/// The lens follows the pointer at this interval, in milliseconds.
inline constexpr int UpdateIntervalMs = 30;
/// How long the help overlay stays after a change, in milliseconds.
inline constexpr int HelpOverlayMs = 4000;

inline const QString SMagnifierCaption = QStringLiteral("Magnifier");
inline const QString SMagnifierOnCaption = QStringLiteral("Magnifier On");
inline const QString SZoomInCaption = QStringLiteral("Zoom In");
inline const QString SZoomOutCaption = QStringLiteral("Zoom Out");
inline const QString SLargerLensCaption = QStringLiteral("Larger Lens");
inline const QString SSmallerLensCaption = QStringLiteral("Smaller Lens");

inline const QString OnValue = QStringLiteral("On");
inline const QString ZoomPctValue = QStringLiteral("ZoomPct");
inline const QString SizePctValue = QStringLiteral("SizePct");

int ClampZoom(int zoomPct);
int ClampSize(int sizePct);

/// Where the lens window goes and which screen area it shows enlarged.
struct TLensGeometry
{
    QRect Lens;
    QRect Capture;
};

/// The lens for the pointer at `pointer` on a monitor of `dpi` dots per inch whose work area is
/// `workArea`: sized by `sizePct`, capturing the area that `zoomPct` enlarges to the lens size,
/// centred on the pointer horizontally and kept inside the work area, below the pointer unless
/// it would reach below the work area, then as far above it.
TLensGeometry LensGeometry(QPoint pointer, int dpi, int sizePct, int zoomPct,
                           const QRect &workArea);

/// The four lines of the help overlay.
QStringList HelpLines(int zoomPct, int sizePct);

/// The registry key of the settings for the program file `programFile`:
/// "Software\ZBV\Tallyhall\<program name>\Magnifier".
QString SettingsKey(const QString &programFile);

/// The saved settings; zoom and size clamped.
struct TMagnifierSettings
{
    bool On = false;
    int ZoomPct = DefaultZoomPct;
    int SizePct = DefaultSizePct;
};

/// Reads the current user's settings (read-only; missing values keep their defaults).
TMagnifierSettings LoadSettings(const QString &programFile);
/// Writes the three values, creating the key when it is missing.
void SaveSettings(const QString &programFile, const TMagnifierSettings &settings);

} // namespace magnifier
