/*
 * Turns values from the member window into filters, flags, masks and texts. Nothing is stored
 * between calls, so the functions can be called in any order. AddressChange needs the row both as
 * read and as about to be saved; the others work from a single set of values. Flags arrive as
 * database text, where exactly 'T' means set and anything else counts as not set.
 */
#include "members/core/MemberNotesRules.h"

#include "members/core/MemberFormRules.h"
#include "platform/core/SysUtils.h"

#include <QStringList>

namespace members {

QString NotesFilter(bool unexpiredOnly, bool hotPriorityOnly, const QString &noteType,
                    const QDate &today)
{
    QStringList parts;
    if (unexpiredOnly)
        parts << UnexpiredNotesFilter(today);
    // The OR pair has its own parentheses; without them the AND of a neighbouring part would bind
    // to one side only and let unwanted notes through.
    if (hotPriorityOnly)
        parts << QStringLiteral("( (HOT = 'T') or  (PRIORITY = 'T'))");
    if (!noteType.isEmpty())
        parts << QStringLiteral("(NOTE_TYPE_CODE = ") + FilterQuoted(noteType) + QLatin1Char(')');
    return parts.join(QStringLiteral(" AND "));
}

TAddressChange AddressChange(const TAddressFields &before, const TAddressFields &after,
                             const QString &badAddress)
{
    TAddressChange result;
    // Every field is compared; the required ones are checked for blanks as they will be saved.
    const std::pair<const QString *, const QString *> compared[] = {
        {&before.Address1, &after.Address1}, {&before.Address2, &after.Address2},
        {&before.State, &after.State},       {&before.City, &after.City},
        {&before.Country, &after.Country},   {&before.PostalCode, &after.PostalCode}};
    // The comparison is exact, so a trailing space or a change of case already counts as a change.
    for (const auto &[old, now] : compared)
        if (*old != *now)
            result.Changed = true;
    const bool blankRequired = after.Address1.trimmed().isEmpty() ||
                               after.State.trimmed().isEmpty() || after.City.trimmed().isEmpty() ||
                               after.PostalCode.trimmed().isEmpty();
    const QString country = after.Country.trimmed();
    const bool domestic = country.isEmpty() || country.toUpper() == QLatin1String("USA");
    // Clearing the postal code of a "USA" address gives Changed and MarkBadAddress; the same edit
    // under "CANADA" gives only Changed. An address that was blank before and is saved untouched
    // is not marked.
    result.MarkBadAddress =
        result.Changed && badAddress != QLatin1String("T") && domestic && blankRequired;
    return result;
}

QString ZipPictureMask(const QString &country, bool forceNone)
{
    if (forceNone || (!country.isEmpty() && country != QLatin1String("USA")))
        return QString();
    return ZipPicture;
}

bool EmailQuestioned(const QString &address)
{
    return !address.trimmed().isEmpty() && !address.contains(QLatin1Char('@'));
}

// Unlike EmailQuestioned, a blank address counts here, since it has no "@" either.
bool EmailConfirmationNeeded(const QString &address, const QString &noMail)
{
    return !address.contains(QLatin1Char('@')) && noMail != QLatin1String("T");
}

QString NoteTransferQuestion(const QString &memberName, const QString &memberDivision,
                             const QString &targetName, const QString &targetDivision)
{
    return membernotes_messages::SNoteTransferStart + memberName + QStringLiteral(" (Division: ") +
           memberDivision + QStringLiteral(") to ") + targetName + QStringLiteral(" (Division: ") +
           targetDivision + QStringLiteral(").   Continue?");
}

bool GiftsEditable(const std::optional<Decimal> &availableBalance, const QString &role, bool sysdba)
{
    return (availableBalance && *availableBalance > Decimal()) ||
           role.trimmed().compare(QStringLiteral("PCF_EDIT"), Qt::CaseInsensitive) == 0 || sysdba;
}

QString PcfFooterAmount(const std::optional<Decimal> &amount)
{
    // A missing amount gives an empty text, while a real zero is still formatted.
    return amount ? FormatCurr(QStringLiteral("$0.00"), *amount) : QString();
}

} // namespace members
