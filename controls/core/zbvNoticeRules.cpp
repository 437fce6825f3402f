/*
 * Turns notice rows, notes and settings into decisions, display texts and SQL, keeping no state
 * between calls. The statement builders pass table and column names through CheckedSqlIdentifier,
 * since a name cannot be a bound parameter, and leave roles and keys as parameters. Filter texts
 * carry their values inline, so codes go through QuotedFilterValue instead.
 * LookupComparisonApplies and OppositeComparisonText match the same six operators and must change
 * together, or an applying notice would lose its wording.
 */
#include "controls/core/zbvNoticeRules.h"

#include "platform/core/Exception.h"

#include <QMetaObject>
#include <QVariant>

TzbvDisplayType DisplayTypeOf(const QString &displayType)
{
    // The text is not trimmed: "popup" gives dtPopup, but " P" starts with a space and gives
    // dtMemo.
    const QString first = displayType.left(1).toUpper();
    if (first == QLatin1String("B"))
        return dtBoth;
    if (first == QLatin1String("P"))
        return dtPopup;
    return dtMemo;
}

bool LookupComparisonApplies(const QString &source, const QString &lookup,
                             const QString &comparison)
{
    // Numbers are compared as text too: "10" sorts before "9", so source "10" against lookup "9"
    // satisfies "<" and not ">".
    const int c = QString::compare(source, lookup, Qt::CaseSensitive);
    const QString op = comparison.trimmed();
    if (op == QLatin1String("="))
        return c == 0;
    if (op == QLatin1String("<>"))
        return c != 0;
    if (op == QLatin1String(">"))
        return c > 0;
    if (op == QLatin1String("<"))
        return c < 0;
    if (op == QLatin1String(">="))
        return c >= 0;
    if (op == QLatin1String("<="))
        return c <= 0;
    return false;
}

QString OppositeComparisonText(const QString &comparison)
{
    // A notice applies when its comparison holds, so the advice names the opposite: "<" with
    // lookup value 10 ends in (should be greater than or equal to "10").
    const QString op = comparison.trimmed();
    if (op == QLatin1String("="))
        return QStringLiteral("not equal to");
    if (op == QLatin1String("<>"))
        return QStringLiteral("equal to");
    if (op == QLatin1String(">="))
        return QStringLiteral("less than");
    if (op == QLatin1String(">"))
        return QStringLiteral("less than or equal to");
    if (op == QLatin1String("<"))
        return QStringLiteral("greater than or equal to");
    if (op == QLatin1String("<="))
        return QStringLiteral("greater than");
    return QString();
}

QString LookupNoticeText(const QString &message, const QString &comparison,
                         const QString &lookupValue)
{
    return message + QStringLiteral(" (should be ") + OppositeComparisonText(comparison) +
           QStringLiteral(" \"") + lookupValue + QStringLiteral("\")");
}

void AddPopupLine(QStringList &popup, const QString &line)
{
    if (line.isEmpty())
        return;
    if (!popup.isEmpty())
        popup.append(QString());
    popup.append(line);
}

QString NoteLine(const QString &noteText, const QString &staffCode, bool appendStaff)
{
    if (appendStaff && !staffCode.isEmpty())
        return noteText + QStringLiteral(" (") + staffCode + QStringLiteral(")");
    return noteText;
}

QPoint PopupPosition(int savedLeft, int savedTop, const QSize &screen, const QSize &box,
                     const QPoint &defaultPosition)
{
    QPoint at = defaultPosition;
    // Each edge is judged alone. On a screen 1920 wide with a box of 400, a saved left of 1520 is
    // kept and 1521 falls back to the default.
    if (savedLeft > 0 && screen.width() - box.width() >= savedLeft)
        at.setX(savedLeft);
    if (savedTop > 0 && screen.height() - box.height() >= savedTop)
        at.setY(savedTop);
    return at;
}

bool NeedsVerticalScrollBar(int clientHeight, int lineCount, int fontHeight)
{
    // Doubles keep the fraction and avoid integer overflow: 10 lines at 13 pixels need 182, so a
    // height of 181 asks for the bar and 190 does not.
    return double(clientHeight) < double(lineCount) * double(fontHeight) * 1.4;
}

