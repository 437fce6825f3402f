#pragma once

// Scanned pages into one PDF: each page's paper measures its pixels / dots per inch × 72
// points; grey and colour pages are stored as JPEG, line art losslessly.

#include <QImage>
#include <QList>
#include <QString>

namespace documents {

/// The page's horizontal resolution in dots per inch (72 when the image carries none).
int PageDotsPerInch(const QImage &Page);
/// Stores the resolution in the image.
void SetPageDotsPerInch(QImage &Page, int DotsPerInch);
/// Writes every page, in order; raises Exception when the file cannot be written.
void WriteScanPdf(const QList<QImage> &Pages, const QString &FileName);
/// A new file name in the program's private scan folder (made for the run, readable by the
/// user only, removed when the program ends).
QString NewScanFileName();

} // namespace documents
