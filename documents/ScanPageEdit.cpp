/*
 * Computes changed copies of scanned page images and leaves the source page untouched. Each edit
 * that builds a new image passes it through withResolutionOf, which gives it the source's dots per
 * inch, so a later PDF keeps the right paper size. An edit with nothing to do returns the page as
 * it came. The functions share no state and none needs another to run first.
 */
#include "documents/ScanPageEdit.h"

#include "documents/ScanPdf.h"

#include <QTransform>
#include <cmath>

namespace documents {

namespace {

QImage withResolutionOf(QImage Result, const QImage &Page)
{
    // The horizontal resolution goes to both axes, and a page that carries none comes out marked
    // as 72.
    SetPageDotsPerInch(Result, PageDotsPerInch(Page));
    return Result;
}

} // namespace

QRect LetterSelection(int DotsPerInch)
{
    // A QRect built from two points includes both corners: at 100 dots per inch the corner is
    // (850, 1100) and the rectangle measures 851 x 1101.
    return QRect(QPoint(0, 0), QPoint(int(std::lround(8.5 * DotsPerInch)), 11 * DotsPerInch));
}

QImage CropScanPage(const QImage &Page, const QRect &Selection)
{
    // A selection dragged up or to the left has negative sides, which normalized() turns round
    // before the overlap is taken.
    const QRect kept = Selection.normalized() & Page.rect();
    if (kept.isEmpty())
        return Page;
    return withResolutionOf(Page.copy(kept), Page);
}

QImage RotateScanPage(const QImage &Page)
{
    return withResolutionOf(Page.transformed(QTransform().rotate(90)), Page);
}

QImage SharpenScanPage(const QImage &Page)
{
    if (Page.isNull() || Page.depth() == 1)
        return Page;
    // Asked before the conversion to RGB32, so that the result can go back to eight-bit grey.
    const bool grey = Page.isGrayscale();
    const QImage source = Page.convertToFormat(QImage::Format_RGB32);
    QImage sharp(source.size(), QImage::Format_RGB32);
    const int w = source.width(), h = source.height();
    // Coordinates beyond an edge fall back on the nearest edge pixel, so border pixels have four
    // neighbours too.
    const auto at = [&](int x, int y) {
        return source.pixel(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
    };
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(sharp.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = at(x, y), n = at(x, y - 1), s = at(x, y + 1), e = at(x + 1, y),
                       west = at(x - 1, y);
            const auto channel = [&](int (*part)(QRgb)) {
                // The weights add up to 1, so flat areas keep their value: 100 among four
                // neighbours of 90 gives 500 - 360 = 140. The clamp keeps strong edges within 0 to
                // 255.
                return std::clamp(5 * part(c) - part(n) - part(s) - part(e) - part(west), 0, 255);
            };
            line[x] = qRgb(channel(qRed), channel(qGreen), channel(qBlue));
        }
    }
    return withResolutionOf(sharp.convertToFormat(grey ? QImage::Format_Grayscale8 : Page.format()),
                            Page);
}

QImage ResizeScanPage(const QImage &Page, const QSize &Size)
{
    if (Size.isEmpty() || Size == Page.size())
        return Page;
    const auto mode = Page.depth() == 1 ? Qt::FastTransformation : Qt::SmoothTransformation;
    return withResolutionOf(Page.scaled(Size, Qt::IgnoreAspectRatio, mode), Page);
}

QStringList PixelColourLines(const QImage &Page)
{
    QStringList lines;
    for (const int y : {0, Page.height()}) {
        for (int x = 0; x <= 50; ++x) {
            int red = -1, green = -1, blue = -1;
            if (x < Page.width() && y < Page.height()) {
                const QRgb colour = Page.pixel(x, y);
                red = qRed(colour);
                green = qGreen(colour);
                blue = qBlue(colour);
            }
            lines
                << QStringLiteral("%1\t%2\t%3\t%4\t%5").arg(x).arg(y).arg(red).arg(green).arg(blue);
        }
    }
    return lines;
}

} // namespace documents
