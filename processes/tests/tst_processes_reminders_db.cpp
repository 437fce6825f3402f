// Reminders and tasks on a real database: roles with the master-role fallback, empty types and
// groups left out, broken queries, the generator warnings and their arithmetic, a procedure
// name that is not an identifier, and the task tree with its filter.

#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "processes/core/ReminderTree.h"
#include "processes/core/TaskList.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>

using processes::BuildTaskTree;
using processes::CompletedDateOnTick;
using processes::IsPlainIdentifier;
using processes::ReminderNode;
using processes::ReminderTarget;
using processes::ReminderTree;
using processes::ReminderTreeData;
using processes::TaskKindNode;
using processes::TaskNodeText;
using processes::TaskRights;
using processes::TaskRow;
using processes::TaskSearchLine;
using processes::TaskStaffFilter;
using processes::TaskStore;
using testsupport::TestDatabase;
namespace remmsg = processes::reminder_messages;
namespace taskmsg = processes::task_messages;

namespace {
// Takes one level of the tree; children are not visited, so the tests call it again for a node's
// Children. Order is kept, which makes the comparisons below check the sequence as well as the
// texts.
QStringList reminderTexts(const std::vector<ReminderNode> &nodes)
{
    QStringList out;
    for (const ReminderNode &n : nodes)
        out << n.Text;
    return out;
}

} // namespace

// The test functions share one database and one attachment, and QtTest runs the slots in the order
// they are declared. Rows committed by one function therefore stay visible to the later ones
// unless they are deleted again.
class ProcessesRemindersDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rolesAndEmptyNodes();
    void brokenQueryStopsTheTree();
    // QtTest pairs this with generatorWarnings by the _data suffix and runs that function once per
    // row added here.
    void generatorWarnings_data();
    void generatorWarnings();
    void procedureNameIsNotRun();
    void taskTree_data();
    void taskTree();
    void completedTick();

private:
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    void resetGenerators();
    std::unique_ptr<TestDatabase> m_db;
    // Declared after m_db, so it is destroyed first and the connection goes before the database
    // object it came from.
    fb::Attachment m_a;
};

// Runs one statement in a transaction of its own. The commit is what lets the trees, which read
// outside this transaction, see the change.
void ProcessesRemindersDbTest::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_a);
    m_a.execute(t, sql, params);
    t.commit();
}

void ProcessesRemindersDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_a = m_db->attach();
    // Member 1 has a first name and member 2 has none. That difference drives the two leaf formats
    // expected in rolesAndEmptyNodes.
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME) VALUES (1, "
                        "'Adams', 'Ann')"));
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME) VALUES (2, 'Baker')"));
    // DUES is seen by the master role only, MISC by nobody, EMPTY's only type returns nothing.
    for (const char *sql : {
             "INSERT INTO REMINDER_GROUP VALUES ('DUES', 'Dues reminders')",
             "INSERT INTO REMINDER_GROUP VALUES ('EMPTY', 'Nothing due')",
             "INSERT INTO REMINDER_GROUP VALUES ('MISC', 'Hidden group')",
             "INSERT INTO REMINDER_GROUP_ROLE VALUES ('OFFICE', 'DUES')",
             "INSERT INTO REMINDER_GROUP_ROLE VALUES ('CLERK', 'EMPTY')",
             "INSERT INTO REMINDER_TYPE_ROLE VALUES ('OFFICE', 'DUES', 'LATE')",
             "INSERT INTO REMINDER_TYPE_ROLE VALUES ('CLERK', 'DUES', 'HIDDEN')",
             "INSERT INTO REMINDER_TYPE_ROLE VALUES ('OFFICE', 'DUES', 'NOROLE')",
             "INSERT INTO REMINDER_TYPE_ROLE VALUES ('CLERK', 'EMPTY', 'NONE')",
             "INSERT INTO REMINDER_TYPE (REMINDER_TYPE_CODE, REMINDER_GROUP_CODE, DESCRIPTION, "
             "KEY_FIELD, DESCRIPTION_FIELD, FORM_NAME, SEARCH_FIELD, FORM_ACTION, REMINDER_QUERY) "
             "VALUES ('LATE', 'DUES', 'Late payers', 'LAST_NAME', 'FIRST_NAME', 'TMemberForm', "
             "'MEMBER_TABLE_ID;LAST_NAME', 'SEARCH', 'SELECT MEMBER_TABLE_ID, LAST_NAME, "
             "FIRST_NAME FROM MEMBER ORDER BY MEMBER_TABLE_ID')",
             "INSERT INTO REMINDER_TYPE (REMINDER_TYPE_CODE, REMINDER_GROUP_CODE, DESCRIPTION, "
             "KEY_FIELD, DESCRIPTION_FIELD, REMINDER_QUERY) VALUES ('NONE', 'EMPTY', 'None', "
             "'LAST_NAME', 'LAST_NAME', 'SELECT LAST_NAME FROM MEMBER WHERE 1 = 0')",
         })
        exec(QString::fromUtf8(sql));
}

