/*
 * Composes the text that tells a user which table and columns a control shows.
 * FieldInformationText drives the work: it takes the table from the first field present, gathers a
 * name and type for each stored field, and finally adds the report tool's names where they differ.
 * Whether a field counts as stored is decided in one helper, and the table and name functions
 * answer with an empty text when it is not; the composing code relies on that. The services slot
 * is shared by the whole program and may be unset, in which case the report section is left out.
 */
#include "framework/core/FieldInfoTexts.h"

#include "platform/dataset/Field.h"

namespace {

TFieldInfoServices &fieldInfoServices()
{
    static TFieldInfoServices services;
    return services;
}

// A field the dataset makes up (calculated, look-up) and that names no source column.
bool fieldInfoNotStored(const TField *field)
{
    // A made-up field that does name a source column still counts as stored, and so does a plain
    // data field without an origin.
    const QString origin = field->Origin().trimmed();
    return field->FieldKind() != fkData &&
           (origin.isEmpty() || origin.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0);
}

} // namespace

// Hands out a copy, so a changed slot takes effect only through SetFieldInfoServices.
TFieldInfoServices GetFieldInfoServices()
{
    return fieldInfoServices();
}

void SetFieldInfoServices(const TFieldInfoServices &services)
{
    fieldInfoServices() = services;
}

QString FieldTypeText(const TField *field)
{
    switch (field->DataType()) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
        if (field->Size() < 2)
            return QStringLiteral("Text field, size: 1 character");
        return QStringLiteral("Text field, size: ") + QString::number(field->Size()) +
               QStringLiteral(" characters");
    case ftSmallint:
        return QStringLiteral("Small integer, range -32,768..32,767");
    case ftWord:
        return QStringLiteral("\"Word\" integer, range 0..65,535");
    case ftInteger:
    case ftAutoInc:
        return QStringLiteral("Long integer, range \u20132,147,483,648..2,147,483,647\t");
    case ftBoolean:
        return QStringLiteral("Logical, True or False");
    case ftFloat:
        return QStringLiteral("Decimal number");
    case ftCurrency:
        return QStringLiteral("Currency number");
    case ftBCD:
    case ftFMTBcd: {
        // The cast gives null for a field of another class, which then reads as a plain number.
        const auto *bcd = qobject_cast<const TCurrencyField *>(field);
        return bcd && bcd->Currency() ? QStringLiteral("Currency")
                                      : QStringLiteral("Numeric/Decimal");
    }
    case ftDate:
        return QStringLiteral("Date");
    case ftTime:
        return QStringLiteral("Time");
    case ftDateTime:
        return QStringLiteral("Date/time");
    case ftBlob:
    case ftGraphic:
        return QStringLiteral("\"BLOB\" Binary Large Object, stores images");
    case ftMemo:
    case ftFmtMemo:
    case ftWideMemo:
        return QStringLiteral("Memo");
    default:
        return QStringLiteral("Unknown field type");
    }
}

QString FieldInfoTableName(const TField *field)
{
    if (fieldInfoNotStored(field))
        return QString();
    const QString origin = field->Origin().trimmed();
    const int dot = origin.indexOf(QLatin1Char('.'));
    // An origin such as "LAST_NAME" names no table; for "Member.Last_Name" the result is "MEMBER".
    if (dot < 0)
        return genutil_fieldinfo::SUnknown;
    return origin.left(dot).toUpper();
}

QString FieldInfoFieldName(const TField *field)
{
    if (fieldInfoNotStored(field))
        return QString();
    const QString origin = field->Origin().trimmed();
    const int dot = origin.indexOf(QLatin1Char('.'));
    // Only the part after the first dot is used, in its own case and cut at 99 characters. An
    // origin that ends in the dot, or has none, falls through to the field name.
    if (dot >= 0 && dot + 1 < origin.size())
        return origin.mid(dot + 1, 99);
    if (!field->FieldName().isEmpty())
        return field->FieldName().toUpper();
    return genutil_fieldinfo::SUnknown;
}

QString FieldInformationText(const QList<const TField *> &Fields)
{
    using namespace genutil_fieldinfo;
    QList<const TField *> present;
    for (const TField *field : Fields)
        if (field)
            present.append(field);

    QString text = Fields.size() == 2 && Fields.first() ? SConnectedTwo : SConnectedOne;
    if (present.isEmpty())
        return text + QLatin1Char('\r') + SCannotIdentify;

    // Only the first field present decides the table line and the wording for a calculated field;
    // an empty table replaces the opening sentence altogether.
    const QString table = FieldInfoTableName(present.first());
    if (table.isEmpty())
        text = SCalculatedNotStored;

    QStringList names;
    QStringList lines;
    bool calculated = false;
    for (const TField *field : present) {
        // Noted before the skip below, so a calculated field that is not stored still counts
        // towards the display note.
        calculated = calculated || field->Calculated();
        const QString name = FieldInfoFieldName(field);
        if (name.isEmpty())
            continue;
        names.append(name);
        lines.append(QStringLiteral("\r\nField: \t") + name + QStringLiteral(" (") +
                     FieldTypeText(field) + QLatin1Char(')'));
    }
    // For a lone calculated field that is not stored, table and names are both empty and the note
    // is dropped, since the opening sentence already says it.
    if (calculated && (!table.isEmpty() || !names.isEmpty()))
        text += QLatin1Char('\r') + SModifiedForDisplay;
    if (!table.isEmpty())
        text += QStringLiteral("\r\n\r\nTable: \t") + table;
    text += lines.join(QString());

    const TFieldInfoServices services = fieldInfoServices();
    if (!table.isEmpty() && !names.isEmpty() && services.ReportAliases) {
        // The report tool is a convenience here: whatever it cannot answer is left out.
        try {
            QString tableAlias;
            QStringList fieldAliases;
            // The text is extended only after the slot has succeeded, so a throw from it leaves
            // the part built so far intact.
            if (services.ReportAliases(table, names, tableAlias, fieldAliases) &&
                !tableAlias.isEmpty() && !fieldAliases.isEmpty()) {
                bool differs = tableAlias.compare(table, Qt::CaseInsensitive) != 0;
                // The slot may return more or fewer aliases than names, so only the pairs both
                // lists have are compared. Case is ignored: alias "Member" for table MEMBER adds
                // no section, alias "Members" does.
                for (int i = 0; i < fieldAliases.size() && i < names.size(); ++i)
                    differs = differs ||
                              fieldAliases.at(i).compare(names.at(i), Qt::CaseInsensitive) != 0;
                if (differs) {
                    text += QStringLiteral("\r\n\r\n") + SQuickReports +
                            QStringLiteral("\r\n\r\nTable: \t") + tableAlias.toUpper();
                    // At most two aliases are shown, matching the two fields a control can have.
                    for (int i = 0; i < fieldAliases.size() && i < 2; ++i)
                        text += QStringLiteral("\r\nField: \t") + fieldAliases.at(i).toUpper();
                }
            }
        } catch (...) {
        }
    }
    return text;
}
