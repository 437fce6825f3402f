#pragma once

#include "platform/dataset/Field.h"

#include <QString>
#include <QStringList>
#include <functional>

class TDataSet;

/// One run-time question written into a filter value: its name, default answer, kind of input
/// and options.
struct TzbvParamStructure
{
    QString ParamName;
    QString ParamValue;
    QString ValueList;
    QString TableName;
    QString Field1;
    QString Field2;
    QString WhereClause;
    QString OrderByClause;
    QString ControlType;
    bool ShowAll = false;
    bool HideShowAll = false;
    QString ParamResult;
    QString FilterValue;
    bool MultipleChoices = false;

    bool operator==(const TzbvParamStructure &other) const = default;
};

/// Reads a definition string. In filter mode the text is a filter value whose name stands in
/// "[" "]" (a value without "[" before "]" is no parameter and comes back as FilterValue); in
/// parameter mode the name is the text before the first "=" and a date default is worked out.
TzbvParamStructure ParamStringToStructure(const QString &ParamString, bool FilterMode);
/// Writes a record back as a definition string.
QString ParamStructureToString(const TzbvParamStructure &ParamStructure);

/// The current row of a parameter dataset as a record (in filter mode the name gets its
/// brackets back and "FilterValue" is read).
TzbvParamStructure ParamCDSToStructure(TDataSet &cds, bool FilterMode);
/// Appends the record as a posted row ("FilterValue" only when the dataset has that field).
void ParamStructureToCDS(const TzbvParamStructure &ParamStructure, TDataSet &cds);
QString ParamCDSToString(TDataSet &cds, bool FilterMode);
void ParamStringToCDS(const QString &ParamString, TDataSet &cds, bool FilterMode);
/// Adds the fields of the prompt's dataset (and "FilterValue" when asked) to an unopened
/// dataset's definitions.
void DefineParamFields(TDataSet &cds, bool withFilterValue);

/// A comma list as lines: blanks next to commas go, other blanks stay, and a double-quoted
/// item keeps its commas.
void PutIntoStringList(const QString &InputStr, QStringList &SL);

/// A default answer with its date token ("@MONTHEND_PLUS_5", ...) worked out as a short date;
/// text without a token is returned unchanged, a failing period gives today.
QString ParseDateDefault(const QString &DefaultStr, const QString &ControlType);

/// True when the value may be used for a value of that type; otherwise shows why and gives
/// false.
bool CheckFilterValue(const QString &FilterValue, TFieldType FieldType);
/// As CheckFilterValue, but date tokens and field or literal references pass.
bool CheckFilterDefaultValue(const QString &FilterDefaultValue, TFieldType FieldType);

/// The look-up query of the current row of a parameter dataset, one entry per line.
QStringList LookupQuerySQL(TDataSet &ParamCDS);
/// Opens `sql` on `databaseName`; raises when the statement cannot run.
using TkqbLookupOpener = std::function<void(const QStringList &sql, const QString &databaseName)>;
/// Runs the look-up query of the current row; true when it opens, otherwise shows the error
/// with the statement and gives false.
bool CheckLookupQuery(const TkqbLookupOpener &query, const QString &databasename,
                      TDataSet &ParamCDS);

namespace querytool {
inline const QString SLookupQueryNotConfigured =
    QStringLiteral("The filter lookup query is not configured correctly. ");
} // namespace querytool
