/*
 * Decides whether a dispatch may go ahead and carries a picked job order into the assignment.
 * JobOrderRequired and CheckDispatch are pure functions that return their finding, while
 * ValidRating reads OFFSHORE_RATINGS and reports a refusal by throwing. TakeJobOrder writes into
 * the row it is given and checks nothing itself. No state is kept between calls, so today's date
 * and the database name come in as parameters.
 */
#include "dispatch/core/DispatchRules.h"

#include "dispatch/core/JobRequestRules.h"
#include "dispatch/core/RegistrationRules.h"
#include "framework/core/GenutilSql.h"
#include "members/core/MemberDispatchRules.h"
#include "platform/core/Exception.h"

namespace dispatch {

namespace dmsg = dispatch_messages;

bool JobOrderRequired(bool Inserting, bool CompanyRequest, const QString &CompanyRequestRequired)
{
    // The flag must be exactly "T"; an empty flag or other text leaves the job order optional.
    return Inserting && !CompanyRequest && CompanyRequestRequired == QLatin1String("T");
}

TDispatchCheck CheckDispatch(int AssignmentDays, const QString &AssignmentType,
                             const QString &PersonReplaced, const QVariant &PayStart,
                             const QDate &Today)
{
    // The first finding wins, so the question about a past date, which the user may answer Yes,
    // comes up only once nothing is missing.
    if (AssignmentDays < 1)
        return TDispatchCheck::DurationMissing;
    if (AssignmentType == QLatin1String("RELIEF") && PersonReplaced.trimmed().isEmpty())
        return TDispatchCheck::RelievingMissing;
    if (DateSerial(PayStart) < 1)
        return TDispatchCheck::PayStartMissing;
    // Only the date parts are compared: a pay start earlier today passes, one late yesterday asks.
    if (PayStart.toDateTime().date() < Today)
        return TDispatchCheck::AskPayStartInPast;
    return TDispatchCheck::Ok;
}

QString RatingNotAllowedMessage(const QString &LicensedRating, const QString &ChosenRating)
{
    return QStringLiteral("Member licensed rating (") + LicensedRating +
           QStringLiteral(") does not allow dispatch to rating of ") + ChosenRating;
}

void ValidRating(const QString &ChosenRating, const QString &LicensedRating,
                 const QString &DatabaseName)
{
    // Equal codes pass before any query, so the member's own rating is accepted even when the
    // table does not hold it.
    if (ChosenRating == LicensedRating)
        return;
    const QList<members::TDispatchRow> chosen = members::DispatchQuery(
        QStringLiteral("SELECT DISPATCH_LEVEL from OFFSHORE_RATINGS where RATING_CODE = :RATING"),
        {{QStringLiteral("RATING"), Variant(ChosenRating)}}, DatabaseName);
    if (chosen.isEmpty())
        throw Exception(dmsg::SNoRatingRecord);
    const QList<members::TDispatchRow> licensed = members::DispatchQuery(
        QStringLiteral("SELECT Dispatch_Level from OFFSHORE_RATINGs\n"
                       "where RATING_CODE = :MEMBER_RATING"),
        {{QStringLiteral("MEMBER_RATING"), Variant(LicensedRating)}}, DatabaseName);
    // A rating without a level, or a licence the table does not know, ranks as level 0.
    const int licensedLevel =
        licensed.isEmpty() ? 0 : licensed.first().value(QStringLiteral("DISPATCH_LEVEL")).toInt();
    const int chosenLevel = chosen.first().value(QStringLiteral("DISPATCH_LEVEL")).toInt();
    // Equal levels pass: chosen 2 against licensed 2 is accepted, chosen 3 against 2 throws. With
    // an unknown licence at level 0, a chosen level of 1 already throws.
    if (chosenLevel > licensedLevel)
        throw Exception(RatingNotAllowedMessage(LicensedRating, ChosenRating));
}

void TakeJobOrder(const TJobOrder &Order, members::TDispatchRow &Assignment)
{
    // Empty text becomes an unset QVariant, so the assignment row holds no value there instead of
    // an empty string.
    auto text = [](const QString &value) { return value.isEmpty() ? QVariant() : QVariant(value); };
    Assignment.insert(QStringLiteral("EMPLOYER_CODE"), text(Order.EmployerCode));
    Assignment.insert(QStringLiteral("EMPLOYER_NAME"), text(Order.EmployerName));
    Assignment.insert(QStringLiteral("VESSEL_CODE"), text(Order.VesselCode));
    Assignment.insert(QStringLiteral("VESSEL_DESCRIPTION"), text(Order.VesselDescription));
    Assignment.insert(QStringLiteral("RATING_CODE"), text(Order.RatingCode));
    Assignment.insert(QStringLiteral("ASSIGNMENT_TYPE_CODE"),
                      text(AssignmentTypeOf(Order.JobTypeCode)));
    Assignment.insert(QStringLiteral("TERMINATION_REASON_CODE"),
                      text(TermReasonOf(Order.JobTypeCode, Order.TerminationReasonCode)));
    Assignment.insert(QStringLiteral("PERSON_REPLACED"), text(Order.PersonReplaced));
    Assignment.insert(QStringLiteral("START_DATE"), Order.PayStarts);
    // Numbers bypass the text helper, so a job order without a duration puts 0 here, a value
    // CheckDispatch reports as DurationMissing.
    Assignment.insert(QStringLiteral("ASSIGNMENT_DAYS"), Order.Duration);
    Assignment.insert(QStringLiteral("PORT_CODE"), text(Order.PortCode));
    // Notes are cut before they are stored: of 300 characters the first 250 are kept.
    Assignment.insert(QStringLiteral("START_COMMENT"), text(Order.Notes.left(250)));
    Assignment.insert(QStringLiteral("JOB_REQUEST_TABLE_ID"), Order.JobRequestTableId);
}

} // namespace dispatch
