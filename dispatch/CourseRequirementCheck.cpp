#include "dispatch/CourseRequirementCheck.h"

namespace dispatch {

// Until course requirements are kept, nothing is required.
bool ValidateRequiredCourses(int, const QString &, const QString &, const QString &, const QString &,
                             bool, QWidget *)
{
    return true;
}

} // namespace dispatch
