#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

/// The class library's date-time: days since 30 Dec 1899 as a double, the fraction being the
/// time of day. Negative values count backwards with the fraction still meaning the time
/// (-1.25 is 29 Dec 1899 06:00), as the class library does. Period and date arithmetic that adds
/// whole days relies on this representation.
class TDateTime
{
public:
    constexpr TDateTime() = default;
    constexpr TDateTime(double value) : m_value(value) {}

    constexpr double value() const { return m_value; }
    constexpr operator double() const { return m_value; }

    static TDateTime fromDate(const QDate &date);
    static TDateTime fromTime(const QTime &time);
    static TDateTime fromDateTime(const QDateTime &dateTime);
    static TDateTime fromDateTime(const QDate &date, const QTime &time);

    /// The date part (the time of day dropped).
    QDate toDate() const;
    /// The time part rounded to the millisecond.
    QTime toTime() const;
    /// Local date and time, no time-zone conversion.
    QDateTime toDateTime() const;

    /// The whole-day part as a TDateTime (the class library's DateOf / Trunc).
    TDateTime dateOnly() const;
    /// The time-of-day part alone (TimeOf).
    TDateTime timeOnly() const;

private:
    double m_value = 0.0;
};

/// The class library's date functions that the program uses everywhere.
TDateTime Now();
TDateTime Date();
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
void DecodeDate(TDateTime value, int &year, int &month, int &day);
void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &millisecond);
/// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
/// Adds months keeping the day, clamped to the last day of the target month; the time stays.
TDateTime IncMonth(TDateTime value, int months = 1);
