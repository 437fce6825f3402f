/*
 * Decides, without touching widgets or a database, how payment entries are dated, listed, stored
 * and checked. Dates come first: blank paid-from and paid-thru dates are proposed from the amount
 * paid, quarter by quarter, and permit lines get dates of their own. Each charge line is then
 * compared with its original amount and dates to choose insert, update, delete or nothing. The
 * functions keep no state between calls, and an empty date means the same thing in all of them
 * because they share one test.
 */
#include "dues/engine/PaymentFormRules.h"

#include "dues/data/PaymentRules.h"

#include <algorithm>

namespace dues {

namespace {

/// Dates before 10 January 1900 are the class library's empty dates.
constexpr double EmptyDateLimit = 11;
/// Before this day, division "1" members with a rate of at least 100.00 paid 100.00 a quarter.
const QDate FlatRateEnd(2022, 12, 31);
const Currency FlatRate = Currency(100);
const QString FlatRateDivision = QStringLiteral("1");

// Two empty dates count as equal even if their stored values differ, and the time of day is
// ignored.
bool pfDatesDiffer(TDateTime a, TDateTime b)
{
    if (DateIsEmpty(a) || DateIsEmpty(b))
        return DateIsEmpty(a) != DateIsEmpty(b);
    return a.toDate() != b.toDate();
}

/// The quarter a day falls in, a day after the 15th of a quarter's last month counting as the
/// next quarter: its length in days and its year.
int pfQuarterLength(const QDate &day)
{
    int month = day.month();
    int year = day.year();
    // 16 December 2023 moves on to January 2024, so the year must advance too: the leap-year test
    // then gives 91 days, not 90.
    if (month % 3 == 0 && day.day() > 15) {
        ++month;
        if (month > 12) {
            month = 1;
            ++year;
        }
    }
    switch ((month - 1) / 3) {
    case 0:
        return year % 4 == 0 ? 91 : 90;
    case 1:
        return 91;
    default:
        return 92;
    }
}

/// Round(part / whole × length), half to even, exactly.
qint64 pfShareOfDays(Currency part, Currency whole, int length)
{
    // Working on raw integers avoids floating-point error. Needs a positive whole and a
    // non-negative part. Half of 91 days is 45.5 and the odd 45 goes up to 46; a quarter of 90
    // days is 22.5 and the even 22 stays.
    const qint64 numerator = part.raw() * length;
    const qint64 denominator = whole.raw();
    qint64 quotient = numerator / denominator;
    const qint64 twiceRest = 2 * (numerator % denominator);
    if (twiceRest > denominator || (twiceRest == denominator && quotient % 2 != 0))
        ++quotient;
    return quotient;
}

} // namespace

bool MemberMayPay(const QString &StatusCode)
{
    return StatusCode == QLatin1String("A") || StatusCode == QLatin1String("P");
}

bool ValidBatchForPayment(const QString &BatchTypeCode, const QString &BatchDivisionCode,
                          const QString &MemberDivisionCode)
{
    return BatchTypeCode != SCheckOffBatchType || BatchDivisionCode == MemberDivisionCode;
}

bool DateIsEmpty(TDateTime Value)
{
    // Zero and negative values are empty too, while 11 itself, 10 January 1900, is a real date.
    return Value.value() < EmptyDateLimit;
}

QDate FirstDayOfQuarter(const QDate &Value)
{
    // Integer division drops the position within the quarter: August gives (7 / 3) * 3 + 1 = 7, so
    // 1 July.
    return QDate(Value.year(), ((Value.month() - 1) / 3) * 3 + 1, 1);
}

PaidDates ProposePaidDates(const PaidDatesInput &Input)
{
    PaidDates result{Input.PaidFrom, Input.PaidThru};
    // The pay amount is held in cents: half a cent is no payment.
    const Currency amount = Input.PayAmount.roundedHalfEven(2);
    // Returns blank dates even when the input already carried some.
    if (amount.abs() < Decimal::fromRaw(10) || Input.PaymentTypeCode == SDuesCheckOff)
        return {};
    // A date already entered is kept. Otherwise cover continues the day after the last paid-thru
    // date, so 31 March gives 1 April, or starts with the current quarter if there is none.
    if (DateIsEmpty(result.PaidFrom))
        result.PaidFrom = Input.LastPaidThru.value() > 1
                              ? TDateTime::fromDate(Input.LastPaidThru.toDate().addDays(1))
                              : TDateTime::fromDate(FirstDayOfQuarter(Input.Today));
    // The lower bound on the dues amount also keeps the divisor in the share calculation above
    // zero.
    if (Input.DuesAmount > Currency(1) && DateIsEmpty(result.PaidThru)) {
        const QDate from = result.PaidFrom.toDate();
        const bool flatRateMember =
            Input.DivisionCode == FlatRateDivision && Input.DuesAmount >= FlatRate;
        Currency remaining = amount;
        qint64 days = 0;
        // Each pass buys one quarter, or a share of it with the last money. With dues of 100,
        // paying 150 from 1 January 2023 buys 90 days, then 46 of the next 91: 136 days in all.
        while (remaining > Decimal::fromRaw(100)) {
            const QDate day = from.addDays(days);
            const int length = pfQuarterLength(day);
            // The rate is chosen again for each quarter's start day, so one payment can begin at
            // the flat rate and go on at the member's own.
            const Currency rate = flatRateMember && day < FlatRateEnd ? FlatRate : Input.DuesAmount;
            days += remaining <= rate ? pfShareOfDays(remaining, rate, length) : length;
            remaining -= rate;
        }
        // The first day is itself covered, hence the minus one: 136 days from 1 January 2023 end
        // on 16 May.
        result.PaidThru = TDateTime::fromDate(from.addDays(days - 1));
    }
    return result;
}

bool PaymentLine::IsDues() const
{
    return ChargeCode == SDuesCode;
}

bool LineListed(const PaymentLine &Line, bool ShowAll)
{
    return Line.ChargeAmount.abs() > Decimal::fromRaw(40) || Line.ChargeBalance < Currency() ||
           ShowAll || Line.ChargeCode == SLateFeeCode;
}

Currency PaymentTotal(const std::vector<PaymentLine> &Lines)
{
    Currency total;
    for (const PaymentLine &line : Lines)
        total += line.ChargeAmount;
    return total;
}

size_t EnsureChargeLine(std::vector<PaymentLine> &Lines, const QString &Code,
                        const QString &Description, const QString &Division)
{
    // Returns the first match unchanged, so repeated calls add no duplicate. The result is an
    // index because adding a line may move the vector's elements.
    const auto found = std::find_if(Lines.begin(), Lines.end(),
                                    [&](const PaymentLine &l) { return l.ChargeCode == Code; });
    if (found != Lines.end())
        return size_t(found - Lines.begin());
    PaymentLine line;
    line.ChargeCode = Code;
    line.Description = Description;
    line.Applied = QStringLiteral("F");
    line.ChargeSubcode = Division;
    Lines.push_back(line);
    return Lines.size() - 1;
}

void ProposePermitDates(std::vector<PaymentLine> &Lines, const QDate &Today)
{
    for (PaymentLine &line : Lines) {
        if (line.ChargeCode != SPermitCode)
            continue;
        if (DateIsEmpty(line.PaidFrom))
            line.PaidFrom = TDateTime::fromDate(Today);
        if (DateIsEmpty(line.PaidThru))
            line.PaidThru = line.CurrentChargeThru;
    }
}

TUpdateType ChargeUpdateType(const PaymentLine &Line)
{
    const bool zero = Line.ChargeAmount == Currency();
    // A key of 0 marks a line with no stored charge, so there is nothing to delete when its amount
    // is zero.
    if (Line.ChargeTableID == 0)
        return zero ? utIgnore : utInsert;
    // Tested before the comparisons below, so a stored charge set to zero is deleted whatever its
    // dates.
    if (zero)
        return utDelete;
    if (Line.ChargeAmount != Line.OriginalAmount)
        return utUpdate;
    const bool datedLine = Line.ChargeCode == SDuesCode || Line.ChargeCode == SVacationDuesCode ||
                           Line.ChargeCode == SPermitCode;
    if (datedLine && (pfDatesDiffer(Line.PaidFrom, Line.OriginalPaidFrom) ||
                      pfDatesDiffer(Line.PaidThru, Line.OriginalPaidThru)))
        return utUpdate;
    return utIgnore;
}

bool WritesPaidDates(const PaymentLine &Line, const QString &PaymentTypeCode)
{
    if (Line.ChargeCode == SDuesCode || Line.ChargeCode == SPermitCode)
        return PaymentTypeCode != SDuesCheckOff;
    // Vacation dues depend on a changed date alone; the payment type plays no part.
    return Line.ChargeCode == SVacationDuesCode &&
           (pfDatesDiffer(Line.PaidFrom, Line.OriginalPaidFrom) ||
            pfDatesDiffer(Line.PaidThru, Line.OriginalPaidThru));
}

PaymentCheckResult CheckPaymentEntries(const PaymentCheckInput &Input)
{
    using enum PaymentCheckFocus;
    // The first failed check decides the message and the field to focus, so the order of the tests
    // matters.
    if (Input.PaymentTypeCode.trimmed().isEmpty() && !Input.DuesCheckOff)
        return {false, paymentform_messages::STypeRequired, PaymentType};
    if (Input.TypeRequiresNumber && Input.CheckNumber.trimmed().isEmpty())
        return {false, paymentform_messages::STypeNeedsNumber.arg(Input.TypeDescription),
                CheckNumber};
    if (Input.Dues && Input.Dues->ChargeAmount != Currency() &&
        Input.PaymentTypeCode != SDuesCheckOff) {
        if (DateIsEmpty(Input.Dues->PaidFrom))
            return {false, paymentform_messages::SDuesNeedDates, PaidFrom};
        if (DateIsEmpty(Input.Dues->PaidThru))
            return {false, paymentform_messages::SDuesNeedDates, PaidThru};
    }
    return {};
}

} // namespace dues
