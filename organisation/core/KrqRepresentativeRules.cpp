/*
 * Decides which list of jurisdictions a division shows, reads that list together with the member
 * assigned to each entry, and writes representatives and assignments. Jurisdictions() gets the
 * kind and query parameter from JurisdictionListFor() and runs one of three statements that share
 * a column layout, so a single loop fills the rows whatever the kind. The name functions turn the
 * name parts read there into grid text, with member 0 standing for no assignment. Each write opens
 * its own transaction and commits it as its last step.
 */
#include "organisation/core/KrqRepresentativeRules.h"

#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

namespace organisation {

namespace rmsg = representative_messages;

JurisdictionList JurisdictionListFor(const QString &DivisionCode)
{
    const QString code = DivisionCode.trimmed();
    if (code == QLatin1String("1"))
        return {JurisdictionKind::States, QString()};
    // Division "2" lists the employers stored under "4", yet its assignments stay under "2":
    // Jurisdictions("2") binds "2" to the join and "4" to the employer filter.
    if (code == QLatin1String("2"))
        return {JurisdictionKind::Employers, QStringLiteral("4")};
    if (code == QLatin1String("4"))
        return {JurisdictionKind::DivisionWide, QStringLiteral("4")};
    for (const char *employers : {"3", "5", "6", "7"})
        if (code == QLatin1String(employers))
            return {JurisdictionKind::Employers, code};
    // An unknown or blank code gives kind None, for which Jurisdictions() returns an empty list
    // without running a query.
    return {};
}

QString RepresentativeFirstName(const RepresentativeName &Name)
{
    const QString nickname = Name.Nickname.trimmed();
    return nickname.isEmpty() ? Name.FirstNameMixed.trimmed() : nickname;
}

QString RepresentativeCalcName(const RepresentativeName &Name)
{
    if (Name.MemberTableId == 0)
        return rmsg::SNotAssigned;
    const QString mi = Name.Mi.trimmed();
    QString text = RepresentativeFirstName(Name) + QLatin1Char(' ');
    // Added only when present, so "Ann", "", "Lee" gives "Ann Lee" with a single blank.
    if (!mi.isEmpty())
        text += mi + QLatin1Char(' ');
    return text + Name.LastNameMixed.trimmed();
}

QString JurisdictionCalcAssigned(const RepresentativeName &Name)
{
    if (Name.MemberTableId == 0)
        return rmsg::SNotAssigned;
    return Name.LastNameMixed.trimmed() + QStringLiteral(", ") + RepresentativeFirstName(Name) +
           QLatin1Char(' ') + Name.Mi.trimmed();
}

namespace {

// Replaces %1 in the three statements and lands at result positions 2 to 6, where Jurisdictions()
// reads it. The coalesce turns a jurisdiction without an assignment into member 0, which the name
// functions show as "Not Assigned".
const QString representativeColumns =
    QStringLiteral("coalesce(J.MEMBER_TABLE_ID, 0), RM.LAST_NAME_MIXED, RM.FIRST_NAME_MIXED, "
                   "RM.MI, RM.NICKNAME");

// The state is selected twice because it serves as both code and description. The division test
// sits in the join, not in the where clause, so states nobody is assigned to stay in the list.
const QString statesSQL = QStringLiteral(
    "select distinct M.STATE, M.STATE, %1\n"
    "from MEMBER M\n"
    "left join VEKRQ_JURISDICTION J on J.STATE_CODE = M.STATE and J.DIVISION_CODE = ?\n"
    "left join MEMBER RM on RM.MEMBER_TABLE_ID = J.MEMBER_TABLE_ID\n"
    "where M.MEMBER_DIVISION_CODE = '1' and M.MEMBER_STATUS_CODE in ('A','P','R') and "
    "coalesce(M.STATE, '') <> ''\n"
    "order by 1");

// The first parameter is the division of the assignments, the second the division owning the
// employers. An employer whose INACTIVE_RECORD is null counts as active.
const QString employersSQL = QStringLiteral(
    "select E.EMPLOYER_CODE as EMP_EMPLOYER_CODE, E.EMPLOYER_NAME, %1\n"
    "from EMPLOYER E\n"
    "left join VEKRQ_JURISDICTION J on J.EMPLOYER_CODE = E.EMPLOYER_CODE and J.DIVISION_CODE = ?\n"
    "left join MEMBER RM on RM.MEMBER_TABLE_ID = J.MEMBER_TABLE_ID\n"
    "where E.DIVISION_CODE = ? and COALESCE(E.INACTIVE_RECORD,'F') <> 'T'\n"
    "order by E.EMPLOYER_NAME, E.EMPLOYER_CODE");

// The division is tested twice so that this statement takes two parameters, like the employers
// one; rows come back only when both hold the same code.
const QString divisionWideSQL =
    QStringLiteral("select J.JURISDICTION_CODE, J.JURISDICTION_CODE, %1\n"
                   "from VEKRQ_JURISDICTION J\n"
                   "left join MEMBER RM on RM.MEMBER_TABLE_ID = J.MEMBER_TABLE_ID\n"
                   "where J.DIVISION_CODE = ? and J.DIVISION_CODE = ?\n"
                   "order by 1");

} // namespace

std::vector<JurisdictionRow> RepresentativeStore::Jurisdictions(const QString &DivisionCode)
{
    const JurisdictionList list = JurisdictionListFor(DivisionCode);
    QString sql;
    // The first placeholder in each statement is the division whose assignments are matched; the
    // kinds with a second placeholder append list.Parameter after it.
    std::vector<fb::Value> params{DivisionCode};
    switch (list.Kind) {
    case JurisdictionKind::None:
        return {};
    case JurisdictionKind::States:
        sql = statesSQL;
        break;
    case JurisdictionKind::Employers:
        sql = employersSQL;
        params.push_back(list.Parameter);
        break;
    case JurisdictionKind::DivisionWide:
        sql = divisionWideSQL;
        params.push_back(list.Parameter);
        break;
    }
    fb::TransactionOptions options;
    options.readOnly = true;
    fb::Transaction t(m_db, options);
    fb::Statement q(m_db, t, sql.arg(representativeColumns));
    q.setValues(params);
    fb::ResultSet r = q.openCursor();
    std::vector<JurisdictionRow> rows;
    // The positions follow the select list, and the inner braces follow the field order of
    // RepresentativeName: id, last name, first name, MI, nickname. Change all three together.
    while (r.fetchNext())
        rows.push_back({r.asString(0).trimmed(),
                        r.asString(1).trimmed(),
                        {r.asInt(2), r.asString(3).trimmed(), r.asString(4).trimmed(),
                         r.asString(5).trimmed(), r.asString(6).trimmed()}});
    return rows;
}

bool RepresentativeStore::IsRepresentative(int MemberTableId)
{
    fb::Transaction t(m_db);
    return !m_db.queryValue(
                    t,
                    QStringLiteral("select 1 from VEKRQ_REPRESENTATIVE where MEMBER_TABLE_ID = ?"),
                    {MemberTableId})
                .isNull();
}

void RepresentativeStore::AddRepresentative(int MemberTableId, const QString &DivisionCode)
{
    if (IsRepresentative(MemberTableId))
        throw Exception(rmsg::SAlreadyRepresentative);
    fb::Transaction t(m_db);
    m_db.execute(t,
                 QStringLiteral("insert into VEKRQ_REPRESENTATIVE (MEMBER_TABLE_ID, "
                                "DIVISION_CODE) values (?, ?)"),
                 {MemberTableId, DivisionCode});
    t.commit();
}

void RepresentativeStore::ChangeRepresentativeMember(int OldMemberTableId, int NewMemberTableId)
{
    // Without this return the check below would find the member's own row and raise.
    if (OldMemberTableId == NewMemberTableId)
        return;
    if (IsRepresentative(NewMemberTableId))
        throw Exception(rmsg::SAlreadyRepresentative);
    fb::Transaction t(m_db);
    m_db.execute(t,
                 QStringLiteral("update VEKRQ_REPRESENTATIVE set MEMBER_TABLE_ID = ? where "
                                "MEMBER_TABLE_ID = ?"),
                 {NewMemberTableId, OldMemberTableId});
    t.commit();
}

void RepresentativeStore::Assign(const QString &DivisionCode, JurisdictionKind Kind,
                                 const QString &Code, int MemberTableId)
{
    QString jurisdiction = Code;
    fb::Value state;
    fb::Value employer;
    // Only the column belonging to the kind gets a value; the other stays null. The lists for
    // states and employers join on these columns, not on JURISDICTION_CODE. A division-wide
    // assignment ignores Code and uses the fixed code "NONE".
    switch (Kind) {
    case JurisdictionKind::States:
        state = Code;
        break;
    case JurisdictionKind::DivisionWide:
        jurisdiction = rmsg::SDivisionWideCode;
        break;
    case JurisdictionKind::Employers:
        employer = Code;
        break;
    case JurisdictionKind::None:
        return;
    }
    fb::Transaction t(m_db);
    // A null state or employer falls back, through coalesce, to what the row already holds, so
    // reassigning does not erase it. For example, ("1", States, "TX", 7) writes jurisdiction "TX",
    // state "TX" and member 7, and keeps any stored employer code. The division and jurisdiction
    // are bound three times: for the row itself and for each of the two lookups.
    m_db.execute(t,
                 QStringLiteral("update or insert into VEKRQ_JURISDICTION (DIVISION_CODE, "
                                "JURISDICTION_CODE, STATE_CODE, EMPLOYER_CODE, MEMBER_TABLE_ID) "
                                "values (?, ?, coalesce(?, (select STATE_CODE from "
                                "VEKRQ_JURISDICTION where DIVISION_CODE = ? and JURISDICTION_CODE "
                                "= ?)), coalesce(?, (select EMPLOYER_CODE from VEKRQ_JURISDICTION "
                                "where DIVISION_CODE = ? and JURISDICTION_CODE = ?)), ?) "
                                "matching (DIVISION_CODE, JURISDICTION_CODE)"),
                 {DivisionCode, jurisdiction, state, DivisionCode, jurisdiction, employer,
                  DivisionCode, jurisdiction, MemberTableId});
    t.commit();
}

} // namespace organisation
