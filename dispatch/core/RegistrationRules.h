#pragma once

// The rules of the registration dialogs that need no widgets: the expiry of a registration on a
// list, when the registered employer is asked for, the checks of OK in their order, the review of
// the last assignment's actual dates, and the employer look-up's display line.

#include "platform/core/TDateTime.h"

#include <QString>
#include <QVariant>

namespace dispatch {

namespace registration_messages {
inline const QString SRegistrationCaption = QStringLiteral("Enter/Edit Registration ");
inline const QString SReviewCaption = QStringLiteral("Review Last Assignment Dates");
inline const QString SLastDischargeRequired = QStringLiteral("Last Discharge Date is required");
inline const QString SRegisteredEmployerRequired =
    QStringLiteral("Registered Employer is required for CE List registrations");
inline const QString SWaitingPeriod =
    QStringLiteral("Warning: member is participant of other shipping list (10 day waiting period "
                   "may apply).  Do you want to continue?");
inline const QString SInvalidActualDates =
    QStringLiteral("Invalid or missing actual start/end dates");
inline const QString SActualStartAfterDischarge =
    QStringLiteral("Actual start date should not exceed Actual dispcharge date");
inline const QString SReviewNote = QStringLiteral(
    "Note: The \"Actual Dates\" need to match the dates on the member's discharge document.  "
    "Changing these dates will update the Assignment duration for this dispatch.");
inline const QString SSortByCode = QStringLiteral("Sort By Code");
inline const QString SSortByDescription = QStringLiteral("Sort By Description");
inline const QString SClearEmployerCode = QStringLiteral("Clear Employer Code");
} // namespace registration_messages

/// The list whose registrations name the employer the member is registered for.
inline const QString CompanyEmployeeList = QStringLiteral("CE");
/// The list whose registration after a CE one asks about the waiting period.
inline const QString OtherShippingList = QStringLiteral("OTB");

/// A date-time value as the class library's serial number (0 for null or invalid).
double DateSerial(const QVariant &Value);

/// The expiration date a registration gets on a list: its registration date plus the list's
/// months (the time kept, the day clamped to the end of a shorter month). `Current` stays when
/// the registration date is empty (serial 1 or less), the list is empty or its months are not
/// above 0.
QVariant RegistrationExpiryDate(const QVariant &RegistrationDate, const QString &BookName,
                                int ExpireMonths, const QVariant &Current);

/// The registered employer is asked for on the CE list only.
bool RegisteredEmployerVisible(const QString &BookName);

/// What OK of the registration dialog finds, in the order it checks.
enum class TRegistrationCheck {
    Ok,
    /// "Last Discharge Date is required".
    LastDischargeMissing,
    /// "Registered Employer is required for CE List registrations".
    RegisteredEmployerMissing,
    /// The waiting-period question must be answered Yes.
    AskWaitingPeriod,
};

TRegistrationCheck CheckRegistration(const QVariant &LastDischargeDate, const QString &BookName,
                                     const QString &RegisteredEmployerText,
                                     const QString &StatusCode,
                                     const QString &MostRecentRegistrationBook);

/// Raises the review's message when the actual dates are missing (serial below 10000) or the
/// discharge is earlier than the start.
void CheckReviewDates(const QVariant &ActualStartDate, const QVariant &ActualDischargeDate);

/// The second line of an employer look-up: code first or name first.
QString EmployerDisplayLine(bool SortByCode);
/// The second line of a vessel look-up: code first or description first.
QString VesselDisplayLine(bool SortByCode);

} // namespace dispatch
