/*
 * Works out how a period field reacts to text, limits and keys, without touching the field itself.
 * Date kinds are turned into a date with PeriodToDate, compared or moved there, and written back
 * with DateToPeriod; ptCount is handled as a plain integer. KeyActionOf only describes the
 * outcome: a number of steps, a replacement text, nothing, or a default KeyAction that leaves the
 * key to be typed. StepText does the moving.
 */
#include "controls/core/zbvPeriodSpinRules.h"

#include "platform/core/SysUtils.h"

namespace period_spin {

using namespace period_spin_messages;

bool IsDateKind(TzbvPeriodType kind)
{
    return kind != ptCount && kind != ptNone;
}

// In these masks # is a digit, square brackets hold an optional part and braces list alternatives,
// so "#[#]/P#/####" takes 3/P1/2024 as well as 12/P1/2024.
QString PictureMaskOf(TzbvPeriodType kind)
{
    switch (kind) {
    case ptMonthly:
        return QStringLiteral("{{{2,3,4,5,6,7,8,9},0#}/,1{/,0/,1/,2/}}####");
    case ptQuarterly:
        return QStringLiteral("Q#/####");
    case ptQuarterSeason:
        return QStringLiteral("{WINTER,S{PRING,UMMER},FALL}/####");
    case ptYearly:
        return QStringLiteral("####");
    case ptFiscalYearly:
        return QStringLiteral("#[#]/####-####");
    case ptWeekly:
    case ptBiWeekly:
        return QStringLiteral("#[#]/#[#]/####");
    case ptSemiMonthly:
        return QStringLiteral("#[#]/P#/####");
    case ptCount:
        return QStringLiteral("*#");
    case ptBiAnnual:
        return QStringLiteral("{1st HALF/####,2nd HALF/####}");
    case ptNone:
        break;
    }
    return QString();
}

QString CheckValue(const QString &value, TzbvPeriodType kind, const QString &minValue,
                   const QString &maxValue)
{
    if (value.isEmpty())
        return value;
    if (kind == ptCount) {
        // The maximum is tested last and wins if the bounds cross. With limits 1 and 12, 15
        // becomes 12, while a value in range keeps its text.
        QString result = value;
        if (!minValue.isEmpty() && StrToInt(result) < StrToInt(minValue))
            result = minValue;
        if (!maxValue.isEmpty() && StrToInt(result) > StrToInt(maxValue))
            result = maxValue;
        return result;
    }
    // The round trip brings the text to its standard form first. Limits are compared as dates
    // because text order is not time order: "10/2024" sorts before "2/2024".
    QString result = DateToPeriod(PeriodToDate(value, kind), kind);
    if (!minValue.isEmpty() &&
        PeriodToDate(minValue, kind).value() > PeriodToDate(result, kind).value())
        result = minValue;
    if (!maxValue.isEmpty() &&
        !(PeriodToDate(maxValue, kind).value() >= PeriodToDate(result, kind).value()))
        result = maxValue;
    return result;
}

QString CheckBound(const QString &value, TzbvPeriodType kind, const QString &otherBound, bool isMax)
{
    if (value.isEmpty())
        return value;
    const QString &message = isMax ? SMaxBelowMin : SMinAboveMax;
    if (kind == ptCount) {
        if (!otherBound.isEmpty()) {
            const int v = StrToInt(value);
            const int other = StrToInt(otherBound);
            if (isMax ? v < other : v > other)
                throw EzbvPeriodException(message);
        }
        return value;
    }
    const TDateTime end = PeriodToDate(value, kind);
    // Equal bounds are accepted, leaving a range of one period; an empty other bound sets no
    // limit.
    if (!otherBound.isEmpty()) {
        const TDateTime other = PeriodToDate(otherBound, kind);
        if (isMax ? !(end.value() >= other.value()) : !(end.value() <= other.value()))
            throw EzbvPeriodException(message);
    }
    return DateToPeriod(end, kind);
}

QString StepText(const QString &text, TzbvPeriodType kind, int count, TDateTime today)
{
    // Only the sign of count matters here: "5" with -3 gives 4, 0 counts as up, and unreadable
    // text starts from 0.
    if (kind == ptCount)
        return QString::number(StrToIntDef(text, 0) + (count >= 0 ? 1 : -1));
    if (kind == ptNone)
        return text;
    const TDateTime start = text.isEmpty() ? today : PeriodToDate(text, kind);
    return DateToPeriod(AddPeriod(start, kind, count, true), kind);
}

namespace {

KeyAction steps(int count)
{
    KeyAction action;
    action.kind = KeyAction::Steps;
    action.steps = count;
    return action;
}

KeyAction nothing()
{
    KeyAction action;
    action.kind = KeyAction::Nothing;
    return action;
}

/// Steps from the shown period to `target`, or to `further` when already there.
KeyAction jump(const QString &shown, TzbvPeriodType kind,
               TDateTime (*target)(const QString &, TzbvPeriodType),
               TDateTime (*further)(const QString &, TzbvPeriodType))
{
    const TDateTime current = PeriodToDate(shown, kind);
    TDateTime destination = target(shown, kind);
    // Already at the edge, so the same key moves on to the neighbouring month or year; otherwise
    // repeated presses would stay put.
    if (destination.value() == current.value())
        destination = further(shown, kind);
    return steps(PeriodCount(current, destination, kind));
}

/// The fiscal year moved by one month: the year now ends a month earlier or later.
KeyAction fiscalMonth(const QString &shown, int months)
{
    // A replacement text, not steps: a step of this kind is a whole year, and here only the year's
    // end moves, by a month.
    KeyAction action;
    action.kind = KeyAction::Text;
    const TDateTime end = PeriodToDate(shown, ptFiscalYearly);
    action.text = DateToPeriod(AddPeriod(end, ptMonthly, months, true), ptFiscalYearly);
    return action;
}

} // namespace

KeyAction KeyActionOf(QChar key, const QString &text, TzbvPeriodType kind, TDateTime today)
{
    const QChar upper = key.toUpper();
    if (key == u'+')
        return steps(1);
    // In a fiscal year "7/2023" has 6 characters, so a minus is typed; the full "7/2023-2024" has
    // 11, so it steps back.
    if (key == u'-') {
        // The fiscal year's own separator is typed, not taken as a step.
        if (kind == ptFiscalYearly && text.size() < 9)
            return KeyAction();
        return steps(-1);
    }
    if (key == u' ') {
        if (IsDateKind(kind) && text.isEmpty()) {
            KeyAction action;
            action.kind = KeyAction::Text;
            action.text = DateToPeriod(today, kind);
            return action;
        }
        return KeyAction();
    }
    if (upper != u'M' && upper != u'H' && upper != u'Y' && upper != u'R')
        return KeyAction();
    if (upper == u'R' && kind == ptQuarterSeason)
        return KeyAction(); // the R of SPRING and SUMMER
    // A count is no date: the jump keys do nothing on it.
    if (!IsDateKind(kind))
        return nothing();
    const QString shown = text.isEmpty() ? DateToPeriod(today, kind) : text;
    // A semi-monthly period is represented by its end date, so day 15 marks the first half.
    const bool firstHalfOfMonth =
        kind == ptSemiMonthly && PeriodToDate(shown, kind).toDate().day() == 15;

    if (upper == u'M' || upper == u'H') {
        const bool down = upper == u'M';
        switch (kind) {
        case ptMonthly:
        case ptQuarterly:
        case ptQuarterSeason:
        case ptBiAnnual:
            return steps(down ? -1 : 1);
        // Follows the same rule as jump. From the first half of March, M goes back 2 to the first
        // half of February and H goes on 1; from the second half, M goes back 1 and H goes on 2 to
        // the second half of April.
        case ptSemiMonthly:
            if (down)
                return steps(firstHalfOfMonth ? -2 : -1);
            return steps(firstHalfOfMonth ? 1 : 2);
        case ptWeekly:
        case ptBiWeekly:
            return down ? jump(shown, kind, FirstPeriodOfMonth, FirstPeriodOfPreviousMonth)
                        : jump(shown, kind, LastPeriodOfMonth, LastPeriodOfNextMonth);
        case ptFiscalYearly:
            return fiscalMonth(shown, down ? -1 : 1);
        default:
            return nothing();
        }
    }
    const bool down = upper == u'Y';
    // One step is already a year for these kinds; the others need the periods counted to the first
    // or last of the year.
    if (kind == ptYearly || kind == ptFiscalYearly)
        return steps(down ? -1 : 1);
    return down ? jump(shown, kind, FirstPeriodOfYear, FirstPeriodOfPreviousYear)
                : jump(shown, kind, LastPeriodOfYear, LastPeriodOfNextYear);
}

} // namespace period_spin