// Builds three trees over the same rows, varying the current role, the master role and the
// administrator flag passed to the constructor.
void ProcessesRemindersDbTest::rolesAndEmptyNodes()
{
    // The current role is not listed anywhere; the master role sees DUES and its LATE type.
    ReminderTree tree(m_a, QStringLiteral("TEMP"), QStringLiteral("OFFICE"), false);
    const ReminderTreeData data = tree.Build();
    QVERIFY(data.Error.isEmpty());
    // MISC has no group role row, so it stays out. EMPTY is granted to CLERK, which is neither of
    // the two roles given here.
    QCOMPARE(reminderTexts(data.Nodes), QStringList{QStringLiteral("Dues reminders")});
    const ReminderNode &group = data.Nodes[0];
    // HIDDEN is granted to CLERK and not to OFFICE, and NOROLE has a role row but no REMINDER_TYPE
    // row, so LATE is the one type left under DUES.
    QCOMPARE(reminderTexts(group.Children), QStringList{QStringLiteral("Late payers")});
    // The row's KEY_FIELD value comes first and its DESCRIPTION_FIELD value follows in
    // parentheses: LAST_NAME Adams and FIRST_NAME Ann give "Adams (Ann)". Baker's FIRST_NAME is
    // NULL, so the parentheses are dropped too.
    QCOMPARE(reminderTexts(group.Children[0].Children),
             (QStringList{QStringLiteral("Adams (Ann)"), QStringLiteral("Baker")}));
    // A leaf holds an index into data.Targets, not the target itself, so the two must be used from
    // the same Build result.
    const ReminderTarget &target = data.Targets[size_t(group.Children[0].Children[1].Target)];
    QCOMPARE(target.FormType, QStringLiteral("TMemberForm"));
    QCOMPARE(target.Action, QStringLiteral("SEARCH"));
    // SEARCH_FIELD holds 'MEMBER_TABLE_ID;LAST_NAME'. It is split at the semicolon and each name
    // is paired with the value from the leaf's own row, here Baker's.
    QCOMPARE(target.SearchFields,
             (QStringList{QStringLiteral("MEMBER_TABLE_ID=2"), QStringLiteral("LAST_NAME=Baker")}));
    QVERIFY(data.HasReminders());

    // The clerk sees the EMPTY group, whose only type returns no rows: nothing is left.
    ReminderTree clerk(m_a, QStringLiteral("CLERK"), QString(), false);
    const ReminderTreeData none = clerk.Build();
    // CLERK also has a type role inside DUES but no group role for DUES, so that group does not
    // appear either.
    QVERIFY(none.Nodes.empty());
    QVERIFY(!none.HasReminders());

    // An administrator always has the generator node and its two headings.
    ReminderTree admin(m_a, QStringLiteral("CLERK"), QString(), true);
    const ReminderTreeData adminData = admin.Build();
    // Same role as the tree before, with the flag set: the generator node appears even though no
    // generator rows have been inserted yet.
    QCOMPARE(reminderTexts(adminData.Nodes), QStringList{remmsg::SNumberGenerator});
    // The order of the headings matters: generatorWarnings reads child 0 as the low-code list and
    // child 1 as the error list.
    QCOMPARE(reminderTexts(adminData.Nodes[0].Children),
             (QStringList{remmsg::SLowCodes, remmsg::SGeneratorError}));
}

