#pragma once

// The course check before a dispatch is accepted: which of the courses the employer requires for
// the vessel, rating and list the member lacks, with the user's choice to cancel or override.

#include <QString>

class QWidget;

namespace dispatch {

/// True when the dispatch may go ahead: nothing is missing, or the user overrode the check with a
/// note. In review mode the requirements are shown even when nothing is missing.
bool ValidateRequiredCourses(int InMTID, const QString &EmployerCode, const QString &VesselCode,
                             const QString &RatingCode, const QString &DispatchList, bool ReviewMode,
                             QWidget *Parent = nullptr);

} // namespace dispatch
