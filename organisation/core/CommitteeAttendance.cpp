/*
 * Keeps a committee's attendance grid, members down and meetings across, in step with
 * MEMBER_MEETING. Load fills the meeting list, newest first, and one row per member; the other
 * methods work on those lists, so it has to run before them. A member is in the grid only through
 * rows in MEMBER_MEETING, so one without any code is held there by a row whose ATTENDANCE_CODE is
 * NULL. Changes are committed first and only then shown in memory, either by adjusting the row or
 * by loading again.
 */
#include "organisation/core/CommitteeAttendance.h"

#include "platform/core/Exception.h"
#include "platform/dataset/Field.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/sql/TransactionScope.h"

#include <QLocale>
#include <memory>

namespace organisation {

namespace {

// Newest first matters beyond display: the column titles compare neighbours in this order, and
// placeholders are dated with the first entry.
const QString SAttendanceMeetings = QStringLiteral(
    "SELECT MEETING_DATE FROM MEETING WHERE COMMITTEE_CODE = :C ORDER BY MEETING_DATE DESC");
// Sorting by MEMBER_TABLE_ID last keeps the rows of two members with the same name apart; Load
// relies on each member's rows being adjacent.
const QString SAttendanceRows = QStringLiteral(
    "SELECT MM.MEMBER_TABLE_ID, M.MEMBER_ID, M.LAST_NAME, M.FIRST_NAME, M.MI, MM.MEETING_DATE, "
    "MM.ATTENDANCE_CODE FROM MEMBER_MEETING MM JOIN MEMBER M ON M.MEMBER_TABLE_ID = "
    "MM.MEMBER_TABLE_ID WHERE MM.COMMITTEE_CODE = :C ORDER BY M.LAST_NAME, M.FIRST_NAME, "
    "MM.MEMBER_TABLE_ID");
// MATCHING names the three columns that identify a cell, so one statement either changes the
// existing row or creates it.
const QString SAttendanceUpsert = QStringLiteral(
    "UPDATE OR INSERT INTO MEMBER_MEETING (COMMITTEE_CODE, MEMBER_TABLE_ID, MEETING_DATE, "
    "ATTENDANCE_CODE) VALUES (:C, :M, :D, :A) MATCHING (COMMITTEE_CODE, MEMBER_TABLE_ID, "
    "MEETING_DATE)");
const QString SAttendanceDeleteCell = QStringLiteral(
    "DELETE FROM MEMBER_MEETING WHERE COMMITTEE_CODE = :C AND MEMBER_TABLE_ID = :M AND "
    "MEETING_DATE = :D");
const QString SAttendanceOtherRows = QStringLiteral(
    "SELECT COUNT(*) FROM MEMBER_MEETING WHERE COMMITTEE_CODE = :C AND MEMBER_TABLE_ID = :M AND "
    "MEETING_DATE <> :D");
const QString SAttendanceDeleteMember =
    QStringLiteral("DELETE FROM MEMBER_MEETING WHERE COMMITTEE_CODE = :C AND MEMBER_TABLE_ID = :M");
const QString SAttendanceDeleteAll =
    QStringLiteral("DELETE FROM MEMBER_MEETING WHERE COMMITTEE_CODE = :C");
const QString SAttendanceListed = QStringLiteral(
    "SELECT COUNT(*) FROM MEMBER_MEETING WHERE COMMITTEE_CODE = :C AND MEMBER_TABLE_ID = :M");
const QString SAttendancePlaceholder = QStringLiteral(
    "INSERT INTO MEMBER_MEETING (COMMITTEE_CODE, MEMBER_TABLE_ID, MEETING_DATE) VALUES (:C, :M, "
    ":D)");
// NOT EXISTS leaves out members already in the grid, so adding from the roster does not list them
// twice.
const QString SAttendanceRosterMembers = QStringLiteral(
    "SELECT MC.MEMBER_TABLE_ID FROM MEMBER_COMMITTEE MC JOIN MEMBER M ON M.MEMBER_TABLE_ID = "
    "MC.MEMBER_TABLE_ID WHERE MC.COMMITTEE_CODE = :C AND NOT EXISTS (SELECT 1 FROM MEMBER_MEETING "
    "MM WHERE MM.COMMITTEE_CODE = MC.COMMITTEE_CODE AND MM.MEMBER_TABLE_ID = MC.MEMBER_TABLE_ID) "
    "ORDER BY M.LAST_NAME, M.FIRST_NAME");

class AttendanceQuery
{
public:
    AttendanceQuery(TSQLConnection &Connection, const QString &SQL)
    {
        m_q.SetSQLConnection(&Connection);
        m_q.SQL().SetText(SQL);
    }
    // Returns the object itself so that parameters can be chained in front of exec() or count().
    AttendanceQuery &set(const char *Name, const Variant &Value)
    {
        m_q.ParamByName(QLatin1String(Name)).SetValue(Value);
        return *this;
    }
    int exec() { return m_q.ExecSQL(); }
    int count()
    {
        m_q.Open();
        return m_q.Fields().Fields(0)->AsInteger();
    }
    TSQLQuery &q() { return m_q; }

private:
    TSQLQuery m_q;
};

QString attendanceText(TSQLQuery &Q, const char *Field)
{
    return Q.FieldByName(QLatin1String(Field))->AsString().trimmed();
}

QDate attendanceDate(TSQLQuery &Q, const char *Field)
{
    return Q.FieldByName(QLatin1String(Field))->AsDateTime().toDate();
}

/// Sunday 1 .. Saturday 7, as the column-title rule counts weekdays.
int attendanceWeekday(const QDate &Date)
{
    // Qt counts Monday 1 to Sunday 7, so Sunday gives 7 % 7 + 1 = 1 and Saturday 6 % 7 + 1 = 7.
    return Date.dayOfWeek() % 7 + 1;
}

} // namespace

QString AttendanceColumnKey(const QDate &Meeting)
{
    return Meeting.toString(Qt::ISODate);
}

// The month is left out when the next newer meeting is in the same month and its weekday is not
// later in the week than this one's. For Wed 20, Mon 18 and Wed 13 March 2024 the titles are "Mar
// '24~Wed 20", "Mar '24~Mon 18" (Wednesday 4 is above Monday 2) and "~Wed 13". The C locale keeps
// the names English whatever the user's settings.
QString AttendanceColumnTitle(const QList<QDate> &NewestFirst, int Index)
{
    const QLocale c = QLocale::c();
    const QDate d = NewestFirst.at(Index);
    const QString day = c.toString(d, QStringLiteral("ddd d"));
    if (Index > 0) {
        const QDate later = NewestFirst.at(Index - 1);
        if (later.year() == d.year() && later.month() == d.month() &&
            attendanceWeekday(later) <= attendanceWeekday(d))
            return QLatin1Char('~') + day;
    }
    return c.toString(d, QStringLiteral("MMM ''yy")) + QLatin1Char('~') + day;
}

CommitteeAttendance::CommitteeAttendance(TSQLConnection &Connection, const QString &CommitteeCode)
    : m_c(Connection), m_committee(CommitteeCode)
{
}

void CommitteeAttendance::Load()
{
    m_meetings.clear();
    m_rows.clear();
    AttendanceQuery meetings(m_c, SAttendanceMeetings);
    meetings.set("C", m_committee).q().Open();
    for (; !meetings.q().Eof(); meetings.q().Next())
        m_meetings << attendanceDate(meetings.q(), "MEETING_DATE");
    AttendanceQuery rows(m_c, SAttendanceRows);
    TSQLQuery &q = rows.set("C", m_committee).q();
    for (q.Open(); !q.Eof(); q.Next()) {
        const int member = q.FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger();
        // A change of member starts a new row; further records of the same member only add values
        // to it.
        if (m_rows.isEmpty() || m_rows.last().MemberTableId != member) {
            AttendanceRow row;
            row.MemberTableId = member;
            row.MemberId = attendanceText(q, "MEMBER_ID");
            row.LastName = attendanceText(q, "LAST_NAME");
            row.FirstName = attendanceText(q, "FIRST_NAME");
            row.Mi = attendanceText(q, "MI");
            m_rows << row;
        }
        const QString code = attendanceText(q, "ATTENDANCE_CODE");
        // A record without a code still lists its member but adds no value, so the cell stays
        // empty.
        if (!code.isEmpty())
            m_rows.last().Values.insert(attendanceDate(q, "MEETING_DATE"), code);
    }
}

int CommitteeAttendance::IndexOfMember(int MemberTableId) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].MemberTableId == MemberTableId)
            return i;
    return -1;
}

