#pragma once

// Customised form layouts in table CUSTOM_FORM: a form with its named components and their
// published property values, kept as a resource under the form's class name.

#include <QByteArray>
#include <QString>
#include <optional>

class QObject;

namespace framework {

/// The main database, by the alias name the program's queries use.
inline const QString MainDatabaseName = QStringLiteral("Tallyhall32q");

/// The resource of `root`: its own stored properties and those of every named component under
/// it, as values that can be written back (numbers, truth values, texts and text lists), tagged
/// with `className`.
QByteArray WriteComponentResource(const QObject *root, const QString &className);

/// Puts the property values of a resource back on `root` and its components of the same names.
/// Components the resource names that `root` lacks, and properties they do not have, are passed
/// over. Raises Exception when the data is no resource or was written for another class.
void ReadComponentResource(QObject *root, const QString &className, const QByteArray &resource);

/// FORM_RESOURCE of the one row of `className` ("DEFAULT" role and user); nothing when there is
/// no such row or more than one. Database errors propagate.
std::optional<QByteArray> ReadCustomFormResource(const QString &className,
                                                 const QString &databaseName = MainDatabaseName);

/// Stores `resource` as the layout of `className`: the one existing row is updated, otherwise a
/// row with role and user "DEFAULT" is inserted. Database errors propagate.
void WriteCustomFormResource(const QString &className, const QByteArray &resource,
                             const QString &databaseName = MainDatabaseName);

} // namespace framework
