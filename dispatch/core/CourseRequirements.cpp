/*
 * Loads, edits and copies two related sets of rows: the courses required per employer, vessel,
 * rating and dispatch list, and the alternative courses accepted for them. Both selects return the
 * same nine columns, so one loader fills one row type for either set. Requirements are addressed
 * by their five values, equivalents by a generated id. Most single edits go through a helper that
 * runs and commits one statement; AddCourseEquivalent and CopyShip hold their own transaction
 * because they need results from it before the commit.
 */
#include "dispatch/core/CourseRequirements.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

namespace dispatch {

namespace course_messages {

QString NoSourceRequirements(const QString &Employer, const QString &Vessel)
{
    return QStringLiteral("Source Vessel (") + Employer + QLatin1Char(' ') + Vessel +
           QStringLiteral(") has no course requirements to copy.");
}

QString TargetHasRequirements(const QString &Employer, const QString &Vessel)
{
    return QStringLiteral("Target Vessel (") + Employer + QLatin1Char(' ') + Vessel +
           QStringLiteral(") already has course requirements.  Copying is not allowed.");
}

QString RequirementsCopied(int Count, const QString &Employer, const QString &Vessel)
{
    return QString::number(Count) + QStringLiteral(" required course records added to ") +
           Employer + QLatin1Char(' ') + Vessel;
}

QString EquivalentsCopied(int Count, const QString &Employer, const QString &Vessel)
{
    return QString::number(Count) + QStringLiteral(" course equivalency records added to ") +
           Employer + QLatin1Char(' ') + Vessel;
}

// An empty list is shown as SAllLists, the text AddCourseRequirement stores for it, so the
// question agrees with what will be written.
QString AddRequirementQuestion(const QString &Employer, const QString &Vessel,
                               const QString &Rating, const QString &List)
{
    return QStringLiteral("Add new required course for : \nEmployer: ") + Employer +
           QStringLiteral("\nVessel: ") + Vessel + QStringLiteral("\nRating: ") + Rating +
           QStringLiteral("\nList: ") + (List.isEmpty() ? SAllLists : List);
}

// Here an empty list reads "None", unlike in the requirement question, because AddCourseEquivalent
// stores it as null.
QString AddEquivalentQuestion(const QString &Employer, const QString &Vessel, const QString &Rating,
                              const QString &List, const QString &Course)
{
    return QStringLiteral("Add new equivalent course for : \nEmployer: ") + Employer +
           QStringLiteral("\nVessel: ") + Vessel + QStringLiteral("\nRating: ") + Rating +
           QStringLiteral("\nList: ") + (List.isEmpty() ? QStringLiteral("None") : List) +
           QStringLiteral("\nCourse: ") + Course;
}

} // namespace course_messages

namespace course_requirements_detail {

// The constant 0 and the typed null take the places of the id and the alternative course, so the
// columns line up with SEquivalentSelect and loadRows can read either by position. The left joins
// keep rows whose employer or vessel has no record. "WHERE 1 = 1" lets conditions starting with
// AND be appended, or none at all.
const QString SRequirementSelect = QStringLiteral(
    "SELECT 0, R.EMPLOYER_CODE, E.EMPLOYER_NAME, R.VESSEL_CODE, V.VESSEL_DESCRIPTION, "
    "R.RATING_CODE, R.DISPATCH_LIST, R.COURSE_CODE, CAST(NULL AS VARCHAR(35))\n"
    "FROM DISPATCH_COURSE_REQUIREMENTS R\n"
    "LEFT JOIN EMPLOYER E ON E.EMPLOYER_CODE = R.EMPLOYER_CODE\n"
    "LEFT JOIN EMPLOYER_VESSEL V ON V.EMPLOYER_CODE = R.EMPLOYER_CODE AND "
    "V.VESSEL_CODE = R.VESSEL_CODE\n"
    "WHERE 1 = 1");
const QString SEquivalentSelect = QStringLiteral(
    "SELECT R.COURSE_EQUIVALENTS_TABLE_ID, R.EMPLOYER_CODE, E.EMPLOYER_NAME, R.VESSEL_CODE, "
    "V.VESSEL_DESCRIPTION, R.RATING_CODE, R.DISPATCH_LIST, R.COURSE_CODE, R.ALT_COURSE_CODE\n"
    "FROM COURSE_EQUIVALENTS R\n"
    "LEFT JOIN EMPLOYER E ON E.EMPLOYER_CODE = R.EMPLOYER_CODE\n"
    "LEFT JOIN EMPLOYER_VESSEL V ON V.EMPLOYER_CODE = R.EMPLOYER_CODE AND "
    "V.VESSEL_CODE = R.VESSEL_CODE\n"
    "WHERE 1 = 1");
const QString SOrderWithList = QStringLiteral(
    "\nORDER BY E.EMPLOYER_NAME, V.VESSEL_DESCRIPTION, R.RATING_CODE, R.DISPATCH_LIST, "
    "R.COURSE_CODE");
const QString SOrderByCourse = QStringLiteral(
    "\nORDER BY E.EMPLOYER_NAME, V.VESSEL_DESCRIPTION, R.RATING_CODE, R.COURSE_CODE");

const QString SInsertRequirement = QStringLiteral(
    "INSERT INTO DISPATCH_COURSE_REQUIREMENTS (EMPLOYER_CODE, VESSEL_CODE, RATING_CODE, "
    "COURSE_CODE, DISPATCH_LIST) VALUES (?, ?, ?, ?, ?)");
// Unlike in the requirement insert, the list comes before the course. RETURNING hands back the id
// drawn from the sequence.
const QString SInsertEquivalent = QStringLiteral(
    "INSERT INTO COURSE_EQUIVALENTS (COURSE_EQUIVALENTS_TABLE_ID, EMPLOYER_CODE, VESSEL_CODE, "
    "RATING_CODE, DISPATCH_LIST, COURSE_CODE, ALT_COURSE_CODE) VALUES (NEXT VALUE FOR "
    "COURSE_EQUIVALENTS_TABLE_ID, ?, ?, ?, ?, ?, ?) RETURNING COURSE_EQUIVALENTS_TABLE_ID");
// Must stay above SDeleteRequirement and SUpdateRequirementCourse: namespace-level strings are
// built in the order of their definitions in the file, and both append this one.
const QString SRequirementKey = QStringLiteral(
    " WHERE EMPLOYER_CODE = ? AND VESSEL_CODE = ? AND RATING_CODE = ? AND COURSE_CODE = ? AND "
    "DISPATCH_LIST = ?");
const QString SDeleteRequirement =
    QStringLiteral("DELETE FROM DISPATCH_COURSE_REQUIREMENTS") + SRequirementKey;
const QString SUpdateRequirementCourse =
    QStringLiteral("UPDATE DISPATCH_COURSE_REQUIREMENTS SET COURSE_CODE = ?") + SRequirementKey;
const QString SDeleteEquivalent =
    QStringLiteral("DELETE FROM COURSE_EQUIVALENTS WHERE COURSE_EQUIVALENTS_TABLE_ID = ?");
const QString SUpdateEquivalentCourse = QStringLiteral(
    "UPDATE COURSE_EQUIVALENTS SET ALT_COURSE_CODE = ? WHERE COURSE_EQUIVALENTS_TABLE_ID = ?");

const QString SVesselHasRequirements = QStringLiteral(
    "SELECT COUNT(*) FROM DISPATCH_COURSE_REQUIREMENTS D WHERE D.EMPLOYER_CODE = ? AND "
    "D.VESSEL_CODE = ?");
// The target vessel is the first marker, ahead of the source's employer and vessel. The cast gives
// it a type, which Firebird cannot infer for a bare parameter in a select list. ratingCondition
// refers to the alias D.
const QString SCopyRequirements = QStringLiteral(
    "INSERT INTO DISPATCH_COURSE_REQUIREMENTS (EMPLOYER_CODE, VESSEL_CODE, RATING_CODE, "
    "COURSE_CODE, DISPATCH_LIST) SELECT D.EMPLOYER_CODE, CAST(? AS VARCHAR(35)), D.RATING_CODE, "
    "D.COURSE_CODE, D.DISPATCH_LIST FROM DISPATCH_COURSE_REQUIREMENTS D WHERE "
    "D.EMPLOYER_CODE = ? AND D.VESSEL_CODE = ?");
// Keeps the marker order of SCopyRequirements, so CopyShip can pass one parameter list to both.
// Copied rows draw new ids from the sequence.
const QString SCopyEquivalents = QStringLiteral(
    "INSERT INTO COURSE_EQUIVALENTS (COURSE_EQUIVALENTS_TABLE_ID, EMPLOYER_CODE, VESSEL_CODE, "
    "RATING_CODE, DISPATCH_LIST, COURSE_CODE, ALT_COURSE_CODE) SELECT NEXT VALUE FOR "
    "COURSE_EQUIVALENTS_TABLE_ID, D.EMPLOYER_CODE, CAST(? AS VARCHAR(35)), D.RATING_CODE, "
    "D.DISPATCH_LIST, D.COURSE_CODE, D.ALT_COURSE_CODE FROM COURSE_EQUIVALENTS D WHERE "
    "D.EMPLOYER_CODE = ? AND D.VESSEL_CODE = ?");

fb::Value textOrNull(const QString &text)
{
    return text.isEmpty() ? fb::Value() : fb::Value(text);
}

/// The filter's conditions, each a fixed text with its value as a parameter.
QString filterConditions(const TCourseFilter &filter, bool withCourse,
                         std::vector<fb::Value> &params)
{
    // The levels apply from the top down: at the first empty one of employer, vessel and rating
    // the rest is ignored, so a vessel without an employer limits nothing. List and course are
    // independent of each other once a rating is given. `limit` adds text and parameter together,
    // which keeps markers and values in step.
    QString where;
    auto limit = [&](const char *column, const QString &value) {
        where += QStringLiteral(" AND R.") + QLatin1String(column) + QStringLiteral(" = ?");
        params.emplace_back(value);
    };
    if (filter.EmployerCode.isEmpty())
        return where;
    limit("EMPLOYER_CODE", filter.EmployerCode);
    if (filter.VesselCode.isEmpty())
        return where;
    limit("VESSEL_CODE", filter.VesselCode);
    if (filter.RatingCode.isEmpty())
        return where;
    limit("RATING_CODE", filter.RatingCode);
    if (!filter.DispatchList.isEmpty())
        limit("DISPATCH_LIST", filter.DispatchList);
    if (withCourse && !filter.CourseCode.isEmpty())
        limit("COURSE_CODE", filter.CourseCode);
    return where;
}

// Reads by position, so a change to the columns of one select has to be made in the other and here
// as well.
TCourseRequirementRows loadRows(fb::Attachment &attachment, const QString &sql,
                                const std::vector<fb::Value> &params)
{
    fb::TransactionOptions options;
    options.readOnly = true;
    fb::Transaction transaction(attachment, options);
    fb::Statement query(attachment, transaction, sql);
    query.setValues(params);
    fb::ResultSet r = query.openCursor();
    TCourseRequirementRows rows;
    while (r.fetchNext()) {
        TCourseRequirementRow row;
        row.Id = r.asInt(0);
        row.EmployerCode = r.asString(1).trimmed();
        row.EmployerName = r.asString(2).trimmed();
        row.VesselCode = r.asString(3).trimmed();
        row.VesselDescription = r.asString(4).trimmed();
        row.RatingCode = r.asString(5).trimmed();
        row.DispatchList = r.asString(6).trimmed();
        row.CourseCode = r.asString(7).trimmed();
        row.AltCourseCode = r.asString(8).trimmed();
        rows.push_back(row);
    }
    return rows;
}

// This one order serves the insert, the delete and the WHERE part of the update; changing it means
// changing SInsertRequirement and SRequirementKey too.
std::vector<fb::Value> requirementKey(const TCourseRequirementRow &row)
{
    return {row.EmployerCode, row.VesselCode, row.RatingCode, row.CourseCode, row.DispatchList};
}

/// " AND D.RATING_CODE IN (?, ?, ...)" with the codes appended to the parameters.
QString ratingCondition(const QStringList &ratings, std::vector<fb::Value> &params)
{
    // Two ratings give " AND D.RATING_CODE IN (?, ?)". The list must not be empty, as "IN ()" is
    // not valid SQL; CopyShip rejects that case beforehand. Since the codes go to the end of
    // params, the condition has to come last in the statement.
    QStringList marks;
    for (const QString &rating : ratings) {
        marks << QStringLiteral("?");
        params.emplace_back(rating);
    }
    return QStringLiteral(" AND D.RATING_CODE IN (") + marks.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

// Runs one statement in a transaction of its own. The affected-row count tells the two Change
// functions whether the row was found.
std::int64_t write(fb::Attachment &attachment, const QString &sql,
                   const std::vector<fb::Value> &params)
{
    fb::Transaction transaction(attachment);
    const std::int64_t count = attachment.execute(transaction, sql, params);
    transaction.commit();
    return count;
}

} // namespace course_requirements_detail

TCourseRequirementRows LoadCourseRequirements(fb::Attachment &Attachment,
                                              const TCourseFilter &Filter)
{
    std::vector<fb::Value> params;
    const QString where = course_requirements_detail::filterConditions(Filter, false, params);
    return course_requirements_detail::loadRows(Attachment,
                                                course_requirements_detail::SRequirementSelect +
                                                    where +
                                                    course_requirements_detail::SOrderWithList,
                                                params);
}

TCourseRequirementRows LoadCourseEquivalents(fb::Attachment &Attachment,
                                             const TCourseFilter &Filter)
{
    std::vector<fb::Value> params;
    const QString where = course_requirements_detail::filterConditions(Filter, true, params);
    // True when filterConditions has limited by course but not by list; the list is then left out
    // of the sort. The upper three levels are tested because the course condition is not applied
    // without them.
    const bool byCourse = !Filter.EmployerCode.isEmpty() && !Filter.VesselCode.isEmpty() &&
                          !Filter.RatingCode.isEmpty() && Filter.DispatchList.isEmpty() &&
                          !Filter.CourseCode.isEmpty();
    return course_requirements_detail::loadRows(
        Attachment,
        course_requirements_detail::SEquivalentSelect + where +
            (byCourse ? course_requirements_detail::SOrderByCourse
                      : course_requirements_detail::SOrderWithList),
        params);
}

void AddCourseRequirement(fb::Attachment &Attachment, const TCourseRequirementRow &Row)
{
    // Changes a copy, so the caller's row keeps its empty list. The stored row carries SAllLists,
    // and a later delete or course change must pass that value to match it.
    TCourseRequirementRow row = Row;
    if (row.DispatchList.isEmpty())
        row.DispatchList = course_messages::SAllLists;
    course_requirements_detail::write(Attachment, course_requirements_detail::SInsertRequirement,
                                      course_requirements_detail::requirementKey(row));
}

int AddCourseEquivalent(fb::Attachment &Attachment, const TCourseRequirementRow &Row)
{
    fb::Transaction transaction(Attachment);
    fb::Statement insert(Attachment, transaction, course_requirements_detail::SInsertEquivalent);
    // An empty list becomes null here, where a requirement would get SAllLists.
    insert.setValues({Row.EmployerCode, Row.VesselCode, Row.RatingCode,
                      course_requirements_detail::textOrNull(Row.DispatchList), Row.CourseCode,
                      Row.AltCourseCode});
    insert.execute();
    // The id comes from the RETURNING row and is read while the transaction is still open.
    const int id = insert.outputRow().asInt(0);
    transaction.commit();
    return id;
}

// Matches on all five values as given; an empty list is not replaced as it is when adding. The
// count is dropped, so the caller does not learn whether a row matched.
void RemoveCourseRequirement(fb::Attachment &Attachment, const TCourseRequirementRow &Row)
{
    course_requirements_detail::write(Attachment, course_requirements_detail::SDeleteRequirement,
                                      course_requirements_detail::requirementKey(Row));
}

void RemoveCourseEquivalent(fb::Attachment &Attachment, int Id)
{
    course_requirements_detail::write(Attachment, course_requirements_detail::SDeleteEquivalent,
                                      {Id});
}

bool ChangeRequirementCourse(fb::Attachment &Attachment, const TCourseRequirementRow &Row,
                             const QString &CourseCode)
{
    // The new course goes first because its SET marker precedes the WHERE markers. Row must still
    // hold the old course, which is part of the key; false means no row had that key.
    std::vector<fb::Value> params{CourseCode};
    for (fb::Value &value : course_requirements_detail::requirementKey(Row))
        params.push_back(std::move(value));
    return course_requirements_detail::write(
               Attachment, course_requirements_detail::SUpdateRequirementCourse, params) > 0;
}

bool ChangeEquivalentCourse(fb::Attachment &Attachment, int Id, const QString &AltCourseCode)
{
    return course_requirements_detail::write(Attachment,
                                             course_requirements_detail::SUpdateEquivalentCourse,
                                             {AltCourseCode, Id}) > 0;
}

TCopyShipResult CopyShip(fb::Attachment &Attachment, const TCopyShipRequest &Request)
{
    using namespace course_messages;
    // These checks run before a transaction is opened, and the first missing value is the one
    // reported. Codes drive the queries; the Text fields appear only in messages.
    if (Request.EmployerCode.isEmpty())
        throw Exception(SEmployerRequired);
    if (Request.SourceVesselCode.isEmpty())
        throw Exception(SSourceVesselRequired);
    if (Request.TargetVesselCode.isEmpty())
        throw Exception(STargetVesselRequired);
    if (Request.RatingCodes.isEmpty())
        throw Exception(SRatingRequired);

    // Both copies and both checks in one transaction: a failure leaves the target as it was.
    fb::Transaction transaction(Attachment);
    // Holds the employer and source vessel, then the ratings that ratingCondition appends, in the
    // marker order of the count query.
    std::vector<fb::Value> source{Request.EmployerCode, Request.SourceVesselCode};
    const QString ratings =
        course_requirements_detail::ratingCondition(Request.RatingCodes, source);
    const int sourceCount =
        Attachment
            .queryValue(transaction, course_requirements_detail::SVesselHasRequirements + ratings,
                        source)
            .toInt();
    // Only requirements for the chosen ratings count, so a source that has just equivalents for
    // them is refused here.
    if (sourceCount == 0)
        throw Exception(NoSourceRequirements(Request.EmployerText, Request.SourceVesselText));
    // No rating condition here: a target requirement for any rating blocks the copy. This also
    // stops a vessel from being copied onto itself, as the source check has just found rows there.
    if (Attachment
            .queryValue(transaction, course_requirements_detail::SVesselHasRequirements,
                        {Request.EmployerCode, Request.TargetVesselCode})
            .toInt() > 0)
        throw Exception(TargetHasRequirements(Request.EmployerText, Request.TargetVesselText));

    // With employer E1, source V1, target V2 and ratings A and B the list is V2, E1, V1, A, B,
    // which fits both copy statements.
    std::vector<fb::Value> copy{Request.TargetVesselCode};
    copy.insert(copy.end(), source.begin(), source.end());
    TCopyShipResult result;
    result.Requirements = int(Attachment.execute(
        transaction, course_requirements_detail::SCopyRequirements + ratings, copy));
    result.Equivalents = int(Attachment.execute(
        transaction, course_requirements_detail::SCopyEquivalents + ratings, copy));
    transaction.commit();
    return result;
}

} // namespace dispatch
