#pragma once

// The scan dialog's rules that need no scanner: the resolution list, the colour list and the
// PDF page size of a scanned page.

#include <QSize>
#include <QStringList>
#include <QVector>

namespace documents {

/// The colour list, its index being the pixel type asked of the source.
enum TScanPixelType {
    sptMonochrome = 0,
    sptGray8 = 1,
    sptGray16 = 2,
    sptColor = 3,
    sptColor16 = 4,
    sptOther = 5
};
QStringList ScanPixelTypeNames();

struct TScanResolutionList
{
    QStringList Items;
    int ItemIndex = -1;
};
/// The source's resolutions (the saved one selected, else 300, else the first); without any,
/// "75" to "600" with "100" selected whatever was saved.
TScanResolutionList ScanResolutionList(const QVector<int> &Offered, int Saved);
/// The values of the fall-back list that lie in a source's range of resolutions.
QVector<int> ResolutionsInRange(int Minimum, int Maximum);

/// A page's paper size in points: pixels / dots per inch × 72, each to the nearest whole number.
QSize ScanPageSizePoints(const QSize &Pixels, int DotsPerInch);

} // namespace documents
