#pragma once

// Field handlers of the online-form import that create rows of their own: registrations on the
// out-of-work books the member qualifies for, filed documents (an uploaded file, or a PDF report
// made for the submission), beneficiaries assembled from several answers, and the member's
// opt-in or opt-out of text messages at the SMS relay.

#include "imports/core/FormStackFieldHandlers.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

/// Messages of the record-creating handlers, byte for byte.
namespace recordhandlers_messages {
/// %1 the handler's class, %2 the answer.
inline const QString SInvalidDateTime =
    QStringLiteral("Error in %1.ProcessFieldValue: \"%2\" is not a valid datetime");
/// %1 the handler's class.
inline const QString SDocumentInsertFailed =
    QStringLiteral("Error in %1.InsertNewDocumentRecord: failed to insert new document record.");
inline const QString SNoReportOptions = QStringLiteral(
    "Error in TOnlineFormsAttachReportHandler.GeneratePDF: FS_IMPORT_FIELD_HANDLER.OPTIONS not set "
    "~ should be set to comma-delimited list of reports using REPORT_LISTING.REPORT_NAME");
inline const QString SNoPdfGenerated =
    QStringLiteral("Error in TOnlineFormsAttachReportHandler.ProcessFieldValue: could not insert "
                   "new document record for report, PDF file not generated.");
inline const QString SReportNotListed =
    QStringLiteral("Error in TOnlineFormsAttachReportHandler.GeneratePDF: "
                   "FS_IMPORT_FIELD_HANDLER.OPTION not linked to table REPORT_LISTING");
inline const QString SNoMemberDataset =
    QStringLiteral("Error in TOnlineFormsAttachReportHandler.GeneratePDF: MEMBER dataset not "
                   "found in ImportServices");
inline const QString SNoMemberIdField =
    QStringLiteral("Error in TOnlineFormsAttachReportHandler.GeneratePDF: MEMBER_ID field not "
                   "found in MEMBER dataset");
/// An uploaded file's path that leads outside the upload folder; %1 the answer, %2 the folder.
inline const QString SUploadOutsideFolder =
    QStringLiteral("The uploaded file \"%1\" is not inside the upload folder %2 and was not "
                   "filed.");
inline const QString SRegistrationDescription =
    QStringLiteral("Registration created based on FormStack Import.");
} // namespace recordhandlers_messages

