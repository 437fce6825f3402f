#pragma once

// The directory of outside contacts without widgets: the shown name of an entry, the summary the
// merge dialog shows of a chosen entry, and the merge of a duplicate entry into the correct one.

#include <QString>

#include <functional>

class TSQLConnection;

namespace organisation {

/// Texts of the directory window and its merge dialog, byte for byte.
namespace directory_messages {
inline const QString SCaption = QStringLiteral("Directory");
inline const QString SMergeCaption = QStringLiteral("Directory Merge");
inline const QString SNotSelected = QStringLiteral("Not Selected");
inline const QString SSameRecord =
    QStringLiteral("Source and Destination cannot be the same record");
inline const QString SConfirmMerge = QStringLiteral(
    "You are about to merge two directory records. This cannot be undone. Continue?");
inline const QString SMissingSearchField =
    QStringLiteral("Missing correct search field information.");
inline const QString SSearchCaption = QStringLiteral("Directory Search");
inline const QString SNoteQuestion = QStringLiteral("Enter note text:");
inline const QString SNoteCaption = QStringLiteral("Create note(s)?");
} // namespace directory_messages

/// LAST_NAME; ", " and FIRST_NAME when the last name is not empty; then " (" LISTING_DESCRIPTION
/// ")" and " (" ORGANIZATION ")" for those that are not empty.
QString DirectoryDisplayName(const QString &LastName, const QString &FirstName,
                             const QString &ListingDescription, const QString &Organization);

/// The merge dialog's summary of an entry: ORGANIZATION, a line break, then ADDRESS_1 and
/// ADDRESS_2 joined by a blank and trimmed, ", ", CITY, a blank and STATE.
QString DirectoryMergeSummary(const QString &Organization, const QString &Address1,
                              const QString &Address2, const QString &City, const QString &State);

/// Hooks of a merge, for progress and for tests.
struct DirectoryMergeHooks
{
    /// Runs after each table's rows moved, with the table's name.
    std::function<void(const QString &Table)> AfterTable;
};

/// Moves every task, contact, code, document and note of entry `Source` to `Destination` and
/// deletes the source, all in one transaction: a failure anywhere leaves both entries as they
/// were. A code both entries hold stays once, with the destination. Documents move only where
/// the database has the documents table. Raises for equal keys and for a missing entry.
void MergeDirectoryEntries(TSQLConnection &Connection, int Source, int Destination,
                           const DirectoryMergeHooks &Hooks = {});

} // namespace organisation
