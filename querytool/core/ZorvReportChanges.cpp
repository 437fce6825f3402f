/*
 * Edits the query of a loaded report through small calls, and turns stored query files into SQL
 * text or JSON rows. Most edits take the report's first step, look a value up by its alias and
 * change that value in place, so they take effect when the SQL is next built. The join and
 * procedure edits address a step and an item by index instead and answer false when either is
 * absent. Lookups that may fail quietly run under WithoutErrors, while the others first set the
 * step's ShowError so that a wrong alias is raised to the caller. The file functions share one
 * sequence: load into the caller's query, build or execute, then reset DisplayParams on the way
 * out.
 */
#include "querytool/core/ZorvReportChanges.h"

#include "framework/core/GenutilParams.h"
#include "platform/core/Exception.h"
#include "platform/dataset/DataSetJson.h"
#include "querytool/core/ZorvViewerFiles.h"
#include "querytool/core/kqbBriskQuery.h"
#include "querytool/core/kqbQuery.h"
#include "querytool/core/kqbUtil.h"

#include <utility>

TkqbFilterOper QueryFilterOperator(TOldZorvOperator ZorvOperator)
{
    switch (ZorvOperator) {
    case kzwIsEqual:
        return kqbFilterEqual;
    case kzwIsGT:
        return kqbFilterGT;
    case kzwISGE:
        return kqbFilterGE;
    case kzwIsLT:
        return kqbFilterLT;
    case kzwIsLE:
        return kqbFilterLE;
    case kzwIsLike:
        return kqbFilterLike;
    case kzwIsBetween:
        return kqbFilterBetween;
    case kzwIsNotEqual:
        return kqbFilterNotEqual;
    case kzwIsNotLike:
        return kqbFilterNotLike;
    case kzwIsNotBetween:
        return kqbFilterNotBetween;
    case kzwIsContaining:
        return kqbFilterContaining;
    case kzwIsNotContaining:
        return kqbFilterNotContaining;
    case kzwFilterSimilarTo:
        return kqbFilterSimilarTo;
    case kzwFilterNotSimilarTo:
        return kqbFilterNotSimilarTo;
    case kzwFilterStartingWith:
        return kqbFilterStartingWith;
    case kzwFilterNotStartingWith:
        return kqbFilterNotStartingWith;
    case kzwFilterCustom:
        return kqbFilterCustom;
    case kzwFilterDistinctFrom:
        return kqbFilterDistinctFrom;
    case kzwFilterNotDistinctFrom:
        return kqbFilterNotDistinctFrom;
    }
    // Reached only by a number that matches no enumerator, such as a cast integer; it is then
    // treated as a test for equality.
    return kqbFilterEqual;
}

namespace {

/// Step 0 of the report (made when the report has none yet).
TkqbQuery &firstStep(TkqbBriskQuery &Report)
{
    // Because a missing step is added here, even a call that only looks up an alias leaves a step
    // behind in an empty report.
    TkqbQuery *step = Report.GetQueries(0);
    return step ? *step : *Report.AddQuery(QStringLiteral("Step 1"));
}

/// The value of that alias; raises the step's error when there is none.
TkqbQueryValue &valueOf(TkqbBriskQuery &Report, const QString &Alias)
{
    TkqbQuery &step = firstStep(Report);
    // The lookup has to raise for an unknown alias, since its index is used at once without a
    // check. ShowError stays true afterwards.
    step.ShowError = true;
    return *step.GetValues(step.GetValueAliasIndex(Alias));
}

/// The index of the alias, -1 when there is none (nothing raised).
int quietValueIndex(TkqbQuery &Step, const QString &Alias)
{
    return WithoutErrors(Step, [&] { return Step.GetValueAliasIndex(Alias); });
}

} // namespace