/// Statement texts of the record-creating handlers.
namespace recordhandlers_sql {
inline const QString SQualifiedBooks = QStringLiteral(
    "SELECT BOOK_NAME,BOOK_PRIORITY_NUMBER FROM QUALIFIED_BOOKS WHERE MEMBER_TABLE_ID = :mtid");
inline const QString SActiveRegistrations =
    QStringLiteral("SELECT * FROM JOB_REFERRAL_REGISTRATION WHERE MEMBER_TABLE_ID = :mtid and "
                   "ACTIVE_REGISTRATION = 'T'");
inline const QString SRegistrationAt = QStringLiteral(
    "SELECT REGISTRATION_DATE FROM JOB_REFERRAL_REGISTRATION where BOOK_NAME = :bookName and "
    "BOOK_PRIORITY_NUMBER = :bookNum and REGISTRATION_DATE = :formDate");
/// Takes the book's next number in the import's own transaction: a second workstation waits for
/// or conflicts with the first, so no number is handed out twice.
inline const QString SNextRegistrationNumber = QStringLiteral(
    "UPDATE BOOK b SET b.LAST_NUMBER_ASSIGNED = coalesce(b.LAST_NUMBER_ASSIGNED, 0) + 1 where "
    "b.BOOK_NAME = :bookName and b.BOOK_PRIORITY_NUMBER = :bookNum RETURNING "
    "b.LAST_NUMBER_ASSIGNED");
inline const QString SFirstRegistrationNumber =
    QStringLiteral("INSERT INTO BOOK (BOOK_NAME, BOOK_PRIORITY_NUMBER, LAST_NUMBER_ASSIGNED) "
                   "VALUES (:bookName, :bookNum, 1)");
inline const QString SReferralStatus =
    QStringLiteral("SELECT REFERRAL_STATUS_CODE FROM JOB_APPLICANT where MEMBER_TABLE_ID = :mtid");
inline const QString SInsertActivity = QStringLiteral(
    "INSERT INTO REGISTRATION_ACTIVITY (REGISTRATION_ACTIVITY_TABLE_ID, MEMBER_TABLE_ID, "
    "REGISTRATION_TABLE_ID, ACTIVITY_DATE, REGISTRATION_ACTION_CODE, DESCRIPTION, PRIOR_STATUS, "
    "NEW_STATUS, PROCESSED_BY) VALUES (:id, :mtid, :regId, :activityDate, 'REGISTER', "
    ":description, :status, :status2, :processedBy)");
/// An uploaded file already filed for the member.
inline const QString SMemberDocument =
    QStringLiteral("SELECT * FROM DOCUMENT where FILE_NAME = :name and MEMBER_TABLE_ID = :mtid");
inline const QString SReportListing =
    QStringLiteral("select item_name, file_name, report_name, params_json from report_listing "
                   "where upper(item_name) = upper(:name)");
inline const QString SExistingBeneficiary = QStringLiteral(
    "SELECT * FROM MEMBER_BENEFICIARY mb where mb.MEMBER_TABLE_ID = :mtid and "
    "UPPER(mb.BENEFICIARY_FIRST_NAME) = UPPER(:first) and UPPER(mb.BENEFICIARY_LAST_NAME) = "
    "UPPER(:last)");
inline const QString SWriteBeneficiary = QStringLiteral(
    "UPDATE OR INSERT INTO MEMBER_BENEFICIARY (MEMBER_BENEFICIARY_TABLE_ID, MEMBER_TABLE_ID, "
    "BENEFICIARY_FIRST_NAME, BENEFICIARY_LAST_NAME, BENEFICIARY_MI, BENEFICIARY_RELATION_CODE, "
    "BENEFICIARY_ADDRESS, PRIMARY_BENEFICIARY) VALUES (:tableId, :mtid, :first, :last, :mi, "
    ":relation, :address, :primary)");
} // namespace recordhandlers_sql

/// Settings the record-creating handlers read through the import services' options.
namespace recordhandlers_options {
/// The folder uploaded files must lie in; unset, the document storage folder.
inline const QString SUploadDirectory = QStringLiteral("OnlineFormsUploadDirectory");
inline const QString SDocumentStorageDirectory = QStringLiteral("DocumentStorageDirectory");
/// The database whose SMS relay account the opt-in handler uses.
inline const QString SRelayDatabase = QStringLiteral("Tallyhall32Q");
} // namespace recordhandlers_options

/// Sends an opt-in (true) or opt-out at the SMS relay for the numbers. The default asks the relay
/// (BulkOptIn / BulkOptOut); tests install a recorder.
using TTextOptInRelay =
    std::function<void(bool optIn, const QStringList &numbers, const QString &databaseName)>;
void SetTextOptInRelay(TTextOptInRelay relay);
TTextOptInRelay TextOptInRelay();

class TJobBook
{
public:
    TJobBook(const QString &AName, int APriorityNum) : FName(AName), FPriorityNum(APriorityNum) {}
    QString FName;
    int FPriorityNum = 0;
};

/// The answer is the submission's date and time: a registration on each book the member
/// qualifies for and has no active registration on, with its activity line and result keys.
class TFormStackSimpleJobRegHandler : public TBaseFieldHandler
{
public:
    bool ProcessField(QString &msg) override;
    void ProcessFieldValue(const QString &value) override;

    /// The first time from regDate on, in whole seconds, that no registration of the book has.
    TDateTime GetUniqueRegDate(const TJobBook &book, TDateTime regDate);
    void CreateNewRegistrations(const std::vector<TJobBook> &books, TDateTime formDate);
    void CreateRegistrationActivity(int regTId, const TJobBook &book, TDateTime regDate);
    /// Advances the book's LAST_NUMBER_ASSIGNED in the import's transaction and answers it (a
    /// book without a row starts at 1).
    int GetNextRegistrationNumber(const TJobBook &book);
};

