/*
 * Turns tree node texts, column names and field types into what a code-table editor shows and
 * indexes, and keeps each table's grid layout in the current user's registry. The functions share
 * no changing state; loading and saving meet through the registry key and the line format. Both
 * sides build the same key, and one writes the lines that the other parses, so key and format must
 * change together.
 */
#include "framework/core/LookupEntryRules.h"

#include "platform/core/Registry.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace lookupentry {

QString TableNotAvailable(const QString &table, const QString &error)
{
    return QStringLiteral("The table: \"") + table + QStringLiteral("\" is not available.") + error;
}

QString NodeTableName(const QString &nodeText)
{
    // A missing ")" gives -1 and so also fails the order test below. "Status (STATUS_CODE)" gives
    // "STATUS_CODE", while "a)b(c)" comes back whole because its first ")" stands before the "(".
    const int open = nodeText.indexOf(QLatin1Char('('));
    const int close = nodeText.indexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return nodeText;
    return nodeText.mid(open + 1, close - open - 1);
}

QString NodeCaption(const QString &nodeText)
{
    const int open = nodeText.indexOf(QLatin1Char('('));
    return open < 0 ? nodeText : nodeText.left(open).trimmed();
}

QString DisplayName(const QString &label)
{
    QString text = label;
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    bool wordStart = true;
    for (QChar &c : text) {
        if (c.isLetter()) {
            c = wordStart ? c : c.toLower();
            wordStart = false;
        } else {
            wordStart = c.isSpace();
        }
    }
    return text;
}

bool IndexableType(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftAutoInc:
    case ftFloat:
    case ftBoolean:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
    case ftDate:
    case ftTime:
    case ftDateTime:
        return true;
    default:
        return false;
    }
}

QString IndexFieldNames(const std::vector<std::pair<QString, TFieldType>> &fields)
{
    QStringList names;
    // The limit counts positions, not accepted fields: when the first field's type is refused the
    // second stands alone, and a third is never tried.
    for (std::size_t i = 0; i < fields.size() && i < 2; ++i) {
        if (IndexableType(fields[i].second))
            names << fields[i].first;
    }
    return names.join(QLatin1Char(';'));
}

bool TableAllowed(const QString &table, const QStringList &allowed)
{
    // One letter plus up to 62 more characters allows names of 1 to 63 characters; quotes, blanks
    // and semicolons are refused even if the list holds such a name.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return identifier.match(table).hasMatch() && allowed.contains(table, Qt::CaseInsensitive);
}

QString GridLayoutKey(const QString &programFile, const QString &table)
{
    // completeBaseName drops the folder and the last suffix only, so "Tally.Main.exe" gives
    // "Tally.Main".
    return QStringLiteral("Software\\zbv\\Tallyhall\\") +
           QFileInfo(programFile).completeBaseName() + QStringLiteral("\\LookupEntry\\EditGrid\\") +
           table;
}

QStringList LayoutLines(const std::vector<TColumnLayout> &columns)
{
    QStringList lines;
    for (const TColumnLayout &column : columns)
        lines << column.FieldName + QLatin1Char('\t') + QString::number(column.Width) +
                     QLatin1Char('\t') + column.Label;
    return lines;
}

std::vector<TColumnLayout> ParseLayoutLines(const QStringList &lines)
{
    std::vector<TColumnLayout> columns;
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.isEmpty() || parts.first().trimmed().isEmpty())
            continue;
        TColumnLayout column;
        column.FieldName = parts.value(0).trimmed();
        // A missing or non-numeric width becomes 0 and a missing label stays empty; only a blank
        // field name drops the line.
        column.Width = parts.value(1).toInt();
        column.Label = parts.value(2);
        columns.push_back(column);
    }
    return columns;
}

void LoadGridLayout(const QString &programFile, const QString &table,
                    std::vector<TColumnLayout> &columns, QString &indexFieldNames)
{
    // Cleared before the key is opened, so a table without a saved layout does not inherit the
    // caller's earlier one.
    columns.clear();
    indexFieldNames.clear();
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(GridLayoutKey(programFile, table)))
        return;
    columns =
        ParseLayoutLines(registry.ReadString(QStringLiteral("Selected")).split(QLatin1Char('\n')));
    indexFieldNames = registry.ReadString(QStringLiteral("IndexFieldNames"));
}

void SaveGridLayout(const QString &programFile, const QString &table,
                    const std::vector<TColumnLayout> &columns, const QString &indexFieldNames)
{
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKey(GridLayoutKey(programFile, table), true))
        return;
    registry.WriteString(QStringLiteral("Selected"), LayoutLines(columns).join(QLatin1Char('\n')));
    registry.WriteString(QStringLiteral("IndexFieldNames"), indexFieldNames);
    registry.CloseKey();
}

} // namespace lookupentry
