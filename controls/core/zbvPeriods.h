#pragma once

// The period model of dues, charges, batches and schedules: conversions between a period's text
// (03/2024, Q1/2024, ...) and its end date, snapping, stepping and counting periods, reminder
// schedules and restriction tests. Plain routines without state; dates are TDateTime values
// (whole days since 30 Dec 1899), 0 meaning "no date".

#include "platform/core/Exception.h"
#include "platform/core/TDateTime.h"

#include <QMetaType>
#include <QString>

class TField;

/// The period kinds, in their stored order. The one-letter code is what the database keeps.
enum TzbvPeriodType {
    ptMonthly,
    ptQuarterly,
    ptQuarterSeason,
    ptYearly,
    ptFiscalYearly,
    ptWeekly,
    ptBiWeekly,
    ptSemiMonthly,
    ptCount,
    ptBiAnnual,
    ptNone
};
Q_DECLARE_METATYPE(TzbvPeriodType)

inline constexpr char ptMonthlyCode = 'M';
inline constexpr char ptQuarterlyCode = 'Q';
inline constexpr char ptQuarterSeasonCode = '4';
inline constexpr char ptYearlyCode = 'Y';
inline constexpr char ptFiscalYearlyCode = 'F';
inline constexpr char ptWeeklyCode = 'W';
inline constexpr char ptBiWeeklyCode = 'B';
inline constexpr char ptSemiMonthlyCode = 'S';
inline constexpr char ptCountCode = 'C';
inline constexpr char ptBiAnnualCode = 'H';
/// Every period code letter.
inline const QString ptCodeSet = QStringLiteral("MQ4YFWBSCH");

/// The exception of the period unit (bound errors of the period spin edit). PeriodToDate lets it
/// pass with its own message.
class EzbvPeriodException : public Exception
{
public:
    using Exception::Exception;
};

/// Messages raised by the period routines.
namespace period_messages {
inline const QString SCountToDate = QStringLiteral("Count-type cannot be converted to date");
inline const QString SCountFromPeriod =
    QStringLiteral("Count-type cannot be converted from period to date");
inline const QString SCountAsDate = QStringLiteral("Count-type cannot be used as a date");
inline const QString SFourDigitYears = QStringLiteral("Please enter only 4 digit years");
inline const QString SIncorrectFormat = QStringLiteral("Incorrect format");
inline const QString SIncorrectSeason = QStringLiteral("Incorrect seasonal quarter format.");
inline const QString SIncorrectHalf = QStringLiteral("Incorrect half year format.");
inline const QString SPeriodCountZero =
    QStringLiteral("One of the dates in a call to periodcount was 0");
inline const QString SIllegalDay =
    QStringLiteral("Illegal Day field value. Cannot calculate next date.");
inline const QString SFieldsIncomplete =
    QStringLiteral("Field parameters are incomplete. Date cannot be reset.");
inline const QString SPreviousDateRequired =
    QStringLiteral("Previos or charge thru date is required");
inline const QString SInvalidPeriodType = QStringLiteral("Invalid period type");
/// "Invalid format: <text>. Should be of the form: <template>"
QString InvalidFormat(const QString &text, const QString &templateText);
/// "Token: / not found"
QString TokenNotFound(const QString &token);
/// "zbvPeriodType String cannot be:'<text>'"
QString PeriodTypeLength(const QString &text);
/// "Invalid Periodtype: <text>"
QString InvalidPeriodTypeCode(const QString &text);
/// "Period: <date> is not of type <code>"
QString NotOfType(TDateTime date, const QString &code);
} // namespace period_messages

// ---- Conversions ------------------------------------------------------------------------------

