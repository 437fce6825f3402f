/*
 * Supplies the SQL, filter text and small decisions behind a list of open job requests, and writes
 * two of a request's status columns. The list query is fixed; JobRequestFilter builds a separate
 * condition on its result columns, so the two must agree on column names. The functions in between
 * map plain strings to strings, flags or colours and touch no data. The two writers update by key
 * and take the affected row count as proof of success, raising an exception when it is not 1.
 */
#include "dispatch/core/JobRequestRules.h"

#include "framework/core/GenutilSql.h"
#include "platform/core/Exception.h"

namespace dispatch {

// The lookups are left joins, so a request with no vessel, contact or member still appears.
// Ratings are grouped to one row per code first, because a code held by several rows would
// otherwise repeat the request. PRO_FLAG is never NULL here, which lets the filter's <> 'T' test
// keep requests where it was not set. In EMPLOYEE_NAME each part is coalesced together with its
// separator, since joining NULL to text gives NULL and one missing part would blank the whole
// name.
const QString SJobRequestList = QStringLiteral(
    "SELECT JR.JOB_REQUEST_TABLE_ID, JR.JOB_REQUEST_ID, JR.EMPLOYER_CODE, JR.REQUEST_DATE,\n"
    "  JR.START_DATE, JR.JOB_DURATION, JR.POSITIONS_REQUESTED, JR.POSITIONS_FILLED,\n"
    "  JR.REQUEST_STATUS_CODE, JR.JOB_TYPE_CODE, JR.PORT_CODE, JR.RATING_CODE, JR.VESSEL_CODE,\n"
    "  JR.FLY_OUT, JR.EMPLOYER_CONTACT_TABLE_ID, JR.JOB_NOTES, COALESCE(JR.PRO_FLAG, 'F') "
    "PRO_FLAG,\n"
    "  JR.VESSEL_LOCATION, JR.ETA_DOCK, JR.ETD, JR.DATE_OF_FLIGHT, JR.FIRST_WATCH,\n"
    "  JR.SECOND_WATCH, JR.DAY_WATCH, JR.DOCK, JR.REPORT_IN_TIME, JR.PERSON_REPLACED,\n"
    "  JR.TERMINATION_REASON_CODE, JR.TYPE_OF_WORK, JR.JOB_AVAILABILITY_STATUS,\n"
    "  JR.TRADE_ROUTE_CODE, JR.MEMBER_TABLE_ID, E.EMPLOYER_NAME,\n"
    "  EV.VESSEL_DESCRIPTION, R.RATING_DESCRIPTION, P.PORT_DESCRIPTION, P.COAST,\n"
    "  C.FIRST_NAME, C.MIDDLE, C.LAST_NAME, C.CONTACT_PHONE, C.CONTACT_FAX, C.EMAIL,\n"
    "  C.CONTACT_PERSON, T.TERMINATION_REASON_DESCRIPTION, TR.TRADE_ROUTE_DESCRIPTION,\n"
    "  TRIM(COALESCE(M.LAST_NAME_MIXED || ', ', '') || COALESCE(M.FIRST_NAME_MIXED || ' ', '')\n"
    "    || COALESCE(M.MI, '')) EMPLOYEE_NAME\n"
    "FROM JOB_REQUEST JR\n"
    "LEFT JOIN EMPLOYER E ON E.EMPLOYER_CODE = JR.EMPLOYER_CODE\n"
    "LEFT JOIN EMPLOYER_VESSEL EV ON EV.VESSEL_CODE = JR.VESSEL_CODE\n"
    "  AND EV.EMPLOYER_CODE = JR.EMPLOYER_CODE\n"
    "LEFT JOIN (SELECT RATING_CODE, MAX(RATING_DESCRIPTION) RATING_DESCRIPTION\n"
    "  FROM OFFSHORE_RATINGS GROUP BY RATING_CODE) R ON R.RATING_CODE = JR.RATING_CODE\n"
    "LEFT JOIN PORT_CODE P ON P.PORT_CODE = JR.PORT_CODE\n"
    "LEFT JOIN EMPLOYER_CONTACT C ON C.EMPLOYER_CONTACT_TABLE_ID = JR.EMPLOYER_CONTACT_TABLE_ID\n"
    "LEFT JOIN TERMINATION_REASON T ON T.TERMINATION_REASON_CODE = JR.TERMINATION_REASON_CODE\n"
    "LEFT JOIN TRADE_ROUTE TR ON TR.TRADE_ROUTE_CODE = JR.TRADE_ROUTE_CODE\n"
    "LEFT JOIN MEMBER M ON M.MEMBER_TABLE_ID = JR.MEMBER_TABLE_ID\n"
    "WHERE JR.REQUEST_STATUS_CODE IN ('ACTIVE', 'PENDING')");

const QString SOffshorePorts =
    QStringLiteral("SELECT PORT_CODE, PORT_DESCRIPTION, COAST FROM PORT_CODE\n"
                   "WHERE OFFSHORE = 'T' AND PORT_CODE IS NOT NULL ORDER BY PORT_DESCRIPTION");

namespace {
// The outer parentheses matter: JobRequestFilter puts NOT in front of this text, and it has to
// negate all three alternatives.
const QString SCompanyTypes =
    QStringLiteral("((JOB_TYPE_CODE = 'COMPANY') OR (JOB_TYPE_CODE = 'CE LOA')  OR "
                   "(JOB_TYPE_CODE = 'CE RELIEF'))");
const QString SLoa = QStringLiteral("LOA");

/// A value inside a quoted filter literal: an apostrophe doubled.
QString filterLiteral(const QString &value)
{
    QString quoted = value;
    return quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
}

const QString SSetAvailability =
    QStringLiteral("update JOB_REQUEST set JOB_AVAILABILITY_STATUS = :VALUE "
                   "where JOB_REQUEST_TABLE_ID = :JRTID");
/// Guarded by the status the list showed, so a request another workstation has just closed (or
/// re-opened) is never silently set back.
const QString SSetRequestStatus =
    QStringLiteral("update JOB_REQUEST set REQUEST_STATUS_CODE = :VALUE where "
                   "JOB_REQUEST_TABLE_ID = :JRTID and coalesce(REQUEST_STATUS_CODE, '') = :OLD");
const QString SRequestExists =
    QStringLiteral("select 1 from JOB_REQUEST where JOB_REQUEST_TABLE_ID = :JRTID");
const QString SReadRequestStatus =
    QStringLiteral("select coalesce(REQUEST_STATUS_CODE, '') from JOB_REQUEST where "
                   "JOB_REQUEST_TABLE_ID = :JRTID");

// Holds the two parameters both updates share; SetJobRequestStatus appends its third, OLD.
Genutil::TSQLParamValues requestParams(int key, const QString &value)
{
    return {{QStringLiteral("VALUE"), Variant(value)}, {QStringLiteral("JRTID"), Variant(key)}};
}

[[noreturn]] void requestNotFound(int key)
{
    throw Exception(QStringLiteral("Job request %1 not found").arg(key));
}
} // namespace

QString jobrequest_messages::SJobRequestChanged(int JobRequestTableId, const QString &Now)
{
    // The status is filled in last, so a percent sign within it cannot be taken for a placeholder.
    return QStringLiteral("Job request %1 was changed at another workstation meanwhile (its status "
                          "is now \"%2\"); nothing was written. The list shows it as it stands.")
        .arg(JobRequestTableId)
        .arg(Now);
}

// Each part adds its own condition with AND. Port "X'Y" with ProRequests gives (PORT_CODE =
// 'X''Y') AND (PRO_FLAG = 'T'). An empty port uses a not-null test instead, so that there is
// always a first condition for the AND to follow. While the company buttons are hidden, Company
// and JobRequests give the same text.
QString JobRequestFilter(const QString &PortCode, TJobListKind Kind, bool CompanyButtonsVisible)
{
    QString filter = PortCode.isEmpty()
                         ? QStringLiteral("(JOB_REQUEST_ID is not null) ")
                         : QStringLiteral("(PORT_CODE = '%1') ").arg(filterLiteral(PortCode));
    if (Kind == TJobListKind::ProRequests)
        return filter + QStringLiteral("AND (PRO_FLAG = 'T')");
    filter += QStringLiteral("AND (PRO_FLAG <> 'T')");
    if (CompanyButtonsVisible)
        filter += Kind == TJobListKind::Company ? QStringLiteral(" AND ") + SCompanyTypes
                                                : QStringLiteral(" AND NOT ") + SCompanyTypes;
    return filter;
}

QString AssignmentTypeOf(const QString &JobTypeCode)
{
    // Works as a pair with TermReasonOf: job type "LOA" gives an empty type and the reason "LOA",
    // while "COMPANY" stays the type and the request keeps its own reason.
    return JobTypeCode == SLoa ? QString() : JobTypeCode;
}

QString TermReasonOf(const QString &JobTypeCode, const QString &TerminationReasonCode)
{
    return JobTypeCode == SLoa ? SLoa : TerminationReasonCode;
}

bool AvailabilityChangeAllowed(const QString &UserPort, const QString &RequestPort)
{
    return UserPort == RequestPort;
}

QString AvailabilityStatusOf(bool AllPortsChosen)
{
    return AllPortsChosen ? QStringLiteral("ALL") : QStringLiteral("PORT");
}

bool AllPortsPreselected(const QString &CurrentStatus)
{
    // Any other status, such as "UNAPPROVED" or an empty one, preselects the home port option.
    // Accepting that option then yields "PORT", which AvailabilityChange reports as a change.
    return CurrentStatus == QLatin1String("ALL");
}

QString AvailabilityChange(const QString &CurrentStatus, const QString &NewStatus)
{
    // An empty result means there is nothing to write, so callers must test for it before calling
    // SetJobAvailability.
    return NewStatus == CurrentStatus ? QString() : NewStatus;
}

TColor AvailabilityColor(const QString &Status)
{
    if (Status == QLatin1String("ALL"))
        return clLime;
    if (Status == QLatin1String("UNAPPROVED"))
        return clRed;
    return clWindow;
}

QString JobReportTemplate(TJobListKind Kind)
{
    switch (Kind) {
    case TJobListKind::ProRequests:
        return QStringLiteral("PROJobRequest.rtm");
    case TJobListKind::Company:
        return QStringLiteral("CompanyRequest.rtm");
    // Leaves the switch for the common return below, which also covers a value outside the
    // enumeration.
    case TJobListKind::JobRequests:
        break;
    }
    return QStringLiteral("JobRequest.rtm");
}

QString JobReportPdfName(const QString &TemplateName)
{
    QString name = TemplateName;
    // Matches the extension in either case, so "JobRequest.RTM" also becomes "JobRequest.pdf"; a
    // name without it comes back unchanged.
    return name.replace(QStringLiteral(".rtm"), QStringLiteral(".pdf"), Qt::CaseInsensitive);
}

void SetJobAvailability(int JobRequestTableId, const QString &Status, const QString &DatabaseName)
{
    // Not guarded by the earlier value, unlike the request status: the last writer wins, and only
    // a missing key is an error.
    if (Genutil::RunThisGenericSQLStatement(
            SSetAvailability, requestParams(JobRequestTableId, Status), DatabaseName) != 1)
        requestNotFound(JobRequestTableId);
}

void SetJobRequestStatus(int JobRequestTableId, const QString &OldStatus, const QString &Status,
                         const QString &DatabaseName)
{
    Genutil::TSQLParamValues params = requestParams(JobRequestTableId, Status);
    // An empty OldStatus also matches a NULL column, because the statement coalesces the column to
    // '' before comparing.
    params.emplace_back(QStringLiteral("OLD"), Variant(OldStatus));
    if (Genutil::RunThisGenericSQLStatement(SSetRequestStatus, params, DatabaseName) == 1)
        return;
    const Genutil::TSQLParamValues byKey{{QStringLiteral("JRTID"), Variant(JobRequestTableId)}};
    // No row updated has two possible causes, so the key alone is checked next. If the request is
    // gone, requestNotFound throws and does not return; otherwise the status must have differed.
    // For example, closing a request listed as ACTIVE that is already CLOSED ends in
    // EJobRequestChanged naming CLOSED.
    if (!Genutil::RecordExists(SRequestExists, byKey, DatabaseName))
        requestNotFound(JobRequestTableId);
    throw EJobRequestChanged(jobrequest_messages::SJobRequestChanged(
        JobRequestTableId,
        Genutil::GetThisGenericSQLReturnValue(SReadRequestStatus, byKey, DatabaseName)));
}

} // namespace dispatch
