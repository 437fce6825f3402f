// The class's attendance and score lists on a real database: the placeholder rows, what saving
// writes and what a second workstation's change does to it, the code list by role, copying the
// class type's evaluation defaults, the score, grade and rank procedures by weighting method,
// and the double-entry check table.

#include "dispatch/core/ClassAttendance.h"
#include "dispatch/core/ClassEvaluation.h"
#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>

using namespace dispatch::education;
using testsupport::TestDatabase;

namespace tst_disp_edub_lists_db {

// The tests' class throughout. Its sequence and class type rows are inserted once in initTestCase,
// while the class row itself is rebuilt by init, so the three codes here must match the literals
// 'APP' and 'WELD1' used in the SQL below.
const ClassKey EdubClass{QStringLiteral("APP"), QStringLiteral("WELD1"), QStringLiteral("W26")};

using StoredRows = QMap<QString, QString>;

} // namespace tst_disp_edub_lists_db

using namespace tst_disp_edub_lists_db;

// Runs the list classes and grading functions against one database shared by the whole run. Lookup
// data is inserted once, and class data is deleted and rebuilt before each test, so tests don't
// depend on each other's class rows. Expected results are read back through separate transactions,
// so a test sees what was committed and not what a pivot still holds in memory.
class DispEdubListsDbTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the private slots by name: initTestCase runs once before the tests, init runs
    // before each test and each data row, and a slot ending in _data supplies the rows for the
    // test of the same name.
    void initTestCase();
    void init();
    void attendancePlaceholder_data();
    void attendancePlaceholder();
    void deletedRowTakesAllItsValues();
    void rosterAddsOnlyMissingMembers();
    void copyFillsOnlyBlankCells();
    void changedByAnotherUserWritesNothing();
    void scoresKeepPlaceholderAndRefuseText();
    void codesByRole_data();
    void codesByRole();
    void copyDefaultsAppendInactiveItems();
    void copyDefaultsErasing();
    void scoresAndGradesByMethod_data();
    void scoresAndGradesByMethod();
    void rankSharesTies();
    void summaryAveragesItemsPerType();
    void doubleEntryWalk();
    void checkTableStoredAndRefused();

private:
    // Commits on its own, so the rows are visible to the transactions of the code under test and
    // to other attachments.
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    int count(const QString &sql, const std::vector<fb::Value> &params = {});
    QVariant value(const QString &sql, const std::vector<fb::Value> &params = {});
    // Maps session number to attendance value for one member; key "0" is the placeholder row that
    // keeps a member listed without values.
    StoredRows attendanceRows(int member);
    void makeSessions(int count);
    void makeEvaluationClass(const QString &method);

    // Declared before m_a because members are destroyed in reverse order: the attachment goes
    // first, then the database it is attached to.
    std::unique_ptr<TestDatabase> m_db;
    fb::Attachment m_a;
};

void DispEdubListsDbTest::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_a);
    m_a.execute(t, sql, params);
    t.commit();
}

// Meant for COUNT queries, whose result is never null; use value() where null has to be told apart
// from 0.
int DispEdubListsDbTest::count(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_a);
    return m_a.queryValue(t, sql, params).toInt();
}

QVariant DispEdubListsDbTest::value(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_a);
    const fb::Value v = m_a.queryValue(t, sql, params);
    return v.isNull() ? QVariant() : QVariant(v.toString().trimmed());
}

StoredRows DispEdubListsDbTest::attendanceRows(int member)
{
    StoredRows rows;
    fb::Transaction t(m_a);
    // Each row arrives as one string such as "2=T". COALESCE is needed because joining a NULL with
    // || makes the whole string NULL, and the session number would be lost with it.
    const auto numbers = m_a.queryColumn(
        t,
        QStringLiteral("SELECT SESSION_NUMBER || '=' || COALESCE(ATTENDANCE, '') FROM "
                       "MEMBER_SESSION WHERE MEMBER_TABLE_ID = ? AND CLASS_CODE = ?"),
        {member, EdubClass.Class});
    // Splitting at '=' works as long as no attendance code contains that character. A blank
    // attendance gives an empty second part, so at(1) still exists.
    for (const fb::Value &pair : numbers) {
        const QStringList parts = pair.toString().split(QLatin1Char('='));
        rows.insert(parts.at(0), parts.at(1));
    }
    return rows;
}