/// The code letter; empty for ptNone.
QString PeriodTypeToStr(TzbvPeriodType periodType);
/// The kind of a code letter (either case). Raises Exception for a text that is not one letter
/// or not a code.
TzbvPeriodType StrToPeriodType(const QString &ptS);
/// The template the user sees for an empty or unreadable period ("Q1/YYYY", ...).
QString DefaultPeriodString(TzbvPeriodType periodType);
/// The text of the period containing `date`; empty for date 0 and for ptNone; raises for ptCount.
QString DateToPeriod(TDateTime date, TzbvPeriodType periodType);
/// The end date of the period the text names; 0 for an empty text or the kind's template.
/// Format errors are raised as "Invalid format: ..." with the template.
TDateTime PeriodToDate(const QString &period, TzbvPeriodType periodType);
/// The end date of the period containing `date` (through its text); 0 for date 0 and ptNone.
TDateTime ForcePeriod(TDateTime date, TzbvPeriodType periodType);
TDateTime LastDayOfPeriod(TDateTime date, TzbvPeriodType periodType);
/// The day after the end of the previous period; 0 for date 0 and for ptNone.
TDateTime FirstDayOfPeriod(TDateTime date, TzbvPeriodType periodType);
TDateTime LastDayOfMonth(TDateTime date);

// ---- Arithmetic -------------------------------------------------------------------------------

/// The end of the period `Increment` periods after (before, when negative) the period of
/// `aDate`. Without FixValue `aDate` must already be a period end.
TDateTime AddPeriod(TDateTime aDate, TzbvPeriodType PeriodType, int Increment, bool FixValue);
/// Whole periods from Date1's period to Date2's; negative when Date1 is later.
int PeriodCount(TDateTime Date1, TDateTime Date2, TzbvPeriodType periodType);
/// Whether charging `Increment` periods after `Previousdt` (or reversing them before it) stays
/// inside one period of `RestrictionPT`.
bool IsRangeWithinPeriod(TDateTime Previousdt, TzbvPeriodType periodType, int Increment,
                         TzbvPeriodType RestrictionPT);
/// The largest quantity that fits in the rest of the restriction period (negative backwards).
int GetMaxQtyWithinPeriod(TDateTime Previousdt, TzbvPeriodType periodType,
                          TzbvPeriodType RestrictionPT, bool Backwards);

// ---- Month and year jumps (from a period text) -------------------------------------------------

TDateTime FirstPeriodOfMonth(const QString &period, TzbvPeriodType periodType);
TDateTime FirstPeriodOfPreviousMonth(const QString &period, TzbvPeriodType periodType);
TDateTime FirstPeriodOfNextMonth(const QString &period, TzbvPeriodType periodType);
TDateTime FirstPeriodOfYear(const QString &period, TzbvPeriodType periodType);
TDateTime FirstPeriodOfPreviousYear(const QString &period, TzbvPeriodType periodType);
TDateTime FirstPeriodOfNextYear(const QString &period, TzbvPeriodType periodType);
TDateTime LastPeriodOfMonth(const QString &period, TzbvPeriodType periodType);
TDateTime LastPeriodOfYear(const QString &period, TzbvPeriodType periodType);
TDateTime LastPeriodOfNextMonth(const QString &period, TzbvPeriodType periodType);
TDateTime LastPeriodOfNextYear(const QString &period, TzbvPeriodType periodType);

// ---- Reminder schedules -----------------------------------------------------------------------

/// The next date of a schedule: "First" or "Last" day of the following period, or day n of it.
/// A day past the period's end is the period's last day (a 31 in February stays in February, so
/// the following run does not skip a month).
TDateTime GetNextReminderDate(TDateTime ThisDate, TzbvPeriodType periodType, const QString &Day);
/// Advances a schedule record (method "R" or "A") to its next date and posts it.
void ResetReminderDate(TField *MethodField, TField *FrequencyField, TField *DayField,
                       TField *DateField);

namespace period_detail {
/// Reads a period text that is neither empty nor the template, with the inner messages (no
/// re-wording); for the second conversion set.
TDateTime ReadPeriodText(const QString &text, TzbvPeriodType periodType);
} // namespace period_detail
