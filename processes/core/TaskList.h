#pragma once

// The task list without widgets: the tasks, the staff-assignment and completion filter, the
// kinds a role may see, and the tree by kind the list window shows.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace fb {
class Attachment;
}

namespace processes {

namespace task_messages {
inline const QString SMemberTasks = QStringLiteral("Member Tasks");
inline const QString SGrievanceTasks = QStringLiteral("Grievance Tasks");
inline const QString SDirectoryTasks = QStringLiteral("Directory Tasks");
inline const QString SMiscTasks = QStringLiteral("Miscellaneous Tasks");
inline const QString SRecordError = QStringLiteral("Record error in Task list");
inline const QString SConfirmDelete = QStringLiteral("Confirm deletion of this task?");
inline const QString STreeError = QStringLiteral("Tree error: record missing");
} // namespace task_messages

struct TaskRow
{
    int TaskTableId = 0;
    std::optional<int> MemberTableId;
    std::optional<int> GrievanceTableId;
    std::optional<int> DirectoryTableId;
    QString Title;
    QString StaffCode; ///< empty when unassigned
    bool Completed = false;
    QDateTime DueDate;
};

/// The radio group "Show by Staff Assignment:".
enum class TaskStaffFilter { All, Mine, Assigned, Unassigned };

/// Whether a task passes the list's filter. The staff code is compared as a value, never put
/// into a filter text, so any character in it is safe.
bool TaskPassesFilter(const TaskRow &task, bool includeCompleted, TaskStaffFilter staff,
                      const QString &myStaffCode);

/// The kinds of task a role may see (TASK_GROUP_ROLE: "M", "G", "D", "X").
struct TaskRights
{
    bool Member = false;
    bool Grievance = false;
    bool Directory = false;
    bool Misc = false;
};

/// One kind's top-level node and the tasks under it, in due-date order.
struct TaskKindNode
{
    QString Text;
    /// The form that locates the kind's records ("TMemberForm", ...; empty for miscellaneous)
    /// and the key column named in its search line.
    QString FormName;
    QString KeyField;
    std::vector<TaskRow> Tasks;
};

/// The tree: visible kinds in the order member, grievance, directory, miscellaneous; the first
/// three only when they hold tasks, miscellaneous always when visible.
std::vector<TaskKindNode> BuildTaskTree(const std::vector<TaskRow> &tasks, const TaskRights &rights,
                                        bool includeCompleted, TaskStaffFilter staff,
                                        const QString &myStaffCode);
/// The node text: the title, then " (" due date ")" in the short date format when set.
QString TaskNodeText(const TaskRow &task);
/// The line a record form locates the task's record by ("MEMBER_TABLE_ID=12").
QString TaskSearchLine(const TaskKindNode &kind, const TaskRow &task);

/// The completed date after "Completed?" is ticked or unticked: ticking sets an empty date to
/// now and keeps one already set; unticking changes nothing.
QDateTime CompletedDateOnTick(bool ticked, const QDateTime &current, const QDateTime &now);

/// Reading and writing tasks over one attachment.
class TaskStore
{
public:
    explicit TaskStore(fb::Attachment &attachment);
    /// Every task, ordered by due date.
    std::vector<TaskRow> Load();
    /// The rights of the current role, each failing over to the master role.
    TaskRights Rights(const QString &userRole, const QString &masterRole);
    /// Deletes a task; false when it no longer exists.
    bool Delete(int taskTableId);

private:
    fb::Attachment &m_db;
};

} // namespace processes