/// Files a DOCUMENT row of type "FORMSTACK" for the member pointing at a file.
class TOnlineFormsBaseDocumentHandler : public TBaseFieldHandler
{
public:
    bool ProcessField(QString &msg) override;
    void InsertNewDocumentRecord(const QString &filePath);

protected:
    virtual QString ClassName() const { return QStringLiteral("TOnlineFormsBaseDocumentHandler"); }
    /// A refusal for the user's error list.
    QString m_message;
};

/// The answer is an uploaded file's path; a file inside the upload folder that the member does
/// not have yet is filed. Anything else is refused in the message.
class TFormStackSimpleDocumentHandler : public TOnlineFormsBaseDocumentHandler
{
public:
    void ProcessFieldValue(const QString &value) override;
    /// The upload folder: the setting, else the document storage folder.
    QString UploadFolder();

protected:
    QString ClassName() const override { return QStringLiteral("TFormStackSimpleDocumentHandler"); }
};

/// Files a PDF of each report OPTIONS names (REPORT_LISTING.ITEM_NAME), also for a submission
/// that does not answer the handler's element.
class TOnlineFormsAttachReportHandler : public TOnlineFormsBaseDocumentHandler
{
public:
    bool NoFieldValue() override { return true; }
    void ProcessFieldValue(const QString &value) override;
    /// The PDF of the report for the submission; empty when none was written.
    QString GeneratePDF(const QString &reportName);

protected:
    QString ClassName() const override { return QStringLiteral("TOnlineFormsAttachReportHandler"); }
};

class TMemberBeneficiaryInfo
{
public:
    QString FirstName, MI, LastName, Address1, Address2, City, State, Zip, Relationship;
    bool Primary = false;

    QString GetFullAddress() const;
};

class TFSParentChildBeneHandler : public TFormStackParentChildFieldHandlers
{
public:
    TMemberBeneficiaryInfo *MemberBeneficiary() const { return FMemberBeneficiary; }
    void SetMemberBeneficiary(TMemberBeneficiaryInfo *value) { FMemberBeneficiary = value; }

protected:
    /// Shared with the parent, which owns it.
    TMemberBeneficiaryInfo *FMemberBeneficiary = nullptr;
};

/// The parent: runs its child rows into one beneficiary and writes it once.
class TFormStackSimpleBeneficiaryHandler : public TFSParentChildBeneHandler
{
public:
    void Create(const QString &fieldName, int tableId, IAuditServicesPtr auditServices,
                IImportServicesPtr importServices, const QString &options,
                const QString &destinationFieldName, const QString &tableName) override;
    bool ProcessField(QString &msg) override;
    /// True when a new row is needed; otherwise `id` is the member's row of that name.
    bool ExistingMemberBeneficiary(const TMemberBeneficiaryInfo &info, int &id);
    void UpdateOrInsertMemberBeneficiary(bool insert, int id);

private:
    std::unique_ptr<TMemberBeneficiaryInfo> m_beneficiary;
};

class TFSBeneNameHandler : public TFSParentChildBeneHandler
{
public:
    bool ProcessField(QString &msg) override;
    void ProcessFieldValue(const QString &value) override;
};

class TFSBeneAddressHandler : public TFSParentChildBeneHandler
{
public:
    bool ProcessField(QString &msg) override;
    void ProcessFieldValue(const QString &value) override;
};

class TFSBeneRelHandler : public TFSParentChildBeneHandler
{
public:
    bool ProcessField(QString &msg) override;
    void ProcessFieldValue(const QString &value) override;
};

/// Stores the answer, and with a "member_phone" answer sets the column to "T" or "F" and asks
/// the relay to opt the number in or out once the import is committed.
class TFSMemberOptInHandler : public TBaseFieldHandler
{
public:
    bool ProcessField(QString &msg) override;
    void ProcessFieldValue(const QString &value) override;
};

/// Adds the record-creating handler classes to KnownFieldHandlers under their class names.
void AddRecordFieldHandlers();
