/*
 * Converts between period texts and period end dates, and builds stepping, counting, restriction
 * tests, jumps and reminder dates on that pair. A date is snapped by writing it as text with
 * DateToPeriod and reading it back with PeriodToDate, so writer and reader must stay in step for
 * each kind. AddPeriod moves a period end by a rough number of days and snaps again; the counting,
 * restriction, jump and reminder routines rest on it or on ForcePeriod. Date 0 stands for "no
 * date" and mostly passes through. Nothing is kept between calls, but FormatSettings decides
 * whether months and days are zero-padded.
 */
#include "controls/core/zbvPeriods.h"

#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

#include <algorithm>
#include <cmath>

namespace period_messages {

QString InvalidFormat(const QString &text, const QString &templateText)
{
    return QStringLiteral("Invalid format: ") + text + QStringLiteral(". Should be of the form: ") +
           templateText;
}

QString TokenNotFound(const QString &token)
{
    return QStringLiteral("Token: ") + token + QStringLiteral(" not found");
}

QString PeriodTypeLength(const QString &text)
{
    return QStringLiteral("zbvPeriodType String cannot be:'") + text + QStringLiteral("'");
}

QString InvalidPeriodTypeCode(const QString &text)
{
    return QStringLiteral("Invalid Periodtype: ") + text;
}

QString NotOfType(TDateTime date, const QString &code)
{
    return QStringLiteral("Period: ") + DateToStr(date) + QStringLiteral(" is not of type ") + code;
}

} // namespace period_messages

using namespace period_messages;

namespace {

// Looks only for "MM" in the short date format, in either case, so a longer run of M counts as
// two-digit as well.
bool twoDigitMonths()
{
    return FormatSettings.ShortDateFormat.contains(QStringLiteral("MM"), Qt::CaseInsensitive);
}

bool twoDigitDays()
{
    return FormatSettings.ShortDateFormat.contains(QStringLiteral("DD"), Qt::CaseInsensitive);
}

// March becomes "03" or "3" depending on the date format. ReadPeriodText takes the month of
// month-based kinds through StrToInt, so both forms name the same period.
QString monthText(int month)
{
    return twoDigitMonths() ? QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'))
                            : QString::number(month);
}

QString dayText(int day)
{
    return twoDigitDays() ? QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'))
                          : QString::number(day);
}

// Returns the year unchanged so that the check can sit inside an EncodeDate call: 2024 passes, 24
// raises.
int checkedYear(int year)
{
    if (year < 100)
        throw Exception(SFourDigitYears);
    return year;
}

/// The last day of month `month` of `year`: the day before the first of the next month.
TDateTime endOfMonth(int year, int month)
{
    // Month 0 would otherwise read as December of the year before.
    if (month < 1 || month > 12)
        throw Exception(SIncorrectFormat);
    // December needs its own case, because month + 1 would be 13. The other months need no table
    // of lengths or leap years: February 2024 is 1 March 2024 less one day, the 29th.
    if (month == 12)
        return EncodeDate(checkedYear(year), 12, 31);
    return EncodeDate(checkedYear(year), month + 1, 1) - 1.0;
}

/// Cuts `text` at the first "/" into the part before and the part after.
void split(const QString &text, QString &before, QString &after)
{
    // Later slashes stay in `after`, which lets the semi-monthly kind split twice: "03/P1/2024"
    // gives "03" and "P1/2024", then "P1" and "2024". `before` must not be the same string as
    // `text`, since `text` is read again after `before` has been assigned.
    const int at = text.indexOf(u'/');
    if (at < 0)
        throw Exception(TokenNotFound(QStringLiteral("/")));
    before = text.left(at);
    after = text.mid(at + 1);
}

/// A week's date as typed; a two-digit year is refused, as the month-based kinds refuse it.
TDateTime typedWeekDate(const QString &text)
{
    const TDateTime date = StrToDate(text);
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(date, year, month, day);
    checkedYear(year);
    return date;
}

// DayOfWeek runs from 1 for Sunday to 7 for Saturday, so a Saturday stays put and a Sunday moves
// six days on. Tuesday 1 Oct 2024 has day 3 and gives 1 + 7 - 3, Saturday 5 Oct. The floor drops
// the time of day.
TDateTime saturdayOnOrAfter(TDateTime date)
{
    return std::floor(date.value()) + 7 - DayOfWeek(date);
}

} // namespace