// Inserts what init leaves alone: members, sequence, class type, grading system and attendance
// codes. Changes a test makes to these rows last until the end of the run.
void DispEdubListsDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_a = m_db->attach();
    // Four members, of whom init puts three on the roster; 504 stays off it to serve as the
    // outsider.
    for (const auto &[id, last, first] :
         {std::tuple{501, "Smith", "John"}, std::tuple{502, "Jones", "Mary"},
          std::tuple{503, "Adams", "Ann"}, std::tuple{504, "Baker", "Bob"}})
        exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, "
                            "FIRST_NAME) VALUES (?, ?, ?, ?)"),
             {id, QStringLiteral("123-45-%1").arg(id), QString::fromLatin1(last),
              QString::fromLatin1(first)});
    exec(QStringLiteral("INSERT INTO SEQUENCE (SEQUENCE_CODE) VALUES ('APP')"));
    exec(QStringLiteral("INSERT INTO CLASS_TYPE (SEQUENCE_CODE, CLASS_TYPE_CODE) VALUES ('APP', "
                        "'WELD1')"));
    exec(QStringLiteral("INSERT INTO GRADING_SYSTEM (GRADING_SYSTEM_CODE) VALUES ('STD')"));
    // Each row holds the lowest score that earns the grade: 77.5 gives C, 50 gives D, and anything
    // under 50 falls below every range and gets no grade.
    for (const auto &[minimum, grade] :
         {std::pair{50, "D"}, std::pair{70, "C"}, std::pair{80, "B"}, std::pair{90, "A"}})
        exec(QStringLiteral("INSERT INTO GRADING_SYSTEM_RANGE (GRADING_SYSTEM_CODE, "
                            "MINIMUM_SCORE, GRADE_CODE) VALUES ('STD', ?, ?)"),
             {double(minimum), QString::fromLatin1(grade)});
    // Inserted out of alphabetical order on purpose of the check in codesByRole, which expects A,
    // L, P.
    for (const char *code : {"P", "A", "L"})
        exec(QStringLiteral("INSERT INTO ATTENDANCE_CODE (ATTENDANCE_CODE, DESCRIPTION) VALUES "
                            "(?, ?)"),
             {QString::fromLatin1(code), QStringLiteral("Code ") + QLatin1String(code)});
    // CLERK is granted P and A but not L, so a list filtered by role differs from the full list.
    exec(QStringLiteral("INSERT INTO ATTENDANCE_CODE_ROLE (USER_ROLE, ATTENDANCE_CODE) VALUES "
                        "('CLERK', 'P')"));
    exec(QStringLiteral("INSERT INTO ATTENDANCE_CODE_ROLE (USER_ROLE, ATTENDANCE_CODE) VALUES "
                        "('CLERK', 'A')"));
}

void DispEdubListsDbTest::init()
{
    // Rows that refer to others are deleted before the rows they refer to, so keep this order when
    // adding a table. CLASS_TYPE is not cleared, which is why a test that relies on its grading
    // system or weighting method sets them itself.
    for (const char *table : {"MEMBER_CLASS_EVALUATION", "MEMBER_SESSION", "MEMBER_CLASS",
                              "CLASS_EVALUATION", "CLASS_EVALUATION_TYPE", "SESSION", "CLASS",
                              "CLASS_TYPE_EVALUATION", "CLASS_TYPE_EVALUATION_TYPE"})
        exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // Grading system and weighting method are not given here; tests that need them fill them in
    // with an UPDATE.
    exec(QStringLiteral("INSERT INTO CLASS (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE) VALUES "
                        "(?, ?, ?)"),
         {EdubClass.Sequence, EdubClass.ClassType, EdubClass.Class});
    for (int member : {501, 502, 503})
        exec(QStringLiteral("INSERT INTO MEMBER_CLASS (MEMBER_TABLE_ID, SEQUENCE_CODE, "
                            "CLASS_TYPE_CODE, CLASS_CODE) VALUES (?, ?, ?, ?)"),
             {member, EdubClass.Sequence, EdubClass.ClassType, EdubClass.Class});
}

// Numbers the sessions from 1, leaving 0 to the placeholder. Session 1 falls on 5 January 2026 and
// session 27 on the 31st, so a larger count would produce an invalid date.
void DispEdubListsDbTest::makeSessions(int sessions)
{
    for (int i = 1; i <= sessions; ++i)
        exec(QStringLiteral("INSERT INTO SESSION (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, "
                            "SESSION_NUMBER, SESSION_DATE) VALUES (?, ?, ?, ?, ?)"),
             {EdubClass.Sequence, EdubClass.ClassType, EdubClass.Class, i, QDate(2026, 1, 4 + i)});
}

// The rows spell out when the placeholder is stored: it stays while a member has no value other
// than F, and goes as soon as one cell holds something else.
void DispEdubListsDbTest::attendancePlaceholder_data()
{
    QTest::addColumn<QStringList>("cells"); // one value per session 1..3
    QTest::addColumn<StoredRows>("stored");
    QTest::newRow("nothing ticked") << QStringList{"", "", ""} << StoredRows{{"0", "T"}};
    // F values are stored next to the placeholder and don't replace it; the blank session 2 gets
    // no row.
    QTest::newRow("only F") << QStringList{"F", "", "F"}
                            << StoredRows{{"0", "T"}, {"1", "F"}, {"3", "F"}};
    QTest::newRow("one tick") << QStringList{"", "T", ""} << StoredRows{{"2", "T"}};
    // P alone is enough to drop the placeholder, even though session 2 holds F.
    QTest::newRow("code and F") << QStringList{"P", "F", ""} << StoredRows{{"1", "P"}, {"2", "F"}};
}

