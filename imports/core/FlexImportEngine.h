#pragma once

// Member updates from a delimited text file laid out by a stored import layout
// (IMPORT_SPECIFICATION and its detail rows): a check pass that collects the rejected lines, then
// an update pass that changes each found member's columns and records every change in the hidden
// audit trail. Widget-free: the window gathers the choices, answers the questions and shows the
// outcome.

#include "members/core/MemberDuesServices.h"

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IGovIdService;
struct TTextFileEncoding;
class TSQLConnection;

/// Messages of the flexible import, byte for byte.
namespace fleximport_messages {
inline const QString SCaption = QStringLiteral("Flexible File Import");
inline const QString SNoDefinition = QStringLiteral("Cannot find Import definition");
inline const QString SFileInUse =
    QStringLiteral("File may be in use.  Please try again after closing file");
inline const QString SRecordsProcessed = QStringLiteral(" records processed");
inline const QString SNoMemberIdValue = QStringLiteral("No Member ID value");
inline const QString SBlankMemberId = QStringLiteral("Blank Member ID value");
inline const QString SNotValidMemberId = QStringLiteral("Not valid Member ID value");
inline const QString SNoMatchingMemberId = QStringLiteral("No matching Member ID value");
inline const QString SActiveMember =
    QStringLiteral("Active member: update of type and/or status not allowed");
inline const QString SInvalidFieldPosition = QStringLiteral("Invalid Field Position for Field ");
inline const QString SCannotActivate = QStringLiteral("Cannot change Member Status to A/Active");
inline const QString SRecordsRejected = QStringLiteral(" records will be rejected.  These records "
                                                       "have been saved to ");
inline const QString SErrorFileAt = QStringLiteral("an error file : ");
inline const QString SContinue = QStringLiteral(".  Continue?");
inline const QString SViewErrorFile = QStringLiteral("View error file now?");
inline const QString SHeaderError = QStringLiteral("Error");
/// Refusals of a layout before any line is read.
inline const QString SNoMemberIdColumn =
    QStringLiteral("The import definition has no MEMBER_ID column.");
inline const QString SUnknownTarget =
    QStringLiteral("The import definition names a field that is not a member column: ");
/// Prefix of an update-pass error: the 1-based line number follows.
inline const QString SLine = QStringLiteral("Line ");
/// Closing words of a run the user cancelled; %1 is the last line read, %2 the file's lines.
inline const QString SCancelledAfter =
    QStringLiteral("Cancelled after line %1 of %2: the lines after it were not imported.");
/// The check pass was cancelled: the update pass never started.
inline const QString SCheckCancelled =
    QStringLiteral("Cancelled while checking the file: no member was changed.");
/// %1 lines, %2 the file that holds them.
inline const QString SFailedLinesSaved =
    QStringLiteral("%1 lines could not be imported. They have been saved with their reasons to %2");
} // namespace fleximport_messages

/// Statement texts of the flexible import.
namespace fleximport_sql {
inline const QString SLayouts =
    QStringLiteral("Select *\nfrom IMPORT_SPECIFICATION\norder by import_name");
inline const QString SLayout = QStringLiteral(
    "select IMPORT_NAME, SKIP_LINE_COUNT, DELIMITOR, ALLOW_NEW_MEMBER, DEFAULT_EMPLOYER_CODE, "
    "DEFAULT_LOCAL_CODE from IMPORT_SPECIFICATION where IMPORT_NAME = ?");
inline const QString SDetails = QStringLiteral(
    "select FIELD_POSITION, TARGET_FIELD_NAME from IMPORT_SPECIFICATION_DETAIL where "
    "IMPORT_NAME = ? order by TARGET_FIELD_NAME");
inline const QString SMemberColumns = QStringLiteral(
    "select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'MEMBER'");
/// The member look-up; its last line is chosen by PrepareMemberQuery.
inline const QStringList SMemberLookUp = {
    QStringLiteral("Select M.Last_Name_MIXED, m.first_name_MIXED, M.NAME_SUFFIX_MIXED, "
                   "m.Job_Class_Code,      "),
    QStringLiteral("      M.Member_Table_ID,M.MI,M.Member_ID,M.MEMBER_STATUS_CODE,M.LOCAL_CODE,"
                   "M.MEMBER_TYPE_CODE,M.CARD_NUMBER,      "),
    QStringLiteral("      M.EMPLOYER_CODE, M.CREDIT_BALANCE"),
    QStringLiteral("FROM MEMBER M"),
    QStringLiteral("Where M.Member_ID = ?"),
};
inline const QString SWhereEncrypted = QStringLiteral("Where M.E_Member_ID = ?");
inline const QString SWhereMemberId = QStringLiteral("Where M.Member_ID = ?");
inline const QString SWhereTableId = QStringLiteral("Where M.Member_TABLE_ID = ?");
inline const QString SWhereCardNumber = QStringLiteral("Where M.CARD_NUMBER = ?");
inline const QString SJobApplicantExists =
    QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'JOB_APPLICANT'");
inline const QString SInsertJobApplicant = QStringLiteral(
    "insert into JOB_APPLICANT (MEMBER_TABLE_ID, REFERRAL_STATUS_CODE) values (?, 'UNEMPLOYED')");
inline const QString SInsertMemberOther =
    QStringLiteral("insert into MEMBER_OTHER (MEMBER_TABLE_ID) values (?)");
inline const QString SInsertMemberUnion =
    QStringLiteral("insert into MEMBER_UNION (MEMBER_TABLE_ID) values (?)");
inline const QString SNextMemberKey =
    QStringLiteral("select gen_id(MEMBER_TABLE_ID, 1) from RDB$DATABASE");
inline const QString SMemberKeyTaken =
    QStringLiteral("select 1 from MEMBER where MEMBER_TABLE_ID = ?");
} // namespace fleximport_sql

