/*
 * Turns a member's codes, dates and names into window decisions, notices, filter expressions and
 * display texts. The functions work on their arguments and fixed constants alone, so they can be
 * called in any order and run no queries themselves. The look-up filters that take a division pass
 * it through FilterQuoted, and MemberNotices relies on LateFeeApplies before it looks at the fee.
 */
#include "members/core/MemberFormRules.h"

#include "platform/core/SysUtils.h"

namespace members {

namespace {

const QString SActive = QStringLiteral("A");
const QString STrue = QStringLiteral("T");
const QString SWaiverEditRole = QStringLiteral("WAIVER_EDIT");
/// Below this a late fee is rounding, not money owed.
const Decimal LateFeeThreshold = Decimal::fromString(QStringLiteral("0.001"));

} // namespace

TDivisionControls DivisionControls(const QString &division, const QString &duesCheckOff,
                                   bool offshoreUser)
{
    TDivisionControls c;
    c.NonMember = division == DivisionNonMember;
    // The flags still have their false defaults here, so a non-member gets no division control at
    // all.
    if (c.NonMember)
        return c;
    const bool offshore = division == DivisionOffshore;
    const bool vesselDivision = division == DivisionAffiliated || division == DivisionAssociate;
    c.Licensed =
        vesselDivision || division == DivisionLicensedSix || division == DivisionLicensedThree;
    c.OffshoreDetails = offshore;
    // An offshore member has an employer only with check-off "T"; the next line then moves those
    // controls to the position's place.
    c.Employer = !offshore || duesCheckOff == STrue;
    c.EmployerAsCheckOff = offshore && c.Employer;
    c.Vessel = vesselDivision;
    // Vessel and port exclude each other: "7" and "9" show the vessel, "3" and "6" the port,
    // offshore neither.
    c.Port = !offshore && !vesselDivision;
    // The associate division loses the combo but keeps the label, recaptioned below to suit the
    // read-only edit.
    c.PositionCombo = !offshore && division != DivisionAssociate;
    c.PositionLabel = !offshore;
    c.PositionCaption = division == DivisionAssociate ? QStringLiteral("Working Division")
                                                      : QStringLiteral("Position");
    c.WorkingDivision = division == DivisionAssociate;
    c.OfcAndLetters = offshore && !offshoreUser;
    c.OffshorePages = offshore;
    return c;
}

bool LateFeeApplies(const TMemberNoticeInput &member)
{
    return member.Status == SActive && member.Division == DivisionOffshore &&
           member.DuesCheckOff != STrue;
}

QStringList MemberNotices(const TMemberNoticeInput &member, const Decimal &lateFee)
{
    QStringList notices;
    // This comes first, so an inactive member gets no address notice either.
    if (member.Status != SActive)
        return notices;
    if (member.BadAddress == STrue)
        notices << QStringLiteral("Need new address");
    // The comparison is strict: a fee of exactly 0.001 gives no notice.
    if (LateFeeApplies(member) && lateFee > LateFeeThreshold)
        notices << QStringLiteral("Owes Late Fee: ") + FormatCurr(QStringLiteral("$0.00"), lateFee);
    return notices;
}

QString AdditionalMembershipNotice(const QString &divisionDescription)
{
    return QStringLiteral("Member has additional membership: ") + divisionDescription;
}

QString FilterQuoted(const QString &value)
{
    QString doubled = value;
    // Undoubled, an apostrophe would end the literal early; O'Brien becomes 'O''Brien'.
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

bool EmployerRowAccepted(const QString &rowDivision, const QString &memberDivision)
{
    if (memberDivision == DivisionAssociate)
        return rowDivision == SAllDivisions || rowDivision == memberDivision;
    // The member's own division plays no part here, and "ALL" rows are left out because the list
    // does not hold that code.
    return EmployerListDivisions.contains(rowDivision);
}

QString PortFilter(const QString &division)
{
    return QStringLiteral("((MEMBER_DIVISION_CODE IS NULL) OR (MEMBER_DIVISION_CODE = '') or "
                          "(MEMBER_DIVISION_CODE = ") +
           FilterQuoted(division) + QStringLiteral("))");
}

QString ActivityFilter(const QString &division)
{
    // The inner parentheses let transfers of other divisions through, while deleted rows and
    // corrections stay out even then.
    return QStringLiteral("((DELETED IS NULL) OR (DELETED = 'F')) AND (ACTIVITY_CODE <> "
                          "'CORRECTION') AND ((ACTIVITY_CODE = 'TRANSFER')  OR "
                          "(MEMBER_DIVISION_CODE = ") +
           FilterQuoted(division) + QStringLiteral("))");
}

QString UnexpiredNotesFilter(const QDate &today)
{
    // An ISO date reads as a date in the filter, whatever the user's locale writes.
    return QStringLiteral("((EXP_DATE IS NULL) or (EXP_DATE > '") + today.toString(Qt::ISODate) +
           QStringLiteral("'))");
}

QString MemberFullName(const QString &lastName, const QString &firstName, const QString &mi)
{
    QString name = lastName + QStringLiteral(", ") + firstName + QLatin1Char(' ') + mi;
    // An empty initial leaves the separator behind, so the loop trims "SMITH, JOHN " to "SMITH,
    // JOHN".
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name;
}

QString StatusDateText(const QDate &activityDate, const QString &activityCode)
{
    if (!activityDate.isValid())
        return activityCode.isEmpty() ? QString() : QStringLiteral(" : ") + activityCode;
    // The code goes in last, so a percent sign in it is not taken for a place. 5 March 2007 with
    // "CN" gives "3/5/07 : CN".
    return QStringLiteral("%1/%2/%3 : %4")
        .arg(activityDate.month())
        .arg(activityDate.day())
        .arg(activityDate.year() % 100, 2, 10, QLatin1Char('0'))
        .arg(activityCode);
}

bool AllowedToEditWaiver(bool isWaiver, const QString &role)
{
    // Case and outer blanks in the role are ignored; rows that are not waivers pass with any role.
    return !isWaiver || role.trimmed().compare(SWaiverEditRole, Qt::CaseInsensitive) == 0;
}

} // namespace members
