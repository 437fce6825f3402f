/*
 * Supplies the table and column names that the shared roster code needs for events, offices and
 * skills, and derives an event code from a type and a date. Each roster is a static built on the
 * first call, so the returned references stay valid.
 */
#include "organisation/core/EventRecords.h"

namespace organisation {

const RosterTable &MemberEventRoster()
{
    static const RosterTable roster{QStringLiteral("MEMBER_EVENT"), QStringLiteral("EVENT_CODE"),
                                    QStringLiteral("MEMBER_TABLE_ID")};
    return roster;
}

const RosterTable &MemberOfficeRoster()
{
    static const RosterTable roster{QStringLiteral("MEMBER_OFFICE"), QStringLiteral("OFFICE_CODE"),
                                    QStringLiteral("MEMBER_TABLE_ID")};
    return roster;
}

const RosterTable &MemberSkillRoster()
{
    static const RosterTable roster{QStringLiteral("MEMBER_SKILL"), QStringLiteral("SKILL_CODE"),
                                    QStringLiteral("MEMBER_TABLE_ID")};
    return roster;
}

QString DeriveEventCode(const QString &TypeText, const QDate &EventDate, const QString &CurrentCode)
{
    // Day 100 of the date count; earlier dates are taken for an empty date.
    static const QDate firstUsableDate(1900, 4, 9);
    if (!CurrentCode.trimmed().isEmpty() || TypeText.trimmed().isEmpty() || !EventDate.isValid() ||
        EventDate <= firstUsableDate)
        return QString();
    const QString dateText = EventDate.toString(QStringLiteral("MM/dd/yyyy"));
    // The date text has 10 characters, so at most 24 of the type are kept: 24, a blank and 10 make
    // 35.
    return TypeText.left(34 - dateText.size()) + QLatin1Char(' ') + dateText;
}

} // namespace organisation
