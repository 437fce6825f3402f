#pragma once

#include <QColor>
#include <QImage>

/// A monochrome mask of `ColorBmp`'s size: pixels of `TransparentColor` are white (1), all
/// others black (0).
QImage CreateMonoMask(const QImage &ColorBmp, const QColor &TransparentColor);
/// The colour a glyph strip treats as transparent: its bottom-left pixel.
QColor GlyphTransparentColor(const QImage &bitmap);
/// Every other pixel of `glyph` (checkerboard, the top-left pixel kept) becomes `transparent`:
/// the faded look of a disabled tab's only image.
QImage FadeGlyph(const QImage &glyph, const QColor &transparent);
