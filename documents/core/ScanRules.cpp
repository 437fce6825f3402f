/*
 * Works out what a scan dialog offers and how large a scanned page is on paper, as plain functions
 * that keep no state. One fixed list of resolutions serves both as the substitute when a source
 * offers none and as the candidates filtered against a source's range.
 */
#include "documents/core/ScanRules.h"

#include <cmath>

namespace documents {

namespace {
const QVector<int> SFallbackResolutions{75, 100, 200, 300, 600};
}

QStringList ScanPixelTypeNames()
{
    return {QStringLiteral("Monochrome"),        QStringLiteral("8 bit GrayScale"),
            QStringLiteral("16 bit GrayScale"),  QStringLiteral("Full Color"),
            QStringLiteral("16 bit Full Color"), QStringLiteral("Other")};
}

TScanResolutionList ScanResolutionList(const QVector<int> &Offered, int Saved)
{
    TScanResolutionList list;
    if (Offered.isEmpty()) {
        for (const int value : SFallbackResolutions)
            list.Items << QString::number(value);
        list.ItemIndex = 1;
        return list;
    }
    for (const int value : Offered)
        list.Items << QString::number(value);
    // indexOf gives -1 for a value that is not offered, and each test below relies on that to try
    // the next choice.
    list.ItemIndex = Offered.indexOf(Saved);
    if (list.ItemIndex < 0)
        list.ItemIndex = Offered.indexOf(300);
    if (list.ItemIndex < 0)
        list.ItemIndex = 0;
    return list;
}

QVector<int> ResolutionsInRange(int Minimum, int Maximum)
{
    QVector<int> values;
    for (const int value : SFallbackResolutions)
        if (value >= Minimum && value <= Maximum)
            values << value;
    return values;
}

// At 300 dots per inch, 2550 x 3300 pixels give 612 x 792 points. A resolution of zero or less
// gives an invalid QSize instead of a division by zero.
QSize ScanPageSizePoints(const QSize &Pixels, int DotsPerInch)
{
    if (DotsPerInch <= 0)
        return {};
    return {int(std::lround(Pixels.width() * 72.0 / DotsPerInch)),
            int(std::lround(Pixels.height() * 72.0 / DotsPerInch))};
}

} // namespace documents
