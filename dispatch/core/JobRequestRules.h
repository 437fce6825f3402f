#pragma once

// The rules of the Available Jobs list that need no widgets: the request query, the filter of
// port, port relief and company requests, how a request becomes an assignment's type and reason
// for leave, who may change a request's availability on the members' job board and to what, the
// report template of each kind of list, and the writes the list makes (availability, close and
// re-open), each by key with the value as a parameter.

#include "platform/core/Colors.h"
#include "platform/core/Exception.h"

#include <QString>

namespace dispatch {

namespace jobrequest_messages {
inline const QString SAvailableJobsCaption = QStringLiteral("Available Jobs");
inline const QString SJobAvailabilityCaption = QStringLiteral("Job Availability");
inline const QString SAllPorts = QStringLiteral("All Ports");
inline const QString SHomePortOnly = QStringLiteral("Home Port Only (");
inline const QString SNoPortData = QStringLiteral("Unable to locate Port data");
inline const QString SCannotChangeAvailability =
    QStringLiteral("You cannot change the availability status for this job");
inline const QString SCloseJobProblem =
    QStringLiteral("There was a problem closing the job. Contact Yvq support with this message: ");
inline const QString SReportNotFound = QStringLiteral("The report file could not be found: ");
inline const QString SCannotSetPrinter = QStringLiteral("Cannot set report printer.");
inline const QString SPickInstruction = QStringLiteral(
    "Highlite the Job being dispatched and press \"Select\", or press Cancel to enter a new job");
/// A request whose status another workstation changed after this list was read.
QString SJobRequestChanged(int JobRequestTableId, const QString &Now);
} // namespace jobrequest_messages

/// A request's status was not what the list showed: another workstation changed it meanwhile,
/// and nothing was written.
class EJobRequestChanged : public Exception
{
public:
    using Exception::Exception;
};

/// The open requests with what the list shows of their employer, vessel, rating, port, contact,
/// reason for leave, trade route and member.
extern const QString SJobRequestList;
/// The offshore ports of the port filter.
extern const QString SOffshorePorts;

/// Which requests the list shows.
enum class TJobListKind { JobRequests, ProRequests, Company };

/// The filter text of the list: a port (its code; empty for all ports), then port relief
/// requests or the others, the latter split into company and other requests only when the
/// Company and Job Requests buttons are both visible.
QString JobRequestFilter(const QString &PortCode, TJobListKind Kind, bool CompanyButtonsVisible);

/// The assignment type a request gives: its job type, but none for "LOA".
QString AssignmentTypeOf(const QString &JobTypeCode);
/// The reason for leave a request gives: "LOA" for an LOA request, else its own reason.
QString TermReasonOf(const QString &JobTypeCode, const QString &TerminationReasonCode);

/// Only a user of the request's own port may change its availability.
bool AvailabilityChangeAllowed(const QString &UserPort, const QString &RequestPort);
/// The status the two options give ("PORT" unless "All Ports" is chosen).
QString AvailabilityStatusOf(bool AllPortsChosen);
/// The option preselected for a status: true for "All Ports" ("ALL").
bool AllPortsPreselected(const QString &CurrentStatus);
/// The new status, or empty when it equals the current one.
QString AvailabilityChange(const QString &CurrentStatus, const QString &NewStatus);

/// Background and text of an Availability cell of the job grid.
TColor AvailabilityColor(const QString &Status);

/// The template of a kind of list.
QString JobReportTemplate(TJobListKind Kind);
/// The PDF name a template exports to.
QString JobReportPdfName(const QString &TemplateName);

/// Writes a request's availability; raises when the request is not there.
void SetJobAvailability(int JobRequestTableId, const QString &Status, const QString &DatabaseName);
/// Writes a request's status ("CLOSED" or "ACTIVE"), only while it is still `OldStatus` (as the
/// list showed it; empty for none), so a dispatcher never silently re-opens a request another
/// has just closed. Raises EJobRequestChanged when another workstation changed the status
/// meanwhile, and Exception when the request is not there.
void SetJobRequestStatus(int JobRequestTableId, const QString &OldStatus, const QString &Status,
                         const QString &DatabaseName);

} // namespace dispatch
