#pragma once

// The general utility unit's routines over query text and datasets: bracketed user prompts in a
// stored query replaced by what the user answers, key lists from ticked or chosen rows, the SQL
// IN list of chosen codes, select fields, currency fields with a display format, and the retry
// helpers that save a dataset or a writer row and log what failed.

#include "framework/core/GenutilSql.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/DataSet.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QObject;
class TzbvSQLWriterDataset;

/// Messages of these routines, byte for byte.
namespace genutil_params_messages {
inline const QString SQueryCanceled = QStringLiteral("Query canceled");
inline const QString SRequiredInformation = QStringLiteral("Required information");
inline const QString SSameAsLast = QStringLiteral("[Same As Last user parameter]");
inline const QString SListFromDatasetInactive =
    QStringLiteral("GetListFromDataset requires an active dataset.");
/// "KeyField "<name>" not found."
QString KeyFieldNotFound(const QString &fieldName);
/// "SelectField "<name>" not found."
QString SelectFieldNotFound(const QString &fieldName);
inline const QString SProblemUpdating = QStringLiteral("Problem updating information in ");
inline const QString SSpecificError = QStringLiteral("Specific Error: ");
inline const QString SPostingError = QStringLiteral("Posting error: ");
inline const QString SProblemSaving = QStringLiteral(" - Problem saving information to ");
inline const QString SProblemWritingDebug =
    QStringLiteral("Problem writing debug information to filepath: ");
} // namespace genutil_params_messages

/// The general utility unit's routines; the namespace keeps them apart from same-named
/// routines of the data layer.
namespace Genutil {

// ---------------------------------------------------------------- prompted parameters

/// Asks for a date: caption, prompt, in-out date. False when cancelled.
using TDatePromptHandler =
    std::function<bool(const QString &Caption, const QString &Prompt, TDateTime &Date)>;
/// Installs the date dialog (an empty handler restores the default, which asks through the
/// prompt service for the date as text in the short date format).
void SetDatePromptHandler(TDatePromptHandler handler);

/// Replaces every bracketed prompt of the query text with the user's answer written as a quoted
/// SQL string (apostrophes doubled). "[Prompt=default]" offers a default; a default holding
/// "DATE" or "MONTH" with an optional signed count makes a date prompt (days from today, or month
/// ends from this month's end); "[Same As Last user parameter]" repeats the previous answer. A
/// cancelled prompt raises EAbort "Query canceled" and nothing is returned. A "[" without a "]"
/// after it ends the replacement; the rest stays as it is. What an answer contains is never
/// read as a further prompt.
QString ReplaceUserSQLParameters(const QString &InputText);

/// The statement text with each prompt replaced by a parameter (":USER_PARAM_1", ...) and the
/// answers as their values: text prompts give text, date prompts dates.
struct TUserSQLParameters
{
    QString SQL;
    TSQLParamValues Params;
};
TUserSQLParameters ReplaceUserSQLParametersWithParams(const QString &InputText);

// ---------------------------------------------------------------- key lists

/// The strings each quoted (apostrophes doubled), joined by ",".
QString MakeQuotedList(const QStringList &Strings);
/// The key field over the rows whose Boolean select field is true, separated by `Delimiter`, each
/// quoted unless `NoQuotes`; the dataset ends on its first row.
QString GetListFromDataset(TDataSet *Dataset, const QString &SelectField, const QString &KeyField,
                           bool NoQuotes = false, QChar Delimiter = u',');
/// The key field over the rows of the bookmarks, in their order, separated by ","; the dataset
/// stays on the last of them.
QString GetListFromBookmarks(TDataSet *Dataset, const std::vector<TBookmark> &Bookmarks,
                             const QString &KeyField, bool NoQuotes = false);
/// Sets the Boolean select field of every row; the dataset ends on its first row.
void SetSelectField(TDataSet *Dataset, const QString &SelectField, bool Selected);

/// "(" + the codes quoted (apostrophes doubled) and separated by "," + ")"; "()" for none.
QString SqlInListOf(const QStringList &Codes);
/// Adds "<key> IN  <list>" to the dataset's filter (joined with " AND " to a filter it has);
/// the list "()" changes nothing.
void AddInListToFilter(const QString &InList, const QString &KeyField, TDataSet *Dataset);

/// Names of the currency BCD fields owned by `Component` that carry a display format, each
/// followed by a carriage return.
QString GetBadFormatCurrencyFields(QObject *Component);

// ---------------------------------------------------------------- retry helpers

/// Up to five attempts to bring the dataset to browse mode (posting a pending edit). The error of
/// the last failed attempt is in `ErrorMessage`.
bool TryUpdatingDataset(TDataSet *Dataset, QString &ErrorMessage);
/// Posts the dataset, asking Retry or Cancel after each failure; a final failure is logged.
bool TryPostingChanges(TDataSet *Dataset, const QString &TableName,
                       const QString &CustomErrorMessage, const QString &UserName,
                       const QString &LogFile, bool ShowExceptionMessage);
/// Runs `Update` (a writer's update) until it succeeds: three silent attempts, then the user is
/// asked whether to retry. A refused update after three attempts is reported, logged and ends in
/// a silent abort; an error the user does not retry is logged and propagates.
void TryUpdating(const std::function<bool()> &Update, const QString &TableName,
                 const QString &ErrorDetail, const QString &UserName, const QString &LogFile);
void TryUpdating(TzbvSQLWriterDataset *SQLWriterDataset, const QString &TableName,
                 const QString &ErrorDetail, const QString &UserName, const QString &LogFile);
/// Appends one line "<date time> User <user>,  <text>" to the file (created when missing).
void LogActivity(const QString &UserName, const QString &FilePath, const QString &ActivityText);

} // namespace Genutil
