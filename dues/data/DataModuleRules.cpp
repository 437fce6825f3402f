/*
 * Small calculations on dates, fees and text whose results depend on their arguments alone, so
 * callers pass in today's date and the port settings. Time conversion asks the daylight-saving
 * calendar, which finds its March and November limits by counting Sundays, and the batch check
 * rests on the latest Saturday. The two change functions return a filled activity or nothing, and
 * leave storing it to the caller.
 */
#include "dues/data/DataModuleRules.h"

#include "platform/core/SysUtils.h"

#include <cstdlib>

namespace {

/// The day of the month of the `n`th Sunday of the month.
int nthSunday(int year, int month, int n)
{
    // March 2024 starts on a Friday (5), so the first Sunday is 2 days on, the 3rd, and the second
    // is 1 + 2 + 7 = the 10th.
    const QDate first(year, month, 1);
    // QDate counts Monday = 1 ... Sunday = 7.
    const int toFirstSunday = (7 - first.dayOfWeek()) % 7;
    return 1 + toFirstSunday + 7 * (n - 1);
}

const QString SDuesActivity = QStringLiteral("DUES");
const QString SToCheckOff = QStringLiteral("Changed from INDP to DCKO");
const QString SFromCheckOff = QStringLiteral("Changed from DCKO to INDP");
const QString SCheckOffField = QStringLiteral("DUES_CHECK_OFF");
const QString SEmployerActivity = QStringLiteral("EMPLOYER");
const QString SChangeFrom = QStringLiteral("Change from ");
const QString SChangeTo = QStringLiteral(" to ");
const QString SBlankEmployer = QStringLiteral("BLANK");
const QString SEmployerField = QStringLiteral("EMPLOYER_CODE");

} // namespace

bool WithinDaylightSavingsTime(TDateTime InDateTime)
{
    const QDate date = InDateTime.toDate();
    switch (date.month()) {
    case 1:
    case 2:
    case 12:
        return false;
    // A second Sunday falls on the 8th to the 14th, so from the 14th on the answer is yes in any
    // year.
    case 3:
        // Midnight belongs to the day it starts, so comparing dates is comparing with 00:00.
        return date.day() >= 14 || date.day() >= nthSunday(date.year(), 3, 2);
    case 11:
        return date.day() < nthSunday(date.year(), 11, 1);
    default:
        return true;
    }
}

namespace dues {

TDateTime ConvertHQDateTimeToPortDateTime(TDateTime InDateTime, const TPortTime &Port)
{
    // Values count in days, so -5.0 / 24 moves the time back five hours.
    double result = InDateTime.value() + Port.PortTimeDifference;
    // The calendar is asked about the headquarters time, not the shifted one, so near a changeover
    // the headquarters date decides.
    if (Port.DSTAdjust && WithinDaylightSavingsTime(InDateTime))
        result += Port.DSTAdjustTime;
    return TDateTime(result);
}

double HourDifferenceSpan(int Hours)
{
    // The time is encoded from the absolute value and the sign put back after: -6 gives 0.25, then
    // -0.25.
    const double span = EncodeTime(std::abs(Hours), 0, 0, 0).value();
    return Hours < 0 ? -span : span;
}

TDateTime MostRecentSaturday(const QDate &Today)
{
    // Adding 7 keeps the remainder from going negative: Wednesday gives (3 - 6 + 7) % 7 = 4 days
    // back, Sunday 1, Saturday 0.
    const int daysBack = (Today.dayOfWeek() - Qt::Saturday + 7) % 7;
    return TDateTime::fromDate(Today.addDays(-daysBack));
}

bool BatchIsCurrent(TDateTime BatchDate, const QDate &Today)
{
    return BatchDate.value() >= MostRecentSaturday(Today).value();
}

QString NewBatchCode(const QString &Name, const QDate &Today)
{
    return Name + QLatin1Char(' ') + Today.toString(QStringLiteral("M/d/yy"));
}

Decimal LateFeeOrZero(Decimal Fee)
{
    return Fee > Decimal::fromString(QStringLiteral("0.001")) ? Fee : Decimal();
}

QString DatabaseFileOf(const QString &Connection)
{
    // Only the first colon splits, so a drive letter after the server survives: "srv:C:\d.fdb"
    // gives "C:\d.fdb".
    const int colon = Connection.indexOf(QLatin1Char(':'));
    return colon < 0 ? Connection : Connection.mid(colon + 1);
}

QString ServerNameOf(const QString &Connection)
{
    QString server;
    for (const QChar c : Connection) {
        if (c == QLatin1Char(':') || c == QLatin1Char('/'))
            break;
        if (c != QLatin1Char('\\'))
            server += c;
    }
    return server;
}

std::optional<TActivityChange> DuesCheckOffChange(bool ShouldBeOnCheckoff,
                                                  bool IsCurrentlyOnCheckoff)
{
    if (ShouldBeOnCheckoff == IsCurrentlyOnCheckoff)
        return std::nullopt;
    if (ShouldBeOnCheckoff)
        return TActivityChange{SDuesActivity, SToCheckOff, QStringLiteral("F"), QStringLiteral("T"),
                               SCheckOffField};
    return TActivityChange{SDuesActivity, SFromCheckOff, QStringLiteral("T"), QStringLiteral("F"),
                           SCheckOffField};
}

std::optional<TActivityChange> EmployerChange(const QString &CorrectEmployerCode,
                                              const QString &CurrentEmployerCode,
                                              const QString &CurrentEmployerName,
                                              const QString &CorrectEmployerName)
{
    if (CorrectEmployerCode == CurrentEmployerCode || CorrectEmployerCode.isEmpty())
        return std::nullopt;
    // An empty current code reads as BLANK in the text only; PriorValue still gets the empty code.
    const QString from = CurrentEmployerCode.isEmpty() ? SBlankEmployer : CurrentEmployerName;
    return TActivityChange{SEmployerActivity, SChangeFrom + from + SChangeTo + CorrectEmployerName,
                           CurrentEmployerCode, CorrectEmployerCode, SEmployerField};
}

} // namespace dues