void ProcessesRemindersDbTest::brokenQueryStopsTheTree()
{
    // The checks below need LATE to be built before this type. ZBROKEN both sorts after it and is
    // inserted after it.
    exec(QStringLiteral("INSERT INTO REMINDER_TYPE (REMINDER_TYPE_CODE, REMINDER_GROUP_CODE, "
                        "DESCRIPTION, KEY_FIELD, DESCRIPTION_FIELD, REMINDER_QUERY) VALUES "
                        "('ZBROKEN', 'DUES', 'Broken', 'X', 'X', 'SELECT X FROM NO_SUCH_TABLE')"));
    exec(QStringLiteral("INSERT INTO REMINDER_TYPE_ROLE VALUES ('OFFICE', 'DUES', 'ZBROKEN')"));
    // OFFICE is now the current role with no master role, so DUES is granted directly. The
    // administrator flag is on so that the missing generator node below shows that the build
    // stopped early.
    ReminderTree tree(m_a, QStringLiteral("OFFICE"), QString(), true);
    const ReminderTreeData data = tree.Build();
    // The message names the type by its DESCRIPTION, "Broken", not by its code ZBROKEN.
    QCOMPARE(data.Error, remmsg::IncorrectQuery(QStringLiteral("Broken")));
    // Pins the literal wording. The comparison above would still pass if the text inside
    // IncorrectQuery changed, since both sides would change together.
    QCOMPARE(data.Error,
             QStringLiteral("Reminder Type \"Broken\" has an incorrect query statement."));
    // The types before it stay; nothing after it (not even the generator node) is built.
    QCOMPARE(reminderTexts(data.Nodes), QStringList{QStringLiteral("Dues reminders")});
    QCOMPARE(reminderTexts(data.Nodes[0].Children), QStringList{QStringLiteral("Late payers")});
    // A later tree for OFFICE would stop at this type again, so the row is removed. Its role row
    // stays behind and then refers to no type, as NOROLE's does.
    exec(QStringLiteral("DELETE FROM REMINDER_TYPE WHERE REMINDER_TYPE_CODE = 'ZBROKEN'"));
}

// Clears the generator rows so that each run starts with no ranges and can insert TAG again. The
// ranges go first, then the generator they refer to. Stored procedures are not touched.
void ProcessesRemindersDbTest::resetGenerators()
{
    exec(QStringLiteral("DELETE FROM GENERATOR_RANGE"));
    exec(QStringLiteral("DELETE FROM GENERATOR_NUM"));
}

