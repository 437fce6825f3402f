#pragma once

// The rules of the member window's registration, dispatch and PRO commands that need no
// widgets and no database: status descriptions, the default list, when the last assignment is
// reviewed, which registration values are audited and how, the dates a dispatch derives, and
// the assignment letter e-mail (recipients, subject, body, attachment name).

#include "members/core/DispatchServices.h"
#include "members/core/MemberPaymentRules.h"

#include "framework/core/GenutilSql.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace members {

namespace memberdispatch_messages {
inline const QString SExistingRegistration =
    QStringLiteral("Member has an existing offhsore registration");
inline const QString SMissingClassification =
    QStringLiteral("Error: Licensed member is missing classification code");
inline const QString SOnlyActiveRegistration =
    QStringLiteral("You may only edit the most recent, active registration.");
inline const QString SNoAssignment = QStringLiteral("No assignment available to edit");
inline const QString SEditMostRecent =
    QStringLiteral("You may only edit the most recent assignment.  Continue?");
inline const QString SCancelMostRecent =
    QStringLiteral("You may only cancel the most recent assignment.  Continue?");
inline const QString SRemoveAssignment =
    QStringLiteral("Remove this assignment from the member's record?");
inline const QString SReactivateRegistration =
    QStringLiteral("Re-activate member's most recent registration?");
inline const QString SPrintRegistrationCard = QStringLiteral("Print Registration Card?");
inline const QString SAuditCommentTitle = QStringLiteral("Audit Comment");
inline const QString SAuditCommentPrompt =
    QStringLiteral("Comment to accompany change/audit record?");
inline const QString SNewRegistrationLabel = QStringLiteral("New Offshore Registration for:");
inline const QString SEditRegistrationLabel = QStringLiteral("Edit Offshore Registration for:");
inline const QString SEmailNotSent =
    QStringLiteral("The email confirmation for this dispatch was not sent succesfully.");
inline const QString SEmailRetry = QStringLiteral("Do you wish to retry sending the email?");
inline const QString SEmailSent = QStringLiteral("Email confirmation sent succesfully!");
inline const QString SCannotLocateDispatch =
    QStringLiteral("Cannot locate Dispatch Assignment record. Please call support.");
inline const QString SNoActiveRegistration =
    QStringLiteral("Member does not have an unexpired, active Registration. ");
inline const QString SInitialRegistration = QStringLiteral("INITIAL REGISTRATION");
inline const QString SChange = QStringLiteral("CHANGE");
inline const QString SDispatched = QStringLiteral("DISPATCHED ");
// PRO
inline const QString SExistingProRegistration =
    QStringLiteral("Member has existing PRO registration");
inline const QString SNewProRegistrationLabel = QStringLiteral("New PRO Registration for:");
inline const QString SEditProRegistrationLabel = QStringLiteral("Edit PRO Registration for:");
inline const QString SPrintProRegistrationCard = QStringLiteral("Print PRO Registration Card?");
inline const QString SEditMostRecentPro =
    QStringLiteral("You may only edit the most recent PRO assignment.  Continue?");
inline const QString SNoActiveProRegistration =
    QStringLiteral("Member does not have an Active PRO registration");
inline const QString SProEmailNotFound = QStringLiteral(
    "Email failed to send please send a screenshot of this message to support: TargetID: ");
inline const QString SCurrentTime = QStringLiteral("Current time is: ");
inline const QString SCurrentHQTime = QStringLiteral(" Current HQtime is:");
} // namespace memberdispatch_messages

/// The description of a registration status; another code keeps `Current`.
QString RegistrationStatusDescription(const QString &Code, const QString &Current);

/// The colours of a registration row (list or PRO): active rows aqua, others button-face; the
/// highlighted cell takes the colour as its text colour instead.
TCellColors RegistrationRowColors(bool Active, bool Highlighted);
/// The colours of an assignment row: aqua with black text when it belongs to the registration
/// selected in the registrations grid.
TCellColors AssignmentRowColors(bool OfSelectedRegistration);

