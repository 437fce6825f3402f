#pragma once

// The widget-free parts of the letter merge: the record condition the letter commands hand in,
// the letter list's statement, the texts of notes and labels, the notes and label rows written
// for a merge, the e-mail helpers (merge fields to page-producer tags, invalid addresses), and a
// one-row copy of a merge row.

#include "platform/core/Exception.h"
#include "platform/dataset/Variant.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TClientDataSet;
class TField;
class TDataSet;
class TSQLConnection;

/// Texts of the merge process, byte for byte.
namespace mergeprocess_messages {
inline const QString SFormCaption = QStringLiteral("Merge Process Form");
inline const QString SCodeNotFound = QStringLiteral("Auto Letter code \"%1\" not found");
inline const QString SQueryNotSet =
    QStringLiteral("Query File or Custom Query must be set for \"%1\".");
inline const QString SQueryNotSetGroup =
    QStringLiteral("Query File or Custom Query must be set for \"%1\"");
inline const QString SIllegalSQL = QStringLiteral("Illegal SQL statement for \"%1\" . ");
inline const QString SSQLStatement = QStringLiteral("\r\rSQL Statement:\r");
inline const QString SIllegalSQLGroup =
    QStringLiteral("Illegal SQL statement in merge query for \"%1. ");
inline const QString SNoRecords =
    QStringLiteral("Merge query for \"%1\" returns no records. Edit query before printing or "
                   "editing merge letter.");
inline const QString SEmailNeedsAddress = QStringLiteral(
    "Email merge \"%1\" requires valid address field in query and in Auto Letter record.");
inline const QString SEmailNeedsAddressGroup = QStringLiteral(
    "Email merge for \"%1\" requires valid address field in query and in Auto Letter record.");
inline const QString SBulkNeedsAddress =
    QStringLiteral("Bulk Email for \"%1\" requires valid address field in query and in "
                   "Communications/Auto Letter record.");
inline const QString SSourceBlank = QStringLiteral("Letter Source File cannot be blank");
inline const QString SSourceBlankCode =
    QStringLiteral("Letter Source File for \"%1\" cannot be blank");
inline const QString SNotesNeedMemberKey =
    QStringLiteral("Merge query for \"%1\" must include Member_Table_ID field  when using Create "
                   "Notes option.");
inline const QString SLabelMemberKeyMissing =
    QStringLiteral("Field Member_Table_Id not found in the merge query, please add it for "
                   "creating merge notes/labels.");
inline const QString SLabelEmployerKeyMissing =
    QStringLiteral("Field Employer_Code not found in the merge query, please add it for creating "
                   "merge notes/labels.");
inline const QString STemplateNotFound =
    QStringLiteral("Microsoft Word Template could not be found");
inline const QString SFileExists = QStringLiteral("File \"%1\" already exists");
inline const QString SInvalidAddresses =
    QStringLiteral("Some invalid email addresses were detected while sending.\r\n\r\nAn error "
                   "report has been generated containing the list of invalid recipients from the "
                   "recipient group selected on the previous step.\r\nIf additional context for "
                   "each address is needed, add additional fields to the recipient group on the "
                   "previous step.\r\n\r\nDo you wish to save the error report?");
inline const QString SEmailError =
    QStringLiteral("E-mail error: %1\r\nStatus: %2\r\nSent to address: %3\r\nRecipient Name: %4");
inline const QString SLetterSent = QStringLiteral("Letter sent: ");
inline const QString SEmailSent = QStringLiteral("Email sent: ");
inline const QString SMergeLetter = QStringLiteral("Merge Letter: ");
/// Raised before any SQL runs for a record condition that is not one of the key forms.
inline const QString SConditionRefused =
    QStringLiteral("The letter's record condition is not a key condition: %1");
inline const QString SSendFailed = QStringLiteral("The e-mail to %1 could not be sent: %2");
} // namespace mergeprocess_messages

/// The group merge query returned no rows; callers offer to edit the query.
class ENoRecordsInQuery : public Exception
{
public:
    using Exception::Exception;
};

