#pragma once

#include "platform/core/ScriptedPromptService.h"
#include "reportwriter/core/kzwReport.h"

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