// Takes one member through the whole cycle: added without values, filled, saved, reloaded and
// cleared again, comparing the stored rows after each save.
void DispEdubListsDbTest::attendancePlaceholder()
{
    QFETCH(QStringList, cells);
    QFETCH(StoredRows, stored);
    makeSessions(3);
    const QStringList columns{"1", "2", "3"};
    ClassValuePivot pivot(AttendanceLayout(), EdubClass);
    pivot.Load(m_a, columns);
    const int row = pivot.AddMember(m_a, 501);
    // Saving before any cell is set writes the placeholder, so the next save has to decide whether
    // to keep or remove an existing row.
    pivot.Apply(m_a);
    QCOMPARE(attendanceRows(501), (StoredRows{{"0", "T"}}));

    for (int i = 0; i < cells.size(); ++i)
        pivot.SetValue(row, columns.at(i), cells.at(i));
    pivot.Apply(m_a);
    QCOMPARE(attendanceRows(501), stored);
    // A successful save makes the current values the new baseline, leaving nothing pending.
    QVERIFY(!pivot.HasChanges());

    // A new pivot sees nothing but the database. The member must come back as a single row however
    // many values are stored, and the placeholder must not show up in a cell, since session 0 is
    // not among the columns.
    ClassValuePivot again(AttendanceLayout(), EdubClass);
    again.Load(m_a, columns);
    QCOMPARE(again.RowCount(), 1);
    QCOMPARE(again.Rows().at(0).StudentName, QStringLiteral("Smith, John"));
    for (int i = 0; i < cells.size(); ++i)
        QCOMPARE(again.Value(0, columns.at(i)), cells.at(i));

    // Clearing every cell brings the placeholder back.
    for (const QString &column : columns)
        again.SetValue(0, column, {});
    again.Apply(m_a);
    QCOMPARE(attendanceRows(501), (StoredRows{{"0", "T"}}));
}

void DispEdubListsDbTest::deletedRowTakesAllItsValues()
{
    makeSessions(2);
    exec(QStringLiteral("INSERT INTO MEMBER_SESSION (MEMBER_TABLE_ID, SEQUENCE_CODE, "
                        "CLASS_TYPE_CODE, CLASS_CODE, SESSION_NUMBER, ATTENDANCE) VALUES "
                        "(502, ?, ?, ?, 1, 'P')"),
         {EdubClass.Sequence, EdubClass.ClassType, EdubClass.Class});
    // A value of a session that no longer exists is kept while the member stays listed.
    exec(QStringLiteral("INSERT INTO MEMBER_SESSION (MEMBER_TABLE_ID, SEQUENCE_CODE, "
                        "CLASS_TYPE_CODE, CLASS_CODE, SESSION_NUMBER, ATTENDANCE) VALUES "
                        "(502, ?, ?, ?, 9, 'P')"),
         {EdubClass.Sequence, EdubClass.ClassType, EdubClass.Class});
    // Session 9 is stored but has no column here, so the pivot cannot show it; the save below must
    // leave it in place.
    ClassValuePivot pivot(AttendanceLayout(), EdubClass);
    pivot.Load(m_a, {"1", "2"});
    // Row 0 is member 502, the sole member with stored attendance in this test.
    pivot.SetValue(0, QStringLiteral("2"), QStringLiteral("A"));
    pivot.Apply(m_a);
    QCOMPARE(attendanceRows(502), (StoredRows{{"1", "P"}, {"2", "A"}, {"9", "P"}}));

    // Deleting marks the row and writes nothing until Apply. The save then has to remove every
    // value of the member in this class, including session 9, or the member would still have
    // attendance rows.
    pivot.DeleteRow(0);
    QVERIFY(pivot.HasChanges());
    pivot.Apply(m_a);
    QVERIFY(attendanceRows(502).isEmpty());
}

// Checks that filling from the roster skips members already listed, keeps their values and leaves
// outsiders in the list.
void DispEdubListsDbTest::rosterAddsOnlyMissingMembers()
{
    makeSessions(1);
    ClassValuePivot pivot(AttendanceLayout(), EdubClass);
    pivot.Load(m_a, {"1"});
    pivot.AddMember(m_a, 502);
    pivot.SetValue(0, QStringLiteral("1"), QStringLiteral("P"));
    pivot.AddMember(m_a, 504); // not on the roster
    // The roster is 501, 502 and 503. 502 is already listed, so two are added, and with 504 the
    // list has four rows. A repeated call finds nobody missing.
    QCOMPARE(pivot.AddFromRoster(m_a), 2);
    QCOMPARE(pivot.RowCount(), 4);
    QCOMPARE(pivot.AddFromRoster(m_a), 0);
    pivot.Apply(m_a);
    QCOMPARE(attendanceRows(502), (StoredRows{{"1", "P"}}));
    for (int member : {501, 503, 504})
        QCOMPARE(attendanceRows(member), (StoredRows{{"0", "T"}}));

    // Erasing first (the Yes answer) lists the roster alone.
    pivot.Clear();
    QCOMPARE(pivot.AddFromRoster(m_a), 3);
    pivot.Apply(m_a);
    // Three rows in total means one placeholder per roster member: the save also removed the row
    // of 504 and replaced the P that 502 had stored.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_SESSION")), 3);
    QCOMPARE(attendanceRows(502), (StoredRows{{"0", "T"}}));
}

void DispEdubListsDbTest::copyFillsOnlyBlankCells()
{
    makeSessions(1);
    ClassValuePivot pivot(AttendanceLayout(), EdubClass);
    pivot.Load(m_a, {"1"});
    pivot.AddFromRoster(m_a);
    pivot.SetValue(1, QStringLiteral("1"), QStringLiteral("A"));
    // The caller's predicate decides what counts as blank. Of the three roster rows, row 1 already
    // holds A, so two cells are written. Nothing is saved here; the check is on the values in
    // memory.
    const int written = pivot.CopyToBlank(QStringLiteral("1"), QStringLiteral("P"),
                                          [](const QString &v) { return v.isEmpty(); });
    QCOMPARE(written, 2);
    QCOMPARE(pivot.Value(0, QStringLiteral("1")), QStringLiteral("P"));
    QCOMPARE(pivot.Value(1, QStringLiteral("1")), QStringLiteral("A"));
    QCOMPARE(pivot.Value(2, QStringLiteral("1")), QStringLiteral("P"));
}