/// The target names the layout editor offers.
const QStringList &FlexImportTargetNames();

/// One stored import layout with its detail rows (ordered by TARGET_FIELD_NAME).
struct TFlexImportLayout
{
    struct Detail
    {
        int FieldPosition = 0;
        QString TargetFieldName;
    };

    QString ImportName;
    int SkipLineCount = 0;
    QChar Delimiter = QLatin1Char(',');
    bool AllowNewMember = false;
    QString DefaultEmployerCode;
    QString DefaultLocalCode;
    std::vector<Detail> Details;

    /// FIELD_POSITION of the detail row for `targetName` (any case); -1 when there is none.
    int GetPosOf(const QString &targetName) const;
    /// Whether the file may change type or status (then active members of the local are kept).
    bool Protected() const;
};

/// The layout names, in name order.
QStringList FlexImportNames(TSQLConnection &connection);
/// Reads the layout `name`. Raises "Cannot find Import definition" when there is none,
/// and refuses one without a MEMBER_ID column or with a target that is neither a special name
/// nor a MEMBER column (such a name would otherwise reach statement text).
TFlexImportLayout LoadFlexImportLayout(TSQLConnection &connection, const QString &name);

/// What the import needs of the site and the session.
struct TFlexImportSite
{
    /// The main window's local number: its active members keep their type and status.
    QString LocalNumber;
    /// The site keeps identification numbers encrypted in E_MEMBER_ID (masked in MEMBER_ID).
    bool EncryptedSSN = false;
    /// Encrypts numbers on encrypted sites (not owned; required there).
    IGovIdService *GovId = nullptr;
    /// CREATED_BY of new members.
    QString UserName;
};

/// The outcome of the check pass.
struct TFlexCheckResult
{
    /// Header lines (with the delimiter and "Error") and rejected lines (with the reason).
    QStringList Rejects;
    /// Rejected lines, headers not counted.
    int BadCount = 0;
    /// Lines whose member the update pass will create (layouts that allow new members).
    int ToCreate = 0;
    /// The progress callback stopped the pass: the result covers the lines before it only.
    bool Cancelled = false;
};

/// The outcome of the update pass.
struct TFlexUpdateResult
{
    int Processed = 0;
    /// Members created (layouts that allow new members).
    int Created = 0;
    /// "Line N: reason" for each line whose changes were undone; never holds an ID.
    QStringList Errors;
    /// The failing lines as they stand in the file, each followed by the delimiter and its
    /// reason, after the header lines (with the delimiter and "Error"); empty when none failed.
    QStringList FailedLines;
    /// The progress callback stopped the pass before line LastLine + 1: every line up to
    /// LastLine is written whole or not at all, none after it was read.
    bool Cancelled = false;
    /// The last line (1-based) the pass handled.
    int LastLine = 0;
    /// The file's lines.
    int Lines = 0;
};

/// Told of each line (1-based) out of the file's lines; answers false to stop the pass.
using TFlexProgress = std::function<bool(int Line, int Lines)>;

/// One run of an import layout over the lines of one file, on `connection` (the main
/// database's update connection, which the hidden audit joins). The update pass works in
/// chunks of ChunkLines lines, each one transaction (joined when the caller has one open);
/// each line, and each member created, is a savepoint inside it, so a failing line leaves
/// nothing behind and the others stand. Statements are prepared once per chunk (the
/// connection keeps them for its transaction) and members are looked up a chunk at a time. A
/// run may work on a thread other than its creator's, one thread at a time, while nothing else
/// uses the connection.
class TFlexImportRun
{
public:
    TFlexImportRun(TSQLConnection &connection, TFlexImportLayout layout, TFlexImportSite site,
                   members::MemberDuesServices audit);
    ~TFlexImportRun();
    TFlexImportRun(const TFlexImportRun &) = delete;
    TFlexImportRun &operator=(const TFlexImportRun &) = delete;

    /// Lines per transaction of the update pass, and per look-up of the check pass.
    int ChunkLines = 500;

