#pragma once

// The membership activity entry of the member window without widgets: the change text an
// activity records, when switching check-off off also asks about the employer, and the filter
// that hides the member's current value from the new-value list.

#include <QString>

namespace members {

/// Messages of the activity entry, byte for byte.
namespace activityentry_messages {
inline const QString SNothingToEdit = QStringLiteral("Nothing to edit.");
inline const QString SCannotEditDeleted = QStringLiteral("Cannot edit: Deleted");
inline const QString SClearEmployerQuestion =
    QStringLiteral("Clear current employer for this member?");
} // namespace activityentry_messages

/// Activity types and member fields of the entry.
namespace activityentry_types {
inline const QString SDues = QStringLiteral("DUES");
inline const QString SEmployer = QStringLiteral("EMPLOYER");
inline const QString SEmployerField = QStringLiteral("EMPLOYER_CODE");
} // namespace activityentry_types

/// "Changed from X to Y", each side trimmed and "Blank" when empty.
QString ActivityChangeDetail(const QString &FromText, const QString &ToText);
/// The detail of the employer activity that follows a check-off switched off.
QString EmployerClearedDetail(const QString &EmployerText);
/// A dues activity from check-off 'T' of a member with an employer asks to clear the employer.
bool AsksToClearEmployer(const QString &ActivityType, const QString &PriorValue,
                         const QString &EmployerCode);
/// The look-up filter that hides CurrentValue (quoted) from the list.
QString HideCurrentValueFilter(const QString &LookupField, const QString &CurrentValue);
/// An activity type with INACTIVE_RECORD 'T', or none at all, came from the former system.
bool RecordedByFormerSystem(bool TypeFound, const QString &InactiveRecord);

} // namespace members
