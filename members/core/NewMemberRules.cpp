/*
 * Answers the questions of the new-member entry from passed-in values alone: no widget or database
 * is touched, and the current time comes from the caller. The required-field tests build on each
 * other, the edition's rules widening or narrowing the generic ones. The two charge builders
 * return either nothing or one charge, and both go through one helper that fixes the sign, the
 * period and the charge date.
 */
#include "members/core/NewMemberRules.h"

#include "framework/core/GenutilGovId.h"
#include "platform/core/FileReaders.h"

#include <QRegularExpression>

namespace newmember {

namespace {
const QString IdField = QStringLiteral("MEMBER_ID");
const QString TempIdField = QStringLiteral("TEMP_MEMBER_ID");

bool isField(const QString &name, const QString &wanted)
{
    // Case is ignored because the names are not written uniformly: Init_Fee_Owed is mixed case,
    // the others upper case.
    return name.compare(wanted, Qt::CaseInsensitive) == 0;
}

bool isOneOf(const QString &name, std::initializer_list<QString> wanted)
{
    for (const QString &w : wanted)
        if (isField(name, w))
            return true;
    return false;
}

bool isIdField(const QString &name)
{
    return isOneOf(name, {IdField, TempIdField});
}

NewMemberCharge charge(const QString &code, Currency owed, TDateTime from, TDateTime thru,
                       const NewMemberDues &dues)
{
    // Taking the absolute value first makes 50 and -50 both come out as -50. The period follows
    // the current date, not the effective date.
    return {code, -owed.abs(), from, thru, LastDayOfQuarter(dues.Now), dues.Now};
}
} // namespace

bool StateRequired(const QString &Country)
{
    // Spaces around the country are dropped but case counts: " USA " requires a state, "usa" does
    // not.
    return Country.trimmed().isEmpty() || Country.trimmed() == QLatin1String("USA");
}

bool GenericFieldRequired(const QString &FieldName)
{
    return isIdField(FieldName) ||
           isOneOf(FieldName, {QStringLiteral("LAST_NAME_MIXED"), QStringLiteral("LAST_NAME"),
                               QStringLiteral("FIRST_NAME_MIXED"), QStringLiteral("FIRST_NAME")});
}

bool EditionFieldRequired(const QString &FieldName, const RequiredContext &Context)
{
    const bool nonMember = Context.Division == NonMemberDivision;
    const bool stateRequired = StateRequired(Context.Country);
    const bool address =
        isOneOf(FieldName, {QStringLiteral("ADDRESS_1_MIXED"), QStringLiteral("CITY_MIXED")}) ||
        (stateRequired &&
         isOneOf(FieldName, {QStringLiteral("POSTAL_CODE"), QStringLiteral("STATE")}));
    // Tested ahead of division and status, so a visible permit expiry is required whatever they
    // are.
    if (Context.PermitExpiryVisible && isField(FieldName, PermitExpiryField))
        return true;
    const bool basic = GenericFieldRequired(FieldName) ||
                       isOneOf(FieldName, {QStringLiteral("MEMBER_TYPE_CODE"),
                                           QStringLiteral("MEMBER_DIVISION_CODE"),
                                           QStringLiteral("MEMBER_STATUS_CODE")});
    if (Context.Division == AffiliatedDivision && Context.Status == QLatin1String("P"))
        return basic;
    // Non-members are handled before the status test, so status "P" does not spare them the
    // address. They need no ID, but the type, division and status codes stay required.
    if (nonMember)
        return (basic && !isIdField(FieldName)) || address;
    if (Context.Status != QLatin1String("P"))
        return basic || address ||
               isOneOf(FieldName, {DuesOwedField, InitFeeOwedField, QStringLiteral("DUES_AMOUNT"),
                                   QStringLiteral("PORT_CODE"), QStringLiteral("DUES_CHECK_OFF"),
                                   EffectiveDateField});
    return basic;
}

bool EffectiveDateOutsideRange(TDateTime Picked, TDateTime Now)
{
    const double days = Picked.value() - Now.dateOnly().value();
    // Both limits themselves are accepted. Only today is cut to midnight, so a pick 100 days ahead
    // at 00:00 passes, while noon of that day counts as 100.5 and is outside.
    return days > 100 || days < -1000;
}

bool IdHasValidShape(const QString &Id, bool WeCareAboutCanada)
{
    static const QRegularExpression us(QStringLiteral("\\d{3}(-)\\d{2}(-)\\d{4}"));
    static const QRegularExpression canada(QStringLiteral("\\d{3}([- ])\\d{3}([- ])\\d{3}"));
    // The Canadian pattern replaces the US one instead of adding to it: with Canada on,
    // "123-45-6789" is refused.
    return (WeCareAboutCanada ? canada : us).match(Id).hasMatch();
}

QString MaskedMemberId(const QString &PlainId, bool WeCareAboutCanada, bool ShowCanadaLast3SIN)
{
    if (WeCareAboutCanada && ShowCanadaLast3SIN)
        return Genutil::ConvertSINToLast3(PlainId, QLatin1Char('0'));
    return Genutil::ConvertRealMemberIDToLast4(PlainId, WeCareAboutCanada);
}

bool EmailAcceptable(const QString &Email)
{
    return Email.trimmed().isEmpty() || Email.contains(QLatin1Char('@'));
}

TDateTime LastDayOfQuarter(TDateTime Value)
{
    const QDate date = Value.toDate();
    // Integer division gives the quarter. May: (5 - 1) / 3 = 1, plus 1 is 2, times 3 is month 6,
    // so the result is 30 June.
    const int lastMonth = ((date.month() - 1) / 3 + 1) * 3;
    const QDate first(date.year(), lastMonth, 1);
    return TDateTime::fromDate(QDate(date.year(), lastMonth, first.daysInMonth()));
}

TDateTime WithTimeWhenNone(TDateTime Value, TDateTime Now)
{
    // Midnight cannot be told from a missing time, so a value at exactly 00:00 takes the time of
    // Now as well.
    if (Value.timeOnly().value() != 0)
        return Value;
    return TDateTime(Value.value() + Now.timeOnly().value());
}

std::vector<NewMemberCharge> DuesCharges(const NewMemberDues &Dues)
{
    if (Dues.DuesOwed.isZero())
        return {};
    return {charge(QStringLiteral("A"), Dues.DuesOwed, Dues.EffectiveDate,
                   LastDayOfQuarter(Dues.Now), Dues)};
}

std::vector<NewMemberCharge> FeeCharges(const NewMemberDues &Dues)
{
    if (Dues.InitFeeOwed.isZero())
        return {};
    if (Dues.MemberType == PermitType)
        return {charge(QStringLiteral("4"), Dues.InitFeeOwed, Dues.EffectiveDate, Dues.PermitExpiry,
                       Dues)};
    // Default dates have the value 0, which a charge reads as no paid dates.
    return {charge(QStringLiteral("2"), Dues.InitFeeOwed, TDateTime(), TDateTime(), Dues)};
}

bool ParseCurrencyAmount(const QString &Text, Currency &Amount)
{
    // Read as the imports read amounts: "12,3,4" is no amount, not 1234.
    if (Text.trimmed().isEmpty())
        return false;
    return ReadFileAmount(Text, Amount);
}

} // namespace newmember