// Checks that a save is all or nothing: when one cell was changed in the database after it was
// read, the other pending cells are not written either.
void DispEdubListsDbTest::changedByAnotherUserWritesNothing()
{
    makeSessions(2);
    ClassValuePivot pivot(AttendanceLayout(), EdubClass);
    pivot.Load(m_a, {"1", "2"});
    pivot.AddMember(m_a, 501);
    pivot.SetValue(0, QStringLiteral("1"), QStringLiteral("P"));
    pivot.Apply(m_a);

    // Two pending edits: session 1 changes a stored P to A, and session 2 is new. Only the first
    // will conflict.
    pivot.SetValue(0, QStringLiteral("1"), QStringLiteral("A"));
    pivot.SetValue(0, QStringLiteral("2"), QStringLiteral("P"));
    // A second attachment plays the other workstation. Its transaction must be committed before
    // Apply runs, so that the stored L no longer matches the P the pivot last saved.
    fb::Attachment other = m_db->attach();
    {
        fb::Transaction t(other);
        other.execute(t, QStringLiteral("UPDATE MEMBER_SESSION SET ATTENDANCE = 'L' WHERE "
                                        "MEMBER_TABLE_ID = 501 AND SESSION_NUMBER = 1"));
        t.commit();
    }
    try {
        pivot.Apply(m_a);
        // QFAIL returns from the test function and doesn't throw, so the catch below handles
        // nothing but the refusal from Apply.
        QFAIL("the other user's change was overwritten");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), attendance_messages::SRowChanged);
    }
    // The other user's L survives, and session 2 has no row although nobody else touched it.
    QCOMPARE(attendanceRows(501), (StoredRows{{"1", "L"}}));
    // The edits stay pending after the refusal, so the user's input is not lost.
    QVERIFY(pivot.HasChanges());
}

// In the score list the placeholder is evaluation code '000' with a raw score of 0, so a keyed 0
// must be kept apart from a cell left blank.
void DispEdubListsDbTest::scoresKeepPlaceholderAndRefuseText()
{
    ClassValuePivot pivot(EvaluationLayout(), EdubClass);
    pivot.Load(m_a, {"QZ01", "QZ02"});
    pivot.AddFromRoster(m_a);
    QVERIFY_THROWS_EXCEPTION(Exception,
                             pivot.SetValue(0, QStringLiteral("QZ01"), QStringLiteral("8x")));
    // Zero is a real score: this member gets a QZ01 row and no placeholder, while the other two
    // roster members keep theirs.
    pivot.SetValue(0, QStringLiteral("QZ01"), QStringLiteral("0"));
    pivot.Apply(m_a);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_CLASS_EVALUATION WHERE "
                                  "EVALUATION_CODE = '000' AND RAW_SCORE = 0")),
             2);
    QCOMPARE(value(QStringLiteral("SELECT RAW_SCORE FROM MEMBER_CLASS_EVALUATION WHERE "
                                  "MEMBER_TABLE_ID = ? AND EVALUATION_CODE = 'QZ01'"),
                   {pivot.Rows().at(0).MemberTableId})
                 .toDouble(),
             0.0);
    // Two placeholders plus the keyed zero. This total matters because value() would also read a
    // null as 0.0 in the comparison above.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_CLASS_EVALUATION")), 3);
}

void DispEdubListsDbTest::codesByRole_data()
{
    QTest::addColumn<bool>("byRole");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("mask");
    // Without the role filter the role is not used, and the codes come sorted by code, not in the
    // order they were inserted.
    QTest::newRow("all codes") << false << QString()
                               << QStringLiteral("A -- Code A    L -- Code L    P -- Code P")
                               << QStringLiteral("{A,L,P}");
    QTest::newRow("granted codes")
        << true << QStringLiteral("CLERK") << QStringLiteral("A -- Code A    P -- Code P")
        << QStringLiteral("{A,P}");
    // With no codes to show, both the panel text and the entry mask are empty strings; the mask
    // has no empty braces.
    QTest::newRow("role without codes")
        << true << QStringLiteral("GUEST") << QString() << QString();
    // The role must be compared as plain text. If it became part of the SQL, the OR condition
    // would hold for every row and codes would be listed.
    QTest::newRow("quote in the role")
        << true << QStringLiteral("X' OR '1'='1") << QString() << QString();
}

void DispEdubListsDbTest::codesByRole()
{
    QFETCH(bool, byRole);
    QFETCH(QString, role);
    QFETCH(QString, panel);
    QFETCH(QString, mask);
    const QList<AttendanceCode> codes = AttendanceCodes(m_a, byRole, role);
    QCOMPARE(AttendanceCodePanelText(codes), panel);
    QCOMPARE(AttendanceEntryMask(codes), mask);
}

