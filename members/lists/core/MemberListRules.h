#pragma once

// What the member list tools decide without widgets: the messages and questions of the selection
// lists, membership cards, address export, applicants-to-members and member groups; the address
// export's lines (RFC 4180) and its ID column; the effective date of a new membership; the
// report-code filter of the group reports; and the two multi-row writes, each one transaction.

#include "platform/core/TDateTime.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace members::lists {

/// Messages of the member selection lists, byte for byte.
namespace memberselection_messages {
inline const QString SCaption = QStringLiteral("Member Selection");
inline const QString SNoMemberSelected = QStringLiteral("No member selected");
inline const QString SEntryExists =
    QStringLiteral("An entry already exists for this person on this date, continue anyway?");
inline const QString SDeleteRecord = QStringLiteral("Delete this record?");
inline const QString SOpenError = QStringLiteral("Error opening target file, possibly in use");
inline const QString SNoMatch = QStringLiteral("No Match");
inline const QString SDuplicate = QStringLiteral("Duplicate");
inline const QString SImportProblems = QStringLiteral("Import Problems");
inline const QString SNotImported = QStringLiteral("These records were not imported");
inline const QString SImportComplete = QStringLiteral("Import complete.");
inline const QString SNeedsReview =
    QStringLiteral("Search query needs review. Please call support.");
inline const QString SNotUpgradedEncrypted =
    QStringLiteral("This feature has not been upgraded to use encrypted IDs.  Please contact "
                   "ZWQ Support.");
inline const QString SNotUpgradedLast4 =
    QStringLiteral("This feature has not been upgraded to use last four digit IDs.  Please "
                   "contact ZWQ Support.");
inline const QString SSearchCaption = QStringLiteral("Search for members");
inline const QString SImportCaption = QStringLiteral("Select File to Import");
} // namespace memberselection_messages

/// Messages of the three tools built on the edition's selection list.
namespace membertools_messages {
inline const QString SCardsCaption = QStringLiteral("Membership Cards");
inline const QString SExportCaption = QStringLiteral("Create Member Export File");
inline const QString SAppsCaption = QStringLiteral("Change Applicants to Members");
inline const QString SNoMembersSelected = QStringLiteral("No members selected");
inline const QString SCardReport = QStringLiteral("Membership Card.rtm");
inline const QString SCardListReport = QStringLiteral("Membership Card List.rtm");
inline const QString SCardLabelReport = QStringLiteral("Membership Card Labels.rtm");
inline const QString SSelectDate = QStringLiteral("Select Date");
inline const QString SCutoffPrompt = QStringLiteral("Enter cutoff date for new Memberships");
inline const QString SExportSaveCaption = QStringLiteral("Save Address Export File as");
inline const QString SExportDefaultName = QStringLiteral("Address Export.csv");
inline const QString SExportComplete = QStringLiteral("Export Complete");
inline const QString SNotAnApplicant = QStringLiteral("The person selected is not an applicant.");
inline const QString SApplicantsNowMembers = QStringLiteral(" applicants are now members.");
/// The count of new members found and the question whether to add them.
QString AddGroupQuestion(int Count, const QString &Date);
} // namespace membertools_messages

/// Messages of the member group forms, byte for byte.
namespace membergroup_messages {
inline const QString SCaption = QStringLiteral("Member Group");
inline const QString SReportCodeCaption = QStringLiteral("Report Codes and Members");
inline const QString SReportCodeTerm = QStringLiteral("Report Code");
inline const QString SNoDescriptionField =
    QStringLiteral("Group description field must be assigned in \"oncreate\" in descendant");
inline const QString SNoCodeField =
    QStringLiteral("Group code field must be assigned in \"oncreate\" in descendant");
inline const QString SAlreadySelected =
    QStringLiteral("This member has already been selected and added to the list");
inline const QString SListReport = QStringLiteral("MemberListReport.kzw");
inline const QString SReportCodeListReport = QStringLiteral("Harborne Test.kzw");
/// "This will remove Report Code "X" as well as clear ... Are you SURE?"
QString RemoveGroupQuestion(const QString &Term, const QString &Description);
/// "A Report Code must exist before you can add members"
QString GroupMustExist(const QString &Term);
QString RemoveMemberQuestion(const QString &FullName, const QString &Term, const QString &Code);
QString ClearListQuestion(const QString &Term, const QString &Code);
} // namespace membergroup_messages