void ProcessesRemindersDbTest::generatorWarnings_data()
{
    QTest::addColumn<int>("minimum");
    // An empty first or last part is stored as NULL, which is how the missing last value and the
    // missing procedure name are produced.
    QTest::addColumn<QStringList>("ranges"); // last;interval;restart;active;proc
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("error");

    const QString r1 = QStringLiteral("100;1;F;T;NEXT_90");
    const QString r2 = QStringLiteral("40;1;F;T;NEXT_10");
    // The procedures return fixed next numbers, 90 and 10. With both ends counted, 90 to 100 is 11
    // codes and 10 to 40 is 31, together 42. A minimum of 0 falls back to 50, and 42 is below
    // that.
    QTest::newRow("42 left of default 50")
        << 0 << QStringList{r1, r2} << QStringLiteral("TAG (Only 42 codes remaining)") << "";
    // The same 42 codes against a minimum of 40: the count is not below the limit, so neither list
    // gets an entry.
    QTest::newRow("42 left of minimum 40") << 40 << QStringList{r1, r2} << ""
                                           << "";
    // This range alone has 11 codes left, well under 50, but the restart flag T suppresses the low
    // warning.
    QTest::newRow("restart at block end")
        << 0 << QStringList{QStringLiteral("100;1;T;T;NEXT_90")} << ""
        << "";
    QTest::newRow("no ranges") << 0 << QStringList{} << QStringLiteral("TAG (No Active Ranges)")
                               << "";
    // A range with the active flag F counts as no range at all, so the result is the same as with
    // an empty list.
    QTest::newRow("inactive only") << 0 << QStringList{QStringLiteral("100;1;F;F;NEXT_90")}
                                   << QStringLiteral("TAG (No Active Ranges)") << "";
    // Without a last value nothing can be counted. The problem goes to the error list, and no low
    // warning is added beside it.
    QTest::newRow("no last value") << 0 << QStringList{QStringLiteral(";1;F;T;NEXT_90")} << ""
                                   << QStringLiteral("TAG (Range 1 has no Last Value)");
    QTest::newRow("no procedure") << 0 << QStringList{QStringLiteral("100;1;F;T;")} << ""
                                  << QStringLiteral("TAG (Stored Procedure Name is missing)");
    // This name is well formed and simply does not exist in the database. A malformed name ends in
    // the same message, as procedureNameIsNotRun shows.
    QTest::newRow("missing procedure")
        << 0 << QStringList{QStringLiteral("100;1;F;T;NO_SUCH_PROC")} << ""
        << QStringLiteral("TAG (Stored Procedure or Generator does not exist.)");
    // The remaining codes are counted by dividing by the interval, so 0 is reported as an error
    // instead of being used.
    QTest::newRow("interval 0") << 0 << QStringList{QStringLiteral("100;0;F;T;NEXT_90")} << ""
                                << QStringLiteral("TAG (Range 1 has an interval of 0)");
    // The first range's interval counts for all: 90..190 by 10 gives 11, 10..40 by 10 gives 4.
    QTest::newRow("first interval for all")
        << 100 << QStringList{QStringLiteral("190;10;F;T;NEXT_90"), r2}
        << QStringLiteral("TAG (Only 15 codes remaining)") << "";
}

