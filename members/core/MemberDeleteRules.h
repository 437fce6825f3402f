#pragma once

// What the member delete dialog decides without widgets: the counts of what depends on a member,
// the texts that explain them, whether Delete may be offered, the typed confirmation, and the
// removal of the member's own dependent rows when the member form deletes the record.

#include <QString>
#include <QStringList>

class TSQLConnection;

namespace members {

/// Texts of the member delete dialog, byte for byte.
namespace memberdelete_messages {
inline const QString SCaption = QStringLiteral("Delete Member Record");
inline const QString SStatusGroup = QStringLiteral("Record Status:");
inline const QString SOptionsGroup = QStringLiteral("Options:");
inline const QString SInactiveBtn = QStringLiteral("Make Record Inactive");
inline const QString SDeleteBtn = QStringLiteral("Delete Record");
inline const QString SCloseBtn = QStringLiteral("Do Nothing");
inline const QString SCloseLabel = QStringLiteral("Cancel this dialog and return to member form.");
inline const QString SConfirmCaption = QStringLiteral("Delete Confirmation");
inline const QString SConfirmPrompt =
    QStringLiteral("Type YES to confirm deletion of this record:");
inline const QString SConfirmWord = QStringLiteral("YES");
inline const QString STryAgain =
    QStringLiteral("To confirm deletion, try again and type YES (all caps) or Cancel.");
inline const QString SDefaultGrievanceCaption = QStringLiteral("Grievances");
inline const QString SSpecialTransactionCode = QStringLiteral("CN");

inline const QString STransPrefix = QStringLiteral("Transactions: ");
inline const QString STransSome = QStringLiteral(
    "non-deletable history transactions exist for this member. This member record cannot be "
    "deleted. ");
inline const QString STransNone = QStringLiteral(
    "No non-deletable transactions have been entered for this member. This member record can be "
    "deleted. ");
inline const QString SClosedBatches =
    QStringLiteral(" of these transactions are in closed batches. ");
inline const QString SAllOpenBatches =
    QStringLiteral("All transactions are in open batches. If appropriate, you can delete these "
                   "transactions and try again. ");
inline const QString SNotesPrefix = QStringLiteral("Notes: ");
inline const QString SNotesSome = QStringLiteral("notes exist for this member. ");
inline const QString SNotesNone = QStringLiteral("No notes exist for this member. ");
inline const QString SApprenticePrefix = QStringLiteral("Apprentice: ");
inline const QString SApprenticeSome =
    QStringLiteral("apprentice record(s) exists for this member. ");
inline const QString SApprenticeNone =
    QStringLiteral("No apprentice record exists for this member. ");
inline const QString SClassesPrefix = QStringLiteral("Classes: ");
inline const QString SClassesSome = QStringLiteral("class records exist for this member. ");
inline const QString SClassesNone = QStringLiteral("No class records exist for this member. ");
inline const QString SRegPrefix = QStringLiteral("Registrations: ");
inline const QString SRegSome =
    QStringLiteral("active registration record(s) exists for this member. ");
inline const QString SRegNone =
    QStringLiteral("No active registration record exists for this member. ");
inline const QString SInactivePrefix = QStringLiteral("Inactive Status: ");
inline const QString SInactiveSome = QStringLiteral(
    "Member record is Inactive. It can already be excluded from searches and reports. ");
inline const QString SInactiveNone = QStringLiteral("Member record is Active. ");
inline const QString SAlreadyInactive = QStringLiteral("(Member record is already inactive.) ");
inline const QString SMakeInactive =
    QStringLiteral("Make the record inactive to keep the data with the capability to exclude it "
                   "from searches and reports. ");
inline const QString SDeleteAllowed =
    QStringLiteral("Delete member record and all notes and detail information.");
/// Followed by the grievance caption in lower case and SDeleteRefusedEnd.
inline const QString SDeleteRefused =
    QStringLiteral("(Member record has existing transactions or ");
inline const QString SDeleteRefusedEnd = QStringLiteral(" and cannot be deleted.) ");
} // namespace memberdelete_messages

/// Statements of the member delete dialog; each takes the member's key as Member_Table_ID.
namespace memberdelete_sql {
inline const QString STransactions = QStringLiteral(
    "Select Count(*) from Member_Transaction\nWhere Member_Table_ID=:Member_Table_ID");
inline const QString SClosedTransactions = QStringLiteral(
    "Select Count(*) from Member_Transaction MT\nLeft Outer Join Transaction_Batch B\n"
    "On B.Transaction_Batch_Table_ID=MT.Transaction_Batch_Table_ID\n"
    "Where Member_Table_ID=:Member_Table_ID\nand B.Reconciled='T'");
/// %1: the special activity codes as a quoted list.
inline const QString SSpecialTransactions =
    QStringLiteral("Select Count(*) from Member_Transaction T Where "
                   "(T.Member_Table_ID=:Member_Table_ID)  and (T.Activity_Code not in (%1))");
inline const QString SSpecialClosedTransactions = QStringLiteral(
    "Select Count(*) from Member_Transaction MT Left Outer Join Transaction_Batch B On "
    "B.Transaction_Batch_Table_ID=MT.Transaction_Batch_Table_ID Where "
    "Member_Table_ID=:Member_Table_ID and B.Reconciled='T' and (MT.Activity_Code not in (%1))");
inline const QString SNotes =
    QStringLiteral("Select Count(*) from Member_Note\nWhere Member_Table_ID=:Member_Table_ID");
inline const QString SGrievances = QStringLiteral(
    "Select Count(*) from Grievance\nWhere Main_Grievant_Member_Table_ID=:Member_Table_ID");
inline const QString SClasses =
    QStringLiteral("Select Count(*) from Member_Class\nWhere Member_Table_ID=:Member_Table_ID");
inline const QString SApprentice =
    QStringLiteral("Select Count(*) from Student\nWhere Member_Table_ID=:Member_Table_ID");
inline const QString SRegistrations =
    QStringLiteral("Select Count(*) from Job_Referral_Registration\n"
                   "Where Member_Table_ID=:Member_Table_ID and Active_Registration = 'T'");
} // namespace memberdelete_sql

/// What decides the counting and the texts.
struct TMemberDeleteSettings
{
    /// Transactions whose activity code is in SpecialTransactionList do not count.
    bool AllowDeleteWithTransactions = false;
    QStringList SpecialTransactionList;
    bool AllowDeleteWithGrievances = false;
    QString GrievanceCaption = memberdelete_messages::SDefaultGrievanceCaption;
};

/// One count: its value, and the error that kept it from being counted (empty when counted or
/// when the table does not exist in this database, which counts as none).
struct TMemberDeleteCount
{
    int Value = 0;
    QString Error;
    bool failed() const { return !Error.isEmpty(); }
};

struct TMemberDeleteCounts
{
    TMemberDeleteCount Transactions, ClosedTransactions, Notes, Grievances, Classes, Apprentice,
        Registrations;
    /// True when any count failed for another reason than a missing table.
    bool anyFailed() const;
};

/// The texts of the dialog's labels and the state of its two action buttons.
struct TMemberDeleteView
{
    QString TransLabel, NotesLabel, InactiveLabel, GrievancesLabel, ApprenticeLabel, ClassesLabel,
        RegLabel, InactiveOptionLabel, DeleteOptionLabel;
    bool InactiveEnabled = false;
    bool DeleteEnabled = false;
};

/// The two transaction statements: with AllowDeleteWithTransactions and a special list, the forms
/// that leave the listed activity codes out.
QString TransactionCountSQL(const TMemberDeleteSettings &Settings);
QString ClosedTransactionCountSQL(const TMemberDeleteSettings &Settings);

/// Runs one count statement for the member on the named database. A table this database lacks
/// counts as 0; any other failure (lost connection, missing right) comes back as the error.
TMemberDeleteCount CountMemberRows(const QString &SQL, int MemberTableID,
                                   const QString &DatabaseName);
/// Every count of the dialog for the member.
TMemberDeleteCounts CountMemberDependents(int MemberTableID, const TMemberDeleteSettings &Settings,
                                          const QString &DatabaseName);

/// A number as the dialog shows it: thousands separated by commas, no decimals.
QString FormatDeleteCount(int Count);
/// The labels and button states for the counts. A count that failed shows its prefix and the
/// error, and keeps Delete disabled.
TMemberDeleteView MemberDeleteView(const TMemberDeleteCounts &Counts, bool Inactive,
                                   const TMemberDeleteSettings &Settings);

/// Only the word YES in capitals confirms a delete.
bool IsDeleteConfirmed(const QString &Answer);

/// Tables holding rows that belong to one member only and that the engine does not remove
/// with the member row, in the order they are cleared.
const QStringList &MemberDependentTables();

/// Removes the member's rows from MemberDependentTables() (each table only when this database
/// has it, and MEMBER_TRANSACTION only for `SpecialTransactionCodes`) in the transaction open on
/// `Connection`, so that deleting the member row afterwards leaves nothing behind. Raises the
/// engine's error; the caller's transaction then undoes the whole delete.
void DeleteMemberDependents(TSQLConnection &Connection, int MemberTableID,
                            const QStringList &SpecialTransactionCodes);

} // namespace members