bool IsSqlIdentifier(const QString &name)
{
    // The empty test must precede at(0). isLetter accepts letters of other alphabets, hence the
    // limit of 127; a leading digit, '_' or '$' is refused.
    if (name.isEmpty() || name.size() > 63 || !name.at(0).isLetter() || name.at(0).unicode() > 127)
        return false;
    for (const QChar c : name) {
        const bool plain = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           c == QLatin1Char('_') || c == QLatin1Char('$');
        if (!plain)
            return false;
    }
    return true;
}

QString CheckedSqlIdentifier(const QString &name)
{
    // Callers must use the returned text, which has lost its outer spaces; the error shows the
    // name as it was given.
    const QString trimmed = name.trimmed();
    if (!IsSqlIdentifier(trimmed))
        throw Exception(notice_messages::SInvalidName.arg(name));
    return trimmed;
}

QString SelectAllSQL(const QString &table)
{
    return QStringLiteral("Select * from ") + CheckedSqlIdentifier(table);
}

QString RoleSelectSQL(const QString &table, const QString &roleField, const QString &orderField)
{
    const QString role = CheckedSqlIdentifier(roleField);
    // The OR stands unbracketed because it is the whole condition; another condition joined with
    // AND would need brackets around it.
    return SelectAllSQL(table) + QStringLiteral(" Where ") + role + QStringLiteral(" = :") +
           RoleParamUser + QStringLiteral(" OR ") + role + QStringLiteral(" = :") +
           RoleParamMaster + QStringLiteral(" Order by ") + CheckedSqlIdentifier(orderField);
}

QString LookupSelectSQL(const QString &matchField, const QString &table, const QString &keyField)
{
    return QStringLiteral("Select ") + CheckedSqlIdentifier(matchField) + QStringLiteral(" from ") +
           CheckedSqlIdentifier(table) + QStringLiteral(" where ") +
           CheckedSqlIdentifier(keyField) + QStringLiteral("=:") + LookupKeyParam;
}

QString QuotedFilterValue(const QString &value)
{
    QString inner = value;
    // Doubling comes before the outer quotes are added, or those would be doubled too: it's
    // becomes 'it''s'.
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString NotesFilterText(const TNotesFilterParts &parts)
{
    QStringList pieces;
    if (parts.Priority)
        pieces << QStringLiteral("(Priority = 'T')");
    if (parts.Hot)
        pieces << QStringLiteral("(Hot = 'T')");
    if (!parts.TypeCode.isEmpty())
        pieces << QStringLiteral("(NOTE_TYPE_CODE = ") + QuotedFilterValue(parts.TypeCode) +
                      QLatin1Char(')');
    if (parts.RoleSecurity) {
        if (parts.RoleTypes.isEmpty()) {
            // A role with no note types may see none; an absent part would show them all.
            pieces << NoRowsFilter;
        } else {
            QStringList roles;
            for (const QString &code : parts.RoleTypes)
                roles << QStringLiteral("(NOTE_TYPE_CODE = ") + QuotedFilterValue(code) +
                             QLatin1Char(')');
            // The outer brackets keep the or-list whole, as "and" binds tighter: Hot with types A
            // and B gives (Hot = 'T') and ((NOTE_TYPE_CODE = 'A') or (NOTE_TYPE_CODE = 'B')).
            pieces << QLatin1Char('(') + roles.join(QStringLiteral(" or ")) + QLatin1Char(')');
        }
    }
    return pieces.join(QStringLiteral(" and "));
}

QString NoteTypeComboItem(const QString &code, const QString &description, bool withDescription)
{
    if (!withDescription)
        return code;
    return code + QStringLiteral(" -- ") + description + QLatin1Char('\t') + code;
}

bool IsMainConnection(const QObject *connection)
{
    if (!connection)
        return false;
    // className() includes any namespace, so "::" is required before a longer match; a class
    // merely ending in TzbvDatabase does not count.
    for (const QMetaObject *meta = connection->metaObject(); meta; meta = meta->superClass()) {
        const QString name = QString::fromLatin1(meta->className());
        if (name == QLatin1String("TzbvDatabase") || name.endsWith(QLatin1String("::TzbvDatabase")))
            return true;
    }
    return false;
}

bool MainConnectionRoles(const QObject *connection, QString &userRole, QString &masterRole)
{
    if (!IsMainConnection(connection))
        return false;
    // Read by name through the property system; a property the object lacks gives an empty role.
    userRole = connection->property("CurrentRole").toString();
    masterRole = connection->property("CurrentMasterRole").toString();
    return true;
}
