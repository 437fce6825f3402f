/*
 * Adds, counts and clears the rows that join a code group to members or directory entries. One set
 * of routines serves several tables: a RosterTable supplies the table and key names, which are put
 * into the SQL text, while the values are bound as parameters. Adding and clearing each run in
 * their own transaction and take effect only at its commit. A repeated entry is recognised from
 * the database's key error, not by looking first.
 */
#include "organisation/core/CodeGroupRosters.h"

#include "data/core/zbvSecurityBits.h"
#include "platform/core/Exception.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/sql/TransactionScope.h"

#include <memory>

namespace organisation {

namespace {

// Quoted identifiers are case-sensitive in Firebird, and names created without quotes are stored
// in upper case, so the name is raised before quoting.
QString rosterIdentifier(const QString &Name)
{
    return fb::quoteIdentifier(Name.toUpper());
}

std::unique_ptr<TSQLQuery> rosterStatement(TSQLConnection &Connection, const QString &SQL)
{
    auto query = std::make_unique<TSQLQuery>();
    query->SetSQLConnection(&Connection);
    query->SQL().SetText(SQL);
    return query;
}

// Works only inside a catch block, because it inspects the exception being handled; outside one
// there is none and the answer is false.
bool rosterDuplicateKey()
{
    const fb::Error *error = engineError(std::current_exception());
    return error && error->isUniqueViolation();
}

} // namespace

const RosterTable &MemberCodeRoster()
{
    // Built on first use and kept until the program ends, so callers may hold on to the reference.
    static const RosterTable roster{QStringLiteral("MEMBER_CODE"), QStringLiteral("CATEGORY_CODE"),
                                    QStringLiteral("MEMBER_TABLE_ID")};
    return roster;
}

const RosterTable &DirectoryCodeRoster()
{
    static const RosterTable roster{QStringLiteral("DIRECTORY_CODE"),
                                    QStringLiteral("CATEGORY_CODE"),
                                    QStringLiteral("DIRECTORY_TABLE_ID")};
    return roster;
}

const RosterTable &MemberCommitteeRoster()
{
    static const RosterTable roster{QStringLiteral("MEMBER_COMMITTEE"),
                                    QStringLiteral("COMMITTEE_CODE"),
                                    QStringLiteral("MEMBER_TABLE_ID")};
    return roster;
}

RosterAddResult AddRosterRow(TSQLConnection &Connection, const RosterTable &Roster,
                             const Variant &GroupKey, const Variant &ItemKey,
                             const RosterColumns &Extra)
{
    QStringList columns{rosterIdentifier(Roster.GroupKeyField),
                        rosterIdentifier(Roster.ItemKeyField)};
    QStringList params{QStringLiteral(":P0"), QStringLiteral(":P1")};
    // P0 and P1 belong to the two keys, so extras count from P2: with two extras the list reads
    // :P0,:P1,:P2,:P3. The loop that binds the values must use the same offset.
    for (int i = 0; i < Extra.size(); ++i) {
        columns << rosterIdentifier(Extra[i].first);
        params << QStringLiteral(":P%1").arg(i + 2);
    }
    auto query = rosterStatement(Connection, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                 .arg(rosterIdentifier(Roster.Table),
                                                      columns.join(QLatin1Char(',')),
                                                      params.join(QLatin1Char(','))));
    query->ParamByName(QStringLiteral("P0")).SetValue(GroupKey);
    query->ParamByName(QStringLiteral("P1")).SetValue(ItemKey);
    for (int i = 0; i < Extra.size(); ++i)
        query->ParamByName(QStringLiteral("P%1").arg(i + 2)).SetValue(Extra[i].second);
    TransactionScope unit(Connection);
    try {
        query->ExecSQL();
    } catch (...) {
        // Leaving the attempt to the key means that two users adding the same item at once cannot
        // both succeed, as they might if a query came first. The return skips the commit, so
        // nothing is written.
        if (rosterDuplicateKey())
            return RosterAddResult::Duplicate;
        throw;
    }
    unit.commit();
    return RosterAddResult::Added;
}

int CountRosterRows(TSQLConnection &Connection, const RosterTable &Roster, const Variant &GroupKey)
{
    auto query = rosterStatement(Connection, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :G")
                                                 .arg(rosterIdentifier(Roster.Table),
                                                      rosterIdentifier(Roster.GroupKeyField)));
    query->ParamByName(QStringLiteral("G")).SetValue(GroupKey);
    query->Open();
    return query->Fields().Fields(0)->AsInteger();
}

int ClearRoster(TSQLConnection &Connection, const RosterTable &Roster, const Variant &GroupKey)
{
    // Opened before the count so that the check and the delete belong to one unit; the exception
    // for an empty roster leaves it uncommitted.
    TransactionScope unit(Connection);
    const int rows = CountRosterRows(Connection, Roster, GroupKey);
    if (rows == 0)
        throw Exception(roster_messages::SNothingToClear);
    auto query = rosterStatement(Connection, QStringLiteral("DELETE FROM %1 WHERE %2 = :G")
                                                 .arg(rosterIdentifier(Roster.Table),
                                                      rosterIdentifier(Roster.GroupKeyField)));
    query->ParamByName(QStringLiteral("G")).SetValue(GroupKey);
    // The number reported comes from the delete itself, not from the count taken before it.
    const int removed = query->ExecSQL();
    unit.commit();
    return removed;
}

QString RosterClearedText(int Count, bool Directory)
{
    // Both texts begin with a space, so 3 gives "3 member records were removed."
    return QString::number(Count) +
           (Directory ? roster_messages::SDirectoryRemoved : roster_messages::SMembersRemoved);
}

} // namespace organisation
