#pragma once

// A committee's attendance list without widgets: one row per member listed, one column per
// meeting (newest first), each filled cell one MEMBER_MEETING row. Every change is written at
// once. A member stays listed while he has at least one row; a row without an attendance code
// keeps him there until a code is entered, so members added from the roster survive a reopen.

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

class TSQLConnection;

namespace organisation {

/// Texts of the committee editor, byte for byte.
namespace committee_messages {
inline const QString SNoMeetings =
    QStringLiteral("You must enter meetings before adding members to the list.");
inline const QString SAddFromRoster = QStringLiteral(
    "You are about to add members from the committee roster to the attendance list. Continue?");
inline const QString SEraseExisting =
    QStringLiteral("The list already contains members. Delete any existing members from the list?");
inline const QString SDeletePrompt =
    QStringLiteral("Enter \"YES\" to delete this attendance record");
inline const QString SDeleteCaption = QStringLiteral("Confirm Delete");
inline const QString SDeleteAnswer = QStringLiteral("YES");
inline const QString SAddSearchCaption = QStringLiteral("Search for member to add to committee");
} // namespace committee_messages

/// Only the exact answer "YES" deletes an attendance row.
inline bool AttendanceDeleteConfirmed(const QString &Answer)
{
    return Answer == committee_messages::SDeleteAnswer;
}

/// The internal name of a meeting's column: the date in ISO form, whatever the locale.
QString AttendanceColumnKey(const QDate &Meeting);

/// The two-line title ("~" breaks the line) of meeting `Index` of `NewestFirst`: "~ddd d" when
/// the column before it (the next later meeting) is in the same month and year and its weekday
/// (Sunday 1 .. Saturday 7) is not after this one's; otherwise "mmm 'yy~ddd d". English names.
QString AttendanceColumnTitle(const QList<QDate> &NewestFirst, int Index);

/// One member of the attendance list.
struct AttendanceRow
{
    int MemberTableId = 0;
    QString MemberId;
    QString LastName;
    QString FirstName;
    QString Mi;
    /// Attendance code by meeting date; empty cells are absent.
    QMap<QDate, QString> Values;
};

/// The attendance list of one committee, read from and written straight to the database.
class CommitteeAttendance
{
public:
    CommitteeAttendance(TSQLConnection &Connection, const QString &CommitteeCode);

    /// Reads the meetings and the listed members again.
    void Load();

    const QString &CommitteeCode() const { return m_committee; }
    const QList<QDate> &Meetings() const { return m_meetings; }
    const QList<AttendanceRow> &Rows() const { return m_rows; }
    int IndexOfMember(int MemberTableId) const;

    /// Writes one cell: a code inserts or updates the member's row for that meeting; an empty
    /// code removes it, except that the member's last row is kept without a code so that he
    /// stays listed.
    void SetValue(int Row, int Meeting, const QString &Code);
    /// Removes the member from the list with all his attendance rows of this committee.
    void DeleteRow(int Row);
    /// Lists a member (a row without a code at the newest meeting); false when already listed.
    /// Raises "You must enter meetings ..." when the committee has no meetings.
    bool AddMember(int MemberTableId);
    /// Lists every roster member not listed yet, after removing the whole list first when
    /// `EraseExisting`; all in one transaction. Returns the number added. Raises "You must enter
    /// meetings ..." when the committee has no meetings.
    int AddFromRoster(bool EraseExisting);

private:
    void requireMeetings() const;
    void insertPlaceholder(int MemberTableId);

    TSQLConnection &m_c;
    QString m_committee;
    QList<QDate> m_meetings;
    QList<AttendanceRow> m_rows;
};

} // namespace organisation
