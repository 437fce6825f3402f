#pragma once

// PDF forms for the report output tests, made and read back with the PDF toolkit.

#include <QMap>
#include <QString>
#include <QStringList>

namespace pdffixture {

/// A one-page form (letter size) with a text field per name, one below the other.
void MakeForm(const QString &fileName, const QStringList &fieldNames);
/// The value of every form field, by name.
QMap<QString, QString> FieldValues(const QString &fileName);
/// The number of images drawn on each page, first page first.
QList<int> ImagesPerPage(const QString &fileName);

} // namespace pdffixture
