#pragma once

// The query group of the detail entry forms, without widgets: where a record's query file
// lives, which source a record uses, and the questions asked when the form closes with a query
// definition that is half one source and half the other.

#include <QString>

/// Messages and texts of the detail entry form's query group, byte for byte.
namespace detailentry_messages {
inline const QString SCustomWithoutText = QStringLiteral(
    "You have specified a custom query, but there is no query text. Close this form anyway?");
inline const QString SCustomWithFileName =
    QStringLiteral("You have specified a custom query, but there is still a file name in the Query "
                   "File field. Clear the query file field (no queries will be deleted)?");
inline const QString SMissingQueryFile =
    QStringLiteral("You have specified a query file that does not exist. Close this form anyway?");
inline const QString SFileWithQueryText =
    QStringLiteral("You have specified a query file, but there is still text in the Custom Query "
                   "Field. Delete the query text?");
inline const QString SEditCustomQuery = QStringLiteral("Edit Custom Query");
inline const QString SQueryFilter = QStringLiteral("Queries (*.kqb)|*.kqb");
inline const QString SChooseQueryFile = QStringLiteral("Choose Query File");
inline const QString SQueryToolMissing =
    QStringLiteral("The query tool is not available in this program.");
} // namespace detailentry_messages

namespace framework {

/// The two sources of a record's query, in the order of the form's radio group.
enum class QuerySource { QueryBuilder = 0, Custom = 1 };

/// True when the stored name names a folder as well as a file ("/" or "\" in it).
bool QueryNameHasFolder(const QString &StoredName);

/// The query folder as the form keeps it: empty, or ending with one separator.
QString QueryDirectoryWithSeparator(const QString &Folder);

/// The input name itself when the stored name has a folder, else the query folder plus the input
/// name.
QString FullQueryFileName(const QString &StoredName, const QString &QueryDirectory,
                          const QString &InputName);

/// True when the name is an existing file (a folder, or nothing, is no query file).
bool QueryFileExists(const QString &FullName);

/// The source a record opens with: custom when it has query text.
QuerySource QuerySourceForText(const QString &QueryText);

/// What the closing form holds in its two query fields.
struct QueryCloseState
{
    QuerySource Source = QuerySource::QueryBuilder;
    bool FileNameNull = true;
    QString FileName;
    bool QueryTextNull = true;
    QString QueryText;
    /// The full query file name exists (read only for the query-builder source).
    bool FileExists = false;
};

/// What the questions settled: close or stay (the user's Cancel), and which field to clear.
struct QueryCloseOutcome
{
    bool AllowClose = true;
    bool ClearFileName = false;
    bool ClearQueryText = false;
};

/// Asks the close questions through the prompt service (custom source: a missing text, then a
/// leftover file name; query-builder source: a missing file, then leftover text). Cancel stops the
/// close; a leftover field that holds only an empty value is cleared without asking.
QueryCloseOutcome DecideQueryClose(const QueryCloseState &State);

} // namespace framework
