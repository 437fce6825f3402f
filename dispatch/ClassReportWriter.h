#pragma once

// The class reports' runs (dispatch/core/ClassReportLayout) as one report-writer report.

#include "dispatch/core/ClassReportLayout.h"
#include "reportwriter/core/kzwReport.h"

#include <memory>

/// A report built from the class report's runs, with the rows it reads.
struct TClassReportRun
{
    std::unique_ptr<reportwriter::MemoryRows> Rows;
    std::unique_ptr<TkzwReport> Report;
};

/// Builds the report: every run starts a page (a group on the run), the page header carries the
/// run's header items and repeats on each page, and the detail band prints one line per member.
/// Items that differ between runs read their texts from the rows.
TClassReportRun BuildClassReport(const QList<dispatch::education::ReportPage> &Pages,
                                 const dispatch::education::ReportRows &Rows);