// Copies with the erase flag off: what the class already has is kept, and only what it lacks is
// added from the class type.
void DispEdubListsDbTest::copyDefaultsAppendInactiveItems()
{
    // The class type offers both settings, while the class has its own method T and no grading
    // system, so one must be kept and the other filled.
    exec(QStringLiteral("UPDATE CLASS_TYPE SET GRADING_SYSTEM_CODE = 'STD', WEIGHTING_METHOD = "
                        "'B'"));
    exec(QStringLiteral("UPDATE CLASS SET WEIGHTING_METHOD = 'T'"));
    for (const char *type : {"QZ", "TS"})
        exec(QStringLiteral("INSERT INTO CLASS_TYPE_EVALUATION_TYPE (SEQUENCE_CODE, "
                            "CLASS_TYPE_CODE, EVALUATION_TYPE_CODE, WEIGHT) VALUES ('APP', "
                            "'WELD1', ?, 50)"),
             {QString::fromLatin1(type)});
    for (const auto &[type, number, code] :
         {std::tuple{"QZ", 1, "QZ01"}, std::tuple{"QZ", 2, "QZ02"}, std::tuple{"TS", 1, "TS01"}})
        exec(QStringLiteral("INSERT INTO CLASS_TYPE_EVALUATION (SEQUENCE_CODE, CLASS_TYPE_CODE, "
                            "EVALUATION_TYPE_CODE, EVALUATION_TYPE_NUMBER, EVALUATION_CODE, "
                            "WEIGHT, SORT_ORDER) VALUES ('APP', 'WELD1', ?, ?, ?, 10, ?)"),
             {QString::fromLatin1(type), number, QString::fromLatin1(code), number * 10});
    // The class's own QZ weighs 99 against 50 in the class type, which shows later whether the
    // copy overwrote it.
    exec(QStringLiteral("INSERT INTO CLASS_EVALUATION_TYPE (SEQUENCE_CODE, CLASS_TYPE_CODE, "
                        "CLASS_CODE, EVALUATION_TYPE_CODE, WEIGHT) VALUES (?, ?, ?, 'QZ', 99)"),
         {EdubClass.Sequence, EdubClass.ClassType, EdubClass.Class});
    // QZ01 is active and has no sort order of its own, unlike the class type's QZ01 with sort
    // order 10.
    exec(QStringLiteral("INSERT INTO CLASS_EVALUATION (SEQUENCE_CODE, CLASS_TYPE_CODE, "
                        "CLASS_CODE, EVALUATION_TYPE_CODE, EVALUATION_TYPE_NUMBER, "
                        "EVALUATION_CODE, ACTIVE_ITEM) VALUES (?, ?, ?, 'QZ', 1, 'QZ01', 'T')"),
         {EdubClass.Sequence, EdubClass.ClassType, EdubClass.Class});

    // One type is added, TS, because QZ exists. The items work the same way: QZ02 and TS01 are
    // added and QZ01 is skipped, giving 2.
    QCOMPARE(CopyEvaluationTypesFromClassType(m_a, EdubClass, false), 1);
    QCOMPARE(CopyEvaluationItemsFromClassType(m_a, EdubClass, false), 2);
    QCOMPARE(ClassEvaluationTypes(m_a, EdubClass), (QStringList{"QZ", "TS"}));
    QCOMPARE(value(QStringLiteral("SELECT WEIGHT FROM CLASS_EVALUATION_TYPE WHERE "
                                  "EVALUATION_TYPE_CODE = 'QZ'"))
                 .toDouble(),
             99.0);
    const QList<EvaluationItem> items = ClassEvaluationItems(m_a, EdubClass);
    QCOMPARE(items.size(), 3);
    // For QZ01 the right side is true while its sort order is still 0, so it must be active. For
    // the copied QZ02 and TS01 it is false, so they must be inactive.
    for (const EvaluationItem &item : items)
        QCOMPARE(item.Active, item.Code == QLatin1String("QZ01") && item.SortOrder == 0);
    // Kept where the class has its own; filled where it was blank.
    QCOMPARE(value(QStringLiteral("SELECT WEIGHTING_METHOD FROM CLASS")).toString(),
             QStringLiteral("T"));
    QCOMPARE(value(QStringLiteral("SELECT GRADING_SYSTEM_CODE FROM CLASS")).toString(),
             QStringLiteral("STD"));
}

void DispEdubListsDbTest::copyDefaultsErasing()
{
    exec(QStringLiteral("UPDATE CLASS_TYPE SET GRADING_SYSTEM_CODE = 'STD', WEIGHTING_METHOD = "
                        "'B'"));
    exec(QStringLiteral("UPDATE CLASS SET WEIGHTING_METHOD = 'T'"));
    exec(QStringLiteral("INSERT INTO CLASS_EVALUATION (SEQUENCE_CODE, CLASS_TYPE_CODE, "
                        "CLASS_CODE, EVALUATION_TYPE_CODE, EVALUATION_TYPE_NUMBER, "
                        "EVALUATION_CODE) VALUES (?, ?, ?, 'OLD', 1, 'OLD01')"),
         {EdubClass.Sequence, EdubClass.ClassType, EdubClass.Class});
    exec(QStringLiteral("INSERT INTO CLASS_TYPE_EVALUATION (SEQUENCE_CODE, CLASS_TYPE_CODE, "
                        "EVALUATION_TYPE_CODE, EVALUATION_TYPE_NUMBER, EVALUATION_CODE) VALUES "
                        "('APP', 'WELD1', 'QZ', 1, 'QZ01')"));
    // The class type has no evaluation types in this test, so erasing and copying adds 0. The item
    // copy then replaces OLD01 with the single QZ01.
    QCOMPARE(CopyEvaluationTypesFromClassType(m_a, EdubClass, true), 0);
    QCOMPARE(CopyEvaluationItemsFromClassType(m_a, EdubClass, true), 1);
    QCOMPARE(ClassEvaluationItems(m_a, EdubClass).at(0).Code, QStringLiteral("QZ01"));
    QCOMPARE(ClassEvaluationItems(m_a, EdubClass).size(), 1);
    // With the erase flag on, the class's own T gives way to the class type's B, unlike in the
    // appending copy.
    QCOMPARE(value(QStringLiteral("SELECT WEIGHTING_METHOD FROM CLASS")).toString(),
             QStringLiteral("B"));
}

