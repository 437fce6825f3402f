#pragma once

#include "platform/core/ScriptedPromptService.h"
#include "reportwriter/core/kzwReport.h"

#include <cmath>
#include <memory>

/// Shared fixtures of the report-writer tests.
namespace reportwriter::testing {

/// A report with no sections and no objects, its first query step present.
inline std::unique_ptr<TkzwReport> emptyReport()
{
    auto report = std::make_unique<TkzwReport>();
    report->AddQuery(QStringLiteral("Step 1"));
    return report;
}

/// A query value with a sort order and position, for the checks that compare the layout's
/// groups with the query.
inline TkqbQueryValue *addValue(TkzwReport &report, const QString &alias, TkqbSort sort,
                                int position)
{
    TkqbQuery *step = report.GetQueries(0);
    TkqbQueryValue *value = step->GetValues(step->AddValue(QString(), alias, alias));
    value->SetSort(sort);
    value->SetPosition(position);
    return value;
}

/// Prompts answered with OK and recorded, installed for the fixture's life.
struct ScriptedPrompts
{
    ScriptedPromptService service;
    PromptServiceScope scope{service};
};

} // namespace reportwriter::testing

namespace reportwriter::testing {

/// The upper edge of a slot's band: the position of the active slot before it, else the top
/// margin.
inline int bandTop(const TkzwReport &report, int slot)
{
    for (int before = slot - 1; before >= 0; --before) {
        if (report.GetSections(before)->IsActive)
            return report.GetSections(before)->Position;
    }
    return int(std::nearbyint(report.Page->MarginTop * 96));
}

/// Moves every active section down by the top margin, so that the first band starts there.
inline void startAtMargin(TkzwReport &report)
{
    const int margin = int(std::nearbyint(report.Page->MarginTop * 96));
    for (int slot = 0; slot < report.SectionCount(); ++slot) {
        if (report.GetSections(slot)->IsActive)
            report.GetSections(slot)->Position += margin;
    }
}

/// A label in a slot's band, `offset` pixels below the band's top.
inline TkqbLabel *addText(TkzwReport &report, int slot, const QString &caption, int offset = 0,
                          int height = 20, int width = 400)
{
    const int index = report.AddLabel(QStringLiteral("L%1").arg(report.ObjectCount()), caption, 10,
                                      bandTop(report, slot) + offset, height, width);
    return qobject_cast<TkqbLabel *>(report.GetObjects(index));
}

/// Rows of members: Status (text), Name (text), Dues (integer).
inline MemoryRows memberRows(const QVector<QVector<QVariant>> &rows)
{
    return MemoryRows({{QStringLiteral("Status"), ftString, QString(), ftUnknown},
                       {QStringLiteral("Name"), ftString, QString(), ftUnknown},
                       {QStringLiteral("Dues"), ftInteger, QString(), ftUnknown}},
                      rows);
}

} // namespace reportwriter::testing
