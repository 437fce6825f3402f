# Sources of this group: append to DUES_CORE_SOURCES (widget-free) and DUES_SOURCES (widgets).
# Quarterly dues, balance adjustments, termination, the year-end adjustment file, the check-off
# clean-up and the tax statements.
list(APPEND DUES_CORE_SOURCES
    yearend/core/YearEndRules.cpp
)
list(APPEND DUES_SOURCES
    yearend/BatchChargesForm.cpp
    yearend/BalanceAdjustment.cpp
    yearend/TerminationProcessing.cpp
    yearend/ImportYearEndAdjustments.cpp
    yearend/DCOCleanup.cpp
    yearend/TaxSummary.cpp
    yearend/TaxForm.cpp
    yearend/YearEndReports.cpp
    yearend/YearEndInstall.cpp
)