bool SetZorvaanFilter(TkqbBriskQuery &Report, const QString &TargetField, int FilterNum,
                      TOldZorvOperator ZorvOperator, const QStringList &ZorvValueArray,
                      const QString &ZorvFilterString, bool UseExplicitFilterNumber)
{
    TkqbQueryValue &value = valueOf(Report, TargetField);
    const TkqbFilterOper oper = QueryFilterOperator(ZorvOperator);
    // A ready-made filter string wins over the values and is neither cut nor given a closing bar.
    QString filterText = ZorvFilterString;
    if (filterText.isEmpty()) {
        // The values go in as they are: the statement writer quotes each one once.
        for (const QString &item : ZorvValueArray) {
            // Empty items are skipped so that they add no bare bar: "A", "" and "B" become "A|B|".
            // A 300-character item contributes its first 255 characters and a bar. If every item
            // is empty, the filter is still set, with empty text.
            const QString cut = item.left(zorvviewer::MaxFilterValueLength);
            if (!cut.isEmpty())
                filterText += cut + u'|';
        }
    }
    if (UseExplicitFilterNumber) {
        value.AddFilter(FilterNum, oper, filterText, false);
    } else if (value.GetFilterCount() < FilterNum) {
        value.AddFilter(1, oper, filterText, false);
    } else {
        // FilterNum counts from 1 and the index from 0, so with three filters FilterNum 2 changes
        // the one at index 1. With only one filter, FilterNum 2 takes the branch above and adds a
        // filter in row 1.
        TkqbQueryFilter *filter = value.GetFilters(FilterNum - 1);
        // The filter reused may be one marked as deleted, and without this the new text would be
        // set on a filter that still counts as deleted.
        filter->IsDeleted = false;
        filter->SetFilter(filterText);
        filter->SetOperator(oper);
    }
    return true;
}

bool SetZorvaanFilter(TkqbBriskQuery &Report, const QString &TargetField, int FilterNum,
                      TOldZorvOperator ZorvOperator, const QString &ZorvValue,
                      const QString &ZorvFilterString, bool UseExplicitFilterNumber)
{
    // Wrapping the value in a list selects the list overload, so a single value "X" is cut and
    // closed in the same way and becomes "X|".
    return SetZorvaanFilter(Report, TargetField, FilterNum, ZorvOperator, QStringList{ZorvValue},
                            ZorvFilterString, UseExplicitFilterNumber);
}

bool DeleteZorvaanFilter(TkqbBriskQuery &Report, const QString &TargetField)
{
    valueOf(Report, TargetField).DeleteFilters();
    return true;
}

void DeleteAllFiltersInReport(TkqbBriskQuery &Report)
{
    TkqbQuery &step = firstStep(Report);
    // Values marked as deleted are not passed over, so they lose their filters too.
    for (TkqbQueryValue *value : std::as_const(step.fValues))
        value->DeleteFilters();
}

bool SetZorvaanSort(TkqbBriskQuery &Report, const QString &SortField, TkqbSort SortType)
{
    valueOf(Report, SortField).SetSort(SortType);
    return true;
}

bool SetZorvaanFieldFormat(TkqbBriskQuery &Report, const QString &FieldName,
                           const QString &FormatString)
{
    valueOf(Report, FieldName).SetFormat(FormatString);
    return true;
}

bool SetZorvaanFieldPosition(TkqbBriskQuery &Report, const QString &TargetField, int NewPosition)
{
    TkqbQueryValue &target = valueOf(Report, TargetField);
    // Read before anything moves, because the value displaced from NewPosition receives it. With
    // the target at 2 and NewPosition 5, the value at 5 goes to 2 and the target to 5; if no live
    // value is at 5, only the target moves.
    const int oldPosition = target.Position();
    for (TkqbQueryValue *other : std::as_const(firstStep(Report).fValues)) {
        if (other != &target && !other->IsDeleted && other->Position() == NewPosition) {
            other->SetPosition(oldPosition);
            break;
        }
    }
    target.SetPosition(NewPosition);
    return true;
}

bool AddZorvaanField(TkqbBriskQuery &Report, const QString &TableName,
                     const QString &NewFieldExpression, const QString &NewFieldAlias,
                     bool SkipIfAlreadyPresent)
{
    TkqbQuery &step = firstStep(Report);
    // The quiet lookup lets a missing alias mean "add it" instead of raising an error.
    if (SkipIfAlreadyPresent && quietValueIndex(step, NewFieldAlias) >= 0)
        return true;
    step.ShowError = true;
    return step.AddValue(TableName, NewFieldExpression, NewFieldAlias) >= 0;
}