void ProcessesRemindersDbTest::generatorWarnings()
{
    QFETCH(int, minimum);
    QFETCH(QStringList, ranges);
    QFETCH(QString, low);
    QFETCH(QString, error);
    // The function runs once per data row, but the procedures may be created only once; a second
    // CREATE PROCEDURE for the same name would fail.
    static bool made = false;
    if (!made) {
        fb::Transaction t(m_a);
        // The argument is ignored and N is constant, which makes the arithmetic in the data rows
        // predictable. SUSPEND hands the value back as a row, so the procedure can also be
        // selected from.
        m_a.executeImmediate(t, QStringLiteral("CREATE PROCEDURE NEXT_90 (X INTEGER) RETURNS (N "
                                               "INTEGER) AS BEGIN N = 90; SUSPEND; END"));
        m_a.executeImmediate(t, QStringLiteral("CREATE PROCEDURE NEXT_10 (X INTEGER) RETURNS (N "
                                               "INTEGER) AS BEGIN N = 10; SUSPEND; END"));
        // In Firebird, new procedures become usable by other transactions once the creating
        // transaction commits, so this must come before the tree looks for them.
        t.commit();
        made = true;
    }
    resetGenerators();
    exec(QStringLiteral("INSERT INTO GENERATOR_NUM (GENERATOR_CODE, REMINDER_MINIMUM) VALUES "
                        "('TAG', ?)"),
         {minimum});
    // Range ids start at 1, which is the number seen in messages such as "Range 1 has no Last
    // Value".
    for (int i = 0; i < ranges.size(); ++i) {
        // The split keeps empty parts, so there are five fields even for ";1;F;T;NEXT_90" or
        // "100;1;F;T;" and f[4] can be read without a length check.
        const QStringList f = ranges[i].split(QLatin1Char(';'));
        exec(QStringLiteral("INSERT INTO GENERATOR_RANGE (GENERATOR_CODE, RANGE_ID, \"LAST\", "
                            "\"INTERVAL\", RESTART_AT_BLOCK_END, ACTIVE_RANGE, GENERATOR_PROC) "
                            "VALUES ('TAG', ?, ?, ?, ?, ?, ?)"),
             {i + 1, f[0].isEmpty() ? fb::Value() : fb::Value(f[0].toInt()), f[1].toInt(), f[2],
              f[3], f[4].isEmpty() ? fb::Value() : fb::Value(f[4])});
    }
    // Role NOBODY is granted nothing in the test data. The warnings are requested directly,
    // without Build, so reminder groups play no part here.
    ReminderTree tree(m_a, QStringLiteral("NOBODY"), QString(), true);
    // Filled by GeneratorWarnings, which appends the form target for the warning it reports.
    std::vector<ReminderTarget> targets;
    const ReminderNode node = tree.GeneratorWarnings(targets);
    QCOMPARE(node.Text, remmsg::SNumberGenerator);
    QCOMPARE(reminderTexts(node.Children[0].Children),
             low.isEmpty() ? QStringList() : QStringList{low});
    QCOMPARE(reminderTexts(node.Children[1].Children),
             error.isEmpty() ? QStringList() : QStringList{error});
    // One target is expected even for the rows with two ranges: the warning belongs to the
    // generator, not to a single range.
    if (!low.isEmpty() || !error.isEmpty()) {
        QCOMPARE(targets.size(), size_t(1));
        QCOMPARE(targets[0].FormType, QStringLiteral("TGeneratorChoiceForm"));
        QCOMPARE(targets[0].Action, QStringLiteral("SELECT"));
        // The generator's bare code is passed here, unlike the NAME=value pairs that a reminder
        // leaf carries.
        QCOMPARE(targets[0].SearchFields, QStringList{QStringLiteral("TAG")});
    }
}

// A procedure name comes from a table row and ends up in a statement, so it has to be a plain
// identifier first. This checks the rule itself and then its effect on a stored row.
void ProcessesRemindersDbTest::procedureNameIsNotRun()
{
    QVERIFY(IsPlainIdentifier(QStringLiteral("TAG_GEN1_PROC")));
    // The samples cover a semicolon, a call followed by a second statement, a leading digit, an
    // inner space and quotation marks. The sample is also the failure message, so a failing run
    // shows which one got through.
    for (const char *bad : {"A;B", "NEXT_90(0); DELETE FROM MEMBER --", "1ABC", "A B", "\"X\""})
        QVERIFY2(!IsPlainIdentifier(QString::fromUtf8(bad)), bad);
    resetGenerators();
    exec(QStringLiteral("INSERT INTO GENERATOR_NUM (GENERATOR_CODE) VALUES ('TAG')"));
    // ACTIVE_RANGE is left out, and the error expected below shows that the range is still treated
    // as active; otherwise the result would be "No Active Ranges".
    exec(QStringLiteral("INSERT INTO GENERATOR_RANGE (GENERATOR_CODE, RANGE_ID, \"LAST\", "
                        "\"INTERVAL\", GENERATOR_PROC) VALUES ('TAG', 1, 100, 1, "
                        "'NEXT_90(0); DELETE FROM MEMBER')"));
    ReminderTree tree(m_a, QString(), QString(), true);
    std::vector<ReminderTarget> targets;
    const ReminderNode node = tree.GeneratorWarnings(targets);
    QCOMPARE(reminderTexts(node.Children[1].Children),
             QStringList{QStringLiteral("TAG (Stored Procedure or Generator does not exist.)")});
    fb::Transaction t(m_a);
    // Adams and Baker from initTestCase are both still there, so the DELETE inside the stored name
    // had no effect.
    QCOMPARE(m_a.queryValue(t, QStringLiteral("SELECT COUNT(*) FROM MEMBER")).toInt(), 2);
}