/// The list a new registration starts on: "PERMIT" for a PERMIT member, else the newest
/// registration's list (empty: none).
QString DefaultRegistrationList(const QString &MemberTypeCode, const QString &NewestBookName);

/// The last assignment is reviewed before a new registration: the user is one of the settings'
/// review users, the assignment's employer is the review employer, and its termination date is
/// later than 60 days before today.
bool ReviewLastDispatchNeeded(const QString &UserName, const QString &EmployerCode,
                              const QDateTime &TerminationEffectiveDate, const QDate &Today,
                              const TDispatchSettings &Settings);

/// The registration values an edit is audited for, in audit order: column and audit name.
struct TAuditedRegistrationField
{
    QString Column;
    QString AuditName;
};
const QList<TAuditedRegistrationField> &AuditedRegistrationFields();

/// One audited change of a registration edit.
struct TRegistrationChange
{
    QString FieldName;
    QString PriorValue;
    QString NewValue;
};

/// The audited values that differ between the row before and after the edit, in audit order;
/// dates as "mm/dd/yyyy hh:nn:ss".
QList<TRegistrationChange> RegistrationChanges(const TDispatchRow &Before,
                                               const TDispatchRow &After);

/// A value as the audit writes it: dates as "mm/dd/yyyy hh:nn:ss", others as text.
QString AuditValueText(const QVariant &Value);

/// START_DATE + ASSIGNMENT_DAYS (null when the start date is null).
QVariant TerminationEffectiveDate(const QVariant &StartDate, const QVariant &AssignmentDays);

/// A PRO registration expires 90 days after it is made.
QDateTime ProRegistrationExpiry(const QDateTime &RegistrationDate);

/// The PRO contact phone: the mobile phone when not empty, else the home phone.
QString ProContactPhone(const QString &MobilePhone, const QString &HomePhone);

/// An address the assignment letter may go to: not empty, without blanks (after trimming).
bool UsableEmailAddress(const QString &Address);

/// The assignment letter's recipients: the user's work address, the employer's contacts with
/// "@", then the IT mailbox; in debug mode only the support and IT mailboxes. Duplicates drop.
QStringList DispatchEmailRecipients(const QString &StaffWorkEmail,
                                    const QStringList &EmployerContactEmails, bool DebugMode,
                                    const TDispatchSettings &Settings);

QString AssignmentLetterSubject(const QString &VesselDescription, bool IsPro);
QString AssignmentLetterBody(const QString &VesselDescription, bool IsPro,
                             const QDate &RequestDate);
/// "ShpAssn_<id>.pdf" or "PROAssn_<id>.pdf".
QString AssignmentLetterPdfName(bool IsPro, int TargetID);

// ---- reading and writing rows (statement texts are built from the column lists of the
// program, never from values; values travel as parameters)

/// The rows of a statement.
QList<TDispatchRow> DispatchQuery(const QString &SQL, const Genutil::TSQLParamValues &Params,
                                  const QString &DatabaseName);
/// Inserts the columns of `Columns` that `Row` holds.
void InsertDispatchRow(const QString &Table, const QStringList &Columns, const TDispatchRow &Row,
                       const QString &DatabaseName);
/// Updates the row whose `KeyColumn` is the row's key: every other column of `Columns` that
/// `Row` holds. Raises when no row was updated.
void UpdateDispatchRow(const QString &Table, const QString &KeyColumn, const QStringList &Columns,
                       const TDispatchRow &Row, const QString &DatabaseName);

/// The database user (registrations and assignments record who made them).
QString DispatchCurrentUser(const QString &DatabaseName);
/// The user's port code (empty without one).
QString DispatchUserPort();
/// The database server's time ("select current_timestamp as currtime from RDB$DATABASE").
TDateTime DispatchServerTime(const QString &DatabaseName);
/// The database server's time converted to the user's port time.
TDateTime DispatchPortTime(const QString &DatabaseName);

/// The columns of the tables the dispatch commands write.
const QStringList &RegistrationColumns();
const QStringList &AssignmentColumns();
const QStringList &ProRegistrationColumns();
const QStringList &ProAssignmentColumns();

} // namespace members
