/*
 * Reads tasks and role rights from the database and turns them into a tree grouped by kind.
 * TaskStore does the database work, opening a fresh transaction in each call, while the free
 * functions only compute on what they are given. Rows from Load and flags from Rights are the
 * input of BuildTaskTree, which filters each row before placing it. The KeyField stored in a node
 * then tells TaskSearchLine which of a row's ids to write out.
 */
#include "processes/core/TaskList.h"

#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

namespace processes {

using namespace task_messages;

namespace {

// Load reads these columns by position, 0 to 7, so a change to their order must be made there too.
const QString tasksSQL = QStringLiteral(
    "SELECT TASK_TABLE_ID, MEMBER_TABLE_ID, GRIEVANCE_TABLE_ID, DIRECTORY_TABLE_ID, TASK_TITLE, "
    "STAFF_CODE, COMPLETED, DUE_DATE FROM TASK ORDER BY DUE_DATE");
const QString rightSQL = QStringLiteral(
    "SELECT COUNT(*) FROM TASK_GROUP_ROLE WHERE TASK_GROUP_CODE = ? AND USER_ROLE = ?");

// Keeps a null id apart from the number 0, because BuildTaskTree sorts tasks by whether an id is
// present.
std::optional<int> taskOptionalInt(const fb::ResultSet &r, int index)
{
    if (r.isNull(index))
        return std::nullopt;
    return r.asInt(index);
}

} // namespace

bool TaskPassesFilter(const TaskRow &task, bool includeCompleted, TaskStaffFilter staff,
                      const QString &myStaffCode)
{
    if (!includeCompleted && task.Completed)
        return false;
    switch (staff) {
    case TaskStaffFilter::All:
        return true;
    case TaskStaffFilter::Mine:
        // Without the first test, an empty myStaffCode would match every unassigned task.
        return !task.StaffCode.isEmpty() && task.StaffCode == myStaffCode;
    case TaskStaffFilter::Assigned:
        return !task.StaffCode.isEmpty();
    case TaskStaffFilter::Unassigned:
        return task.StaffCode.isEmpty();
    }
    return true;
}

std::vector<TaskKindNode> BuildTaskTree(const std::vector<TaskRow> &tasks, const TaskRights &rights,
                                        bool includeCompleted, TaskStaffFilter staff,
                                        const QString &myStaffCode)
{
    TaskKindNode member{
        SMemberTasks, QStringLiteral("TMemberForm"), QStringLiteral("MEMBER_TABLE_ID"), {}};
    TaskKindNode grievance{SGrievanceTasks,
                           QStringLiteral("TGrievanceForm"),
                           QStringLiteral("GRIEVANCE_TABLE_ID"),
                           {}};
    TaskKindNode directory{SDirectoryTasks,
                           QStringLiteral("TDirectoryForm"),
                           QStringLiteral("DIRECTORY_TABLE_ID"),
                           {}};
    TaskKindNode misc{SMiscTasks, QString(), QString(), {}};
    // The tests are independent, so a task with both a member id and a grievance id appears under
    // both nodes.
    for (const TaskRow &task : tasks) {
        if (!TaskPassesFilter(task, includeCompleted, staff, myStaffCode))
            continue;
        if (task.MemberTableId && rights.Member)
            member.Tasks.push_back(task);
        if (task.GrievanceTableId && rights.Grievance)
            grievance.Tasks.push_back(task);
        if (task.DirectoryTableId && rights.Directory)
            directory.Tasks.push_back(task);
        // Looks at the ids and not at the rights: a member task hidden from the role does not turn
        // up here instead.
        if (!task.MemberTableId && !task.GrievanceTableId && !task.DirectoryTableId && rights.Misc)
            misc.Tasks.push_back(task);
    }
    std::vector<TaskKindNode> tree;
    // Walks pointers so that the nodes can be moved out; the local nodes must not be read after
    // this.
    for (TaskKindNode *kind : {&member, &grievance, &directory})
        if (!kind->Tasks.empty())
            tree.push_back(std::move(*kind));
    if (rights.Misc)
        tree.push_back(std::move(misc));
    return tree;
}

QString TaskNodeText(const TaskRow &task)
{
    if (!task.DueDate.isValid())
        return task.Title;
    return task.Title + QStringLiteral(" (") + DateToStr(TDateTime::fromDateTime(task.DueDate)) +
           QLatin1Char(')');
}

QString TaskSearchLine(const TaskKindNode &kind, const TaskRow &task)
{
    std::optional<int> id;
    if (kind.KeyField == QStringLiteral("MEMBER_TABLE_ID"))
        id = task.MemberTableId;
    else if (kind.KeyField == QStringLiteral("GRIEVANCE_TABLE_ID"))
        id = task.GrievanceTableId;
    else if (kind.KeyField == QStringLiteral("DIRECTORY_TABLE_ID"))
        id = task.DirectoryTableId;
    // Covers a miscellaneous node, whose empty KeyField matches no branch, and a row that lacks
    // the id of its node.
    if (!id)
        return QString();
    return kind.KeyField + QLatin1Char('=') + QString::number(*id);
}

QDateTime CompletedDateOnTick(bool ticked, const QDateTime &current, const QDateTime &now)
{
    if (ticked && !current.isValid())
        return now;
    return current;
}

TaskStore::TaskStore(fb::Attachment &attachment) : m_db(attachment) {}

std::vector<TaskRow> TaskStore::Load()
{
    fb::TransactionOptions o;
    o.readOnly = true;
    fb::Transaction t(m_db, o);
    fb::Statement q(m_db, t, tasksSQL);
    fb::ResultSet r = q.openCursor();
    std::vector<TaskRow> rows;
    while (r.fetchNext()) {
        TaskRow row;
        row.TaskTableId = r.asInt(0);
        row.MemberTableId = taskOptionalInt(r, 1);
        row.GrievanceTableId = taskOptionalInt(r, 2);
        row.DirectoryTableId = taskOptionalInt(r, 3);
        row.Title = r.asString(4);
        row.StaffCode = r.asString(5).trimmed();
        row.Completed = r.asString(6).trimmed() == QStringLiteral("T");
        if (!r.isNull(7))
            row.DueDate = r.asDateTime(7);
        rows.push_back(row);
    }
    return rows;
}

TaskRights TaskStore::Rights(const QString &userRole, const QString &masterRole)
{
    fb::TransactionOptions o;
    o.readOnly = true;
    fb::Transaction t(m_db, o);
    // Asks for the user's own role first and stops at the first match, so the master role is
    // queried only when that one has no row.
    const auto has = [&](const char *kind) {
        for (const QString &role : {userRole, masterRole})
            if (m_db.queryValue(t, rightSQL, {QString::fromLatin1(kind), role}).toInt() > 0)
                return true;
        return false;
    };
    // The values fill the fields of TaskRights by position, so the letters must follow its
    // declaration order.
    return TaskRights{has("M"), has("G"), has("D"), has("X")};
}

bool TaskStore::Delete(int taskTableId)
{
    fb::Transaction t(m_db);
    // The number of deleted rows gives the result: deleting the same id a second time affects 0
    // rows and returns false.
    const bool gone = m_db.execute(t, QStringLiteral("DELETE FROM TASK WHERE TASK_TABLE_ID = ?"),
                                   {taskTableId}) > 0;
    t.commit();
    return gone;
}

} // namespace processes