/// Statement texts of the tools.
namespace memberlists_sql {
inline const QString SBaseLookup =
    QStringLiteral("Select M.Member_Table_ID, M.Member_ID, M.First_Name, M.Last_Name, M.MI, "
                   "M.MEMBER_TYPE_CODE, M.MEMBER_STATUS_CODE, M.JOB_CLASS_CODE from Member M\n"
                   "where MEMBER_ID = :ThisID or MEMBER_TABLE_ID = :ThisMTID");
inline const QString SKrqLookup =
    QStringLiteral("Select M.Member_Table_ID, M.Member_ID, M.First_Name, M.Last_Name, M.MI, "
                   "M.MEMBER_TYPE_CODE,\n"
                   "       M.MEMBER_STATUS_CODE, M.ADDRESS_1, M.ADDRESS_2, M.CITY, M.STATE,\n"
                   "       M.POSTAL_CODE, MEMBER_DIVISION_CODE from Member M\n"
                   "where E_MEMBER_ID = :ThisEncryptedID\n"
                   "or MEMBER_TABLE_ID = :ThisMTID");
inline const QString SCardsLookup =
    QStringLiteral("Select M.Member_Table_ID, M.Member_ID, M.First_Name, M.Last_Name, M.MI, "
                   "M.MEMBER_TYPE_CODE,\n"
                   "       M.MEMBER_STATUS_CODE, M.ADDRESS_1, M.ADDRESS_2, M.CITY, M.STATE,\n"
                   "       M.POSTAL_CODE, MEMBER_DIVISION_CODE,m.e_member_id from Member M\n"
                   " where MEMBER_ID = :ThisEncryptedID\n"
                   " or MEMBER_TABLE_ID = :ThisMTID");
inline const QString SExportLookup =
    QStringLiteral("Select M.Member_Table_ID, M.Member_ID, M.First_Name, M.Last_Name, M.MI, "
                   "M.MEMBER_TYPE_CODE,\n"
                   "       M.MEMBER_STATUS_CODE, M.ADDRESS_1, M.ADDRESS_2, M.CITY, M.STATE,\n"
                   "       M.POSTAL_CODE, MEMBER_DIVISION_CODE, M.LAST_NAME_MIXED, "
                   "M.FIRST_NAME_MIXED,\n"
                   "       M.NAME_SUFFIX_MIXED, M.ADDRESS_1_MIXED, M.ADDRESS_2_MIXED, M.gender, "
                   "M.CITY_MIXED,\n"
                   "       M.BAD_ADDRESS, M.COUNTRY, M.e_member_id, gc.description "
                   "gender_description\n"
                   " from Member M\n"
                   " left join gender_lookup gc on gc.gender_code = m.gender\n"
                   "where (e_MEMBER_ID = :ThisEncryptedID) \n"
                   "or MEMBER_TABLE_ID = :ThisMTID\n"
                   "or (FVOX_MEMBER_ID = :ThisID2)");
inline const QString SRecentlyEnrolled =
    QStringLiteral("Select M.Member_Table_ID, M.Member_ID, M.First_Name, M.Last_Name, M.MI, "
                   "M.MEMBER_TYPE_CODE,\n"
                   "       M.MEMBER_STATUS_CODE, M.ADDRESS_1, M.ADDRESS_2, M.CITY, M.STATE, "
                   "M.MEMBER_DIVISION_CODE,\n"
                   "       M.POSTAL_CODE, MA.ACTIVITY_DATE from Member M\n"
                   "join MEMBER_ACTIVITY MA on MA.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID\n"
                   "where M.MEMBER_STATUS_CODE = 'A'\n"
                   "and  M.MEMBER_TYPE_CODE = 'MEMBER'\n"
                   "and MA.ACTIVITY_DATE > :ThisDate\n"
                   "and\n"
                   "(((MA.ACTIVITY_CODE = 'MEMBER TYPE')\n"
                   " AND (MA.NEW_VALUE = 'MEMBER')) or\n"
                   " (MA.ACTIVITY_CODE = 'MEM') or\n"
                   " (MA.ACTIVITY_CODE = 'A'))\n"
                   "and COALESCE(MA.DELETED,'F') = 'F'");
/// The membership activity row; its key comes from the table's generator.
inline const QString SMemberActivity =
    QStringLiteral("insert into member_activity(MEMBER_ACTIVITY_TABLE_ID, MEMBER_TABLE_ID, "
                   "ACTIVITY_DATE, \n"
                   "  ACTIVITY_CODE, FIELD_NAME, PRIOR_VALUE, NEW_VALUE, \"COMMENT\",\n"
                   "  CREATE_DATE, USER_CODE, MEMBER_DIVISION_CODE, ACTIVITY_DETAIL)\n"
                   "VALUES (NEXT VALUE FOR MEMBER_ACTIVITY_TABLE_ID, :MEMBER_TABLE_ID, "
                   ":EFFECTIVE_DATE, 'MEMBER TYPE',\n"
                   "  'MEMBER_TYPE_CODE', 'APPLICANT', 'MEMBER', :COMMENT,\n"
                   "  current_timestamp, :UserName, :DIVISION, 'Changed from Applicant to "
                   "Member')");
inline const QString SGroups =
    QStringLiteral("SELECT *\nFROM CATEGORY_CODE\nORDER BY CATEGORY_CODE");
inline const QString SGroupMembers =
    QStringLiteral("SELECT C.*,\nM.MEMBER_TABLE_ID AS M_MEMBER_TABLE_ID,\nM.FIRST_NAME,\n"
                   "M.LAST_NAME,\nM.MI,\nM.NAME_SUFFIX, M.ADDRESS_1, M.ADDRESS_2, M.CITY, "
                   "M.STATE, M.ZIP, M.PLUS_4, M.CARRIER_ROUTE, M.DELIVERY_POINT,\n"
                   "M.MEMBER_TYPE_CODE,\nM.MEMBER_STATUS_CODE,\nM.LOCAL_CODE,\nM.MEMBER_ID,\n"
                   "M.CARD_NUMBER\nFROM MEMBER_Code C\nLeft Outer Join MEMBER M\n"
                   "on (C.MEMBER_TABLE_ID=M.MEMBER_TABLE_ID)\n"
                   "Where C.Category_Code = :Category_Code\nORDER BY M.LAST_NAME, M.FIRST_NAME");
inline const QString SDeleteGroupMembers =
    QStringLiteral("delete from MEMBER_CODE where CATEGORY_CODE = :CATEGORY_CODE");
inline const QString SDeleteGroup =
    QStringLiteral("delete from CATEGORY_CODE where CATEGORY_CODE = :CATEGORY_CODE");
} // namespace memberlists_sql

