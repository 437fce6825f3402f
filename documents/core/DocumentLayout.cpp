/*
 * Describes how the document list is sorted and which columns it shows, as plain data built from
 * configured field names. DocumentIndexes defines the named orders, and ChosenIndexName picks one
 * of those names for a sort type, so the names in both must stay the same. A custom order has no
 * name and takes its field list from CustomIndexFields instead. An empty field name means that the
 * column is not configured, and the functions then leave it out or fall back to a simpler order.
 */
#include "documents/core/DocumentLayout.h"

namespace documents {

namespace {

// Skipping empty names avoids stray separators: "K", "" and "D" give "K;D", not "K;;D".
QString joined(std::initializer_list<QString> names)
{
    QStringList parts;
    for (const QString &name : names)
        if (!name.isEmpty())
            parts << name;
    return parts.join(QLatin1Char(';'));
}

} // namespace

std::vector<DocumentIndex> DocumentIndexes(const QString &Key, const QString &Date,
                                           const QString &Type, const QString &User)
{
    // The first two orders have the same fields; the second also names the date as descending, so
    // the key still ascends while the newest dates come first within it.
    return {{QStringLiteral("DocSDSDateAscIndex"), joined({Key, Date}), QString()},
            {QStringLiteral("DocSDSDateDescIndex"), joined({Key, Date}), Date},
            {QStringLiteral("DocSDSTypeDateIndex"), joined({Key, Type, Date}), QString()},
            {QStringLiteral("DocSDSTypeIndex"), joined({Key, Type}), QString()},
            {QStringLiteral("DocSDSUserDateIndex"), joined({Key, User, Date}), QString()},
            {QStringLiteral("DocSDSUserIndex"), joined({Key, User}), QString()},
            {QStringLiteral("DocSDSKeyIndex"), Key, QString()}};
}

// Falls back when a column is not set: without a type or user to sort by, the key order is used,
// and without a date the order by type or user alone.
QString ChosenIndexName(TzbvDocumentSortType SortType, const QString &Date, const QString &Type,
                        const QString &User)
{
    const QString key = QStringLiteral("DocSDSKeyIndex");
    switch (SortType) {
    case dstDateAscending:
        return Date.isEmpty() ? key : QStringLiteral("DocSDSDateAscIndex");
    case dstDateDescending:
        return Date.isEmpty() ? key : QStringLiteral("DocSDSDateDescIndex");
    case dstTypeAndDate:
        if (Type.isEmpty())
            return key;
        return Date.isEmpty() ? QStringLiteral("DocSDSTypeIndex")
                              : QStringLiteral("DocSDSTypeDateIndex");
    case dstUserAndDate:
        if (User.isEmpty())
            return key;
        return Date.isEmpty() ? QStringLiteral("DocSDSUserIndex")
                              : QStringLiteral("DocSDSUserDateIndex");
    case dstCustom:
        // Leads to the empty result, which tells the caller that no named order applies.
        break;
    }
    return QString();
}

QString CustomIndexFields(const QString &IndexFieldNames, const QString &Key, const QString &Date)
{
    // A configured field list is taken as it stands; the key and date are just the default.
    if (!IndexFieldNames.isEmpty())
        return IndexFieldNames;
    return Date.isEmpty() ? Key : Key + QLatin1Char(';') + Date;
}

std::vector<DocumentColumn> DocumentColumns(const DocumentColumnNames &Names, bool CentralDocuments,
                                            bool AlwaysShowPathField,
                                            const QStringList &DisplayFields)
{
    std::vector<DocumentColumn> columns;
    // With central storage the path column appears only on request, and an unset path name
    // suppresses it in either case.
    if (!Names.Path.isEmpty() && (!CentralDocuments || AlwaysShowPathField))
        columns.push_back({Names.Path, 40, QStringLiteral("Path")});
    columns.push_back({Names.Document, 30, QStringLiteral("File Name")});
    const std::pair<QString, std::pair<int, const char *>> optional[] = {
        {Names.Description, {40, "Description"}},
        {Names.Date, {20, "Date"}},
        {Names.Type, {10, "Type"}},
        {Names.User, {10, "User"}}};
    // The order of the array is the order of the columns on screen.
    for (const auto &[field, look] : optional)
        if (!field.isEmpty())
            columns.push_back({field, look.first, QString::fromLatin1(look.second)});
    for (const QString &line : DisplayFields) {
        if (line.trimmed().isEmpty())
            continue;
        // The first semicolon divides field from title, so "AMOUNT;Total;Net" gives the field
        // AMOUNT titled "Total;Net". A line without one, such as "CODE", serves as both.
        const qsizetype semicolon = line.indexOf(QLatin1Char(';'));
        if (semicolon < 0)
            columns.push_back({line, 10, line});
        else
            columns.push_back({line.left(semicolon), 10, line.mid(semicolon + 1)});
    }
    return columns;
}

bool IsPlainIdentifier(const QString &Name)
{
    // isLetter() also accepts letters outside ASCII; the limit of 127 in the loop turns those
    // away, the first character included. "DOC_1" passes, while "1DOC", "DOC NAME" and an empty
    // name do not.
    if (Name.isEmpty() || !Name.at(0).isLetter())
        return false;
    for (const QChar c : Name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$')) ||
            c.unicode() > 127)
            return false;
    return true;
}

} // namespace documents
