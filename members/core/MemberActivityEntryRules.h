#pragma once

// The membership activity entry of the member window without widgets: the change text an
// activity records, when switching check-off off also asks about the employer, and the filter
// that hides the member's current value from the new-value list.

#include "members/core/MemberPaymentRules.h"

#include <QString>
#include <QStringList>

#include <optional>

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

/// The Membership History grid's columns ("FIELD\tWIDTH\tTITLE").
QStringList ActivityGridColumns();

/// What an activity row's "Details" column shows; nullopt stands for a null column.
struct TActivityDetailSource
{
    QString DetailCodeDescription;
    std::optional<QString> Detail;
    std::optional<QString> PriorValue;
    std::optional<QString> NewValue;
};
inline constexpr int ActivityDetailDescriptionSize = 50;
/// The detail code's description, else the detail, else "FROM x TO y" when there was a prior
/// value ("BLANK" for an empty side); at most ActivityDetailDescriptionSize characters.
QString ActivityDetailDescription(const TActivityDetailSource &Row);

/// A Membership History cell's colours: deleted rows are greyed; in rows of another division than
/// the member's only the date, division and activity cells are. Highlighted grey cells keep
/// black text.
TCellColors ActivityCellColors(bool Deleted, bool OtherDivision, const QString &FieldName,
                               bool Highlighted);

} // namespace members
