#pragma once

// The three watches of a port relief request: how many positions each wants and how many are
// filled, which the watch chooser offers and with what labels, and what taking a watch writes on
// the assignment.

#include "members/core/DispatchServices.h"

#include <QString>
#include <array>

namespace dispatch {

namespace pro_messages {
inline const QString SWhichShiftCaption = QStringLiteral("Which Shift");
inline const QString SFirstWatch = QStringLiteral("First Watch (16:00 - 24:00)");
inline const QString SSecondWatch = QStringLiteral("Second Watch (00:00 - 08:00)");
inline const QString SDayWatch = QStringLiteral("Day Watch (08:00-16:00)");
inline const QString SPositionsFilled = QStringLiteral("%d of %d positions filled");
inline const QString SEffectiveDateRequired = QStringLiteral("Effective start date is required");
inline const QString SEffectiveDateInPast =
    QStringLiteral("Effective date entered is in the past, continue anyway?");
inline const QString SCompanyRequests = QStringLiteral("Company Requests");
/// A request whose every watch is already filled is not taken.
inline const QString SRequestFull =
    QStringLiteral("All positions of this job request are already filled");
} // namespace pro_messages

enum class TWatch { First = 0, Second = 1, Day = 2 };

/// Positions wanted and filled per watch (indexed by TWatch).
struct TWatchCounts
{
    std::array<int, 3> Wanted{};
    std::array<int, 3> Filled{};

    bool HasRoom(TWatch Watch) const;
    bool AnyRoom() const;
    /// Every watch has as many filled as wanted.
    bool Complete() const;
};

/// Reads the positions a request wants and the assignments that fill them.
TWatchCounts CountWatches(int JobRequestTableId, const QString &DatabaseName);

/// One watch as the chooser shows it.
struct TWatchChoice
{
    bool Visible = false;
    bool Enabled = false;
    QString Label;
};

/// The chooser's three rows: shown only when positions are wanted, enabled while one has room,
/// labelled "<filled> of <wanted> positions filled".
std::array<TWatchChoice, 3> WatchChoices(const TWatchCounts &Counts);
/// The watch ticked when the chooser opens: the first with room, else the second, else the day.
TWatch DefaultWatch(const TWatchCounts &Counts);

/// Writes the watch's start, end, end text and flag on a PRO assignment.
void TakeWatch(TWatch Watch, members::TDispatchRow &Assignment);

} // namespace dispatch