void ProcessesRemindersDbTest::taskTree_data()
{
    QTest::addColumn<bool>("includeCompleted");
    // The filter travels as an int, so the enum needs no metatype of its own, and taskTree casts
    // it back.
    QTest::addColumn<int>("staff");
    QTest::addColumn<bool>("misc");
    QTest::addColumn<QStringList>("expected"); // kind: titles

    const QString member = taskmsg::SMemberTasks + QStringLiteral(": ");
    const QString grievance = taskmsg::SGrievanceTasks + QStringLiteral(": ");
    const QString miscNode = taskmsg::SMiscTasks + QStringLiteral(": ");
    // "Both kinds" has a member and a grievance id, so it is listed under both nodes. "Other
    // staff" is a directory task and appears in none of the rows, because the test roles have no
    // directory right.
    QTest::newRow("all, completed too")
        << true << int(TaskStaffFilter::All) << true
        << QStringList{member + "Call back, Both kinds, Done", grievance + "Both kinds",
                       miscNode + "Order paper, Quote staff"};
    // "Done" drops out as completed. "Call back" and "Order paper" drop out because they have no
    // staff code.
    QTest::newRow("my open tasks")
        << false << int(TaskStaffFilter::Mine) << true
        << QStringList{member + "Both kinds", grievance + "Both kinds", miscNode + "Quote staff"};
    // The only grievance task is assigned, so the whole grievance node disappears instead of
    // staying empty.
    QTest::newRow("unassigned") << true << int(TaskStaffFilter::Unassigned) << true
                                << QStringList{member + "Call back", miscNode + "Order paper"};
    // "Quote staff" is assigned too, but without the right the miscellaneous node is left out
    // altogether.
    QTest::newRow("assigned, no misc right")
        << true << int(TaskStaffFilter::Assigned) << false
        << QStringList{member + "Both kinds, Done", grievance + "Both kinds"};
}

