#include "members/core/MemberActivityEntryRules.h"

#include "platform/core/SysUtils.h"

namespace members {

namespace {

QString sideText(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Blank") : trimmed;
}

} // namespace

QString ActivityChangeDetail(const QString &FromText, const QString &ToText)
{
    return QStringLiteral("Changed from ") + sideText(FromText) + QStringLiteral(" to ") +
           sideText(ToText);
}

QString EmployerClearedDetail(const QString &EmployerText)
{
    return QStringLiteral("Changed from ") + EmployerText + QStringLiteral(" to BLANK");
}

bool AsksToClearEmployer(const QString &ActivityType, const QString &PriorValue,
                         const QString &EmployerCode)
{
    return ActivityType == activityentry_types::SDues && PriorValue == QLatin1String("T") &&
           !EmployerCode.trimmed().isEmpty();
}

QString HideCurrentValueFilter(const QString &LookupField, const QString &CurrentValue)
{
    return LookupField + QStringLiteral(" <> ") + QuotedStr(CurrentValue);
}

bool RecordedByFormerSystem(bool TypeFound, const QString &InactiveRecord)
{
    return !TypeFound || InactiveRecord.trimmed() == QLatin1String("T");
}

} // namespace members