// Row and Meeting index the loaded lists and must be within them. A blank Code clears the cell.
void CommitteeAttendance::SetValue(int Row, int Meeting, const QString &Code)
{
    AttendanceRow &row = m_rows[Row];
    const QDate meeting = m_meetings.at(Meeting);
    const QString code = Code.trimmed();
    TransactionScope unit(m_c);
    if (!code.isEmpty()) {
        AttendanceQuery(m_c, SAttendanceUpsert)
            .set("C", m_committee)
            .set("M", row.MemberTableId)
            .set("D", meeting)
            .set("A", code)
            .exec();
    } else {
        // The member's last record must not be deleted, or the member would vanish at the next
        // Load. With codes at two meetings, clearing the first deletes its record; clearing the
        // second finds no other and sets its code to NULL instead.
        AttendanceQuery others(m_c, SAttendanceOtherRows);
        if (others.set("C", m_committee).set("M", row.MemberTableId).set("D", meeting).count() > 0)
            AttendanceQuery(m_c, SAttendanceDeleteCell)
                .set("C", m_committee)
                .set("M", row.MemberTableId)
                .set("D", meeting)
                .exec();
        else
            AttendanceQuery(m_c, SAttendanceUpsert)
                .set("C", m_committee)
                .set("M", row.MemberTableId)
                .set("D", meeting)
                .set("A", Variant())
                .exec();
    }
    unit.commit();
    // Changed only after the commit, so a failed write leaves the row as it was.
    if (code.isEmpty())
        row.Values.remove(meeting);
    else
        row.Values.insert(meeting, code);
}