// Each branch returns the last day of the named period, the form that AddPeriod and PeriodCount
// compare and step. Errors leave here with their inner messages; PeriodToDate rewords them.
TDateTime period_detail::ReadPeriodText(const QString &text, TzbvPeriodType periodType)
{
    QString first;
    QString rest;
    switch (periodType) {
    case ptMonthly:
        split(text, first, rest);
        return endOfMonth(StrToInt(rest), StrToInt(first));
    case ptQuarterly: {
        split(text, first, rest);
        if (first.size() != 2 || first.at(0).toUpper() != u'Q' || first.at(1) < u'1' ||
            first.at(1) > u'4')
            throw Exception(SIncorrectFormat);
        // The digit was checked to be 1 to 4, so this is the quarter's last month: "Q3/2024" gives
        // month 9 and 30 Sep 2024.
        return endOfMonth(StrToInt(rest), 3 * (first.at(1).unicode() - '0'));
    }
    case ptQuarterSeason: {
        split(text, first, rest);
        // The seasons are plain calendar quarters of the year given, so WINTER/2024 ends on 31 Mar
        // 2024 and never reaches into a neighbouring year.
        const QString season = first.toUpper();
        int month = 0;
        if (season == QLatin1String("WINTER"))
            month = 3;
        else if (season == QLatin1String("SPRING"))
            month = 6;
        else if (season == QLatin1String("SUMMER"))
            month = 9;
        else if (season == QLatin1String("FALL"))
            month = 12;
        else
            throw Exception(SIncorrectSeason);
        return endOfMonth(StrToInt(rest), month);
    }
    case ptYearly:
        return endOfMonth(StrToInt(text), 12);
    case ptFiscalYearly: {
        split(text, first, rest);
        const int startMonth = StrToInt(first);
        // Only the starting year is read; the second year of the text follows from it.
        const int startYear = checkedYear(StrToInt(rest.left(4)));
        // The year ends the day before its starting month comes round again: "7/2023-2024" gives 1
        // Jul 2024 less one day, 30 Jun 2024.
        return EncodeDate(startYear + 1, startMonth, 1) - 1.0;
    }
    case ptWeekly:
        return saturdayOnOrAfter(typedWeekDate(text));
    case ptBiWeekly: {
        TDateTime saturday = saturdayOnOrAfter(typedWeekDate(text));
        // The floor remainder, so that the fortnights run on unbroken before 30 Dec 1899.
        const qint64 day = qint64(std::floor(saturday.value()));
        // Day 0, 30 Dec 1899, was a Saturday, so a Saturday's remainder here is either 0 or 7.
        // Only those with 7 end a fortnight: day 14 moves on to 21, while day 21 stays. Changing
        // the test would shift every biweekly period by a week.
        if ((day % 14 + 14) % 14 < 7)
            saturday = saturday + 7.0;
        return saturday;
    }
    case ptSemiMonthly: {
        QString middle;
        QString yearText;
        split(text, first, rest);
        split(rest, middle, yearText);
        const int month = StrToInt(first);
        const int year = StrToInt(yearText);
        if (middle.size() != 2 || middle.at(0).toUpper() != u'P' ||
            (middle.at(1) != u'1' && middle.at(1) != u'2'))
            throw Exception(SIncorrectFormat);
        // The first half ends on the 15th in every month; the second half takes whatever length
        // the month has left.
        if (middle.at(1) == u'1')
            return EncodeDate(checkedYear(year), month, 15);
        return endOfMonth(year, month);
    }
    case ptBiAnnual: {
        split(text, first, rest);
        const QString half = first.toUpper();
        if (first.size() != 8 ||
            (half != QLatin1String("1ST HALF") && half != QLatin1String("2ND HALF")))
            throw Exception(SIncorrectHalf);
        return endOfMonth(StrToInt(rest), half.at(0) == u'1' ? 6 : 12);
    }
    case ptCount:
    case ptNone:
        break;
    }
    return 0.0;
}

