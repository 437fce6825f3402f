/*
 * Turns a list of page images into a PDF and hands out names for such files. Resolution is kept in
 * the image as dots per metre and converted here in both directions; it decides how large each
 * page's paper becomes. Writing goes page by page through one painter: set the paper size, start
 * the page, bring the image into a suitable format, draw it over the full sheet. Failures are
 * raised as Exception with a shared message text.
 */
#include "documents/ScanPdf.h"

#include "documents/core/ScanRules.h"
#include "platform/core/Exception.h"

#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QUuid>
#include <cmath>

namespace documents {

namespace {
const QString SCannotWritePdf = QStringLiteral("The scanned document could not be saved: %1");
}

int PageDotsPerInch(const QImage &Page)
{
    // Rounding makes the round trip exact for usual values: 300 is stored as 11811 per metre, and
    // 11811 x 0.0254 = 299.9994 reads back as 300.
    const int dpi = int(std::lround(Page.dotsPerMeterX() * 0.0254));
    return dpi > 0 ? dpi : 72;
}

void SetPageDotsPerInch(QImage &Page, int DotsPerInch)
{
    const int perMeter = int(std::lround(DotsPerInch / 0.0254));
    Page.setDotsPerMeterX(perMeter);
    Page.setDotsPerMeterY(perMeter);
}

void WriteScanPdf(const QList<QImage> &Pages, const QString &FileName)
{
    // Checked before the file is opened, because opening truncates a file that already exists.
    if (Pages.isEmpty())
        throw Exception(SCannotWritePdf.arg(QStringLiteral("no pages")));
    QFile file(FileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(SCannotWritePdf.arg(file.errorString()));
    {
        // Writer and painter live in this inner block, so both are gone before the file's error
        // state is read below.
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Tallyhall"));
        // At 72 dots per inch one painter unit is one point, so the sizes in points serve directly
        // as drawing coordinates.
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        for (int i = 0; i < Pages.size(); ++i) {
            QImage page = Pages.at(i);
            const QSize points = ScanPageSizePoints(page.size(), PageDotsPerInch(page));
            const QPageSize size(QSizeF(points), QPageSize::Point, QString(),
                                 QPageSize::ExactMatch);
            // The size must be set before the page starts: before begin() for the first page,
            // before newPage() for the others.
            writer.setPageSize(size);
            if (i == 0) {
                if (!painter.begin(&writer))
                    throw Exception(SCannotWritePdf.arg(FileName));
            } else {
                writer.newPage();
            }
            // Line art stays one bit deep, which the writer keeps lossless; grey and colour
            // pages are taken as they are and stored as JPEG.
            if (page.depth() == 1)
                page = page.convertToFormat(QImage::Format_Mono);
            else if (page.format() == QImage::Format_Grayscale16)
                page = page.convertToFormat(QImage::Format_Grayscale8);
            else if (!page.isGrayscale() && page.format() != QImage::Format_RGB32)
                page = page.convertToFormat(QImage::Format_RGB32);
            painter.drawImage(QRectF(0, 0, points.width(), points.height()), page);
        }
        painter.end();
    }
    if (file.error() != QFileDevice::NoError)
        throw Exception(SCannotWritePdf.arg(file.errorString()));
}

QString NewScanFileName()
{
    // Made on the first call and shared by later ones. If making it failed, the object stays
    // invalid and each later call raises as well.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tallyhall-scan-XXXXXX"));
    if (!folder.isValid())
        throw Exception(SCannotWritePdf.arg(folder.errorString()));
    return folder.filePath(QStringLiteral("Scan-%1.pdf")
                               .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).left(8)));
}

} // namespace documents
