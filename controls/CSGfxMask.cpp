#include "controls/CSGfxMask.h"

QImage CreateMonoMask(const QImage &ColorBmp, const QColor &TransparentColor)
{
    QImage mask(ColorBmp.size(), QImage::Format_Mono);
    mask.setColor(0, qRgb(0, 0, 0));
    mask.setColor(1, qRgb(255, 255, 255));
    const QRgb key = TransparentColor.rgb() & 0xFFFFFF;
    for (int y = 0; y < ColorBmp.height(); ++y) {
        for (int x = 0; x < ColorBmp.width(); ++x)
            mask.setPixel(x, y, (ColorBmp.pixel(x, y) & 0xFFFFFF) == key ? 1 : 0);
    }
    return mask;
}

QColor GlyphTransparentColor(const QImage &bitmap)
{
    if (bitmap.isNull())
        return QColor();
    return QColor(bitmap.pixel(0, bitmap.height() - 1));
}

QImage FadeGlyph(const QImage &glyph, const QColor &transparent)
{
    QImage faded = glyph.convertToFormat(QImage::Format_RGB32);
    const QRgb key = transparent.rgb();
    for (int y = 0; y < faded.height(); ++y) {
        for (int x = 0; x < faded.width(); ++x) {
            // The checkerboard's white squares (x + y even, top-left included) take the
            // transparent colour; the black ones keep the glyph.
            if ((x + y) % 2 == 0)
                faded.setPixel(x, y, key);
        }
    }
    // The bottom-left pixel decides the transparent colour, so it must stay that colour.
    if (!faded.isNull())
        faded.setPixel(0, faded.height() - 1, key);
    return faded;
}
