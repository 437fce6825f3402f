/*
 * Fits pictures to a size limit, decodes them from raw bytes and writes them out as JPEG.
 * SmoothResize only works out the new size and leaves the pixels to SmoothResizeToBmp, which
 * converts both sides to 24 bits so that a pixel is three neighbouring bytes. Reading reports what
 * the bytes were, and unreadable bytes leave a null picture. The functions share no state.
 */
#include "output/rpictool.h"

namespace {

/// The class library's MulDiv: a * b / c rounded to the nearest whole number.
int mulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The 64-bit product keeps two large sizes from overflowing. Half the divisor is added before
    // dividing, so 5 * 1 / 2 gives (5 + 1) / 2 = 3.
    const qint64 product = qint64(a) * b;
    return int((product + (product >= 0 ? c / 2 : -c / 2)) / c);
}

} // namespace

void SmoothResize(QImage &Bitmap, int MaxWidth, int MaxHeight, bool Enlarge)
{
    const int width = Bitmap.width(), height = Bitmap.height();
    if (width <= 0 || height <= 0)
        return;
    int newWidth = width, newHeight = height;
    if (MaxWidth > 0 && (MaxWidth < width || Enlarge)) {
        newWidth = MaxWidth;
        newHeight = mulDiv(height, MaxWidth, width);
    }
    // The height limit is checked against the height the width limit gave, and both sides are then
    // worked out again from the original size. A 1000 by 500 picture limited to 400 by 100 first
    // becomes 400 by 200, then 200 by 100.
    if (MaxHeight > 0 && (newHeight > MaxHeight || (MaxWidth <= 0 && Enlarge))) {
        newHeight = MaxHeight;
        newWidth = mulDiv(width, MaxHeight, height);
    }
    // A side can round to zero: 1 by 1000 limited to a height of 100 gives width 0, and the
    // picture then keeps its size.
    if (newWidth == width || newWidth <= 0 || newHeight <= 0)
        return;
    QImage target(newWidth, newHeight, QImage::Format_RGB888);
    SmoothResizeToBmp(Bitmap, target);
    Bitmap = target;
}

void SmoothResizeToBmp(const QImage &Source, QImage &Target)
{
    const QImage source = Source.convertToFormat(QImage::Format_RGB888);
    if (Target.format() != QImage::Format_RGB888)
        Target = Target.convertToFormat(QImage::Format_RGB888);
    const int sw = source.width(), sh = source.height();
    const int tw = Target.width(), th = Target.height();
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0)
        return;
    if (sw == tw && sh == th) {
        Target = source;
        return;
    }
    // Positions stay below the last source column: 3 columns onto 4 give a step of 32768, so 0,
    // 0.5, 1 and 1.5.
    const qint64 xStep = qint64(sw - 1) * 65536 / tw;
    const qint64 yStep = qint64(sh - 1) * 65536 / th;
    for (int y = 0; y < th; ++y) {
        const qint64 sy = y * yStep;
        const int y0 = int(sy >> 16);
        const int y1 = y0 >= sh - 1 ? y0 : y0 + 1;
        const qint64 fy = sy & 0xFFFF;
        // The four weights add up to 65537, so a flat area keeps its value after the shift: 255 *
        // 65537 >> 16 is 255.
        const qint64 wy0 = 65536 - fy, wy1 = fy + 1;
        const uchar *row0 = source.constScanLine(y0);
        const uchar *row1 = source.constScanLine(y1);
        uchar *out = Target.scanLine(y);
        for (int x = 0; x < tw; ++x) {
            const qint64 sx = x * xStep;
            const int x0 = int(sx >> 16);
            // A source one pixel wide has no right-hand neighbour, so the pixel is blended with
            // itself.
            const int x1 = qMin(x0 + 1, sw - 1);
            const qint64 fx = sx & 0xFFFF;
            const qint64 w10 = fx * wy0 / 65536, w11 = fx * wy1 / 65536;
            const qint64 w00 = wy0 - w10, w01 = wy1 - w11;
            for (int c = 0; c < 3; ++c) {
                const qint64 value = w00 * row0[x0 * 3 + c] + w10 * row0[x1 * 3 + c] +
                                     w01 * row1[x0 * 3 + c] + w11 * row1[x1 * 3 + c];
                out[x * 3 + c] = uchar(qMin<qint64>(value >> 16, 255));
            }
        }
    }
}

int ReadFieldToPicture(const QByteArray &Data, QImage &Picture)
{
    if (Picture.loadFromData(Data, "BMP"))
        return 1;
    if (Picture.loadFromData(Data, "JPEG"))
        return 2;
    Picture = QImage();
    return 0;
}

int ReadFieldToBitmap(const QByteArray &Data, QImage &Bitmap)
{
    const int kind = ReadFieldToPicture(Data, Bitmap);
    // The number returned still tells what the bytes were, although the picture is now 24-bit in
    // both cases.
    if (kind != 0)
        Bitmap = Bitmap.convertToFormat(QImage::Format_RGB888);
    return kind;
}

bool SavePictureToJPGFile(const QImage &Picture, const QString &FileName, int Quality)
{
    if (FileName.isEmpty())
        return false;
    return Picture.save(FileName, "JPEG", Quality);
}

bool SaveBitmapToJPGFile(const QImage &Bitmap, const QString &FileName, int Quality)
{
    return SavePictureToJPGFile(Bitmap, FileName, Quality);
}