namespace {

/// Days added (forwards) or subtracted (backwards) to land inside the neighbouring period.
int stepDays(TzbvPeriodType periodType, bool forward)
{
    switch (periodType) {
    case ptMonthly:
        return forward ? 1 : 32;
    case ptQuarterly:
    case ptQuarterSeason:
        return forward ? 84 : 96;
    case ptYearly:
        return forward ? 1 : 367;
    case ptFiscalYearly:
        // A fiscal period takes its closing month from the date itself, so a step has to land in
        // the same month a year on. One day forward, as for ptYearly, would turn a year ending in
        // June into one ending in July. From 28 Feb 2023, 365 days lead to 28 Feb 2024, which
        // snaps to the 29th.
        return forward ? 365 : 367;
    case ptWeekly:
        return 7;
    case ptBiWeekly:
        return 14;
    case ptSemiMonthly:
        return forward ? 1 : 18;
    case ptBiAnnual:
        return forward ? 168 : 192;
    case ptCount:
    case ptNone:
        break;
    }
    return 0;
}

TDateTime firstOfMonth(TDateTime date)
{
    int year, month, day;
    DecodeDate(date, year, month, day);
    return EncodeDate(year, month, 1);
}

int yearOf(TDateTime date)
{
    int year, month, day;
    DecodeDate(date, year, month, day);
    return year;
}

} // namespace

// The enum value is the index into ptCodeSet, so the enum and that string must keep the same
// order. ptNone lies past the end of the string and has to be caught first.
QString PeriodTypeToStr(TzbvPeriodType periodType)
{
    if (periodType == ptNone)
        return QString();
    return QString(ptCodeSet.at(int(periodType)));
}

TzbvPeriodType StrToPeriodType(const QString &ptS)
{
    // The length test must come before the search: indexOf finds an empty string at position 0,
    // which would read as ptMonthly. ptNone is never returned, since it has no letter.
    if (ptS.size() != 1)
        throw Exception(PeriodTypeLength(ptS));
    const int index = ptCodeSet.indexOf(ptS.toUpper());
    if (index < 0)
        throw Exception(InvalidPeriodTypeCode(ptS));
    return TzbvPeriodType(index);
}

QString DefaultPeriodString(TzbvPeriodType periodType)
{
    switch (periodType) {
    case ptMonthly:
        return QStringLiteral("MM/YYYY or M/YYYY");
    case ptQuarterly:
        return QStringLiteral("Q1/YYYY");
    case ptQuarterSeason:
        return QStringLiteral("WINTER/YYYY");
    case ptYearly:
        return QStringLiteral("YYYY");
    case ptFiscalYearly:
        return QStringLiteral("MM/YYYY-YYYY");
    case ptWeekly:
    case ptBiWeekly:
        return QStringLiteral("MM/DD/YYYY");
    case ptSemiMonthly:
        return QStringLiteral("MM/P1/YYYY");
    case ptBiAnnual:
        return QStringLiteral("FIRST_HALF/YYYY");
    case ptCount:
    case ptNone:
        break;
    }
    return QString();
}

QString DateToPeriod(TDateTime date, TzbvPeriodType periodType)
{
    // Tested before the kind, so date 0 gives an empty text even for ptCount, which raises for
    // other dates.
    if (date.value() == 0.0)
        return QString();
    if (periodType == ptCount)
        throw Exception(SCountToDate);
    int year, month, day;
    DecodeDate(date, year, month, day);
    const QString yearText = QString::number(year);
    switch (periodType) {
    case ptMonthly:
        return monthText(month) + u'/' + yearText;
    case ptQuarterly:
        // Integer division groups the months in threes: November gives (11 - 1) / 3 + 1 = 4. The
        // season index below works the same way, counting from 0.
        return QStringLiteral("Q%1/").arg((month - 1) / 3 + 1) + yearText;
    case ptQuarterSeason: {
        static const char *const seasons[] = {"WINTER", "SPRING", "SUMMER", "FALL"};
        return QLatin1String(seasons[(month - 1) / 3]) + u'/' + yearText;
    }
    case ptYearly:
        return yearText;
    // The date's month is taken as the closing month, so the year starts in the month after it,
    // one year back: June 2024 gives "7/2023-2024". A December close starts in January of the same
    // year, hence "1/2024-2024".
    case ptFiscalYearly:
        if (month == 12)
            return QStringLiteral("1/") + yearText + u'-' + yearText;
        return QString::number(month + 1) + u'/' + QString::number(year - 1) + u'-' + yearText;
    case ptWeekly:
    case ptBiWeekly:
        return monthText(month) + u'/' + dayText(day) + u'/' + yearText;
    case ptSemiMonthly:
        return monthText(month) + (day <= 15 ? QStringLiteral("/P1/") : QStringLiteral("/P2/")) +
               yearText;
    case ptBiAnnual:
        return (month <= 6 ? QStringLiteral("1st HALF/") : QStringLiteral("2nd HALF/")) + yearText;
    case ptCount:
    case ptNone:
        break;
    }
    return QString();
}

