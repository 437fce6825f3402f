#pragma once

// The fixed-layout import of a membership application submitted online: the answers of one
// submission read into a container, the check for a likely duplicate, and a new member made or
// the duplicate updated with an audit entry per changed column. One "Import Member" is one
// transaction: the member's rows, the audit and the link of the submission land together or not
// at all.

#include <QDateTime>
#include <QString>
#include <functional>

class IGovIdService;
class TDataSet;
class TSQLConnection;

/// Messages of the review window, byte for byte.
namespace formstackreview_messages {
inline const QString SCaption = QStringLiteral("Form Stack Submissions");
inline const QString SNoForms = QStringLiteral("No forms to process");
inline const QString SCannotLocate = QStringLiteral("Cannot locate ");
inline const QString SInFormstackData = QStringLiteral(" in Formstack data");
inline const QString SPossibleDuplicate =
    QStringLiteral("There is a possible duplicate member with the below information:\r\n\r\n");
inline const QString SDuplicateChoice =
    QStringLiteral("Select whether you want to update the current member, create a new member "
                   "from this form, or cancel the import.");
inline const QString SUpdated = QStringLiteral("Yvq Member record updated for ");
inline const QString SCreated = QStringLiteral("Yvq Member record created for ");
inline const QString SDeleteSubmission = QStringLiteral("Delete FormStack submission ");
inline const QString SSubmittedAt = QStringLiteral(" submitted at ");
/// The member could not be made (the flexible import's creation refused it).
inline const QString SNotCreated = QStringLiteral("The member could not be created from the "
                                                  "online form; nothing was changed.");
inline const QString SNoDataset = QStringLiteral(
    "Error in TCustFormStackForm.OnGetDataset(): No dataset defined for datasetName %1");
} // namespace formstackreview_messages

namespace formstackreview_sql {
inline const QString SSubmissions =
    QStringLiteral("select distinct formstack_id, form_name, member_table_id, "
                   "submission_timestamp from formstack_Data\nwhere member_table_id is null");
inline const QString SAnswers =
    QStringLiteral("select formstack_id, field_name, field_value, field_date_value from\n"
                   "formstack_data where formstack_id = :formstack_id");
inline const QString SDuplicatesEncrypted = QStringLiteral(
    "select * from member m\nwhere\n(m.E_MEMBER_ID = :E_MEMBER_ID AND ((M.LAST_NAME = :LAST_NAME "
    "AND M.FIRST_NAME =:FIRST_NAME) OR (M.FIRST_NAME = :FIRST_NAME AND M.BIRTHDATE = :BIRTHDATE) "
    "OR (M.LAST_NAME = :LAST_NAME AND M.BIRTHDATE =:BIRTHDATE)))");
inline const QString SDuplicatesPlain = QStringLiteral(
    "select * from member m\nwhere\n(m.MEMBER_ID = :MEMBER_ID AND ((M.LAST_NAME = :LAST_NAME AND "
    "M.FIRST_NAME =:FIRST_NAME) OR (M.FIRST_NAME = :FIRST_NAME AND M.BIRTHDATE = :BIRTHDATE) OR "
    "(M.LAST_NAME = :LAST_NAME AND M.BIRTHDATE =:BIRTHDATE)))");
inline const QString SExistingMember =
    QStringLiteral("select * from member m where m.member_table_id = :MEMBER_TABLE_ID");
inline const QString SLinkSubmission = QStringLiteral(
    "update formstack_data set member_table_id = :mtid where formstack_id = :formstack_id");
inline const QString SDeleteAnswers =
    QStringLiteral("delete from formstack_data where formstack_id = :formstack_id");
} // namespace formstackreview_sql

/// The answers of one submission, prepared for writing.
class TCustFormStackDataContainer
{
public:
    QString FullName, FirstName, LastName, Prefix, Suffix, MidInitial, EncryptedSSN, PublicSSN,
        FullAddress, Address, Address2, City, State, Zip, Email, Gender, Ethnicity, Phone,
        PriorLocal;
    QDateTime DOB;
    /// The decrypted number with dashes; used only to find and make the member.
    QString PlainSSN;

    /// Splits "first = ..." lines into the name parts.
    void ProcessName(const QString &fullName);
    /// Splits "address = ..." lines into the address parts.
    void ProcessAddress(const QString &fullAddress);
};

/// "MALE" (any case) gives "M", "FEMALE" "F", anything else stays as answered.
QString FormStackGenderCode(const QString &answer);

/// The site and session the review import writes for.
struct TFormStackReviewSite
{
    /// Identification numbers are kept encrypted (MEMBER_ID holds only the last four digits).
    bool EncryptedSSN = true;
    /// Decrypts the submitted number (not owned; required).
    IGovIdService *GovId = nullptr;
    /// The main window's local number.
    QString LocalNumber;
    /// CREATED_BY of a new member.
    QString UserName;
    /// The date the audit rows carry.
    QDate Today;
};

/// Reads the answers (rows FIELD_NAME, FIELD_VALUE, FIELD_DATE_VALUE of one submission) into
/// `container`. A missing required answer raises "Cannot locate <name> in Formstack data"
/// before anything is written.
void PrepareMemberData(TDataSet *answers, TCustFormStackDataContainer &container,
                       const TFormStackReviewSite &site);

/// Writes one submission's member on `connection`, each call one transaction.
class TFormStackReviewImport
{
public:
    TFormStackReviewImport(TSQLConnection &connection, TFormStackReviewSite site);

    bool IsDuplicatemember(const TCustFormStackDataContainer &data);
    /// The first duplicate's MEMBER_TABLE_ID; -999 when none.
    int GetDuplicateMemberTableID(const TCustFormStackDataContainer &data);
    /// "Social: ...\r\nCard Number: ..." of the first duplicate; empty when none.
    QString GetDuplicateMemberInfoString(const TCustFormStackDataContainer &data);

    /// Makes the member with its MEMBER_OTHER, MEMBER_UNION and JOB_APPLICANT rows and links
    /// the submission to it; returns its MEMBER_TABLE_ID. All or nothing.
    int CreateMember(const TCustFormStackDataContainer &data, int formstackId);
    /// Updates the member's differing columns, one audit entry each, and links the submission.
    /// All or nothing.
    void UpdateMember(const TCustFormStackDataContainer &data, int memberTableId, int formstackId);
    /// Removes the submission's answers.
    void DeleteSubmission(int formstackId);

private:
    void AddAuditRecord(int mtid, const QString &fieldName, const QString &after,
                        const QString &before);
    void linkSubmission(int mtid, int formstackId);

    TSQLConnection &m_connection;
    TFormStackReviewSite m_site;
};
