#pragma once

// What the dispatch course check reads: the courses required for an employer, vessel, rating and
// list with the member's course that satisfies each (GET_MBR_COURSE_REQUIREMENTS), and all of the
// member's courses with their expiry (GET_ALL_MBR_COURSES).

#include <QDateTime>
#include <QString>
#include <vector>

namespace fb {
class Attachment;
}

namespace dispatch {

struct TRequiredCourse
{
    QString RequiredCourseCode;
    /// The member's course that satisfies the requirement; empty when he holds none.
    QString MemberCourseCode;
};
using TRequiredCourses = std::vector<TRequiredCourse>;

struct TMemberCourse
{
    QString CourseCode;
    /// When the course runs out; invalid for a course that does not expire.
    QDateTime ExpiryDate;
    QString Description;
    QString LocationCode;
};
using TMemberCourses = std::vector<TMemberCourse>;

/// Every requirement for the member, met or missing.
TRequiredCourses MemberCourseRequirements(fb::Attachment &Attachment, int MemberTableID,
                                          const QString &EmployerCode, const QString &VesselCode,
                                          const QString &RatingCode, const QString &DispatchList);
TMemberCourses AllMemberCourses(fb::Attachment &Attachment, int MemberTableID);

/// True when a requirement has no member course.
bool AnyCourseMissing(const TRequiredCourses &Courses);
/// True when the expiry is known and `Now` is past it.
bool CourseExpired(const QDateTime &ExpiryDate, const QDateTime &Now);

} // namespace dispatch