namespace lettermerge {

/// The default address column when a letter names none.
inline const QString DefaultAddressField = QStringLiteral("Home_E_Mail");
/// The parameter that carries the record key of a condition.
inline const QString RecordKeyParam = QStringLiteral("MERGE_RECORD_KEY");

/// A record condition as the letter commands build it: a qualified key column and its value.
struct RecordCondition
{
    /// "TABLE.COLUMN" as written.
    QString Column;
    /// An integer or a text.
    Variant Value;
    bool IsEmpty() const { return Column.isEmpty(); }
};

/// Reads a condition of the forms `Table.Column = 123`, `Table.Column = 'text'` (an apostrophe
/// inside doubled) or `Table.Column = "text"` (a double quote inside doubled). An empty text
/// gives an empty condition; anything else raises SConditionRefused.
RecordCondition ParseRecordCondition(const QString &Condition);

/// The condition as SQL text with its value as the parameter RecordKeyParam.
QString RecordConditionSQL(const RecordCondition &Condition);

/// The letter list's statement over `LetterTable`: type codes as the parameters :TYPE1 (and
/// :TYPE2 when two are asked for), the merge-type line when the table has MERGE_TYPE.
QStringList LetterListSQL(const QString &LetterTable, bool TwoTypes, bool HasMergeType);

/// A name without a folder part gets `Folder` in front; a name with one stays. Both "\" and "/"
/// count as separators in stored names.
QString FullFileName(const QString &Folder, const QString &Name);
/// The folder with a trailing separator, unless it is empty.
QString WithTrailingSeparator(const QString &Folder);

/// The note of a merged letter: "Letter sent: " (or "Email sent: ") + description + ". " +
/// note text.
QString MergeNoteText(bool Email, const QString &Description, const QString &NoteText);

/// The label's postal code: ZIP, then " - " and PLUS_4 when that is not blank.
QString LabelPostalCode(const QString &Zip, const QString &Plus4);
/// The label's address block.
QString LabelAddress(const QString &Address1, const QString &Address2, const QString &City,
                     const QString &State, const QString &Zip, const QString &Plus4);

/// A note from a template: the template in upper case, every "[FIELD]" replaced by the value of
/// that field, first from `MemberFields`, then from `MergeFields` (names compared in capitals).
QString TemplateNoteText(const QString &Template,
                         const QList<QPair<QString, QString>> &MemberFields,
                         const QList<QPair<QString, QString>> &MergeFields);

/// Merge-field marks of a letter's plain text («zbv \A.NAME:FORMAT\NAME», or the word
/// processor's plain «NAME») turned into page-producer tags (<#NAME>). A « without a later » is
/// left as it stands.
QString RTFToHTML(const QString &PlainText);
/// Replaces every <#NAME> tag by the value `Lookup` gives for NAME (nothing for an unknown one).
QString ReplaceTags(const QString &Text, const std::function<QString(const QString &)> &Lookup);

/// The addresses of an address text: split at line breaks, commas and semicolons, trimmed,
/// empty pieces left out.
QStringList SplitAddresses(const QString &AddressText);
/// A row is reported when one of its addresses (";" read as ",") is among the bad ones; a text
/// without a comma is looked up whole.
bool HasBadAddress(const QString &AddressText, const QStringList &BadAddresses);

/// A client dataset with the fields of `Source` holding a copy of its current row only (blob
/// and memo fields included).
std::unique_ptr<TClientDataSet> CopyCurrentRow(TDataSet &Source);

/// The field of that name (any case), or nullptr.
TField *FindFieldAnyCase(TDataSet &DataSet, const QString &Name);

/// What a note run writes.
struct NoteRun
{
    QString LetterCode;
    QString Description;
    bool Email = false;
    QString NoteText;
    QString NoteTypeCode;
    QString StaffCode;
};

/// Writes one MEMBER_NOTE row per row of `MergeQuery` in one transaction of `Connection` (all or
/// none), keyed from the NOTE_TABLE_ID sequence. Raises SNotesNeedMemberKey before writing when
/// the query has no Member_Table_ID. The query's position comes back. Returns the notes written.
int CreateNotes(TSQLConnection &Connection, TDataSet &MergeQuery, const NoteRun &Run);

/// Whether AUTO_BILLING_TEMP_MASTER exists as a user table.
bool LabelTableExists(TSQLConnection &Connection);

/// Label rows and template notes of a merge: the rows of this connection are replaced by one per
/// merge row (members when `Members`, else employer main offices), and with a non-blank note
/// template one note per member. One transaction. Returns false (after the information box)
/// when the merge query lacks the key field, or when the label table does not exist.
bool CreateNotesMergeDocuments(TSQLConnection &Connection, TDataSet &MergeQuery, bool Members,
                               const QString &NoteTemplate, const NoteRun &Run);

} // namespace lettermerge
