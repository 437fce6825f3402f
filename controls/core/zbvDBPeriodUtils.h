#pragma once

// The smaller set of period conversions used by the online-form import. Same meanings as the
// period model, on its own list of kinds (no season or half-year kind; today, constant and
// cumulative kinds have no period text).

#include "controls/core/zbvPeriods.h"

namespace zbvDBPeriodUtils {

enum TzbvPeriodType {
    ptMonthly,
    ptQuarterly,
    ptYearly,
    ptWeekly,
    ptBiWeekly,
    ptSemiMonthly,
    ptCount,
    ptNone,
    ptFiscalYearly,
    ptToday,
    ptConstant,
    ptCumulative
};

/// The exception class of this unit, passed on unchanged by PeriodToDate.
using EzbvPeriodException = ::EzbvPeriodException;

/// "Invalid format:<text>. Should be of the form:<template>"
QString InvalidFormat(const QString &text, const QString &templateText);

QString DefaultPeriodString(TzbvPeriodType periodType);
QString DateToPeriod(TDateTime date, TzbvPeriodType periodType);
TDateTime PeriodToDate(const QString &period, TzbvPeriodType periodType);
TDateTime ForcePeriod(TDateTime date, TzbvPeriodType periodType);

} // namespace zbvDBPeriodUtils