bool SetZorvaanExpression(TkqbBriskQuery &Report, const QString &TargetField,
                          const QString &Expression, bool SkipIfAlreadyPresent)
{
    TkqbQuery &step = firstStep(Report);
    const int index = quietValueIndex(step, TargetField);
    step.ShowError = true;
    if (index < 0)
        return step.AddValue(QString(), Expression, TargetField) >= 0;
    // An existing alias gives false here, whereas AddZorvaanField answers true in the same case.
    if (SkipIfAlreadyPresent)
        return false;
    TkqbQueryValue *value = step.GetValues(index);
    // The new expression stands on its own, as in the adding branch above, which also passes no
    // table.
    value->SetTableAlias(QString());
    value->SetExpression(Expression);
    return true;
}

bool SetZorvanAddedJoinCondition(TkqbBriskQuery &Report, const QString &NewJoinCondition,
                                 int QueryNumber, int JoinNumber)
{
    TkqbQuery *step = Report.GetQueries(QueryNumber);
    // The null test must come first, as the index check uses the step. Unlike firstStep, this adds
    // no step when QueryNumber finds none.
    if (!step || !WithoutErrors(*step, [&] { return step->IsJoinIndex(JoinNumber); }))
        return false;
    step->GetJoins(JoinNumber)->SetAddedJoinCondition(NewJoinCondition);
    return true;
}

bool SetZorvanStoredProcParams(TkqbBriskQuery &Report, const QString &ParamStr, int TableNumber,
                               int QueryNumber)
{
    TkqbQuery *step = Report.GetQueries(QueryNumber);
    if (!step || !WithoutErrors(*step, [&] { return step->IsTableIndex(TableNumber); }))
        return false;
    step->GetTables(TableNumber)->SetParameterList(ParamStr);
    return true;
}

namespace {

/// Loads the query file into `Query` with the run-time questions as AskForParams says, and
/// puts DisplayParams back afterwards. A name that would leave the query folder is refused.
bool loadQueryFile(TkqbBriskQuery &Query, const QString &QueryFolder, const QString &QueryFileName,
                   bool AskForParams)
{
    const QString file = zorvviewer::QueryFilePath(QueryFolder, QueryFileName);
    // An empty path means the name was refused. This raises before the query is touched, while a
    // failed load only returns false.
    if (file.isEmpty())
        throw Exception(zorvviewer::SReportFileStart + QueryFileName +
                        zorvviewer::SQueryNotFoundEnd);
    Query.DisplayParams = AskForParams;
    return Query.LoadFromFile(file);
}

// Sets DisplayParams to true on every way out of the scope, exceptions included, whatever it was
// before. It holds a reference, so the query must outlive it.
struct DisplayParamsBack
{
    TkqbBriskQuery &query;
    ~DisplayParamsBack() { query.DisplayParams = true; }
};

} // namespace

QString GetSQLFromQueryFile(TkqbBriskQuery &Query, const QString &QueryFolder,
                            const QString &QueryFileName, bool AskForParams)
{
    // Declared before the load so that it also covers the build and an exception from either.
    const DisplayParamsBack back{Query};
    if (!loadQueryFile(Query, QueryFolder, QueryFileName, AskForParams) ||
        !TkqbBriskQuery::BuildSQL(Query))
        return QString();
    return Query.fSQL.join(u'\n');
}

QString GetSQLFromQueryFields(TkqbBriskQuery &Query, const QString &QueryFolder,
                              const QString &QueryText, const QString &QueryFile, bool AskForParams)
{
    // The file takes precedence when both are filled in. AskForParams affects only this branch;
    // the text branch replaces its user parameters regardless of it.
    if (!QueryFile.trimmed().isEmpty())
        return GetSQLFromQueryFile(Query, QueryFolder, QueryFile.trimmed(), AskForParams);
    if (!QueryText.trimmed().isEmpty())
        return Genutil::ReplaceUserSQLParameters(QueryText);
    return QString();
}

QString GetJSONFromQueryFile(TkqbBriskQuery &Query, const QString &QueryFolder,
                             const QString &QueryFileName, bool AskForParams)
{
    const DisplayParamsBack back{Query};
    // The order matters: the query runs only after a successful load, and the result set is tested
    // before it is dereferenced below.
    if (!loadQueryFile(Query, QueryFolder, QueryFileName, AskForParams) ||
        !Query.Execute(QString()) || !Query.ResultDataSet())
        return QString();
    return DataSetRowsToJson(*Query.ResultDataSet());
}
