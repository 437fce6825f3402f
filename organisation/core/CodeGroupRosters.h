#pragma once

// The rosters of the code groups (committees, report codes, skills, ...) without widgets: the
// rows that join one group to members or directory entries, added one at a time with duplicates
// refused by the database's key, and cleared in one statement.

#include "platform/dataset/Variant.h"

#include <QList>
#include <QPair>
#include <QString>

class TSQLConnection;

namespace organisation {

/// Texts of the roster editors, byte for byte.
namespace roster_messages {
inline const QString SNothingToClear = QStringLiteral("Nothing to clear!");
inline const QString SMemberAlreadyAdded =
    QStringLiteral("The member selected has already been added to the list.");
inline const QString SMembersRemoved = QStringLiteral(" member records were removed.");
inline const QString SDirectoryRemoved = QStringLiteral(" directory records were removed.");
inline const QString SRosterInsertHint =
    QStringLiteral("To insert, use CTRL+INS or Plus on navigator.");
} // namespace roster_messages

/// One roster table: its rows join a group (GroupKeyField) to an item (ItemKeyField, a member's
/// or a directory entry's key). Names are the program's own constants, never user input.
struct RosterTable
{
    QString Table;
    QString GroupKeyField;
    QString ItemKeyField;
};

const RosterTable &MemberCodeRoster();
const RosterTable &DirectoryCodeRoster();
const RosterTable &MemberCommitteeRoster();

enum class RosterAddResult { Added, Duplicate };

/// Extra columns of a new roster row, by name.
using RosterColumns = QList<QPair<QString, Variant>>;

/// Writes one roster row. When the group already lists the item the database refuses the key and
/// nothing is written (Duplicate); other failures raise unchanged.
RosterAddResult AddRosterRow(TSQLConnection &Connection, const RosterTable &Roster,
                             const Variant &GroupKey, const Variant &ItemKey,
                             const RosterColumns &Extra = {});

/// The number of rows the group's roster holds.
int CountRosterRows(TSQLConnection &Connection, const RosterTable &Roster, const Variant &GroupKey);

/// Removes every row of the group's roster at once (all or none) and returns how many went.
/// An empty roster raises "Nothing to clear!" and changes nothing.
int ClearRoster(TSQLConnection &Connection, const RosterTable &Roster, const Variant &GroupKey);

/// The message after a clear: the count followed by " member records were removed." (or
/// " directory records were removed.").
QString RosterClearedText(int Count, bool Directory);

/// The label wizard offers its "List" options only for a roster of more than one row.
inline bool LabelListOptionsOffered(int RosterRows)
{
    return RosterRows > 1;
}

} // namespace organisation
