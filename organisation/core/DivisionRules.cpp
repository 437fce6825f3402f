/*
 * Turns a level of the division tree into key columns and an officials query, and lists members in
 * a division through the shared roster code. Both level functions read the same ordered list of
 * code columns, so its order must match the values of DivisionLevel.
 */
#include "organisation/core/DivisionRules.h"

#include "organisation/core/CodeGroupRosters.h"

namespace organisation {

namespace {

const QStringList &divisionCodes()
{
    static const QStringList codes{QStringLiteral("COUNTRY_CODE"), QStringLiteral("STATE_CODE"),
                                   QStringLiteral("DIVISION_TYPE_CODE"),
                                   QStringLiteral("DIVISION_CODE")};
    return codes;
}

} // namespace

QStringList DivisionKeyFields(DivisionLevel Level)
{
    // The enum value counts from 0, hence the 1 added: State (1) takes two columns, COUNTRY_CODE
    // and STATE_CODE.
    return divisionCodes().mid(0, int(Level) + 1);
}

QString OfficialsStatement(DivisionLevel Level)
{
    QStringList conditions;
    for (int i = 0; i < divisionCodes().size(); ++i) {
        const QString &code = divisionCodes()[i];
        // The IS NULL conditions keep out officials of deeper levels: for State, country and state
        // are parameters while division type and division must be null.
        conditions << (i <= int(Level) ? code + QStringLiteral(" = :") + code
                                       : code + QStringLiteral(" IS NULL"));
    }
    return QStringLiteral("SELECT * FROM OFFICIAL WHERE ") +
           conditions.join(QStringLiteral(" AND ")) +
           QStringLiteral(" ORDER BY DESCRIPTION, REP_LAST_NAME, REP_FIRST_NAME");
}

DivisionAddResult AddDivisionMember(TSQLConnection &Connection, const DivisionKey &Division,
                                    int MemberTableId)
{
    static const RosterTable roster{QStringLiteral("MEMBER_DIVISION"),
                                    QStringLiteral("DIVISION_CODE"),
                                    QStringLiteral("MEMBER_TABLE_ID")};
    const RosterColumns codes{{QStringLiteral("COUNTRY_CODE"), Division.Country},
                              {QStringLiteral("STATE_CODE"), Division.State},
                              {QStringLiteral("DIVISION_TYPE_CODE"), Division.DivisionType}};
    // Whatever result other than Added comes back is reported as AlreadyListed.
    return AddRosterRow(Connection, roster, Division.Division, MemberTableId, codes) ==
                   RosterAddResult::Added
               ? DivisionAddResult::Added
               : DivisionAddResult::AlreadyListed;
}

} // namespace organisation