TDateTime PeriodToDate(const QString &period, TzbvPeriodType periodType)
{
    // An empty text is "no date" for all kinds, including ptCount, which raises for other texts.
    if (period.isEmpty())
        return 0.0;
    if (periodType == ptCount)
        throw Exception(SCountFromPeriod);
    const QString templateText = DefaultPeriodString(periodType);
    if (period.toUpper() == templateText)
        return 0.0;
    try {
        // EzbvPeriodException derives from Exception, so its handler has to stand first; otherwise
        // its own message would be replaced by the general format message.
        return period_detail::ReadPeriodText(period, periodType);
    } catch (const EzbvPeriodException &) {
        throw;
    } catch (const Exception &) {
        // The user sees what a period should look like, not the inner conversion message.
        throw Exception(InvalidFormat(period, templateText));
    }
}

// The text carries no time and names the whole period, so the result is the period's end at
// midnight: 10 Feb 2024 as a quarter becomes "Q1/2024" and then 31 Mar 2024.
TDateTime ForcePeriod(TDateTime date, TzbvPeriodType periodType)
{
    return PeriodToDate(DateToPeriod(date, periodType), periodType);
}

TDateTime LastDayOfPeriod(TDateTime date, TzbvPeriodType periodType)
{
    return ForcePeriod(date, periodType);
}

TDateTime FirstDayOfPeriod(TDateTime date, TzbvPeriodType periodType)
{
    // For 15 May 2024, monthly, the previous end is 30 Apr, so the first day is 1 May. FixValue is
    // true because the date may lie anywhere in the period.
    const TDateTime previousEnd = AddPeriod(date, periodType, -1, true);
    // No date (or no period) has no first day either.
    if (previousEnd.value() == 0.0)
        return 0.0;
    return previousEnd + 1.0;
}

TDateTime LastDayOfMonth(TDateTime date)
{
    int year, month, day;
    DecodeDate(date, year, month, day);
    return endOfMonth(year, month);
}

TDateTime AddPeriod(TDateTime aDate, TzbvPeriodType PeriodType, int Increment, bool FixValue)
{
    if (PeriodType == ptCount)
        throw Exception(SCountAsDate);
    if (aDate.value() == 0.0)
        return aDate;
    TDateTime current = ForcePeriod(aDate, PeriodType);
    // The comparison is exact, so without FixValue even a period end with a time of day is
    // refused.
    if (current.value() != aDate.value() && !FixValue)
        throw Exception(NotOfType(aDate, PeriodTypeToStr(PeriodType)));
    if (Increment == 0 || PeriodType == ptNone)
        return current;
    const bool forward = Increment > 0;
    const double days = stepDays(PeriodType, forward);
    // Snapping after each step keeps the start at a period end, which stepDays relies on.
    // Multiplying the offset instead would go wrong: 31 Jan plus 2 days is still February, not
    // March.
    for (int i = 0, n = std::abs(Increment); i < n; ++i)
        current = ForcePeriod(forward ? current + days : current - days, PeriodType);
    return current;
}

