#pragma once

// Where a record's picture file lies: the helper's folder, the name from the record, and the
// first extension that exists.

#include <QString>
#include <QStringList>

namespace documents {

/// The extensions tried in order. EMF and WMF pictures have no reader here, so a file of those
/// kinds counts as missing.
QStringList ImageFileExtensions();
/// `DefaultExtension`'s file when it exists, else the first of ImageFileExtensions(); empty when
/// none exists. A name that would leave the folder ("..", separators) finds nothing.
QString FindImageFile(const QString &Folder, const QString &FileName,
                      const QString &DefaultExtension);

} // namespace documents
