#pragma once

// The rules of the dispatch dialog that need no widgets: the employer's job-order rule, the
// checks of OK in their order, the rating level against the member's licence, and what taking a
// job order copies into the assignment.

#include "members/core/DispatchServices.h"

#include <QDate>
#include <QString>

namespace dispatch {

namespace dispatch_messages {
inline const QString SDispatchCaption = QStringLiteral("Dispatch");
inline const QString SDispatchAssignmentFor = QStringLiteral("Dispatch Assignment for");
inline const QString SCompanyRequired = QStringLiteral("Company is required");
inline const QString SVesselRequired = QStringLiteral("Vessel is required");
inline const QString SRatingRequired = QStringLiteral("Rating is required");
inline const QString SUseJobOrder = QStringLiteral(
    "Dispatches to this employer must be done through a previously-prepared \"Active Job "
    "Order\".  Please use the \"Active Job Order\" button to select a job.");
inline const QString SDurationRequired = QStringLiteral("Duration is required");
inline const QString SRelievingRequired =
    QStringLiteral("Relieving is required when Assignment type is \"Relief\"");
inline const QString SPayStartRequired = QStringLiteral("Pay start date is required");
inline const QString SPayStartInPast =
    QStringLiteral("Pay start date entered is in the past, continue anyway?");
inline const QString SNoRatingRecord = QStringLiteral("cannot find rating code record");
inline const QString SShowAllRatings = QStringLiteral("Show all ratings");
inline const QString SShowCommonRatings = QStringLiteral("Show only commonly used ratings");
} // namespace dispatch_messages

/// A new assignment to an employer that takes dispatches only from job orders needs one.
bool JobOrderRequired(bool Inserting, bool CompanyRequest, const QString &CompanyRequestRequired);

/// What OK of the dispatch dialog finds after the required data and the course check, in order.
enum class TDispatchCheck {
    Ok,
    DurationMissing,
    RelievingMissing,
    PayStartMissing,
    /// "Pay start date entered is in the past, continue anyway?" must be answered Yes.
    AskPayStartInPast,
};

/// AssignmentType is the type shown ("RELIEF" is the relief type).
TDispatchCheck CheckDispatch(int AssignmentDays, const QString &AssignmentType,
                             const QString &PersonReplaced, const QVariant &PayStart,
                             const QDate &Today);

/// "Member licensed rating (" + licensed + ") does not allow dispatch to rating of " + chosen.
QString RatingNotAllowedMessage(const QString &LicensedRating, const QString &ChosenRating);

/// The chosen rating passes when it is the licensed one, or when its dispatch level is not
/// greater than the licensed rating's. Raises "cannot find rating code record" for a rating the
/// table does not hold and the licence message for a higher level.
void ValidRating(const QString &ChosenRating, const QString &LicensedRating,
                 const QString &DatabaseName);

/// The request a picked job order stands for, as the dispatch dialogs copy it.
struct TJobOrder
{
    int JobRequestTableId = 0;
    QString EmployerCode, EmployerName, VesselCode, VesselDescription, RatingCode, PortCode;
    QString JobTypeCode, TerminationReasonCode, PersonReplaced, Notes, Dock;
    QVariant PayStarts, EtaDock, Etd;
    int Duration = 0;
};

/// Copies a job order into a list assignment (type and reason for leave mapped for LOA).
void TakeJobOrder(const TJobOrder &Order, members::TDispatchRow &Assignment);

} // namespace dispatch