    /// Always "MEMBER_ID".
    QString IDFieldName = QStringLiteral("MEMBER_ID");

    TFlexCheckResult CheckPass(const QStringList &lines, const TFlexProgress &progress = {});
    TFlexUpdateResult UpdatePass(const QStringList &lines, const TFlexProgress &progress = {});

    /// Chooses the look-up's last line for the key column (MEMBER_ID, MEMBER_TABLE_ID or
    /// CARD_NUMBER; MEMBER_ID becomes E_MEMBER_ID on encrypted sites).
    void PrepareMemberQuery(const QString &idFieldName);
    /// Finds the member by its formatted number, creating it first when the layout
    /// allows. A blank number finds nothing.
    bool GetMemberRecord(const QString &id, const QString &fullName, int &memberTableId,
                         const QString &mi, const QString &firstName, const QString &lastName);
    /// Inserts a member (status "Z") and its side rows, as one unit; false when nothing was made.
    /// The new MEMBER_TABLE_ID goes to `memberTableId` when given.
    bool CreateMember(const QString &id, const QString &fullName, const QString &mi,
                      const QString &firstName, const QString &lastName,
                      int *memberTableId = nullptr);

    /// "123456789" -> "123-45-6789"; short numbers of 7 or more characters gain leading zeros.
    static QString FormatMemberId(const QString &raw);
    /// The first free "<base>_Error[_n].<ext>" beside the import file.
    static QString ErrorFileName(const QString &importFile);

    /// The member found by the last look-up.
    struct Found
    {
        int MemberTableId = 0;
        QString StatusCode;
        QString LocalCode;
    };

private:
    struct NameFields
    {
        QString Full, Last, First, MI;
    };
    /// A member found by a chunk's look-up, with the stored values of the columns the line may
    /// change (as the engine gives them as text; null is empty).
    struct MemberRow
    {
        Found Member;
        QHash<QString, QString> Old;
    };
    /// Looks the numbers up in batches; an absent number found no member.
    QHash<QString, MemberRow> lookUpMany(const QStringList &ids, bool withColumns);
    /// Reads the stored values of a member again (after a write of its own).
    void reread(MemberRow &row);
    /// The number as the look-up column holds it, made comparable with what the engine returns.
    QString keyOf(const QString &id) const;
    NameFields nameFields(const QStringList &fields) const;
    /// A member is made only for a full name with a comma or a last name.
    static bool canCreate(const NameFields &names);
    std::optional<Found> lookUp(const QString &id);
    bool insertMember(const QString &id, const QString &last, const QString &first,
                      const QString &middle, int *memberTableId);
    bool isOwnActive(const Found &member) const;
    /// Writes the default when the line gives the column no value; true when it wrote.
    bool SetDefaultValue(int memberTableId, const QStringList &fields, const QString &column,
                         const QString &defaultValue);
    /// Applies the line: every changed column in one statement, each change told to the audit.
    /// Returns an error text (never holding an ID) or an empty one; `wrote` tells whether a
    /// statement changed the member.
    QString ProcessDetailRecords(MemberRow &member, const QStringList &fields, bool &wrote);
    QStringList split(const QString &line) const;

    TSQLConnection &m_connection;
    TFlexImportLayout m_layout;
    TFlexImportSite m_site;
    members::MemberDuesServices m_audit;
    QString m_lookUpWhere = fleximport_sql::SWhereMemberId;
    QString m_lookUpParam = QStringLiteral("MEMBER_ID");
    /// The column the look-up compares with (MEMBER_ID, E_MEMBER_ID, MEMBER_TABLE_ID or
    /// CARD_NUMBER).
    QString m_lookUpColumn = QStringLiteral("MEMBER_ID");
    /// The member columns the update pass reads before it writes, in layout order.
    QStringList m_columns;
    std::optional<Found> m_lastFound;
    /// Whether the database has the job applicant table (asked once per run).
    std::optional<bool> m_hasJobApplicant;
};

/// Reads the import file's lines through the shared text-file reader (byte-order mark, else
/// UTF-8, else Windows-1252 when the file plausibly is; LF, CR LF or CR line ends); the encoding
/// it was read in goes to `used` when given. Raises "File may be in use.  Please try again after
/// closing file" when it cannot be opened, and the reader's refusal, naming the first line that
/// is not UTF-8, for a file that is neither UTF-8 nor Windows-1252.
QStringList ReadFlexImportFile(const QString &fileName, TTextFileEncoding *used = nullptr);
/// Writes the reject lines to the free error-file name and returns it. Raises the file-in-use
/// message when it cannot be written.
QString WriteFlexErrorFile(const QString &importFile, const QStringList &rejects);
/// The closing message of an update pass: the records processed, the cancel, the encoding the
/// file was read in (`readAs`), and where the failing lines were saved (`failedFile`, empty
/// when none failed).
QString FlexImportOutcome(const TFlexUpdateResult &result, const QString &readAs,
                          const QString &failedFile);
