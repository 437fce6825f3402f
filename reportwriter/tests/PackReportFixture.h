#pragma once

// Report-pack reports that tests write for themselves: a data view and a few texts, saved as
// the report writer saves a report.

#include "platform/core/Exception.h"
#include "reportwriter/core/kzwObjects.h"
#include "reportwriter/core/kzwReport.h"
#include "reportwriter/kzwReportPack.h"

#include <QStringList>

namespace reportpack::testing {

/// Writes a report to `file`: the statement (lines split at "\n", none: no data view) with its
/// parameters ("NAME=integer", ...), and one text line per entry of `texts` ([FIELD] names a
/// column). With `perRow` the texts print once for every row (the detail band), otherwise once
/// at the top of the report (the report header).
inline void writePackReport(const QString &file, const QString &sql, const QStringList &params,
                            const QStringList &texts, bool perRow = false)
{
    TkzwPackReport report;
    report.NewTemplate();
    TkzwReport &r = *report.Report();
    if (!sql.isEmpty())
        r.DataViewSQL = sql.split(u'\n');
    r.DataViewParams = params;
    // The default bands below the top margin: report header (150 pixels high), page header
    // (100), detail (100), ... A row's texts stand side by side.
    const int margin = r.GetSections(0)->Position - 150;
    for (int i = 0; i < texts.size(); ++i)
        r.AddLabel(QStringLiteral("Text%1").arg(i + 1), texts.at(i), perRow ? 24 + 240 * i : 24,
                   margin + (perRow ? 260 : 10 + 22 * i), 20, perRow ? 230 : 700);
    report.SaveToFile(file);
}

} // namespace reportpack::testing