// Builds the scores behind the expected numbers in scoresAndGradesByMethod_data; changing a weight
// or a score here means working those out again. The type weights 40 and 60 matter for methods T
// and B.
void DispEdubListsDbTest::makeEvaluationClass(const QString &method)
{
    exec(QStringLiteral("UPDATE CLASS SET GRADING_SYSTEM_CODE = 'STD', WEIGHTING_METHOD = ?"),
         {method});
    for (const auto &[type, weight] : {std::pair{"QZ", 40.0}, std::pair{"TS", 60.0}})
        exec(QStringLiteral("INSERT INTO CLASS_EVALUATION_TYPE (SEQUENCE_CODE, CLASS_TYPE_CODE, "
                            "CLASS_CODE, EVALUATION_TYPE_CODE, WEIGHT) VALUES (?, ?, ?, ?, ?)"),
             {EdubClass.Sequence, EdubClass.ClassType, EdubClass.Class, QString::fromLatin1(type),
              weight});
    // WEIGHT is a percentage for "I" and the item's points for "B" and "A".
    for (const auto &[type, code, weight, active] :
         {std::tuple{"QZ", "QZ01", 50.0, "T"}, std::tuple{"QZ", "QZ02", 50.0, "T"},
          std::tuple{"TS", "TS01", 100.0, "T"}, std::tuple{"QZ", "QZ03", 100.0, "F"}})
        exec(QStringLiteral("INSERT INTO CLASS_EVALUATION (SEQUENCE_CODE, CLASS_TYPE_CODE, "
                            "CLASS_CODE, EVALUATION_TYPE_CODE, EVALUATION_TYPE_NUMBER, "
                            "EVALUATION_CODE, WEIGHT, ACTIVE_ITEM) VALUES (?, ?, ?, ?, 1, ?, ?, "
                            "?)"),
             {EdubClass.Sequence, EdubClass.ClassType, EdubClass.Class, QString::fromLatin1(type),
              QString::fromLatin1(code), weight, QString::fromLatin1(active)});
    // 501 has every score (and one of the inactive item), 502 only the placeholder, 503 one.
    for (const auto &[member, code, score] :
         {std::tuple{501, "QZ01", 40.0}, std::tuple{501, "QZ02", 45.0},
          std::tuple{501, "TS01", 70.0}, std::tuple{501, "QZ03", 5.0}, std::tuple{502, "000", 0.0},
          std::tuple{503, "QZ01", 50.0}})
        exec(QStringLiteral("INSERT INTO MEMBER_CLASS_EVALUATION (MEMBER_TABLE_ID, SEQUENCE_CODE, "
                            "CLASS_TYPE_CODE, CLASS_CODE, EVALUATION_CODE, RAW_SCORE) VALUES (?, "
                            "?, ?, ?, ?, ?)"),
             {member, EdubClass.Sequence, EdubClass.ClassType, EdubClass.Class,
              QString::fromLatin1(code), score});
}

// The current score measures a member against the items he has a score for; the final score counts
// missing items as 0. That is why 503, with 50 in QZ01 alone, has two different results.
void DispEdubListsDbTest::scoresAndGradesByMethod_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<double>("full"); // 501, current and final alike
    QTest::addColumn<QString>("fullGrade");
    QTest::addColumn<double>("partCurrent"); // 503
    QTest::addColumn<QString>("partCurrentGrade");
    QTest::addColumn<double>("partFinal");
    // 501: 40 and 45 at 50 % plus 70 at 100 % give 112.5 over a total weight of 200, so 56.25.
    // 503: 25 over 50 is 50 now, and 25 over 200 is 12.5 at the end.
    QTest::newRow("by item %") << "I" << 56.25 << "D" << 50.0 << "D" << 12.5;
    // 501: 155 of 200 points is 77.5. 503: 50 of 50 points is 100 now, and 50 of 200 is 25 at the
    // end.
    QTest::newRow("by points overall") << "A" << 77.5 << "C" << 100.0 << "A" << 25.0;
    // 501: the QZ average 42.5 times 0.4 plus 70 times 0.6 is 17 + 42 = 59. 503: the final QZ
    // average is 25, and 25 times 0.4 is 10.
    QTest::newRow("by type %") << "T" << 59.0 << "D" << 50.0 << "D" << 10.0;
    // 501: 85 of 100 QZ points times 0.4 plus 70 times 0.6 is 34 + 42 = 76. 503: 50 of 100 points
    // times 0.4 is 20 at the end.
    QTest::newRow("by type points") << "B" << 76.0 << "C" << 100.0 << "A" << 20.0;
}

