#pragma once

// Merging a duplicate member record (the source) into the correct one (the destination), without
// widgets: the two table lists checked against the catalogue, the moves, the web accounts, the
// merge notes and the removal of the source, all in one transaction.

#include "platform/core/TDateTime.h"

#include <QString>
#include <QStringList>

#include <functional>

class TSQLConnection;

namespace members {

/// Texts of the member merge, byte for byte.
namespace membermerge_messages {
inline const QString SCaption = QStringLiteral("Merge member records");
inline const QString SNotSelected = QStringLiteral("Not Selected");
inline const QString SSameRecord =
    QStringLiteral("Source and Destination cannot be the same record");
inline const QString SConfirm =
    QStringLiteral("You are about to merge two member records. This cannot be undone. Continue?");
inline const QString SProgressCaption = QStringLiteral("Merging records");
inline const QString SMergingTable = QStringLiteral("Merging Detail Table ");
inline const QString SCreatingNotes = QStringLiteral("Creating Notes");
inline const QString SComplete = QStringLiteral("Merge is complete");
inline const QString SNoteTypeCode = QStringLiteral("SYS");
/// The merge note: source ID, SNoteMiddle, destination ID, ".".
inline const QString SNoteStart = QStringLiteral("Duplicate record for ");
inline const QString SNoteMiddle = QStringLiteral(" was merged into corrected record ");
/// Added to the note for each row that could not move and was removed.
inline const QString SRemovedRows =
    QStringLiteral(" Rows of the duplicate that could not be moved and were removed:");
} // namespace membermerge_messages

/// Statements of the member merge. Keys are parameters; table names come from the lists below,
/// checked against the catalogue and quoted.
namespace membermerge_sql {
inline const QString STableExists =
    QStringLiteral("Select Count(*) from RDB$RELATIONS\nwhere RDB$Relation_Name=:TableName\n"
                   "and RDB$VIEW_BLR is null");
/// The listed table keeps rows by member.
inline const QString SHasMemberKey = QStringLiteral(
    "Select Count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME=:TableName and "
    "RDB$FIELD_NAME='MEMBER_TABLE_ID'");
inline const QString SInactivate = QStringLiteral(
    "Update Member\nSet Inactive_Record='T'\nWhere Member_Table_ID=:Member_Table_ID");
inline const QString SDeleteMember =
    QStringLiteral("Delete from Member \nwhere Member_Table_ID=:Member_Table_ID");
inline const QString SDeleteChargeStatus =
    QStringLiteral("Delete from Member_Charge_Status\nWhere Member_Table_ID=:Member_Table_ID");
inline const QString SWebUsers = QStringLiteral(
    " select wu.WEB_USER_NAME, WU.WEB_USER_PASSWORD, WU.MEMBER_TABLE_ID from web_user wu where "
    "wu.MEMBER_TABLE_ID = :DMTID or wu.MEMBER_TABLE_ID = :SMTID");
inline const QString SMoveWebUser = QStringLiteral(
    "UPDATE WEB_USER SET \nMEMBER_TABLE_ID = :MTID\nWHERE WEB_USER_NAME = :CORRECT_WEB_USER_NAME");
inline const QString SLatestSession =
    QStringLiteral("select first 1 wsh.* from WEB_SESSION_HISTORY wsh where wsh.WEB_USER_NAME = "
                   ":web_user_name order by login_time desc");
inline const QString SDeleteWebUser =
    QStringLiteral("delete from web_user wu where  wu.WEB_USER_NAME = :WEB_USER_NAME");
inline const QString SMoveSessions =
    QStringLiteral("UPDATE WEB_SESSION_HISTORY SET \nWEB_USER_NAME = :Correct_Web_User\n"
                   "WHERE  upper(WEB_USER_NAME) = upper(:Incorrect_Web_User)");
inline const QString SInsertNote = QStringLiteral(
    "INSERT INTO MEMBER_NOTE (NOTE_TABLE_ID, MEMBER_TABLE_ID, NOTE_DATE, NOTE_TYPE_CODE, NOTE, "
    "PRIORITY, HOT, STAFF_CODE) VALUES (:NOTE_TABLE_ID, :MEMBER_TABLE_ID, :NOTE_DATE, "
    ":NOTE_TYPE_CODE, :NOTE, :PRIORITY, :HOT, :STAFF_CODE)");
inline const QString SWebUserTable = QStringLiteral("WEB_USER");
inline const QString SSessionTable = QStringLiteral("WEB_SESSION_HISTORY");
} // namespace membermerge_sql

/// True when the database has a table (not a view) of that name, compared in capitals.
bool IsMergeTable(TSQLConnection &Connection, const QString &TableName);

/// The detail tables (moved row by row) of the base merge and those the edition appends.
const QStringList &BaseDetailTables();
const QStringList &EditionDetailTables();
/// The tables with their own keys (moved by one UPDATE each), base and edition.
const QStringList &BaseRandomKeyTables();
const QStringList &EditionRandomKeyTables();

/// The entries of `Tables` that the database has as tables with a MEMBER_TABLE_ID column (a
/// same-named table of another kind holds nothing of the member), in their order, repeats kept.
QStringList ExistingTables(TSQLConnection &Connection, const QStringList &Tables);

/// One row of the source that could not move: its table and its key values.
struct TMergeRemovedRow
{
    QString Table;
    QString Key;
};

/// What a merge needs besides the two members.
struct TMemberMergeRequest
{
    int SourceMemberTableID = 0;
    int DestinationMemberTableID = 0;
    QString SourceMemberID;
    QString DestinationMemberID;
    /// Already filtered by ExistingTables.
    QStringList RandomKeyDetailTableList;
    QStringList DetailTableList;
    QString NoteTypeCode = membermerge_messages::SNoteTypeCode;
    bool DoNoteOnSource = true;
    bool DoNoteOnDestination = true;
    /// Delete the source; otherwise it is made inactive (and gets its note).
    bool DeleteSource = true;
    QString StaffCode;
    TDateTime Now;
};

/// What a merge did.
struct TMemberMergeResult
{
    /// Rows moved per table, in the order processed ("WEB_USER" counts accounts re-pointed).
    QList<QPair<QString, int>> Moved;
    QList<TMergeRemovedRow> Removed;
    /// The web account that now belongs to the destination, if any.
    QString KeptWebUser;
    QStringList DiscardedWebUsers;
    QString Note;
};

/// Hooks and progress of a merge. Every slot may stay empty.
struct TMemberMergeHooks
{
    /// Before each step: the progress position reached and the caption; false cancels the
    /// merge (nothing is kept).
    std::function<bool(int Position, const QString &Caption)> Progress;
    std::function<void(const QString &TableName)> BeforeProcessTable;
    std::function<void(const QString &TableName)> AfterProcessTable;
    /// After the notes, before the source goes.
    std::function<void()> DoAdditionalProcessing;
};

/// Removes the source's charge-status rows (the edition's additional step), when the database
/// has the table.
void DeleteChargeStatus(TSQLConnection &Connection, int SourceMemberTableID);

/// The progress maximum: both lists and three more steps.
int MergeProgressMax(const TMemberMergeRequest &Request);

/// The merge note: "Duplicate record for " + source ID + " was merged into corrected record " +
/// destination ID + "."; the rows that could not move follow, each as table and key.
QString MergeNoteText(const QString &SourceMemberID, const QString &DestinationMemberID,
                      const QList<TMergeRemovedRow> &Removed);

/// Merges the source into the destination in one transaction on `Connection`: the random-key
/// tables by one UPDATE each, the detail tables row by row (a row whose key the destination
/// already holds, such as a report code both have, is removed and named in the note), the web
/// accounts, the notes, the hooks' additional step and the source (deleted or made inactive).
/// Commits only when everything went through; any error or a cancel rolls everything back and
/// raises (a cancel raises EAbort after the message SCancelled).
TMemberMergeResult MergeMembers(TSQLConnection &Connection, const TMemberMergeRequest &Request,
                                const TMemberMergeHooks &Hooks = {});

} // namespace members
