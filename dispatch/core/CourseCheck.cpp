/*
 * Runs two procedure queries for one member, turns the rows into plain structs, and answers yes/no
 * questions about those structs without the database. Both loaders open their own read-only
 * transaction, read the cursor to its end and return the codes and texts trimmed. AnyCourseMissing
 * then takes the whole requirement list, CourseExpired a single expiry date.
 */
#include "dispatch/core/CourseCheck.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <algorithm>

namespace dispatch {

namespace course_check_detail {

const QString SMemberCourseRequirements = QStringLiteral(
    "SELECT REQUIRED_COURSE_CODE, MEMBER_COURSE_CODE FROM GET_MBR_COURSE_REQUIREMENTS(?, ?, ?, "
    "?, ?)");
const QString SAllMemberCourses =
    QStringLiteral("SELECT COURSE_CODE, DATE_COMPLETED, COURSE_DESCRIPTION, LOCATION_CODE FROM "
                   "GET_ALL_MBR_COURSES(?)");

fb::TransactionOptions readOnly()
{
    fb::TransactionOptions options;
    options.readOnly = true;
    return options;
}

} // namespace course_check_detail

TRequiredCourses MemberCourseRequirements(fb::Attachment &Attachment, int MemberTableID,
                                          const QString &EmployerCode, const QString &VesselCode,
                                          const QString &RatingCode, const QString &DispatchList)
{
    fb::Transaction transaction(Attachment, course_check_detail::readOnly());
    fb::Statement query(Attachment, transaction, course_check_detail::SMemberCourseRequirements);
    query.setValues({MemberTableID, EmployerCode, VesselCode, RatingCode, DispatchList});
    fb::ResultSet r = query.openCursor();
    TRequiredCourses courses;
    while (r.fetchNext())
        courses.push_back({r.asString(0).trimmed(), r.asString(1).trimmed()});
    return courses;
}

TMemberCourses AllMemberCourses(fb::Attachment &Attachment, int MemberTableID)
{
    fb::Transaction transaction(Attachment, course_check_detail::readOnly());
    fb::Statement query(Attachment, transaction, course_check_detail::SAllMemberCourses);
    query.setValues({MemberTableID});
    fb::ResultSet r = query.openCursor();
    TMemberCourses courses;
    while (r.fetchNext()) {
        TMemberCourse course;
        course.CourseCode = r.asString(0).trimmed();
        // A null in column 1 leaves ExpiryDate invalid, which CourseExpired reads as a course that
        // does not run out.
        if (!r.isNull(1))
            course.ExpiryDate = r.asDateTime(1);
        course.Description = r.asString(2).trimmed();
        course.LocationCode = r.asString(3).trimmed();
        courses.push_back(course);
    }
    return courses;
}

// Relies on the trimming in MemberCourseRequirements: without it a blank-padded code would not
// count as empty. An empty list gives false.
bool AnyCourseMissing(const TRequiredCourses &Courses)
{
    return std::any_of(Courses.begin(), Courses.end(),
                       [](const TRequiredCourse &c) { return c.MemberCourseCode.isEmpty(); });
}

// The comparison is strict: at the exact moment of expiry the course is not yet expired, one
// millisecond later it is.
bool CourseExpired(const QDateTime &ExpiryDate, const QDateTime &Now)
{
    return ExpiryDate.isValid() && Now > ExpiryDate;
}

} // namespace dispatch
