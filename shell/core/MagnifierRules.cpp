/*
 * Computes where the magnifier's lens sits and what it captures, and keeps its settings in the
 * current user's registry. Loading passes zoom and size through the same clamps that are offered
 * to callers, so a stored number outside the limits cannot reach the geometry through
 * LoadSettings.
 */
#include "shell/core/MagnifierRules.h"

#include "platform/core/Registry.h"

#include <QFileInfo>
#include <algorithm>

namespace magnifier {

int ClampZoom(int zoomPct)
{
    return std::clamp(zoomPct, MinZoomPct, MaxZoomPct);
}

int ClampSize(int sizePct)
{
    return std::clamp(sizePct, MinSizePct, MaxSizePct);
}

TLensGeometry LensGeometry(QPoint pointer, int dpi, int sizePct, int zoomPct, const QRect &workArea)
{
    const int width = 360 * dpi / 96 * sizePct / 100;
    const int height = 180 * dpi / 96 * sizePct / 100;
    // The capture is the lens size divided by the zoom, so `zoomPct` must not be zero. At 96 dpi,
    // size 100 and zoom 200, a 360 x 180 lens captures 180 x 90.
    const int captureWidth = width * 100 / zoomPct;
    const int captureHeight = height * 100 / zoomPct;
    const int gap = 16 * dpi / 96;

    int left = pointer.x() - width / 2;
    // The right edge first, so that a lens wider than the work area keeps its left part.
    left = std::min(left, workArea.left() + workArea.width() - width);
    left = std::max(left, workArea.left());
    // Half the capture plus the gap keeps the lens clear of the area it shows. With the numbers
    // above it is 45 + 16 = 61: for a pointer at y 500 the lens spans 561 to 741, or 259 to 439 if
    // the work area ends at 700.
    const int distance = gap + captureHeight / 2;
    int top = pointer.y() + distance;
    if (top + height > workArea.top() + workArea.height())
        top = pointer.y() - distance - height;

    TLensGeometry geometry;
    geometry.Lens = QRect(left, top, width, height);
    geometry.Capture = QRect(pointer.x() - captureWidth / 2, pointer.y() - captureHeight / 2,
                             captureWidth, captureHeight);
    return geometry;
}

QStringList HelpLines(int zoomPct, int sizePct)
{
    return {QStringLiteral("Zoom %1%    Lens %2%").arg(zoomPct).arg(sizePct),
            QStringLiteral("Ctrl+Shift+Up / Down  -  zoom in / out"),
            QStringLiteral("Ctrl+Shift+PgUp / PgDn  -  larger / smaller lens"),
            QStringLiteral("Ctrl+Shift+M  -  magnifier off")};
}

QString SettingsKey(const QString &programFile)
{
    // Just the last suffix is dropped, so each program name has its own settings: "Tools.Main.exe"
    // gives "Tools.Main".
    return QStringLiteral("Software\\ZBV\\Tallyhall\\") +
           QFileInfo(programFile).completeBaseName() + QStringLiteral("\\Magnifier");
}

TMagnifierSettings LoadSettings(const QString &programFile)
{
    TMagnifierSettings settings;
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(SettingsKey(programFile)))
        return settings;
    // A value of the wrong type is treated as missing, as a hand-edited key may hold one.
    try {
        if (registry.ValueExists(ZoomPctValue))
            settings.ZoomPct = ClampZoom(registry.ReadInteger(ZoomPctValue));
        if (registry.ValueExists(SizePctValue))
            settings.SizePct = ClampSize(registry.ReadInteger(SizePctValue));
        if (registry.ValueExists(OnValue))
            settings.On = registry.ReadBool(OnValue);
    } catch (const ERegistryException &) {
    }
    return settings;
}

void SaveSettings(const QString &programFile, const TMagnifierSettings &settings)
{
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    // Without the key nothing is saved and the caller is not told. The numbers are written as
    // given; LoadSettings does the clamping.
    if (!registry.OpenKey(SettingsKey(programFile), true))
        return;
    registry.WriteBool(OnValue, settings.On);
    registry.WriteInteger(ZoomPctValue, settings.ZoomPct);
    registry.WriteInteger(SizePctValue, settings.SizePct);
    registry.CloseKey();
}

} // namespace magnifier
