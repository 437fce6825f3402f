#pragma once

// Organising events without widgets: the target list of an event built from and reduced by
// conditions on where members work, its occurrences at meeting locations, and the view of
// attendance across occurrences. Every value reaches the database as a parameter; the columns
// a condition may test come from a fixed list.

#include "platform/dataset/Variant.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class TSQLConnection;

namespace organisation {

namespace organizing_messages {
inline const QString SNoCondition = QStringLiteral("You must choose at least one condition.");
inline const QString SListContains = QStringLiteral("This list already contains ");
inline const QString SListPeople = QStringLiteral(" people. ");
inline const QString SClearFirst = QStringLiteral("Clear the list before adding new people?");
inline const QString SAboutToAdd =
    QStringLiteral("You are about to add people to the event list. Continue?");
inline const QString SAddComplete = QStringLiteral("Process is complete. People now on list: ");
inline const QString SOverlap =
    QStringLiteral("This process failed because the existing list overlaps with the new records.");
inline const QString SFailedWith = QStringLiteral("This process failed with message: ");
inline const QString SAboutToReduce =
    QStringLiteral("You are about to delete people from the event list. Any people that match the "
                   "conditions will be deleted. Continue?");
inline const QString SReduced = QStringLiteral("People were deleted from list.");
inline const QString SAboutToClear =
    QStringLiteral("You are about to clear all people from this event. This cannot be undone. "
                   "Continue?");
inline const QString SCleared = QStringLiteral("All people were cleared from list.");
inline const QString SOccurrencesInserted = QStringLiteral("Occurrences were inserted.");
inline const QString SCountPrefix = QStringLiteral("Count: ");
inline const QString SAttendanceMemberCaption =
    QStringLiteral("Select member for this event attendance record");
inline const QString SNoContact = QStringLiteral("No Contact");
} // namespace organizing_messages

/// What a condition may test: a caption for the user and the column of the target statements
/// (aliases M, MW, MU, WL, A, WLO) with the code table its values come from.
struct OrganizingConditionColumn
{
    QString Caption;
    QString Column;
    QString CodeStatement;
};

/// The columns conditions may test, in the order they are offered.
const QList<OrganizingConditionColumn> &OrganizingConditionColumns();

/// One chosen condition: the column (one of OrganizingConditionColumns) holds one of the codes.
struct OrganizingCondition
{
    QString Column;
    QStringList Codes;
};

/// A condition of the target statements with its parameters (:W0, :W1, ...).
struct OrganizingWhere
{
    QString Sql;
    QList<Variant> Params;
    bool IsEmpty() const { return Sql.isEmpty(); }
};

/// Joins the conditions that have codes with `CombineStr` (" and " / " or "). A column that is
/// not in the fixed list raises.
OrganizingWhere BuildOrganizingWhere(const QList<OrganizingCondition> &Conditions,
                                     const QString &CombineStr);

/// "Count: " and the number with thousands separators.
QString OrganizingCountText(int Count);

int CountEventMembers(TSQLConnection &Connection, const QString &EventCode);
/// Removes every worker from the event's list; returns how many went.
int ClearEventMembers(TSQLConnection &Connection, const QString &EventCode);

enum class AddListResult { Added, Overlap };

/// Adds the members meeting `Where` to the event's list with the contact status "No Contact",
/// after clearing the list first when asked, all in one transaction: when a member is already
/// listed nothing changes (Overlap). Other failures raise unchanged and change nothing.
AddListResult AddEventMembers(TSQLConnection &Connection, const QString &EventCode,
                              const OrganizingWhere &Where, bool ClearFirst);

/// Removes the members meeting `Where` from the event's list; returns how many went.
int ReduceEventMembers(TSQLConnection &Connection, const QString &EventCode,
                       const OrganizingWhere &Where);

/// The text of an occurrence: location, ": ", the date, and " (note)" when there is a note.
QString OccurrenceDescription(const QString &Location, const QDate &Date, const QString &Note);

/// "Generate" is offered when both dates are set and From is not later than To.
inline bool GenerateEnabled(const QDate &From, const QDate &To)
{
    return From.isValid() && To.isValid() && From <= To;
}

struct GenerateOutcome
{
    int Inserted = 0;
    /// The locations whose every day was inserted.
    QStringList LocationsDone;
    /// The error that stopped the generation (empty when none).
    QString Error;
};

/// One occurrence per location (in code order) and day from `From` to `To`. An error stops the
/// generation at that day; what was inserted before it stays.
GenerateOutcome GenerateOccurrences(TSQLConnection &Connection, const QString &EventCode,
                                    const QDate &From, const QDate &To, QStringList Locations);

/// What the cells of the attendance view show.
enum class AttendanceValue { Attendance, StartTime, EndTime, Location };

struct AttendanceViewRow
{
    int MemberTableId = 0;
    QString FullName;
    /// One value per column of the view.
    QStringList Values;
};

/// Attendance across the occurrences of a date range: one column per occurrence date (two
/// locations on one date share a column), one row per member.
struct AttendanceView
{
    QList<QDate> Dates;
    QList<AttendanceViewRow> Rows;
};

/// Reads the view; an empty `Location` takes every location.
AttendanceView LoadAttendanceView(TSQLConnection &Connection, const QString &EventCode,
                                  const QDate &From, const QDate &To, const QString &Location,
                                  AttendanceValue Value);

/// The four-line title of a date column ("~" between lines): month, day, "'" and the two-digit
/// year, and the time, which stays empty for a date without a time.
QString AttendanceColumnTitle(const QDateTime &When, bool HasTime);

/// A time stamp as the attendance grids show it ("h:mm AM").
QString AttendanceTimeText(const QDateTime &When);

} // namespace organisation
