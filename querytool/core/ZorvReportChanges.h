#pragma once

// What the program's screens change in a loaded stored report's query before it runs: filters,
// sort, formats, positions and columns of its first query step, join and procedure parameters
// (the texts and pictures of its layout objects are the report writer's ZorvReportObjects). Also
// query files (or query text kept in a record) turned into SQL text or JSON rows. The report
// wizard's methods of the same names call these.

#include "querytool/core/kqbTypes.h"

#include <QString>
#include <QStringList>

class TkqbBriskQuery;

/// The filter operators callers name, each standing for one query filter operator.
enum TOldZorvOperator {
    kzwIsEqual,
    kzwIsGT,
    kzwISGE,
    kzwIsLT,
    kzwIsLE,
    kzwIsLike,
    kzwIsBetween,
    kzwIsNotEqual,
    kzwIsNotLike,
    kzwIsNotBetween,
    kzwIsContaining,
    kzwIsNotContaining,
    kzwFilterSimilarTo,
    kzwFilterNotSimilarTo,
    kzwFilterStartingWith,
    kzwFilterNotStartingWith,
    kzwFilterCustom,
    kzwFilterDistinctFrom,
    kzwFilterNotDistinctFrom
};

/// The query filter operator a caller's operator stands for.
TkqbFilterOper QueryFilterOperator(TOldZorvOperator ZorvOperator);

namespace zorvviewer {
/// Longest filter value taken; longer values are cut.
inline constexpr int MaxFilterValueLength = 255;
} // namespace zorvviewer

// Each of these works on step 0 of `Report` and finds a value by its alias, ignoring case; an
// alias that does not exist raises EkqbError "Error: Value Alias [x] does not exist" unless said
// otherwise.

/// Sets the value's filter: the values, each cut to 255 characters and kept as they are (the
/// statement writer quotes them), each followed by "|", or ZorvFilterString as it stands when
/// it is not empty. With UseExplicitFilterNumber the filter goes to criteria row FilterNum;
/// otherwise a value with fewer than FilterNum filters gets one in row 1, and one with enough
/// has its filter number FilterNum (from 1) revived with the text and operator.
bool SetZorvaanFilter(TkqbBriskQuery &Report, const QString &TargetField, int FilterNum,
                      TOldZorvOperator ZorvOperator, const QStringList &ZorvValueArray,
                      const QString &ZorvFilterString, bool UseExplicitFilterNumber);
bool SetZorvaanFilter(TkqbBriskQuery &Report, const QString &TargetField, int FilterNum,
                      TOldZorvOperator ZorvOperator, const QString &ZorvValue,
                      const QString &ZorvFilterString, bool UseExplicitFilterNumber);
/// Deletes every filter of the value.
bool DeleteZorvaanFilter(TkqbBriskQuery &Report, const QString &TargetField);
void DeleteAllFiltersInReport(TkqbBriskQuery &Report);
bool SetZorvaanSort(TkqbBriskQuery &Report, const QString &SortField, TkqbSort SortType);
bool SetZorvaanFieldFormat(TkqbBriskQuery &Report, const QString &FieldName,
                           const QString &FormatString);
/// The (first) value at NewPosition takes the target's old position, the target NewPosition.
bool SetZorvaanFieldPosition(TkqbBriskQuery &Report, const QString &TargetField, int NewPosition);
/// Adds a column of a table; with SkipIfAlreadyPresent an existing alias adds nothing (true).
bool AddZorvaanField(TkqbBriskQuery &Report, const QString &TableName,
                     const QString &NewFieldExpression, const QString &NewFieldAlias,
                     bool SkipIfAlreadyPresent);
/// Adds a free expression under the alias, or replaces the value's expression (its table alias
/// cleared); false for an existing alias with SkipIfAlreadyPresent.
bool SetZorvaanExpression(TkqbBriskQuery &Report, const QString &TargetField,
                          const QString &Expression, bool SkipIfAlreadyPresent);
/// The added condition of join JoinNumber of step QueryNumber; false when either is missing.
bool SetZorvanAddedJoinCondition(TkqbBriskQuery &Report, const QString &NewJoinCondition,
                                 int QueryNumber, int JoinNumber);
/// The parameter list of table TableNumber (a stored procedure) of step QueryNumber; false when
/// either is missing.
bool SetZorvanStoredProcParams(TkqbBriskQuery &Report, const QString &ParamStr, int TableNumber,
                               int QueryNumber);

/// The SQL of a query file, one line per line break: the name is read as QueryFilePath says
/// (refused names raise Exception), loaded into `Query` and built with the run-time questions
/// asked when AskForParams. Empty when the query could not be loaded or built (after the tool's
/// message).
QString GetSQLFromQueryFile(TkqbBriskQuery &Query, const QString &QueryFolder,
                            const QString &QueryFileName, bool AskForParams);
/// The query file's SQL when QueryFile is not blank, else QueryText with its user parameters
/// answered when it is not blank, else empty.
QString GetSQLFromQueryFields(TkqbBriskQuery &Query, const QString &QueryFolder,
                              const QString &QueryText, const QString &QueryFile,
                              bool AskForParams);
/// The rows of the query file's result as the JSON instances text ("[ {...} , {...} ]"); the
/// query runs as every stored query does (only a SELECT, read-only). Empty when it did not run.
QString GetJSONFromQueryFile(TkqbBriskQuery &Query, const QString &QueryFolder,
                             const QString &QueryFileName, bool AskForParams);
