#pragma once

// The attendance grid's model: the committee's attendance list as a table whose meeting cells
// write through to the database as they are edited.

#include <QAbstractTableModel>

namespace organisation {

class CommitteeAttendance;

/// Columns: "SSN" (MEMBER_ID), "Last Name", "First Name", "MI", then one per meeting, newest
/// first, titled on two lines. Only meeting cells are editable.
class CommitteeAttendanceModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int FixedColumns = 4;

    explicit CommitteeAttendanceModel(QObject *Parent = nullptr);

    /// Shows `Attendance` (not owned; nullptr shows nothing) as it now stands.
    void Reset(CommitteeAttendance *Attendance);

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation,
                        int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    /// Writes the cell; a refused write raises to the caller's guard and leaves the cell as it
    /// was.
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;

private:
    CommitteeAttendance *m_attendance = nullptr;
};

} // namespace organisation
