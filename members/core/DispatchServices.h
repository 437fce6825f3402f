#pragma once

// What the member window's registration, dispatch and port-relief-officer (PRO) commands use of
// the subsystems that come after the member records: the eligibility chain of the member's
// credentials, the registration, dispatch and review dialogs of the dispatch subsystem, the
// communications service that sends the assignment letter, the report writer's viewer, and the
// user's port. Each subsystem installs its slots at start-up (read the current struct, set your
// own slots, write it back); until then a call raises "Feature not enabled".
//
// The dialogs edit a copy of the row (column name -> value); the member window writes the row
// and everything that goes with it in one transaction after OK.

#include "platform/core/Exception.h"
#include "platform/core/TDateTime.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QObject;

namespace members {

namespace dispatch_messages {
inline const QString SFeatureNotEnabled = QStringLiteral("Feature not enabled");
} // namespace dispatch_messages

/// One row as a dialog edits it: column name -> value; a null QVariant is NULL.
using TDispatchRow = QVariantMap;

/// Which command runs the eligibility chain.
enum class TDispatchCheck {
    /// A new list registration (the registration's own order of the checks).
    Registration,
    /// A dispatch from a list (the full chain without IsPro).
    ListDispatch,
    /// A new PRO registration (status, type and dues only).
    ProRegistration,
    /// A PRO dispatch (the full chain with IsPro; may re-activate the newest PRO registration).
    ProDispatch,
    /// The edit of a list assignment: only the valid licence rating (`GetValidLicenseRating`).
    EditAssignment,
};

/// What the eligibility chain hands back besides pass or fail.
struct TEligibility
{
    QString LicensedRating;
    bool IsExpired = false;
    QString DuesBalanceOverrideComment;
};

/// The registration dialog (new or edit).
struct TRegistrationDialogRequest
{
    QObject *Owner = nullptr;
    QString TopLabel;
    /// A new registration of a PERMIT member: only the list "PERMIT" is offered.
    bool PermitOnly = false;
    /// The row is new (the dialog sets the expiry of the default list).
    bool Inserting = false;
    QString MostRecentRegistrationBook;
    TDispatchRow *Row = nullptr;
};

/// The dispatch dialog of a list assignment.
struct TDispatchDialogRequest
{
    QObject *Owner = nullptr;
    QString TargetList;
    QString MemberLicenseRating;
    /// The earliest pay-start date the dialog accepts.
    QDate MinPayStart;
    /// Load the company job requests before showing (a new dispatch).
    bool LoadCompanyRequests = false;
    TDispatchRow *Row = nullptr;
};

/// The PRO registration and PRO dispatch dialogs.
struct TProDialogRequest
{
    QObject *Owner = nullptr;
    QString TopLabel;
    TDispatchRow *Row = nullptr;
};

/// One assignment letter e-mail.
struct TDispatchEmail
{
    QStringList Recipients;
    QString Subject;
    QString Body;
    QString AttachmentFile;
    bool HTMLFormat = true;
};

/// One run of a ".kzw" report of the report writer: opened with the local's labels for
/// PrinterGroup, filtered on FilterField = FilterValue, then printed (asking for the printer and
/// checking for records first) or, with PdfFile set, written to that PDF.
struct TKzwReportRun
{
    QString FileName;
    QString FilterField;
    int FilterValue = 0;
    QString PrinterGroup;
    QString PdfFile;
};

struct DispatchServices
{
    /// The eligibility chain on the member window (`ValidateForDispatchOrPro` and the
    /// registration's own order). Raises to refuse; EAbort ends the command silently.
    std::function<TEligibility(QObject *MemberForm, TDispatchCheck Check)> CheckEligibility;
    /// `TRegistrationDetailDlg`; true on OK.
    std::function<bool(TRegistrationDialogRequest &Request)> RegistrationDetail;
    /// `TDispatchMemberDlg`; true on OK.
    std::function<bool(TDispatchDialogRequest &Request)> DispatchMember;
    /// `TReviewAssignmentDatesDlg` on the member's newest assignment; true on OK.
    std::function<bool(QObject *Owner, TDispatchRow &Assignment)> ReviewAssignmentDates;
    /// `TPRORegistrationDetailDlg`; true on OK.
    std::function<bool(TProDialogRequest &Request)> PRORegistrationDetail;
    /// `TPRODispatchMemberDlg`; true on OK.
    std::function<bool(TProDialogRequest &Request)> PRODispatchMember;
    /// Sends the e-mail and waits for the result; raises with the reason when the send is not
    /// confirmed.
    std::function<void(const TDispatchEmail &Email)> SendEmail;
    /// Runs a report; false when the report could not be opened.
    std::function<bool(const TKzwReportRun &Run)> RunReport;
    /// The user's port code (main window).
    std::function<QString()> UserPort;
    /// Converts the database server's time to the user's port time.
    std::function<TDateTime(TDateTime ServerTime)> ToPortTime;

    // ---- employer and vessel pick (general member query)
    /// The employer-and-vessel dialog: sets the chosen employer's name and, with WithVessel, the
    /// chosen vessel's description; true on OK. Unset: the query window's own small dialog.
    std::function<bool(QObject *Owner, bool WithVessel, QString &Employer, QString &Vessel)>
        PickEmployerAndVessel;
};

/// Installs the services (an empty slot raises "Feature not enabled" when called).
void SetDispatchServices(DispatchServices Services);
const DispatchServices &GetDispatchServices();

/// The installed slot, or raises dispatch_messages::SFeatureNotEnabled.
template <class Slot> const Slot &DispatchSlot(const Slot &slot)
{
    if (!slot)
        throw Exception(dispatch_messages::SFeatureNotEnabled);
    return slot;
}

/// Site settings of the dispatch commands: who reviews the last assignment before a new
/// registration, for which employer, and the fixed mailboxes of the assignment letter.
struct TDispatchSettings
{
    QStringList ReviewUsers{QStringLiteral("KELVARN"), QStringLiteral("SYSDBA")};
    QString ReviewEmployer = QStringLiteral("W51");
    QString ITMailbox = QStringLiteral("it@tallyhall-local.example");
    QString SupportMailbox = QStringLiteral("support@tallyhall-maker.example");
};

/// The settings in use (the defaults until changed).
const TDispatchSettings &DispatchSettings();
void SetDispatchSettings(const TDispatchSettings &Settings);
/// Reads the system-wide key "Software\ZBV\Tallyhall\Dispatch" (values "ReviewUsers" as a
/// comma list, "ReviewEmployer", "ITMailbox", "SupportMailbox"); a missing value keeps its
/// default. Installs and returns them.
TDispatchSettings LoadDispatchSettings();

} // namespace members