void ProcessesRemindersDbTest::taskTree()
{
    QFETCH(bool, includeCompleted);
    QFETCH(int, staff);
    QFETCH(bool, misc);
    QFETCH(QStringList, expected);
    // A staff code with both kinds of quote and a comment marker. It is stored through parameters
    // and must still match exactly in the Mine filter.
    const QString me = QStringLiteral("O'NEIL \"X\" --");
    // The rows are inserted on the first data row and reused by the rest, since each run reads
    // them without changing them.
    static bool made = false;
    if (!made) {
        exec(QStringLiteral("INSERT INTO TASK (TASK_TABLE_ID, MEMBER_TABLE_ID, TASK_TITLE, "
                            "DUE_DATE) VALUES (1, 1, 'Call back', '2024-01-05')"));
        exec(QStringLiteral("INSERT INTO TASK (TASK_TABLE_ID, MEMBER_TABLE_ID, GRIEVANCE_TABLE_ID, "
                            "TASK_TITLE, STAFF_CODE, DUE_DATE) VALUES (2, 1, 7, 'Both kinds', ?, "
                            "'2024-01-06')"),
             {me});
        exec(QStringLiteral("INSERT INTO TASK (TASK_TABLE_ID, MEMBER_TABLE_ID, TASK_TITLE, "
                            "STAFF_CODE, COMPLETED, DUE_DATE) VALUES (3, 2, 'Done', ?, 'T', "
                            "'2024-01-07')"),
             {me});
        exec(QStringLiteral(
            "INSERT INTO TASK (TASK_TABLE_ID, TASK_TITLE) VALUES (4, 'Order paper')"));
        exec(QStringLiteral("INSERT INTO TASK (TASK_TABLE_ID, TASK_TITLE, STAFF_CODE, DUE_DATE) "
                            "VALUES (5, 'Quote staff', ?, '2024-01-08')"),
             {me});
        exec(QStringLiteral("INSERT INTO TASK (TASK_TABLE_ID, DIRECTORY_TABLE_ID, TASK_TITLE, "
                            "STAFF_CODE, COMPLETED) VALUES (6, 3, 'Other staff', 'OTHER', 'T')"));
        // Members and grievances for every role; miscellaneous for the master role only.
        exec(QStringLiteral("INSERT INTO TASK_GROUP_ROLE VALUES ('CLERK', 'M')"));
        exec(QStringLiteral("INSERT INTO TASK_GROUP_ROLE VALUES ('CLERK', 'G')"));
        exec(QStringLiteral("INSERT INTO TASK_GROUP_ROLE VALUES ('OFFICE', 'X')"));
        made = true;
    }
    TaskStore store(m_a);
    // The rights of the current role and the master role are combined. CLERK brings members and
    // grievances; miscellaneous comes from OFFICE, so leaving the master role empty switches it
    // off.
    const TaskRights rights =
        store.Rights(QStringLiteral("CLERK"), misc ? QStringLiteral("OFFICE") : QString());
    QCOMPARE(rights.Misc, misc);
    QVERIFY(!rights.Directory);
    // Load takes no filter: rights, completion and staff are applied here, on rows already in
    // memory.
    const auto tree =
        BuildTaskTree(store.Load(), rights, includeCompleted, TaskStaffFilter(staff), me);
    // Flattens the tree to one "kind: title, title" line per node, so a single comparison covers
    // nodes, tasks and their order.
    QStringList got;
    for (const TaskKindNode &kind : tree) {
        QStringList titles;
        for (const TaskRow &task : kind.Tasks)
            titles << task.Title;
        got << kind.Text + QStringLiteral(": ") + titles.join(QStringLiteral(", "));
    }
    QCOMPARE(got, expected);
    // The comparison above has already returned on a mismatch, and none of the expected lists is
    // empty, so tree[0] exists. A task under the member node has a member id, which makes the
    // dereference valid; "Call back" gives MEMBER_TABLE_ID=1.
    if (tree[0].Text == taskmsg::SMemberTasks)
        QCOMPARE(TaskSearchLine(tree[0], tree[0].Tasks[0]),
                 QStringLiteral("MEMBER_TABLE_ID=%1").arg(*tree[0].Tasks[0].MemberTableId));
    // Miscellaneous stays even with nothing under it; the other kinds go.
    const auto empty =
        BuildTaskTree({}, TaskRights{true, true, true, true}, true, TaskStaffFilter::All, me);
    QCOMPARE(empty.size(), size_t(1));
    QCOMPARE(empty[0].Text, taskmsg::SMiscTasks);
}

// A completion date is filled in when the box is ticked and no date is set. An existing date is
// kept, and unticking does not clear it. The current time is passed in, so the results are exact.
void ProcessesRemindersDbTest::completedTick()
{
    const QDateTime now(QDate(2024, 5, 1), QTime(10, 30));
    const QDateTime earlier(QDate(2024, 4, 1), QTime(9, 0));
    QCOMPARE(CompletedDateOnTick(true, QDateTime(), now), now);
    QCOMPARE(CompletedDateOnTick(true, earlier, now), earlier);
    QCOMPARE(CompletedDateOnTick(false, earlier, now), earlier);
    QCOMPARE(CompletedDateOnTick(false, QDateTime(), now), QDateTime());
    TaskRow task;
    task.Title = QStringLiteral("Call back");
    // With no due date the title stands alone; once it is set below, it follows in parentheses as
    // month/day/year, so 5 January becomes 01/05/2024 and the time is not shown.
    QCOMPARE(TaskNodeText(task), QStringLiteral("Call back"));
    task.DueDate = QDateTime(QDate(2024, 1, 5), QTime(0, 0));
    QCOMPARE(TaskNodeText(task), QStringLiteral("Call back (01/05/2024)"));
}

// Nothing here opens a window, so the variant without a GUI application object is enough.
QTEST_GUILESS_MAIN(ProcessesRemindersDbTest)
#include "tst_processes_reminders_db.moc"
