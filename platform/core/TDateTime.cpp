/*
 * Maps Qt dates and times to day serials counted from 30 Dec 1899 and back. Two helpers hold the
 * sign rule: split takes a serial apart into signed days and milliseconds, and compose joins days
 * and a fraction again, both keeping the fraction reading forwards from midnight before the epoch.
 * The Encode functions check their ranges and throw EConvertError, while the conversions from Qt
 * types turn an invalid date or time into zero. Now and Date read the clock through Environment(),
 * so a replaced environment moves both.
 */
#include "platform/core/TDateTime.h"

#include "platform/core/EnvironmentService.h"
#include "platform/core/Exception.h"

#include <cmath>

namespace {

const char *const DateEncodeErrorMessage = "Invalid argument to date encode";
const char *const TimeEncodeErrorMessage = "Invalid argument to time encode";

constexpr qint64 MSecsPerDay = 86400000;

/// The Julian day of 30 Dec 1899, the day the class library counts from. A constant: every
/// date read or formatted converts through it.
constexpr qint64 EpochJulianDay = 2415019;

qint64 epochJulianDay()
{
    return EpochJulianDay;
}

/// Splits a value into whole days and milliseconds of the day, rounding to the millisecond
/// first so that 0.99999999999 is midnight of the next day, as the class library does.
void split(double value, qint64 &days, qint64 &msecs)
{
    // Works on the magnitude so that the sign touches the days alone: -1.25 becomes 108000000 ms,
    // which is day 1 and 21600000 ms, then day -1 at 06:00.
    const qint64 total = std::llround(std::fabs(value) * double(MSecsPerDay));
    days = total / MSecsPerDay;
    msecs = total % MSecsPerDay;
    if (value < 0)
        days = -days;
}

// Day -1 with 0.25 gives -1.25; a plain sum would give -0.75, which split reads as 18:00 on day 0.
TDateTime compose(qint64 days, double timeFraction)
{
    // Before the epoch the fraction still reads forwards from midnight.
    return TDateTime(days < 0 ? double(days) - timeFraction : double(days) + timeFraction);
}

} // namespace

TDateTime TDateTime::fromDate(const QDate &date)
{
    if (!date.isValid())
        return TDateTime();
    return TDateTime(double(date.toJulianDay() - epochJulianDay()));
}

TDateTime TDateTime::fromTime(const QTime &time)
{
    if (!time.isValid())
        return TDateTime();
    return TDateTime(double(time.msecsSinceStartOfDay()) / double(MSecsPerDay));
}

TDateTime TDateTime::fromDateTime(const QDateTime &dateTime)
{
    return fromDateTime(dateTime.date(), dateTime.time());
}

TDateTime TDateTime::fromDateTime(const QDate &date, const QTime &time)
{
    // An invalid date counts as day 0, so a valid time still survives as a bare fraction.
    const qint64 days = date.isValid() ? date.toJulianDay() - epochJulianDay() : 0;
    return compose(days, fromTime(time).value());
}

QDate TDateTime::toDate() const
{
    qint64 days = 0;
    qint64 msecs = 0;
    split(m_value, days, msecs);
    return QDate::fromJulianDay(epochJulianDay() + days);
}

QTime TDateTime::toTime() const
{
    qint64 days = 0;
    qint64 msecs = 0;
    split(m_value, days, msecs);
    return QTime::fromMSecsSinceStartOfDay(int(msecs));
}

QDateTime TDateTime::toDateTime() const
{
    return QDateTime(toDate(), toTime());
}

TDateTime TDateTime::dateOnly() const
{
    // Truncates the raw value towards zero without rounding to the millisecond, so 0.99999999999
    // stays on day 0 here while toDate gives the next day.
    return TDateTime(std::trunc(m_value));
}

TDateTime TDateTime::timeOnly() const
{
    return TDateTime(std::fabs(m_value - std::trunc(m_value)));
}

TDateTime Now()
{
    return TDateTime::fromDateTime(Environment().now());
}

TDateTime Date()
{
    return TDateTime::fromDate(Environment().now().date());
}

TDateTime EncodeDate(int year, int month, int day)
{
    // The month is tested before the day, so DaysInAMonth gets a month it can index with.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInAMonth(year, month))
        throw EConvertError(QString::fromLatin1(DateEncodeErrorMessage));
    return TDateTime::fromDate(QDate(year, month, day));
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        throw EConvertError(QString::fromLatin1(TimeEncodeErrorMessage));
    return TDateTime::fromTime(QTime(hour, minute, second, millisecond));
}

void DecodeDate(TDateTime value, int &year, int &month, int &day)
{
    value.toDate().getDate(&year, &month, &day);
}

void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &millisecond)
{
    const QTime time = value.toTime();
    hour = time.hour();
    minute = time.minute();
    second = time.second();
    millisecond = time.msec();
}

int DayOfWeek(TDateTime value)
{
    // QDate counts Monday = 1 ... Sunday = 7.
    return value.toDate().dayOfWeek() % 7 + 1;
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        throw EConvertError(QString::fromLatin1(DateEncodeErrorMessage));
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

TDateTime IncMonth(TDateTime value, int months)
{
    qint64 days = 0;
    qint64 msecs = 0;
    split(value.value(), days, msecs);
    const QDate date = QDate::fromJulianDay(epochJulianDay() + days);
    int year = date.year();
    int month = date.month() - 1 + months;
    // The month is zero-based here and may be negative, so the year step must round downwards:
    // January 2024 less 2 months gives -2, the year moves by -((11 + 2) / 12) = -1 to 2023, and
    // the next line turns -2 into 11, November.
    year += month >= 0 ? month / 12 : -((11 - month) / 12);
    month = ((month % 12) + 12) % 12 + 1;
    const int day = std::min(date.day(), DaysInAMonth(year, month));
    return compose(QDate(year, month, day).toJulianDay() - epochJulianDay(),
                   double(msecs) / double(MSecsPerDay));
}