/// The export's header line, with the blanks after two commas as users' files expect.
inline const QString SAddressExportHeader =
    QStringLiteral("SSN,FIRST NAME,MIDDLE INIT,LAST NAME, NAME SUFFIX,GENDER,GENDER_DESCRIPTION,"
                   "ADDRESS 1,ADDRESS 2,CITY,STATE, ZIP,COUNTRY,BAD ADDRESS");

/// One member's line of the address export, in the header's order.
struct TAddressExportRow
{
    QString Id, FirstName, MI, LastName, Suffix, Gender, GenderDescription, Address1, Address2,
        City, State, PostalCode, Country;
    bool BadAddress = false;
};

/// The line (without its end): fields joined by commas, each quoted as RFC 4180 asks when it
/// holds a comma, a double quote or a line break; "YES" for a bad address, else empty.
QString AddressExportLine(const TAddressExportRow &Row);

/// The export's ID: the full ID (decrypted from E_MEMBER_ID in encrypted mode) only for a user
/// with full-ID authorisation, the masked ID otherwise. A stored ID that does not decrypt gives
/// the masked one.
QString AddressExportId(const QString &MemberId, const QString &EncryptedId, bool EncryptedMode,
                        bool FullIdAuthorized);

/// The first field of each record of an import file (RFC 4180), with the record's fields.
QVector<QStringList> ImportRecords(const QString &Text);

/// A new membership's date: the row's effective date when it is after day 10 of the date scale,
/// else today.
TDateTime MembershipEffectiveDate(TDateTime Effective, TDateTime Today);

/// The report value whose filter keeps the members of one report code; the code is quoted by
/// the shared routine, never pasted raw.
QString ReportCodeFilterExpression(const QString &Code);

/// One listed applicant for "Make Members".
struct TApplicantRow
{
    int MemberTableID = 0;
    TDateTime EffectiveDate;
    QString Comment;
    QString Division;
};

/// Writes one "MEMBER TYPE" activity per row, all in one transaction on the main database's
/// update connection (the activity rule makes each one a member); raises and writes nothing when
/// any row fails. Returns the number of rows written.
int MakeApplicantsMembers(const QVector<TApplicantRow> &Rows, const QString &UserName,
                          TDateTime Today);

/// Deletes the group's member rows, then the group, in one transaction: either both go or
/// neither does.
void RemoveMemberGroup(const QString &Code);

} // namespace members::lists
