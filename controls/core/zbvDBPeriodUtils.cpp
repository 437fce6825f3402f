/*
 * Converts between dates and period texts by mapping the local kinds onto the period model and
 * leaving the work to its functions. Kinds without period texts reach the model as ::ptNone.
 * Reading adds its own treatment of empty text, of an untouched template and of error messages.
 */
#include "controls/core/zbvDBPeriodUtils.h"

namespace zbvDBPeriodUtils {

namespace {

/// The period model's kind for the kinds that have period texts; ::ptNone for the rest.
::TzbvPeriodType modelKind(TzbvPeriodType periodType)
{
    switch (periodType) {
    case ptMonthly:
        return ::ptMonthly;
    case ptQuarterly:
        return ::ptQuarterly;
    case ptYearly:
        return ::ptYearly;
    case ptWeekly:
        return ::ptWeekly;
    case ptBiWeekly:
        return ::ptBiWeekly;
    case ptSemiMonthly:
        return ::ptSemiMonthly;
    case ptCount:
        return ::ptCount;
    case ptFiscalYearly:
        return ::ptFiscalYearly;
    case ptNone:
    case ptToday:
    case ptConstant:
    case ptCumulative:
        break;
    }
    return ::ptNone;
}

} // namespace

QString InvalidFormat(const QString &text, const QString &templateText)
{
    return QStringLiteral("Invalid format:") + text + QStringLiteral(". Should be of the form:") +
           templateText;
}

QString DefaultPeriodString(TzbvPeriodType periodType)
{
    // The monthly template is fixed here; the other kinds take theirs from the model.
    if (periodType == ptMonthly)
        return QStringLiteral("MM/YYYY");
    return ::DefaultPeriodString(modelKind(periodType));
}

QString DateToPeriod(TDateTime date, TzbvPeriodType periodType)
{
    return ::DateToPeriod(date, modelKind(periodType));
}

TDateTime PeriodToDate(const QString &period, TzbvPeriodType periodType)
{
    if (period.isEmpty())
        return 0.0;
    if (periodType == ptCount)
        throw Exception(period_messages::SCountFromPeriod);
    const QString templateText = DefaultPeriodString(periodType);
    // A text that is still the bare template, such as "mm/yyyy" for a monthly period, counts as
    // not filled in and gives 0.0 like an empty one.
    if (period.toUpper() == templateText)
        return 0.0;
    try {
        return period_detail::ReadPeriodText(period, modelKind(periodType));
    } catch (const EzbvPeriodException &) {
        // Keeps its own message; other Exceptions are reworded below to show the expected
        // template.
        throw;
    } catch (const Exception &) {
        throw Exception(InvalidFormat(period, templateText));
    }
}

TDateTime ForcePeriod(TDateTime date, TzbvPeriodType periodType)
{
    // What the period text does not carry is lost on the way, so dates with the same text give the
    // same result.
    return PeriodToDate(DateToPeriod(date, periodType), periodType);
}

} // namespace zbvDBPeriodUtils