// Walks from the earlier period to the later one, so the cost grows with the distance. Monthly, 10
// Jan to 5 Mar 2024 goes 31 Jan, 29 Feb, 31 Mar and gives 2, or -2 with the dates swapped. Equal
// dates give 0 before any other check, even when both are 0.
int PeriodCount(TDateTime Date1, TDateTime Date2, TzbvPeriodType periodType)
{
    if (Date1.value() == Date2.value())
        return 0;
    if (Date1.value() == 0.0 || Date2.value() == 0.0)
        throw Exception(SPeriodCountZero);
    const bool reversed = Date1.value() > Date2.value();
    TDateTime low = LastDayOfPeriod(reversed ? Date2 : Date1, periodType);
    const TDateTime high = LastDayOfPeriod(reversed ? Date1 : Date2, periodType);
    int count = 0;
    // Less-than rather than unequal, because fiscal ends in different months never meet; the count
    // stops at the first end that is not before `high`.
    while (low.value() < high.value()) {
        low = AddPeriod(low, periodType, 1, true);
        ++count;
    }
    return reversed ? -count : count;
}

bool IsRangeWithinPeriod(TDateTime Previousdt, TzbvPeriodType periodType, int Increment,
                         TzbvPeriodType RestrictionPT)
{
    if (Previousdt.value() == 0.0)
        throw Exception(SPreviousDateRequired);
    if (periodType == ptNone || RestrictionPT == ptNone)
        throw Exception(SInvalidPeriodType);
    // Previousdt lies in the last period already charged. Charging starts with the period after
    // it, while reversing includes that period itself, hence Increment + 1. Monthly from 30 Sep
    // 2024 within a year: 3 reaches December and fits, 4 does not; -9 reaches January and fits,
    // -10 does not.
    const TDateTime first = Increment > 0 ? AddPeriod(Previousdt, periodType, 1, true) : Previousdt;
    const TDateTime last = Increment >= 0 ? AddPeriod(Previousdt, periodType, Increment, true)
                                          : AddPeriod(Previousdt, periodType, Increment + 1, true);
    return ForcePeriod(first, RestrictionPT).value() == ForcePeriod(last, RestrictionPT).value();
}

int GetMaxQtyWithinPeriod(TDateTime Previousdt, TzbvPeriodType periodType,
                          TzbvPeriodType RestrictionPT, bool Backwards)
{
    if (Previousdt.value() == 0.0)
        throw Exception(SPreviousDateRequired);
    if (periodType == ptNone || RestrictionPT == ptNone)
        throw Exception(SInvalidPeriodType);
    if (!Backwards) {
        // The restriction period is that of the next period to charge, not of Previousdt: from 31
        // Dec 2024, monthly within a year, the result is 12. From 30 Sep it runs from October to
        // December, a distance of 2, and the + 1 counts October too.
        const TDateTime next = AddPeriod(Previousdt, periodType, 1, true);
        const TDateTime end = ForcePeriod(ForcePeriod(next, RestrictionPT), periodType);
        return PeriodCount(next, end, periodType) + 1;
    }
    // The distance is negative here, and the - 1 includes Previousdt's own period: 30 Sep to
    // January is -8, so the result is -9.
    const TDateTime start = ForcePeriod(FirstDayOfPeriod(Previousdt, RestrictionPT), periodType);
    return PeriodCount(Previousdt, start, periodType) - 1;
}

// Returns the end of the period that contains the first of the month, the month being that of the
// period's end date. The text must name a period: an empty one yields date 0, which decodes as 30
// Dec 1899. The other month and year jumps share this precondition.
TDateTime FirstPeriodOfMonth(const QString &period, TzbvPeriodType periodType)
{
    return ForcePeriod(firstOfMonth(PeriodToDate(period, periodType)), periodType);
}

TDateTime FirstPeriodOfPreviousMonth(const QString &period, TzbvPeriodType periodType)
{
    // Going to the first of the month before IncMonth keeps the day at 1, so month lengths play no
    // part in the jump.
    const TDateTime first = firstOfMonth(PeriodToDate(period, periodType));
    return ForcePeriod(IncMonth(first, -1), periodType);
}

TDateTime FirstPeriodOfNextMonth(const QString &period, TzbvPeriodType periodType)
{
    const TDateTime first = firstOfMonth(PeriodToDate(period, periodType));
    return ForcePeriod(IncMonth(first, 1), periodType);
}

TDateTime FirstPeriodOfYear(const QString &period, TzbvPeriodType periodType)
{
    return ForcePeriod(EncodeDate(yearOf(PeriodToDate(period, periodType)), 1, 1), periodType);
}

