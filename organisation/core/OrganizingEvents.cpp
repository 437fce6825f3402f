/*
 * Maintains the member list of an organising event, generates its occurrences and lays out
 * attendance as a grid of members by date. Chosen conditions pass through BuildOrganizingWhere(),
 * which yields SQL text and numbered parameters; adding and reducing append that text to a fixed
 * statement ending in "Where" and bind the parameters by the same numbers. The writing functions
 * work inside a TransactionScope and keep their changes only by reaching commit(). The attendance
 * view is read in two passes, first the dates that become columns, then the records that fill the
 * cells.
 */
#include "organisation/core/OrganizingEvents.h"

#include "data/core/zbvSecurityBits.h"
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Error.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/sql/TransactionScope.h"

#include <QHash>
#include <QLocale>
#include <QMap>

#include <algorithm>
#include <memory>

namespace organisation {

namespace {

// Has to match the :Event_Code placeholder of the four statements below.
const QString SEventCodeParam = QStringLiteral("Event_Code");

// The target statements as the organising windows keep them; the condition comes last.
const QString SAddStatement = QStringLiteral(
    "Insert into Member_Event\n"
    "(Member_Table_ID, Event_Code, Member_Event_Status_Code)\n"
    "Select Distinct M.Member_Table_ID, CAST(:Event_Code AS VARCHAR(35)), 'No Contact'\n"
    "from Member M\n"
    "Left Outer Join Member_Work MW\n"
    "on MW.Member_Table_ID=M.Member_Table_ID\n"
    "Left Outer Join Member_Union MU\n"
    "on MU.Member_Table_ID=M.Member_Table_ID\n"
    "Left Outer Join Work_Location WL\n"
    "on WL.Building_Code=MW.Building_Code\n"
    "Left Outer Join Account A\n"
    "on A.Account_Table_ID=MW.Account_Table_ID\n"
    "Left Outer Join Work_Location_Owner WLO\n"
    "on WLO.Building_Code=WL.Building_Code\n"
    "and WLO.Inactive_record='F'\n"
    "Where\n");
// The subselect's parenthesis is left open here and closed by ReduceEventMembers() after the
// condition. It keeps a condition joined with " or " inside the member selection, so the delete
// cannot reach other events. Accounts are joined through the building's Work_Location_Account rows
// here, but through Member_Work in the add statement, so a condition on alias A could pick
// different members in the two.
const QString SReduceStatement = QStringLiteral("Delete from Member_Event\n"
                                                "where (Event_Code=:Event_Code)\n"
                                                "and Member_Table_ID in\n"
                                                "(Select M.Member_Table_ID\n"
                                                "from Member M\n"
                                                "Left Outer Join Member_Work MW\n"
                                                "on MW.Member_Table_ID=M.Member_Table_ID\n"
                                                "Left Outer Join Member_Union MU\n"
                                                "on MU.Member_Table_ID=M.Member_Table_ID\n"
                                                "Left Outer Join Work_Location WL\n"
                                                "on WL.Building_Code=MW.Building_Code\n"
                                                "Left Outer Join Work_Location_Account WLA\n"
                                                "on WLA.Building_Code=WL.Building_Code\n"
                                                "Left Outer Join Account A\n"
                                                "on A.Account_Table_ID=WLA.Account_Table_ID\n"
                                                "Left Outer Join Work_Location_Owner WLO\n"
                                                "on WLO.Building_Code=WL.Building_Code\n"
                                                "and WLO.Inactive_Record='F'\n"
                                                "Where\n");
const QString SCountStatement =
    QStringLiteral("SELECT count(*) from member_Event\nwhere Event_Code=:Event_Code");
const QString SClearStatement =
    QStringLiteral("Delete from Member_Event\nwhere Event_Code=:Event_Code");

// The query holds a pointer to the connection, so the connection has to outlive it. It is returned
// unopened, with its parameters still to be set.
std::unique_ptr<TSQLQuery> organizingQuery(TSQLConnection &Connection, const QString &SQL)
{
    auto query = std::make_unique<TSQLQuery>();
    query->SetSQLConnection(&Connection);
    query->SQL().SetText(SQL);
    return query;
}

// The names repeat the numbering of BuildOrganizingWhere(): the value at index 2 belongs to :W2.
void bindWhere(TSQLQuery &Query, const OrganizingWhere &Where)
{
    for (int i = 0; i < Where.Params.size(); ++i)
        Query.ParamByName(QStringLiteral("W%1").arg(i)).SetValue(Where.Params[i]);
}

// Works only inside a catch block, since std::current_exception() is null elsewhere. An exception
// that carries no engine error gives false.
bool organizingUniqueViolation()
{
    const fb::Error *error = engineError(std::current_exception());
    return error && error->isUniqueViolation();
}

// The outer trim removes the blank left when there is no middle initial: "Doe", "Ann", "" gives
// "Doe, Ann".
QString memberFullName(const QString &Last, const QString &First, const QString &MI)
{
    return (Last.trimmed() + QStringLiteral(", ") + First.trimmed() + QLatin1Char(' ') +
            MI.trimmed())
        .trimmed();
}

} // namespace

// BuildOrganizingWhere() accepts a column only if its text equals an entry here, alias included. A
// new entry may use only aliases joined by both the add and the reduce statement; WLA, for one,
// exists in the latter alone.
const QList<OrganizingConditionColumn> &OrganizingConditionColumns()
{
    static const QList<OrganizingConditionColumn> columns{
        {QStringLiteral("Employer"), QStringLiteral("M.EMPLOYER_CODE"),
         QStringLiteral("SELECT EMPLOYER_CODE, EMPLOYER_NAME FROM EMPLOYER ORDER BY 1")},
        {QStringLiteral("Member Status"), QStringLiteral("M.MEMBER_STATUS_CODE"),
         QStringLiteral(
             "SELECT MEMBER_STATUS_CODE, DESCRIPTION FROM MEMBER_STATUS_CODE ORDER BY 1")},
        {QStringLiteral("Member Type"), QStringLiteral("M.MEMBER_TYPE_CODE"),
         QStringLiteral("SELECT MEMBER_TYPE_CODE, DESCRIPTION FROM MEMBER_TYPE_CODE ORDER BY 1")},
        {QStringLiteral("Building"), QStringLiteral("MW.BUILDING_CODE"),
         QStringLiteral("SELECT BUILDING_CODE, DESCRIPTION FROM WORK_LOCATION ORDER BY 1")},
    };
    return columns;
}

// CombineStr goes into the SQL as it stands, so it must bring its own surrounding blanks. Two
// employer codes and one building joined with " and " give "(M.EMPLOYER_CODE IN (:W0,:W1)) and
// (MW.BUILDING_CODE IN (:W2))".
OrganizingWhere BuildOrganizingWhere(const QList<OrganizingCondition> &Conditions,
                                     const QString &CombineStr)
{
    OrganizingWhere where;
    QStringList parts;
    for (const OrganizingCondition &condition : Conditions) {
        // A condition without codes is dropped, as "IN ()" is not valid SQL. If no condition has
        // codes the result is empty, which adding and reducing refuse.
        if (condition.Codes.isEmpty())
            continue;
        // The column name becomes part of the SQL text and cannot be a parameter, hence the check
        // against the fixed list.
        const bool known = std::any_of(
            OrganizingConditionColumns().cbegin(), OrganizingConditionColumns().cend(),
            [&](const OrganizingConditionColumn &c) { return c.Column == condition.Column; });
        if (!known)
            throw Exception(QStringLiteral("Unknown condition column ") + condition.Column);
        QStringList params;
        for (const QString &code : condition.Codes) {
            // The number is taken before the code is appended and runs on across conditions, so
            // each name is unique and equals the value's index.
            params << QStringLiteral(":W%1").arg(where.Params.size());
            where.Params << Variant(code);
        }
        parts
            << QStringLiteral("(%1 IN (%2))").arg(condition.Column, params.join(QLatin1Char(',')));
    }
    where.Sql = parts.join(CombineStr);
    return where;
}

QString OrganizingCountText(int Count)
{
    return organizing_messages::SCountPrefix + FormatFloat(QStringLiteral("#,##0"), double(Count));
}

int CountEventMembers(TSQLConnection &Connection, const QString &EventCode)
{
    auto query = organizingQuery(Connection, SCountStatement);
    query->ParamByName(SEventCodeParam).SetValue(EventCode);
    query->Open();
    // A count(*) returns one row even for an event without members, so no check for an empty
    // result is needed.
    return query->Fields().Fields(0)->AsInteger();
}

int ClearEventMembers(TSQLConnection &Connection, const QString &EventCode)
{
    TransactionScope unit(Connection);
    auto query = organizingQuery(Connection, SClearStatement);
    query->ParamByName(SEventCodeParam).SetValue(EventCode);
    const int removed = query->ExecSQL();
    unit.commit();
    return removed;
}

AddListResult AddEventMembers(TSQLConnection &Connection, const QString &EventCode,
                              const OrganizingWhere &Where, bool ClearFirst)
{
    // Checked before the transaction and the clearing: an empty condition would leave the
    // statement ending in "Where", and a list must not be cleared for it.
    if (Where.IsEmpty())
        throw Exception(organizing_messages::SNoCondition);
    TransactionScope unit(Connection);
    // Runs in the same transaction as the insert, so a failed insert also brings the cleared
    // members back.
    if (ClearFirst) {
        auto clear = organizingQuery(Connection, SClearStatement);
        clear->ParamByName(SEventCodeParam).SetValue(EventCode);
        clear->ExecSQL();
    }
    // The joins can return a member once per work record or building owner. The statement's
    // Distinct reduces these to one row, without which a member with two jobs would collide with
    // themselves and be reported as an overlap.
    auto add = organizingQuery(Connection, SAddStatement + Where.Sql);
    add->ParamByName(SEventCodeParam).SetValue(EventCode);
    bindWhere(*add, Where);
    try {
        add->ExecSQL();
    } catch (...) {
        // Returning or rethrowing here skips commit(), which is what leaves the list as it was.
        if (organizingUniqueViolation())
            return AddListResult::Overlap;
        throw;
    }
    unit.commit();
    return AddListResult::Added;
}

int ReduceEventMembers(TSQLConnection &Connection, const QString &EventCode,
                       const OrganizingWhere &Where)
{
    // An empty condition is refused rather than taken to mean everyone; emptying the list is the
    // task of ClearEventMembers().
    if (Where.IsEmpty())
        throw Exception(organizing_messages::SNoCondition);
    TransactionScope unit(Connection);
    // Closes the subselect opened in SReduceStatement. A member returned several times by the
    // joins does no harm inside "in".
    auto reduce = organizingQuery(Connection, SReduceStatement + Where.Sql + QStringLiteral("\n)"));
    reduce->ParamByName(SEventCodeParam).SetValue(EventCode);
    bindWhere(*reduce, Where);
    const int removed = reduce->ExecSQL();
    unit.commit();
    return removed;
}

QString OccurrenceDescription(const QString &Location, const QDate &Date, const QString &Note)
{
    QString text =
        Location.trimmed() + QStringLiteral(": ") + Date.toString(QStringLiteral("MM/dd/yyyy"));
    // A note of blanks counts as none. With one, the text reads like "Hall A: 03/05/2024 (Bring
    // forms)".
    if (!Note.trimmed().isEmpty())
        text += QStringLiteral(" (") + Note.trimmed() + QLatin1Char(')');
    return text;
}

GenerateOutcome GenerateOccurrences(TSQLConnection &Connection, const QString &EventCode,
                                    const QDate &From, const QDate &To, QStringList Locations)
{
    GenerateOutcome outcome;
    // An unset date or a reversed range gives an empty outcome, with no error and no transaction.
    if (!GenerateEnabled(From, To))
        return outcome;
    // Sorts the function's own copy, so the caller's list keeps its order.
    Locations.sort();
    TransactionScope unit(Connection);
    auto insert = organizingQuery(
        Connection, QStringLiteral("INSERT INTO EVENT_OCCURRENCE (EVENT_CODE, EVENT_DATE, "
                                   "LOCATION_CODE) VALUES (:E, :D, :L)"));
    // The try surrounds both loops, so the first error also ends the locations still to come.
    try {
        for (const QString &location : std::as_const(Locations)) {
            // Both ends are included: From equal to To inserts one day.
            for (QDate day = From; day <= To; day = day.addDays(1)) {
                insert->ParamByName(QStringLiteral("E")).SetValue(EventCode);
                insert->ParamByName(QStringLiteral("D")).SetValue(Variant(day));
                insert->ParamByName(QStringLiteral("L")).SetValue(location);
                insert->ExecSQL();
                ++outcome.Inserted;
            }
            // Reached only when every day of the location went in. With locations A and B over
            // three days and a failure on B's second day, Inserted is 4 and LocationsDone holds
            // just A.
            outcome.LocationsDone << location;
        }
    } catch (const Exception &E) {
        // The failed statement undid itself; the occurrences before it are kept.
        outcome.Error = E.Message();
    }
    // Also reached after a caught error, which is how the earlier occurrences are kept. An
    // exception of another type than Exception passes by this commit.
    unit.commit();
    return outcome;
}

// Both queries take the same event, range and location. Columns come from the occurrences, rows
// from the attendance records, so a member without a record in the range has no row.
AttendanceView LoadAttendanceView(TSQLConnection &Connection, const QString &EventCode,
                                  const QDate &From, const QDate &To, const QString &Location,
                                  AttendanceValue Value)
{
    const QString locationCondition =
        Location.isEmpty() ? QString() : QStringLiteral(" and Location_Code=:L");
    auto dates = organizingQuery(
        Connection, QStringLiteral("Select Distinct Event_Date from event_Occurrence Where "
                                   "Event_code=:E and Event_Date>=:F and Event_Date<=:T") +
                        locationCondition + QStringLiteral(" ORDER BY 1"));
    auto values = organizingQuery(
        Connection,
        QStringLiteral("SELECT MEA.MEMBER_TABLE_ID, M.LAST_NAME, M.FIRST_NAME, M.MI, "
                       "MEA.EVENT_DATE, MEA.ATTENDANCE_CODE, MEA.START_TIME_STAMP, "
                       "MEA.END_TIME_STAMP, MEA.LOCATION_CODE FROM MEMBER_EVENT_ATTENDANCE MEA "
                       "LEFT JOIN MEMBER M ON M.MEMBER_TABLE_ID = MEA.MEMBER_TABLE_ID Where "
                       "MEA.Event_Code=:E and MEA.Event_Date>=:F and MEA.Event_Date<=:T") +
            (Location.isEmpty() ? QString() : QStringLiteral(" and MEA.Location_Code=:L")) +
            QStringLiteral(" ORDER BY M.LAST_NAME, M.FIRST_NAME, M.MI, MEA.MEMBER_TABLE_ID"));
    for (TSQLQuery *query : {dates.get(), values.get()}) {
        query->ParamByName(QStringLiteral("E")).SetValue(EventCode);
        query->ParamByName(QStringLiteral("F")).SetValue(Variant(From));
        query->ParamByName(QStringLiteral("T")).SetValue(Variant(To));
        // The :L placeholder exists only when a location was given, so it is bound under the same
        // condition.
        if (!Location.isEmpty())
            query->ParamByName(QStringLiteral("L")).SetValue(Location);
    }
    AttendanceView view;
    // Maps each date to its index in view.Dates. It has to be complete before the records are
    // read, because new rows are sized by the number of dates.
    QMap<QDate, int> columns;
    for (dates->Open(); !dates->Eof(); dates->Next()) {
        const QDate date = dates->Fields().Fields(0)->AsDateTime().toDate();
        columns.insert(date, int(view.Dates.size()));
        view.Dates << date;
    }
    QHash<int, int> rowOf;
    for (values->Open(); !values->Eof(); values->Next()) {
        const auto field = [&](const char *name) {
            return values->FieldByName(QLatin1String(name));
        };
        const int member = field("MEMBER_TABLE_ID")->AsInteger();
        // A member's first record creates the row, so the rows follow the query's name order;
        // later records find it through rowOf.
        if (!rowOf.contains(member)) {
            rowOf.insert(member, int(view.Rows.size()));
            AttendanceViewRow row;
            row.MemberTableId = member;
            row.FullName = memberFullName(field("LAST_NAME")->AsString(),
                                          field("FIRST_NAME")->AsString(), field("MI")->AsString());
            // One empty text per date makes every column index valid and leaves dates without a
            // record blank.
            for (int i = 0; i < view.Dates.size(); ++i)
                row.Values << QString();
            view.Rows << row;
        }
        const auto column = columns.constFind(field("EVENT_DATE")->AsDateTime().toDate());
        // A record on a date without a matching occurrence has no column and is skipped, but its
        // member keeps the row created above.
        if (column == columns.constEnd())
            continue;
        QString text;
        switch (Value) {
        case AttendanceValue::Attendance:
            text = field("ATTENDANCE_CODE")->AsString();
            break;
        case AttendanceValue::StartTime:
        case AttendanceValue::EndTime: {
            TField *stamp =
                field(Value == AttendanceValue::StartTime ? "START_TIME_STAMP" : "END_TIME_STAMP");
            // A missing time stamp leaves the cell empty.
            if (!stamp->IsNull())
                text = AttendanceTimeText(stamp->AsDateTime().toDateTime());
            break;
        }
        case AttendanceValue::Location:
            text = field("LOCATION_CODE")->AsString();
            break;
        }
        // A member with several records on one date, say at two locations, has one cell for them,
        // and the record read last fills it.
        view.Rows[rowOf.value(member)].Values[column.value()] = text.trimmed();
    }
    return view;
}

QString AttendanceColumnTitle(const QDateTime &When, bool HasTime)
{
    // The apostrophe is added outside the format strings because Qt treats a single quote there as
    // the start of literal text. March 5, 2024 at 9:30 gives "Mar~5~'24~9:30 AM"; without a time
    // the last "~" stays, so the title still has four lines.
    return When.toString(QStringLiteral("MMM")) + QLatin1Char('~') +
           QString::number(When.date().day()) + QStringLiteral("~'") +
           When.toString(QStringLiteral("yy")) + QLatin1Char('~') +
           (HasTime ? AttendanceTimeText(When) : QString());
}

QString AttendanceTimeText(const QDateTime &When)
{
    // The fixed English locale keeps AM and PM independent of the user's settings. With AP the
    // hour runs from 1 to 12: 00:05 becomes "12:05 AM" and 13:07 becomes "1:07 PM".
    return QLocale(QLocale::English).toString(When.time(), QStringLiteral("h:mm AP"));
}

} // namespace organisation
