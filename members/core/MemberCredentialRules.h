#pragma once

// The member's credentials as the member window keeps them: licences (one row per member and
// licence type), endorsements (removed by marking them deleted) and the list of attached
// credential documents. The writes here run through the main connection's update connection,
// each change set in one transaction.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace members {

/// Messages of the credentials, byte for byte.
namespace credential_messages {
inline const QString SExpirationBlank = QStringLiteral("Please note: expiration date is blank");
/// %1: the rating, %2: the member's full name.
inline const QString SDeleteLicense = QStringLiteral("Delete %1 license for %2?");
inline const QString SNoEndorsementCodes =
    QStringLiteral("No endorsements have been entered to select from.  Please enter Endorsement "
                   "codes using Tools | Lookup Tables.");
inline const QString SEndorsementDeleteRefused =
    QStringLiteral("Endorsements should be added and removed using the pop-up screen.  This "
                   "screen can be accessed by double clicking anywhere on the grid.");
inline const QString SEndorsementUncommitted =
    QStringLiteral("Database uncommitted after posting MemberEndorsementSDS");
inline const QString SRatingBeforeScan =
    QStringLiteral("Please enter a Rating for this License before scanning.");
inline const QString SEndorsementBeforeScan =
    QStringLiteral("Please enter an Endorsement before scanning.");
inline const QString SPassportBeforeScan =
    QStringLiteral("The member's Passport Number is not specified, unable to scan.");
inline const QString STwicBeforeScan =
    QStringLiteral("The member's TWIC Number is not specified, unable to scan.");
inline const QString SOnFile = QStringLiteral("[On File]");
inline const QString SNoSailingDocuments =
    QStringLiteral("No sailing documents were found that still need to be selected.");
inline const QString SCannotLocate = QStringLiteral("Cannot locate ");
} // namespace credential_messages

/// Statement texts of the credentials; every value is a parameter.
namespace credential_sql {
inline const QString SInsertLicense = QStringLiteral(
    "INSERT INTO MEMBER_LICENSE (MEMBER_TABLE_ID, LICENSE_TYPE, RATING_CODE, LICENSE_ID, "
    "EXPIRATION_DATE, USER_CODE, DOCUMENT_PATH, LICENSE_DETAILS, DATE_ENTERED) "
    "VALUES (:MEMBER_TABLE_ID, :LICENSE_TYPE, :RATING_CODE, :LICENSE_ID, :EXPIRATION_DATE, "
    ":USER_CODE, :DOCUMENT_PATH, :LICENSE_DETAILS, :DATE_ENTERED)");
inline const QString SUpdateLicense = QStringLiteral(
    "UPDATE MEMBER_LICENSE SET RATING_CODE = :RATING_CODE, LICENSE_ID = :LICENSE_ID, "
    "EXPIRATION_DATE = :EXPIRATION_DATE, USER_CODE = :USER_CODE, DOCUMENT_PATH = "
    ":DOCUMENT_PATH, LICENSE_DETAILS = :LICENSE_DETAILS, DATE_ENTERED = :DATE_ENTERED "
    "WHERE MEMBER_TABLE_ID = :MEMBER_TABLE_ID AND LICENSE_TYPE = :LICENSE_TYPE");
inline const QString SDeleteLicense =
    QStringLiteral("DELETE FROM MEMBER_LICENSE WHERE MEMBER_TABLE_ID = :MEMBER_TABLE_ID AND "
                   "LICENSE_TYPE = :LICENSE_TYPE");
/// The endorsement dialog's list: every code with the member's row of it, if any.
inline const QString SEndorsementChoices =
    QStringLiteral("Select *  from  ENDORSEMENT_CODE EC\n"
                   "LEFT OUTER JOIN MEMBER_ENDORSEMENT ME\n"
                   "on  EC.ENDORSEMENT_CODE = ME.ENDORSEMENT_CODE\n"
                   "and (ME.MEMBER_TABLE_ID =  :MEMBER_TABLE_ID)\n"
                   "order by EC.ENDORSEMENT_CODE");
inline const QString SInsertEndorsement = QStringLiteral(
    "INSERT INTO MEMBER_ENDORSEMENT (MEMBER_TABLE_ID, ENDORSEMENT_CODE, DELETED, STAFF_CODE, "
    "ENDORSEMENT_DATE) VALUES (:MEMBER_TABLE_ID, :ENDORSEMENT_CODE, 'F', :STAFF_CODE, "
    ":ENDORSEMENT_DATE)");
inline const QString SUndeleteEndorsement = QStringLiteral(
    "UPDATE MEMBER_ENDORSEMENT SET DELETED = 'F', STAFF_CODE = :STAFF_CODE, ENDORSEMENT_DATE = "
    ":ENDORSEMENT_DATE WHERE MEMBER_TABLE_ID = :MEMBER_TABLE_ID AND ENDORSEMENT_CODE = "
    ":ENDORSEMENT_CODE");
inline const QString SMarkEndorsementDeleted = QStringLiteral(
    "UPDATE MEMBER_ENDORSEMENT SET DELETED = 'T', DELETED_DATE = :DELETED_DATE, DELETED_BY = "
    ":DELETED_BY WHERE MEMBER_TABLE_ID = :MEMBER_TABLE_ID AND ENDORSEMENT_CODE = "
    ":ENDORSEMENT_CODE");
} // namespace credential_sql