void CommitteeAttendance::DeleteRow(int Row)
{
    TransactionScope unit(m_c);
    AttendanceQuery(m_c, SAttendanceDeleteMember)
        .set("C", m_committee)
        .set("M", m_rows.at(Row).MemberTableId)
        .exec();
    unit.commit();
    // Row must stay in the list until here, since the delete reads the member's key from it.
    m_rows.removeAt(Row);
}

void CommitteeAttendance::requireMeetings() const
{
    // The list is also empty before Load has run, and this raises then too.
    if (m_meetings.isEmpty())
        throw Exception(committee_messages::SNoMeetings);
}

void CommitteeAttendance::insertPlaceholder(int MemberTableId)
{
    AttendanceQuery(m_c, SAttendancePlaceholder)
        .set("C", m_committee)
        .set("M", MemberTableId)
        .set("D", m_meetings.first())
        .exec();
}

bool CommitteeAttendance::AddMember(int MemberTableId)
{
    requireMeetings();
    TransactionScope unit(m_c);
    if (AttendanceQuery(m_c, SAttendanceListed)
            .set("C", m_committee)
            .set("M", MemberTableId)
            .count() > 0)
        return false;
    // Reached only when the member has no record for this committee; the early return above leaves
    // without a commit.
    insertPlaceholder(MemberTableId);
    unit.commit();
    // Loading again fetches the member's name and puts the new row in its sorted place.
    Load();
    return true;
}

int CommitteeAttendance::AddFromRoster(bool EraseExisting)
{
    requireMeetings();
    TransactionScope unit(m_c);
    // Erasing in the same transaction lets the roster query below see an empty grid and so return
    // the whole roster; if a later step raises, the erased records are not lost.
    if (EraseExisting)
        AttendanceQuery(m_c, SAttendanceDeleteAll).set("C", m_committee).exec();
    AttendanceQuery roster(m_c, SAttendanceRosterMembers);
    TSQLQuery &q = roster.set("C", m_committee).q();
    QList<int> members;
    // The keys are collected and the query closed before inserting, because it reads the very
    // table the inserts change.
    for (q.Open(); !q.Eof(); q.Next())
        members << q.Fields().Fields(0)->AsInteger();
    q.Close();
    int added = 0;
    for (int member : members) {
        // A member who cannot be listed (removed meanwhile, say) is skipped; the others go on.
        SavepointScope one(m_c);
        try {
            insertPlaceholder(member);
            one.commit();
            // Counted only after the savepoint is committed, so skipped members are not in the
            // result.
            ++added;
        } catch (const Exception &) {
        }
    }
    unit.commit();
    Load();
    return added;
}

} // namespace organisation