void DispEdubListsDbTest::scoresAndGradesByMethod()
{
    QFETCH(QString, method);
    QFETCH(double, full);
    QFETCH(QString, fullGrade);
    QFETCH(double, partCurrent);
    QFETCH(QString, partCurrentGrade);
    QFETCH(double, partFinal);
    makeEvaluationClass(method);

    // False calculates the current scores and must leave the final ones empty.
    CalculateClassGrades(m_a, EdubClass, false);
    QMap<int, RosterResult> results = ClassRosterResults(m_a, EdubClass);
    // A missing score turns into -1, which no expected result equals, so it cannot pass as a real
    // one.
    QCOMPARE(results.value(501).CurrentScore.value_or(-1), full);
    QCOMPARE(results.value(501).CurrentGrade, fullGrade);
    QCOMPARE(results.value(503).CurrentScore.value_or(-1), partCurrent);
    QCOMPARE(results.value(503).CurrentGrade, partCurrentGrade);
    // The placeholder is not a score, so 502 has no current result at all, not 0.
    QVERIFY(!results.value(502).CurrentScore);
    QVERIFY(!results.value(501).FinalScore);

    CalculateClassGrades(m_a, EdubClass, true);
    results = ClassRosterResults(m_a, EdubClass);
    QCOMPARE(results.value(501).FinalScore.value_or(-1), full);
    QCOMPARE(results.value(501).FinalGrade, fullGrade);
    QCOMPARE(results.value(503).FinalScore.value_or(-1), partFinal);
    QCOMPARE(results.value(503).FinalGrade, QString()); // below every range
    // In the final calculation each missing item counts as 0, so 502 now gets a real score of 0.
    QCOMPARE(results.value(502).FinalScore.value_or(-1), 0.0);
    // The final run leaves the current score of 503 as it was.
    QCOMPARE(results.value(503).CurrentScore.value_or(-1), partCurrent);
}

// Ranks by current score first, then by final score as soon as one exists. Equal scores share a
// rank, and a member without the score in use gets none.
void DispEdubListsDbTest::rankSharesTies()
{
    exec(QStringLiteral("INSERT INTO MEMBER_CLASS (MEMBER_TABLE_ID, SEQUENCE_CODE, "
                        "CLASS_TYPE_CODE, CLASS_CODE) VALUES (504, ?, ?, ?)"),
         {EdubClass.Sequence, EdubClass.ClassType, EdubClass.Class});
    for (const auto &[member, score] :
         {std::pair{501, 80.0}, std::pair{502, 90.0}, std::pair{503, 80.0}})
        exec(QStringLiteral("UPDATE MEMBER_CLASS SET CURRENT_SCORE = ? WHERE MEMBER_TABLE_ID = ?"),
             {score, member});
    RankClass(m_a, EdubClass);
    const QString rank = QStringLiteral("SELECT RANK FROM MEMBER_CLASS WHERE MEMBER_TABLE_ID = ?");
    // 90 ranks first and both 80s share rank 2; 504 has no score and stays without a rank.
    QCOMPARE(value(rank, {502}).toInt(), 1);
    QCOMPARE(value(rank, {501}).toInt(), 2);
    QCOMPARE(value(rank, {503}).toInt(), 2);
    QVERIFY(value(rank, {504}).isNull());

    // Final scores rank the class once there are any.
    exec(QStringLiteral("UPDATE MEMBER_CLASS SET FINAL_SCORE = 50 WHERE MEMBER_TABLE_ID = 504"));
    RankClass(m_a, EdubClass);
    // Only 504 has a final score, so 50 is enough for rank 1, and the ranks given from current
    // scores are cleared.
    QCOMPARE(value(rank, {504}).toInt(), 1);
    QVERIFY(value(rank, {502}).isNull());
}

void DispEdubListsDbTest::summaryAveragesItemsPerType()
{
    makeEvaluationClass(QStringLiteral("T"));
    ClassValuePivot summary(EvaluationLayout(), EdubClass);
    // The columns are evaluation types here, not items, and the cells come from the summary query
    // passed as the third argument. Averages cannot be written back to single scores, so the pivot
    // must be read-only.
    summary.Load(m_a, ClassEvaluationTypes(m_a, EdubClass), EvaluationSummarySelect());
    QVERIFY(summary.IsReadOnly());
    QCOMPARE(summary.RowCount(), 2); // the placeholder alone lists nobody here
    const int smith = summary.IndexOfMember(501);
    // The summary shows what was keyed, inactive items too.
    QCOMPARE(summary.Value(smith, QStringLiteral("QZ")).toDouble(), (40.0 + 45.0 + 5.0) / 3);
    QCOMPARE(summary.Value(smith, QStringLiteral("TS")).toDouble(), 70.0);
    QVERIFY(!summary.HasChanges());
}

