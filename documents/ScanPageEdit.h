#pragma once

// What "Scan Preview" does to a scanned page besides scanning it: the selection that saving
// crops to, the page adjustments of "Re-size" (turn, sharpen, re-size, crop) and the pixel
// read-out of its diagnostics. Every result keeps the page's resolution.

#include <QImage>
#include <QRect>
#include <QStringList>

namespace documents {

/// "Select 8.5 x 11": (0, 0) to (8.5 x the resolution, rounded, 11 x the resolution).
QRect LetterSelection(int DotsPerInch);
/// The part of the page inside `Selection` (the whole page when they do not meet).
QImage CropScanPage(const QImage &Page, const QRect &Selection);
/// Turned a quarter clockwise.
QImage RotateScanPage(const QImage &Page);
/// Edges drawn sharper (a 3 x 3 kernel); grey stays grey, line art is kept as it is.
QImage SharpenScanPage(const QImage &Page);
/// Resampled to `Size` pixels (smooth; line art without smoothing).
QImage ResizeScanPage(const QImage &Page, const QSize &Size);
/// "Get Colors For Pixels": 51 pixels from (0, 0), then 51 from (0, height), one step right each,
/// as "x\ty\tred\tgreen\tblue"; -1 for the colours of a pixel outside the page.
QStringList PixelColourLines(const QImage &Page);

} // namespace documents
