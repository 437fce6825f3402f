/*
 * Shows a CommitteeAttendance object as a Qt table and passes cell edits back to it. The model
 * keeps no copy: each read goes straight to Rows() and Meetings(), so the object must outlive its
 * stay here. Code that changes the set of rows or meetings first detaches it with Reset(nullptr)
 * and attaches it again afterwards, which makes the views read everything anew.
 */
#include "organisation/CommitteeAttendanceModel.h"

#include "organisation/core/CommitteeAttendance.h"
#include "platform/ui/Controls.h"

namespace organisation {

CommitteeAttendanceModel::CommitteeAttendanceModel(QObject *Parent) : QAbstractTableModel(Parent) {}

void CommitteeAttendanceModel::Reset(CommitteeAttendance *Attendance)
{
    // The pointer changes between the begin and end calls, so views drop their old indexes; the
    // current cell is lost.
    beginResetModel();
    m_attendance = Attendance;
    endResetModel();
}

int CommitteeAttendanceModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() || !m_attendance ? 0 : int(m_attendance->Rows().size());
}

int CommitteeAttendanceModel::columnCount(const QModelIndex &Parent) const
{
    // Three meetings give 4 + 3 = 7 columns; a valid parent gives 0, as cells have no children.
    return Parent.isValid() || !m_attendance ? 0
                                             : FixedColumns + int(m_attendance->Meetings().size());
}

QVariant CommitteeAttendanceModel::data(const QModelIndex &Index, int Role) const
{
    if (!m_attendance || !Index.isValid() || (Role != Qt::DisplayRole && Role != Qt::EditRole))
        return {};
    const AttendanceRow &row = m_attendance->Rows().at(Index.row());
    switch (Index.column()) {
    case 0:
        return row.MemberId;
    case 1:
        return row.LastName;
    case 2:
        return row.FirstName;
    case 3:
        return row.Mi;
    default:
        // Column 4 is meeting 0; a member with no entry for the meeting gives an empty value.
        return row.Values.value(m_attendance->Meetings().at(Index.column() - FixedColumns));
    }
}

QVariant CommitteeAttendanceModel::headerData(int Section, Qt::Orientation Orientation,
                                              int Role) const
{
    if (Orientation != Qt::Horizontal || !m_attendance)
        return QAbstractTableModel::headerData(Section, Orientation, Role);
    if (Role == Qt::UserRole && Section >= FixedColumns)
        return AttendanceColumnKey(m_attendance->Meetings().at(Section - FixedColumns));
    if (Role != Qt::DisplayRole)
        return {};
    // The order must match the cases in data().
    static const char *const fixed[] = {"SSN", "Last Name", "First Name", "MI"};
    if (Section < FixedColumns)
        return QLatin1String(fixed[Section]);
    // The grid breaks titles where the title has "~".
    return AttendanceColumnTitle(m_attendance->Meetings(), Section - FixedColumns)
        .replace(QLatin1Char('~'), QLatin1Char('\n'));
}

Qt::ItemFlags CommitteeAttendanceModel::flags(const QModelIndex &Index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(Index);
    if (Index.isValid() && Index.column() >= FixedColumns)
        f |= Qt::ItemIsEditable;
    return f;
}

bool CommitteeAttendanceModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    // An invalid index has column -1, so this test refuses it as well.
    if (!m_attendance || Role != Qt::EditRole || Index.column() < FixedColumns)
        return false;
    const bool written = RunGuarded(this, [&] {
        m_attendance->SetValue(Index.row(), Index.column() - FixedColumns, Value.toString());
    });
    if (written)
        emit dataChanged(Index, Index);
    return written;
}

} // namespace organisation