// Follows one check table through keying, correcting and accepting. The table holds no scores, so
// each count compares it afresh with the pivot passed in.
void DispEdubListsDbTest::doubleEntryWalk()
{
    const QStringList items{"QZ01", "QZ02"};
    ClassValuePivot pivot(EvaluationLayout(), EdubClass);
    pivot.Load(m_a, items);
    pivot.AddMember(m_a, 501);
    pivot.AddMember(m_a, 502);
    const int smith = pivot.IndexOfMember(501);
    const int jones = pivot.IndexOfMember(502);
    pivot.SetValue(smith, QStringLiteral("QZ01"), QStringLiteral("85"));
    pivot.SetValue(smith, QStringLiteral("QZ02"), QStringLiteral("70"));
    // Jones has a keyed 0 in QZ01 and a blank QZ02; both agree with a check value of 0.
    pivot.SetValue(jones, QStringLiteral("QZ01"), QStringLiteral("0"));

    EvalCheckTable check = EvalCheckTable::CreateNew(pivot);
    // Before any check value is keyed every score that is not zero is an error.
    QCOMPARE(check.CountErrors(pivot, items), 2);
    check.SetCell(501, QStringLiteral("QZ01"), 58);
    check.SetCell(501, QStringLiteral("QZ02"), 70);
    check.SetCell(502, QStringLiteral("QZ02"), 12);
    // Still two, but different ones: 58 against 85 for Smith's QZ01, and 12 against a blank for
    // Jones's QZ02. Smith's QZ02 now agrees at 70.
    QCOMPARE(check.CountErrors(pivot, items), 2);
    QVERIFY(check.IsCheckError(501, QStringLiteral("QZ01"), pivot.Value(smith, "QZ01")));
    QVERIFY(!check.IsCheckError(501, QStringLiteral("QZ02"), pivot.Value(smith, "QZ02")));

    // Typing the check value makes the cell agree.
    pivot.SetValue(smith, QStringLiteral("QZ01"), QStringLiteral("58"));
    QCOMPARE(check.CountErrors(pivot, items), 1);
    // Typing another value accepts it.
    pivot.SetValue(smith, QStringLiteral("QZ01"), QStringLiteral("60"));
    // 60 matches neither the check value 58 nor the old score. Accept replaces the check value
    // with the accepted mark, so the cell no longer counts as an error.
    check.Accept(501, QStringLiteral("QZ01"), pivot.Value(smith, "QZ01"));
    QCOMPARE(check.CheckValue(501, QStringLiteral("QZ01")), AcceptedCheckValue);
    QCOMPARE(check.CountErrors(pivot, items), 1);
    // Mark as OK on the remaining red cell.
    QVERIFY(check.IsCheckError(502, QStringLiteral("QZ02"), pivot.Value(jones, "QZ02")));
    // A blank can be accepted too, which clears the last error although 12 was keyed in the check.
    check.Accept(502, QStringLiteral("QZ02"), pivot.Value(jones, "QZ02"));
    QCOMPARE(check.CountErrors(pivot, items), 0);

    // A member keyed only in the score list gets a check row when his value is accepted.
    const int adams = pivot.AddMember(m_a, 503);
    pivot.SetValue(adams, QStringLiteral("QZ01"), QStringLiteral("77"));
    // 503 was added after the table was created, so it has no row there. NoCheckRow tells this
    // apart from a row whose check value is 0, and the score counts as an error until accepted.
    QCOMPARE(check.CheckValue(503, QStringLiteral("QZ01")), NoCheckRow);
    QVERIFY(check.IsCheckError(503, QStringLiteral("QZ01"), QStringLiteral("77")));
    check.Accept(503, QStringLiteral("QZ01"), QStringLiteral("77"));
    QVERIFY(check.HasRow(503));
    QVERIFY(!check.IsCheckError(503, QStringLiteral("QZ01"), QStringLiteral("77")));
}

// Stores a check table and reads it back, then confirms that unusable data is refused with an
// exception and not loaded as an empty table.
void DispEdubListsDbTest::checkTableStoredAndRefused()
{
    QVERIFY(ReadCheckData(m_a, EdubClass).isEmpty());
    ClassValuePivot pivot(EvaluationLayout(), EdubClass);
    pivot.Load(m_a, {"QZ01"});
    pivot.AddFromRoster(m_a);
    EvalCheckTable check = EvalCheckTable::CreateNew(pivot);
    // The three members cover a fraction, the accepted mark and an unkeyed cell, which must read
    // back as 0 and not as a missing row.
    check.SetCell(501, QStringLiteral("QZ01"), 58.5);
    check.SetCell(502, QStringLiteral("QZ01"), AcceptedCheckValue);
    WriteCheckData(m_a, EdubClass, check.Save());

    const EvalCheckTable read = EvalCheckTable::Load(ReadCheckData(m_a, EdubClass));
    QCOMPARE(read.Members(), (QList<int>{501, 502, 503}));
    QCOMPARE(read.CheckValue(501, QStringLiteral("QZ01")), 58.5);
    QCOMPARE(read.CheckValue(502, QStringLiteral("QZ01")), AcceptedCheckValue);
    QCOMPARE(read.CheckValue(503, QStringLiteral("QZ01")), 0.0);

    // Three kinds of bad data: bytes that are not JSON, a JSON object without the expected fields,
    // and the right format and version with a member that is text where a number belongs.
    for (const QByteArray &bad : {QByteArray("\x01\x02binary"), QByteArray("{}"),
                                  QByteArray(R"({"format":"tallyhall-evaluation-check",)"
                                             R"("version":1,"rows":[{"member":"x"}]})")})
        QVERIFY_THROWS_EXCEPTION(Exception, EvalCheckTable::Load(bad));
}

// Runs the tests without a GUI application object. The moc file is included below because a class
// with Q_OBJECT defined in a .cpp file needs its generated code in the same translation unit.
QTEST_GUILESS_MAIN(DispEdubListsDbTest)
#include "tst_disp_edub_lists_db.moc"