/// One licence row as it is written.
struct TMemberLicenseValues
{
    int MemberTableID = 0;
    QString LicenseType;
    QString RatingCode;
    QString LicenseID;
    QDate ExpirationDate;
    QString UserCode;
    QString DocumentPath;
    QString LicenseDetails;
    QDateTime DateEntered;
};

/// Writes the member's licence of its type: inserts it when `inserting`, updates it otherwise,
/// in one transaction of the update connection (joined when one is open). Raises the engine's
/// error; nothing is written then.
void WriteMemberLicense(const TMemberLicenseValues &values, bool inserting);

/// Deletes the member's licence of `licenseType`, and no other, in the open transaction or one
/// of its own. Returns the rows deleted.
int DeleteMemberLicense(int memberTableID, const QString &licenseType);

/// One code of the endorsement dialog after the user ticked.
struct TEndorsementTick
{
    QString Code;
    bool Ticked = false;
    /// The member has a MEMBER_ENDORSEMENT row of the code.
    bool HasRow = false;
    /// That row is marked deleted.
    bool Deleted = false;
};

enum class TEndorsementAction { None, Insert, Undelete, MarkDeleted };

/// What a tick needs written: ticked and not held (no row: insert; deleted row: undelete),
/// unticked and held undeleted: mark deleted; otherwise nothing.
TEndorsementAction EndorsementAction(const TEndorsementTick &tick);

/// Writes every change the ticks call for in one transaction of the update connection, stamped
/// with `user` and `now`; a failure part-way leaves nothing written. Returns the codes changed.
int ApplyEndorsementChanges(int memberTableID, const QVector<TEndorsementTick> &ticks,
                            const QString &user, const QDateTime &now);

/// Called before each credential write statement; tests inject failures through it.
void SetCredentialStatementHook(std::function<void()> hook);

/// One attached credential document of the member's document list.
struct TLicenseDocument
{
    QString Document;
    /// Null when the credential has none (or one of 10 days or less after 30 December 1899).
    QDate ExpirationDate;
    QString DocumentPath;
    bool Include = false;
};

/// Adds the entry for a credential when it has a document.
void AddLicenseDocument(QVector<TLicenseDocument> &list, const QString &document,
                        const QDate &expiration, const QString &path);

/// A message the user addresses and sends: the credential documents' e-mail.
struct TCredentialMail
{
    QString Subject;
    QString Body;
    QStringList Attachments;
};

/// Opens a new e-mail with `mail` for the user to address (the communications subsystem installs
/// it; until then the member window reports the feature as not enabled).
void SetCredentialMailCreation(std::function<void(const TCredentialMail &)> create);
void CreateCredentialMail(const TCredentialMail &mail);

/// "Sailing Documents for <first> <last>" and its body naming the latest assignment's rating and
/// vessel, signed by `user`.
TCredentialMail SailingDocumentsMail(const QString &first, const QString &last,
                                     const QString &rating, const QString &vessel,
                                     const QString &user, const QStringList &attachments);

/// A document path as the grids show it: "[On File]" when set, empty otherwise.
QString DocumentPathText(const QString &path);

} // namespace members
