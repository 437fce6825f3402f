#pragma once

// The grievance summary's list statement: the select with the next deadline, its type and the
// next hearing, and the WHERE clause the filters make. Every filter value travels as a bound
// parameter (:P1, :P2, ...), so quotes in a value are plain characters and dates keep their type.

#include "platform/fb/Value.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace organisation {

/// The summary's filter values; empty texts, unset dates and zero numbers do not filter.
struct GrievanceSummaryFilter
{
    QString Status;
    QString Rep1;
    QString Rep2;
    QString Category;
    QString Contract;
    QString Outcome;
    QString Article;
    QString Section;
    QString Employer;
    QString Worksite;
    QString Building;
    QDate ViolationFrom;
    QDate ViolationTo;
    QDate FilingFrom;
    QDate FilingTo;
    QString Keywords;
    bool InProblem = false;
    bool InViolation = false;
    bool InRemedy = false;
    bool InOutcome = false;
    bool InNotes = false;
    int GrievantMemberId = 0;
    int StewardMemberId = 0;
    int CurrentStep = 0;
    int DeadlineDays = 0;
    QString StepDescription;
    QString Type;
    int HearingDays = 0;
    QString DeadlineType;
    /// "ANY": clauses joined with OR instead of AND.
    bool MatchAny = false;
};

/// A statement fragment with its parameters in order of their names :P1, :P2, ...
struct SqlWithParams
{
    QString Sql;
    std::vector<fb::Value> Params;
    /// The name of parameter `index` (0-based).
    static QString ParamName(int index);
    /// The text with every :Pn replaced by '?' (for a statement bound by position).
    QString positional() const;
};

/// The words of a keyword text: upper-cased, split at commas and blanks, double quotes grouping.
QStringList KeywordWords(const QString &keywords);

/// The condition of the keyword text on one field (appended to `out`): words joined by AND, or by
/// OR when one word is OR; "-word" must not occur; "=word" must stand as a whole word.
void AppendKeywordCondition(SqlWithParams &out, const QString &field, const QString &keywords);

/// The WHERE clause (with the leading " Where ", empty when nothing filters) for the filters;
/// `today` is the day "in N days" counts from.
SqlWithParams BuildSummaryWhere(const GrievanceSummaryFilter &filter, const QDate &today);

/// The list's select, without WHERE and ORDER BY.
QString SummarySelectSql();
/// The list's order.
QString SummaryOrderSql();

} // namespace organisation