TDateTime FirstPeriodOfPreviousYear(const QString &period, TzbvPeriodType periodType)
{
    return ForcePeriod(EncodeDate(yearOf(PeriodToDate(period, periodType)) - 1, 1, 1), periodType);
}

TDateTime FirstPeriodOfNextYear(const QString &period, TzbvPeriodType periodType)
{
    return ForcePeriod(EncodeDate(yearOf(PeriodToDate(period, periodType)) + 1, 1, 1), periodType);
}

// One period before the first of the next month. A week that spans the month's end thus belongs to
// the next month: for September 2024 the week ending 5 Oct is stepped back to 28 Sep.
TDateTime LastPeriodOfMonth(const QString &period, TzbvPeriodType periodType)
{
    return AddPeriod(FirstPeriodOfNextMonth(period, periodType), periodType, -1, true);
}

TDateTime LastPeriodOfYear(const QString &period, TzbvPeriodType periodType)
{
    return AddPeriod(FirstPeriodOfNextYear(period, periodType), periodType, -1, true);
}

// Jumps two months ahead and steps back one period: "01/2024" goes to February, then March, then
// back to 29 Feb 2024. The detour through text is needed because the jump takes a period text.
TDateTime LastPeriodOfNextMonth(const QString &period, TzbvPeriodType periodType)
{
    const QString nextMonth = DateToPeriod(FirstPeriodOfNextMonth(period, periodType), periodType);
    return AddPeriod(FirstPeriodOfNextMonth(nextMonth, periodType), periodType, -1, true);
}

TDateTime LastPeriodOfNextYear(const QString &period, TzbvPeriodType periodType)
{
    const QString nextYear = DateToPeriod(FirstPeriodOfNextYear(period, periodType), periodType);
    return AddPeriod(FirstPeriodOfNextYear(nextYear, periodType), periodType, -1, true);
}

// "First" and "Last" are matched with exact case; any other text must be a number. Monthly from 15
// Jan 2024, the next period ends on 29 Feb, and day 31 would be 2 Mar, so it is held at 29 Feb.
// Day 0 or less gives the first day.
TDateTime GetNextReminderDate(TDateTime ThisDate, TzbvPeriodType periodType, const QString &Day)
{
    const TDateTime next = AddPeriod(ThisDate, periodType, 1, true);
    if (Day == QLatin1String("First"))
        return FirstDayOfPeriod(next, periodType);
    if (Day == QLatin1String("Last"))
        return next;
    int day = 0;
    if (!TryStrToInt(Day, day))
        throw Exception(SIllegalDay);
    const TDateTime first = FirstDayOfPeriod(next, periodType);
    // Kept inside the period: day 31 of a 29-day period is its last day.
    const double wanted = first.value() + day - 1;
    return std::clamp(wanted, first.value(), next.value());
}

void ResetReminderDate(TField *MethodField, TField *FrequencyField, TField *DayField,
                       TField *DateField)
{
    if (!MethodField || !FrequencyField || !DayField || !DateField || !MethodField->DataSet() ||
        !FrequencyField->DataSet() || !DayField->DataSet() || !DateField->DataSet())
        throw Exception(SFieldsIncomplete);
    const QString method = MethodField->AsString();
    if (method != QLatin1String("R") && method != QLatin1String("A"))
        return;
    // Only this dataset is put into edit state and posted, so DateField has to belong to it. If
    // the caller was already editing, the Post below saves those pending changes too.
    TDataSet *dataSet = MethodField->DataSet();
    if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
        dataSet->Edit();
    // A schedule without a date starts from today, so its first reminder falls in the period after
    // the current one.
    TDateTime date = DateField->IsNull() ? TDateTime() : DateField->AsDateTime();
    if (date.value() == 0.0)
        date = Date();
    QString day = DayField->AsString();
    if (day.isEmpty())
        day = QStringLiteral("First");
    QString frequency = FrequencyField->AsString();
    if (frequency.isEmpty())
        frequency = QStringLiteral("M");
    // The date is worked out before the field is written, so an invalid frequency or day raises
    // with the old date still in place and nothing posted.
    DateField->SetAsDateTime(GetNextReminderDate(date, StrToPeriodType(frequency), day));
    dataSet->Post();
}
