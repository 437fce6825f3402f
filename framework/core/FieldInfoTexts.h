#pragma once

// The texts of the field information dialog: which table and field a data control shows, with
// the field's type and size. Widget-free; framework/GenutilFieldInfo.h finds the fields.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TField;

namespace genutil_fieldinfo {
inline const QString SNoFormActive = QStringLiteral("No form is active");
inline const QString SNoObjectSelected = QStringLiteral("No object is selected.");
inline const QString SCalculatedNotInDatabase =
    QStringLiteral("This field is calculated and is not in the database.");
inline const QString SCalculatedNotStored =
    QStringLiteral("This field is calculated; it is not directly stored in the database.");
inline const QString SNoFieldInGrid = QStringLiteral("No Field is selected in the grid.");
inline const QString SNoFieldInInspector =
    QStringLiteral("No Field is selected in the data inspector.");
inline const QString SNotConnected =
    QStringLiteral("This object is not connected to a database field.");
inline const QString SClickIntoField =
    QStringLiteral("You must click into a database field or grid to use this feature.");
inline const QString SConnectedOne =
    QStringLiteral("This object is connected to a database field:");
inline const QString SConnectedTwo =
    QStringLiteral("This object is connected to two database fields:");
inline const QString SCannotIdentify =
    QStringLiteral("This objects table and field cannot be identified");
inline const QString SModifiedForDisplay =
    QStringLiteral("Please note, this field may be modified for display purposes");
inline const QString SQuickReports = QStringLiteral("In Quick Reports (Zorvan):");
inline const QString SUnknown = QStringLiteral("UNKNOWN");
inline const QString SSelectForm = QStringLiteral("You must select a form on the screen.");
} // namespace genutil_fieldinfo

/// The type text of a field ("Text field, size: 35 characters", "Date", ...).
QString FieldTypeText(const TField *field);

/// The table of a field's origin in capitals, "UNKNOWN" for an origin without a table, or empty
/// for a field that is not stored (not a plain data field and no origin).
QString FieldInfoTableName(const TField *field);
/// The stored column of a field (origin after the table, else the field name in capitals), or
/// empty for a field that is not stored.
QString FieldInfoFieldName(const TField *field);

/// Where the stored-report tool knows a table and its fields under other names. The slot gets
/// the table and field names and fills the aliases; false (or a throw) when it does not know them.
struct TFieldInfoServices
{
    std::function<bool(const QString &Table, const QStringList &Fields, QString &TableAlias,
                       QStringList &FieldAliases)>
        ReportAliases;
};
TFieldInfoServices GetFieldInfoServices();
void SetFieldInfoServices(const TFieldInfoServices &services);

/// The dialog text for the fields of one control. `Fields` holds one entry, or two for a control
/// with two fields; an entry is nullptr when that field is missing.
QString FieldInformationText(const QList<const TField *> &Fields);
