#pragma once

// Political divisions without widgets: the four levels (country, state, division type,
// division), the officials that belong to exactly one level, and the members listed in a
// division.

#include "platform/dataset/Variant.h"

#include <QString>
#include <QStringList>

class TSQLConnection;

namespace organisation {

namespace division_messages {
inline const QString SAlreadyInDivision =
    QStringLiteral("This member is already listed in this or another division. Make changes from "
                   "the member record.");
inline const QString SDivisionMemberCaption = QStringLiteral("Select member for this division");
inline const QString SDivisionRosterHint = QStringLiteral("To insert, use plus on navigator below");
} // namespace division_messages

/// The levels of the division tree, in tree order.
enum class DivisionLevel { Country = 0, State = 1, DivisionType = 2, Division = 3 };

/// The key columns of a level: the level's own and those above it (COUNTRY_CODE first).
QStringList DivisionKeyFields(DivisionLevel Level);

/// The statement of a level's officials: the level's key columns as parameters of the same
/// names, the deeper codes null; ordered by office description and name.
QString OfficialsStatement(DivisionLevel Level);

/// The four codes of one division.
struct DivisionKey
{
    QString Country;
    QString State;
    QString DivisionType;
    QString Division;
};

enum class DivisionAddResult { Added, AlreadyListed };

/// Lists a member in a division. A member has one division per division type: when he is
/// already listed in this division or another one of its type, nothing is written.
DivisionAddResult AddDivisionMember(TSQLConnection &Connection, const DivisionKey &Division,
                                    int MemberTableId);

} // namespace organisation
