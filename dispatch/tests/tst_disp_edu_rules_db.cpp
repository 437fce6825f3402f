// The education records on a real database: what deleting or renaming a class, class type or
// sequence does to the rows that hang on it; the class maker's codes, counts and all-or-nothing
// writes; the code checks and the read-only rule; session generation (weekdays, holidays,
// alternate weeks, numbering after existing sessions, hours), schedule descriptions, the day
// table's stored form, copying a class type's default sessions and regenerating descriptions.

#include "dispatch/core/ClassSchedule.h"
#include "dispatch/core/EducationRules.h"
#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>

using namespace dispatch::education;
using testsupport::TestDatabase;

namespace tst_disp_edu_rules_db {

// The three parts of a class key are sequence, class type and class code. The first two exist
// after init(); the class row itself is added by makeClassRows().
const ClassKey Weld{QStringLiteral("APP"), QStringLiteral("WELD1"), QStringLiteral("WELD1.2026")};

// Builds a day table in which exactly the given days meet. Days count from 1 for Sunday to 7 for
// Saturday, so {2, 4} is Monday and Wednesday.
SessionDayTable pattern(std::initializer_list<int> days, QTime start = {}, QTime end = {},
                        int lunch = 0)
{
    SessionDayTable table = NewSessionDayTable();
    for (SessionDay &day : table) {
        // Written for all seven days, because a new table already has Monday to Friday meeting and
        // these would otherwise stay on.
        day.ClassMeets = std::find(days.begin(), days.end(), day.DayNo) != days.end();
        // A default QTime is invalid and leaves the day without a time. Given times go to every
        // day, also to days that do not meet.
        if (start.isValid())
            day.StartTime = start;
        if (end.isValid())
            day.EndTime = end;
        if (lunch)
            day.LunchMinutes = lunch;
    }
    return table;
}

} // namespace tst_disp_edu_rules_db

using namespace tst_disp_edu_rules_db;

// All tests use one attachment, but each helper call has its own short transaction. init()
// rebuilds the sequence and class types before each test and data row, and the two members stay
// throughout.
class DispEduRulesDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void classDeleteTakesItsRows();
    void classRenameCarriesItsRows();
    void typeAndSequenceWithClassesStay_data();
    void typeAndSequenceWithClassesStay();
    void classCodeChecks_data();
    void classCodeChecks();
    void madeCodes_data();
    void madeCodes();
    void makerCreatesTickedTypes();
    void makerSkipsExistingClasses();
    void makerWritesAllOrNothing();
    void readOnlyMatrix_data();
    void readOnlyMatrix();
    void planTable_data();
    void planTable();
    void alternateWeeksPerWeekday();
    void invalidDatesRefused_data();
    void invalidDatesRefused();
    void generateNumbersAfterExisting();
    void generateReplacesAndStoresHours();
    void descriptions_data();
    void descriptions();
    void dayTableRoundTrip();
    void unreadableDayTable_data();
    void unreadableDayTable();
    void copyDefaultSessions();
    void regenerateDescriptions();
    void stewardRuleLooksUpEarlierClass();
    void evaluationItemCodes_data();
    void evaluationItemCodes();
    void weightColumns_data();
    void weightColumns();

private:
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    int count(const QString &sql, const std::vector<fb::Value> &params = {});
    QVariant value(const QString &sql, const std::vector<fb::Value> &params = {});
    void makeClassRows(const ClassKey &key);

    std::unique_ptr<TestDatabase> m_db;
    // Declared after m_db, so it is destroyed, and with it the connection, before the database
    // goes.
    fb::Attachment m_a;
};

// Commits each statement on its own, so the calls that follow see it. If the statement throws, the
// commit is skipped and the exception goes to the test, on which typeAndSequenceWithClassesStay()
// relies.
void DispEduRulesDbTest::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_a);
    m_a.execute(t, sql, params);
    t.commit();
}

// Also serves for single numbers such as MIN or MAX. The new transaction sees what was committed
// before this call.
int DispEduRulesDbTest::count(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_a);
    return m_a.queryValue(t, sql, params).toInt();
}

QVariant DispEduRulesDbTest::value(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_a);
    const fb::Value v = m_a.queryValue(t, sql, params);
    // A null becomes an invalid QVariant, so a test can tell it from an empty text. Trimming
    // removes the blanks that pad fixed-length columns.
    return v.isNull() ? QVariant() : QVariant(v.toString().trimmed());
}

void DispEduRulesDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_a = m_db->attach();
    // Member 501 is put on the roster of each class that makeClassRows() makes; member 502 only
    // gets an attendance row.
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, FIRST_NAME) "
                        "VALUES (501, '501', 'Smith', 'John')"));
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, FIRST_NAME) "
                        "VALUES (502, '502', 'Jones', 'Mary')"));
}

// Runs before each data row too, so a test may leave any education rows behind.
void DispEduRulesDbTest::init()
{
    // Details go before the rows they hang on. CLASS has to be emptied before CLASS_TYPE and
    // SEQUENCE, because the database refuses to delete a type or sequence that still has classes.
    for (const char *table : {"MEMBER_CLASS_EVALUATION", "MEMBER_SESSION", "MEMBER_CLASS",
                              "CLASS_EVALUATION", "CLASS_EVALUATION_TYPE", "SESSION", "CLASS",
                              "CLASS_TYPE_SESSION", "CLASS_TYPE", "SEQUENCE", "CLASS_HOLIDAY"})
        exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    exec(QStringLiteral("INSERT INTO SEQUENCE (SEQUENCE_CODE, DESCRIPTION) VALUES ('APP', "
                        "'Apprentices')"));
    // Three types are enough to tick some and leave one out. In order of code they are RIG2, SAFE
    // and WELD1, which the class maker tests rely on when they use row numbers.
    for (const char *type : {"WELD1", "RIG2", "SAFE"})
        exec(QStringLiteral("INSERT INTO CLASS_TYPE (SEQUENCE_CODE, CLASS_TYPE_CODE) VALUES "
                            "('APP', ?)"),
             {QString::fromLatin1(type)});
}

// Writes the class and exactly one row in each table of ClassDetailTables, so a test can compare
// with 0 or 1. The sequence and class type must exist already, and the class goes in before its
// details.
void DispEduRulesDbTest::makeClassRows(const ClassKey &key)
{
    // The order matches the three question marks in each statement below.
    const std::vector<fb::Value> k{key.Sequence, key.ClassType, key.Class};
    exec(QStringLiteral("INSERT INTO CLASS (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE) VALUES "
                        "(?, ?, ?)"),
         k);
    exec(QStringLiteral("INSERT INTO SESSION (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, "
                        "SESSION_NUMBER) VALUES (?, ?, ?, 1)"),
         k);
    exec(QStringLiteral("INSERT INTO MEMBER_CLASS (MEMBER_TABLE_ID, SEQUENCE_CODE, "
                        "CLASS_TYPE_CODE, CLASS_CODE) VALUES (501, ?, ?, ?)"),
         k);
    // Attendance of a member who is not on the roster, and a placeholder row of session 0.
    exec(QStringLiteral("INSERT INTO MEMBER_SESSION (MEMBER_TABLE_ID, SEQUENCE_CODE, "
                        "CLASS_TYPE_CODE, CLASS_CODE, SESSION_NUMBER, ATTENDANCE) VALUES "
                        "(502, ?, ?, ?, 0, 'T')"),
         k);
    exec(QStringLiteral("INSERT INTO CLASS_EVALUATION_TYPE (SEQUENCE_CODE, CLASS_TYPE_CODE, "
                        "CLASS_CODE, EVALUATION_TYPE_CODE) VALUES (?, ?, ?, 'QZ')"),
         k);
    exec(QStringLiteral("INSERT INTO CLASS_EVALUATION (SEQUENCE_CODE, CLASS_TYPE_CODE, "
                        "CLASS_CODE, EVALUATION_TYPE_CODE, EVALUATION_TYPE_NUMBER, "
                        "EVALUATION_CODE) VALUES (?, ?, ?, 'QZ', 1, 'QZ01')"),
         k);
    // The code '000' has no counterpart in CLASS_EVALUATION, where only QZ01 was added, so this
    // row hangs on the class and not on an evaluation item.
    exec(QStringLiteral("INSERT INTO MEMBER_CLASS_EVALUATION (MEMBER_TABLE_ID, SEQUENCE_CODE, "
                        "CLASS_TYPE_CODE, CLASS_CODE, EVALUATION_CODE) VALUES (501, ?, ?, ?, "
                        "'000')"),
         k);
}

namespace tst_disp_edu_rules_db {
// The table names are joined into the SQL text, since a statement parameter can stand for a value
// but not for a table.
const char *const ClassDetailTables[] = {"SESSION",          "MEMBER_CLASS",
                                         "MEMBER_SESSION",   "CLASS_EVALUATION_TYPE",
                                         "CLASS_EVALUATION", "MEMBER_CLASS_EVALUATION"};
}

// Only the CLASS row is deleted by the test; the details have to go through the database's own
// rules.
void DispEduRulesDbTest::classDeleteTakesItsRows()
{
    makeClassRows(Weld);
    const ClassKey other{QStringLiteral("APP"), QStringLiteral("RIG2"), QStringLiteral("R")};
    // A second class with the same kinds of rows shows that the delete does not reach beyond its
    // own key.
    makeClassRows(other);
    exec(QStringLiteral("DELETE FROM CLASS WHERE CLASS_CODE = ?"), {Weld.Class});
    for (const char *table : ClassDetailTables) {
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table) +
                            QStringLiteral(" WHERE CLASS_CODE = ?");
        // The message is the table name, so a failure tells which table kept or lost its row.
        QVERIFY2(count(sql, {Weld.Class}) == 0, table);
        QVERIFY2(count(sql, {other.Class}) == 1, table);
    }
    // The members themselves must outlive the class they attended.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER")), 2);
}

// Tests a rename at two levels: first the class code, then the code of the class type above it.
void DispEduRulesDbTest::classRenameCarriesItsRows()
{
    makeClassRows(Weld);
    // Only CLASS is updated; each detail row must then be found under W2.
    exec(QStringLiteral("UPDATE CLASS SET CLASS_CODE = 'W2' WHERE CLASS_CODE = ?"), {Weld.Class});
    for (const char *table : ClassDetailTables)
        QVERIFY2(count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table) +
                       QStringLiteral(" WHERE CLASS_CODE = 'W2'")) == 1,
                 table);
    // A class type's new code reaches its classes and their rows too.
    exec(QStringLiteral("UPDATE CLASS_TYPE SET CLASS_TYPE_CODE = 'WELD9' WHERE CLASS_TYPE_CODE = "
                        "'WELD1'"));
    // The attendance row lies two levels below the class type, so the new code had to pass through
    // CLASS to get here.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_SESSION WHERE CLASS_TYPE_CODE = "
                                  "'WELD9'")),
             1);
}

// Each statement tries to delete a parent while the class made by the test still hangs on it.
void DispEduRulesDbTest::typeAndSequenceWithClassesStay_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("class type") << "DELETE FROM CLASS_TYPE WHERE CLASS_TYPE_CODE = 'WELD1'";
    QTest::newRow("sequence") << "DELETE FROM SEQUENCE WHERE SEQUENCE_CODE = 'APP'";
}

void DispEduRulesDbTest::typeAndSequenceWithClassesStay()
{
    QFETCH(QString, sql);
    makeClassRows(Weld);
    // The database raises the error inside exec(), before its commit.
    QVERIFY_THROWS_EXCEPTION(fb::Error, exec(sql));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CLASS")), 1);
    // For the sequence row this also shows that none of its three class types went before the
    // refusal.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CLASS_TYPE")), 3);
}

// An empty error means that the code is accepted. The two long rows stand on either side of the
// limit: 31 characters pass, 32 are refused.
void DispEduRulesDbTest::classCodeChecks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("error");
    QTest::newRow("31 characters") << QString(31, QLatin1Char('A')) << QString();
    QTest::newRow("32 characters") << QString(32, QLatin1Char('A')) << messages::SClassCodeTooLong;
    QTest::newRow("empty") << QString() << messages::SClassCodeBlank;
    // Blanks count as no code at all and get the same message as an empty one.
    QTest::newRow("blanks") << QStringLiteral("   ") << messages::SClassCodeBlank;
    QTest::newRow("short") << QStringLiteral("W") << QString();
}

void DispEduRulesDbTest::classCodeChecks()
{
    QFETCH(QString, code);
    QFETCH(QString, error);
    // Stays empty when nothing is thrown, which is what the accepted rows expect, so one
    // comparison serves both outcomes.
    QString raised;
    try {
        CheckClassCode(code);
    } catch (const Exception &e) {
        raised = e.Message();
    }
    QCOMPARE(raised, error);
}

// A made code is the class type, a full stop and the suffix, with characters a code may not have
// left out.
void DispEduRulesDbTest::madeCodes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("code");
    QTest::newRow("period") << "WELD1"
                            << "2026"
                            << "WELD1.2026";
    QTest::newRow("date") << "WELD1"
                          << "12/15/2026"
                          << "WELD1.12/15/2026";
    // Only the type is shortened, so the suffix that tells the classes apart survives: 26
    // characters, the full stop and 4 digits make exactly the 31 that are allowed.
    QTest::newRow("35-character type")
        << QString(35, QLatin1Char('X')) << "2026" << QString(26, QLatin1Char('X')) + ".2026";
    // The blank, the brackets and the underscore go, and so does the blank before the year. The
    // slash in the row above is kept.
    QTest::newRow("blanks and refused characters dropped") << "WELD (A)_1"
                                                           << " 2026"
                                                           << "WELDA1.2026";
}

void DispEduRulesDbTest::madeCodes()
{
    QFETCH(QString, type);
    QFETCH(QString, suffix);
    QFETCH(QString, code);
    const QString made = MakeClassCode(type, suffix);
    QCOMPARE(made, code);
    // Throws if the code is refused, which fails the test: what the maker builds must pass the
    // same check as a typed code.
    CheckClassCode(made);
    QVERIFY(IsCodeText(made));
}

// Runs the maker twice, first with a period and then without one, and looks at both the result and
// the stored rows.
void DispEduRulesDbTest::makerCreatesTickedTypes()
{
    QList<ClassMakerRow> rows = ClassMakerRows(m_a, QStringLiteral("APP"));
    QCOMPARE(rows.size(), 3);
    // Proves the order by code, on which the row numbers below depend.
    QCOMPARE(rows.at(0).ClassType, QStringLiteral("RIG2"));
    // Ticks RIG2 and WELD1 and leaves SAFE in the middle alone, so a maker that ignored the ticks
    // would show up.
    rows[0].Create = true;
    rows[2].Create = true;
    // With a period given, the suffix is the period text and the date argument has no effect on
    // it.
    const ClassMakerResult result =
        CreateClasses(m_a, rows, ClassMakerSuffix(QStringLiteral("2026"), QDate(2026, 5, 4)),
                      QDate(2026, 12, 31));
    QCOMPARE(result.Created, (QStringList{"RIG2.2026", "WELD1.2026"}));
    QCOMPARE(ClassMakerReport(result), QStringLiteral("2 classes created"));
    // New classes get the end of the period and open grades, but no start date.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CLASS WHERE CLASS_PERIOD = '2026-12-31' "
                                  "AND GRADES_COMPLETE = 'F' AND START_DATE IS NULL")),
             2);
    QCOMPARE(value(QStringLiteral("SELECT CLASS_TYPE_CODE FROM CLASS WHERE CLASS_CODE = "
                                  "'WELD1.2026'")),
             QVariant(QStringLiteral("WELD1")));

    // Without a period the code carries today's date and the period stays empty.
    rows = ClassMakerRows(m_a, QStringLiteral("APP"));
    // SAFE is the one type left without a class, so the second run cannot meet the classes of the
    // first.
    rows[1].Create = true;
    // The empty period makes the suffix fall back to the given date, written as month, day and
    // year: 05/04/2026 for 4 May.
    const ClassMakerResult dated =
        CreateClasses(m_a, rows, ClassMakerSuffix(QString(), QDate(2026, 5, 4)), std::nullopt);
    QCOMPARE(dated.Created, QStringList{"SAFE.05/04/2026"});
    // The query finds the row by its code, and it is the period in it that must be null.
    QVERIFY(value(QStringLiteral("SELECT CLASS_PERIOD FROM CLASS WHERE CLASS_CODE = "
                                 "'SAFE.05/04/2026'"))
                .isNull());
}

// An existing class is passed over and reported, and the other ticked types are still created.
void DispEduRulesDbTest::makerSkipsExistingClasses()
{
    // The instructor's name marks the row, so that a class written anew in its place would be
    // noticed.
    exec(QStringLiteral("INSERT INTO CLASS (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, "
                        "INSTRUCTOR_NAME) VALUES ('APP', 'RIG2', 'RIG2.2026', 'Kept')"));
    QList<ClassMakerRow> rows = ClassMakerRows(m_a, QStringLiteral("APP"));
    for (ClassMakerRow &row : rows)
        row.Create = true;
    const ClassMakerResult result = CreateClasses(m_a, rows, QStringLiteral("2026"), std::nullopt);
    QCOMPARE(result.Created, (QStringList{"SAFE.2026", "WELD1.2026"}));
    QCOMPARE(result.Skipped, QStringList{"RIG2.2026"});
    // The report starts a second line with the number skipped when there is one; without skips it
    // is the first line alone, as in makerCreatesTickedTypes().
    QVERIFY(ClassMakerReport(result).startsWith(QStringLiteral("2 classes created\r\n1")));
    QCOMPARE(value(QStringLiteral("SELECT INSTRUCTOR_NAME FROM CLASS WHERE CLASS_CODE = "
                                  "'RIG2.2026'")),
             QVariant(QStringLiteral("Kept")));
}

void DispEduRulesDbTest::makerWritesAllOrNothing()
{
    // A class type that vanished after the list was read fails the run: nothing is kept.
    QList<ClassMakerRow> rows = ClassMakerRows(m_a, QStringLiteral("APP"));
    for (ClassMakerRow &row : rows)
        row.Create = true;
    // The last row is the one spoilt, so the two before it are good, and the empty table at the
    // end shows that they were taken back as well.
    rows[2].ClassType = QStringLiteral("GONE");
    QVERIFY_THROWS_EXCEPTION(fb::Error,
                             CreateClasses(m_a, rows, QStringLiteral("2026"), std::nullopt));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CLASS")), 0);
}

// Only one combination is read-only: a clerk and a class marked complete. A mark that was not set
// counts as open.
void DispEduRulesDbTest::readOnlyMatrix_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("complete");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("clerk, complete") << false << "T" << true;
    QTest::newRow("clerk, open") << false << "F" << false;
    QTest::newRow("clerk, not set") << false << "" << false;
    QTest::newRow("admin, complete") << true << "T" << false;
    QTest::newRow("admin, open") << true << "F" << false;
}

void DispEduRulesDbTest::readOnlyMatrix()
{
    QFETCH(bool, admin);
    QFETCH(QString, complete);
    QFETCH(bool, readOnly);
    QCOMPARE(ClassIsReadOnly(admin, complete), readOnly);
}

// The default table has the class meeting from Monday to Friday. The last column is the date of
// the final session and is left invalid where none is planned.
void DispEduRulesDbTest::planTable_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QList<QDate>>("holidays");
    QTest::addColumn<bool>("skipHolidays");
    QTest::addColumn<int>("sessions");
    QTest::addColumn<QDate>("last");
    // 1 June 2026 is a Monday.
    const QDate mon1(2026, 6, 1);
    const QDate sun14(2026, 6, 14);
    // Weekdays 1 to 5 and 8 to 12 June give ten sessions. The end is a Sunday, so the last session
    // falls on Friday the 12th.
    QTest::newRow("two weeks") << mon1 << sun14 << QList<QDate>{} << true << 10
                               << QDate(2026, 6, 12);
    // 3 June is a Wednesday, so one of the ten sessions drops out; it is not made up for after the
    // end date.
    QTest::newRow("holiday skipped")
        << mon1 << sun14 << QList<QDate>{QDate(2026, 6, 3)} << true << 9 << QDate(2026, 6, 12);
    QTest::newRow("holiday kept") << mon1 << sun14 << QList<QDate>{QDate(2026, 6, 3)} << false << 10
                                  << QDate(2026, 6, 12);
    // 6 and 7 June are a Saturday and a Sunday, which gives an empty plan and not an error.
    QTest::newRow("weekend only") << QDate(2026, 6, 6) << QDate(2026, 6, 7) << QList<QDate>{}
                                  << true << 0 << QDate();
    // The end date counts as part of the range, so equal dates still give a session.
    QTest::newRow("one day") << mon1 << mon1 << QList<QDate>{} << true << 1 << mon1;
}

void DispEduRulesDbTest::planTable()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QList<QDate>, holidays);
    QFETCH(bool, skipHolidays);
    QFETCH(int, sessions);
    QFETCH(QDate, last);
    SessionDayTable table = NewSessionDayTable();
    GenerationOptions options;
    options.SkipHolidays = skipHolidays;
    const QSet<QDate> holidaySet(holidays.begin(), holidays.end());
    // The final 0 is the last number already in use, so the plan begins with session 1.
    const QList<PlannedSession> planned = PlanSessions(start, end, table, holidaySet, options, 0);
    QCOMPARE(planned.size(), sessions);
    // A skipped holiday must not leave a gap in the numbers.
    for (int i = 0; i < planned.size(); ++i)
        QCOMPARE(planned.at(i).Number, i + 1);
    // An empty plan has no last entry to read.
    if (sessions)
        QCOMPARE(planned.last().Date, last);
}

// Each weekday alternates by itself from its own first date: the Mondays 1, 15 and 29 June stay
// while 8 and 22 June drop out, and the Thursdays 4 and 18 June and 2 July stay.
void DispEduRulesDbTest::alternateWeeksPerWeekday()
{
    // Monday and Thursday meet; five weeks from Monday 1 June 2026.
    SessionDayTable table = pattern({2, 5});
    GenerationOptions options;
    options.AlternateWeeks = true;
    const QList<PlannedSession> planned =
        PlanSessions(QDate(2026, 6, 1), QDate(2026, 7, 5), table, {}, options, 0);
    QList<QDate> dates;
    for (const PlannedSession &s : planned)
        dates.append(s.Date);
    QCOMPARE(dates, (QList<QDate>{QDate(2026, 6, 1), QDate(2026, 6, 4), QDate(2026, 6, 15),
                                  QDate(2026, 6, 18), QDate(2026, 6, 29), QDate(2026, 7, 2)}));
    // Each generation starts the toggles afresh.
    const QList<PlannedSession> again =
        PlanSessions(QDate(2026, 6, 1), QDate(2026, 7, 5), table, {}, options, 0);
    // The same table is passed a second time. If the toggles carried over after five weeks, the
    // second run would start with a skipped week and give four dates, not six.
    QCOMPARE(again.size(), planned.size());
}

void DispEduRulesDbTest::invalidDatesRefused_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::newRow("no start") << QDate() << QDate(2026, 6, 1);
    QTest::newRow("no end") << QDate(2026, 6, 1) << QDate();
    QTest::newRow("end before start") << QDate(2026, 6, 2) << QDate(2026, 6, 1);
}

// Replacing is asked for, so the one session left at the end shows that the dates are checked
// before anything is erased.
void DispEduRulesDbTest::invalidDatesRefused()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    makeClassRows(Weld);
    SessionDayTable table = NewSessionDayTable();
    // If no exception came, this would stay empty and differ from the expected message.
    QString raised;
    try {
        GenerateSessions(m_a, Weld, start, end, table, {}, true);
    } catch (const Exception &e) {
        raised = e.Message();
    }
    QCOMPARE(raised, schedule_messages::SInvalidDates);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SESSION")), 1);
}

void DispEduRulesDbTest::generateNumbersAfterExisting()
{
    makeClassRows(Weld);
    // makeClassRows() has added session 1, so the class now has sessions 1 to 5.
    for (int n = 2; n <= 5; ++n)
        exec(QStringLiteral("INSERT INTO SESSION (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, "
                            "SESSION_NUMBER) VALUES (?, ?, ?, ?)"),
             {Weld.Sequence, Weld.ClassType, Weld.Class, n});
    SessionDayTable table = NewSessionDayTable();
    const QList<PlannedSession> planned =
        GenerateSessions(m_a, Weld, QDate(2026, 6, 1), QDate(2026, 6, 2), table, {}, false);
    // 1 and 2 June are a Monday and a Tuesday, so both days of the range meet.
    QCOMPARE(planned.size(), 2);
    // Numbering goes on after the highest existing number, which avoids a second session with the
    // same key.
    QCOMPARE(planned.first().Number, 6);
    QCOMPARE(count(QStringLiteral("SELECT MAX(SESSION_NUMBER) FROM SESSION")), 7);
    // The five old sessions are kept, as replacing was not asked for, and two are added.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SESSION")), 7);
}

// Covers replacing, the holiday table, hours and the room in one run over two weeks.
void DispEduRulesDbTest::generateReplacesAndStoresHours()
{
    makeClassRows(Weld);
    // This time the holiday comes from the database and not from a set passed in, and it takes one
    // session out of ten.
    exec(QStringLiteral("INSERT INTO CLASS_HOLIDAY (HOLIDAY_DATE) VALUES ('2026-06-03')"));
    SessionDayTable table = NewSessionDayTable();
    // The index is one less than the day number, as the table starts with Sunday at 0.
    table[1].StartTime = QTime(8, 0); // Monday: 8:00 to 16:30 with 30 minutes of lunch
    table[1].EndTime = QTime(16, 30);
    table[1].LunchMinutes = 30;
    table[2].StartTime = QTime(8, 0); // Tuesday: a start and no end
    GenerationOptions options;
    options.Room = QStringLiteral("B12");
    GenerateSessions(m_a, Weld, QDate(2026, 6, 1), QDate(2026, 6, 14), table, options, true);
    // Ten weekdays less the holiday. The session that makeClassRows() added is gone, or there
    // would be ten.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SESSION")), 9);
    QCOMPARE(count(QStringLiteral("SELECT MIN(SESSION_NUMBER) FROM SESSION")), 1);
    // Opened only after the generation, so that it sees the committed sessions.
    fb::Transaction t(m_a);
    // 8 June is the second Monday: 8:00 to 16:30 is 8.5 hours, and less half an hour of lunch this
    // gives 8.0.
    QCOMPARE(m_a.queryValue(t, QStringLiteral("SELECT SESSION_HOURS FROM SESSION WHERE "
                                              "SESSION_DATE = '2026-06-08'"))
                 .toDouble(),
             8.0);
    // Without an end time no length can be worked out, so the hours stay null and are not stored
    // as 0. The start time is stored all the same.
    QVERIFY(m_a.queryValue(t, QStringLiteral("SELECT SESSION_HOURS FROM SESSION WHERE "
                                             "SESSION_DATE = '2026-06-02'"))
                .isNull());
    QCOMPARE(m_a.queryValue(t, QStringLiteral("SELECT START_TIME FROM SESSION WHERE "
                                              "SESSION_DATE = '2026-06-02'"))
                 .toTime(),
             QTime(8, 0));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SESSION WHERE ROOM_NUMBER = 'B12'")), 9);
    // The attendance of the class stays: only its sessions were replaced.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_SESSION")), 1);
}

// Only days that meet appear, in the order of the table, joined by an ampersand.
void DispEduRulesDbTest::descriptions_data()
{
    QTest::addColumn<SessionDayTable>("table");
    QTest::addColumn<QString>("text");
    QTest::newRow("Monday and Wednesday evenings")
        << pattern({2, 4}, QTime(18, 0), QTime(21, 0))
        << "Mondays 6:00p-9:00p & Wednesdays 6:00p-9:00p";
    // The blank between day and times stays when there are no times, so two blanks stand before
    // the ampersand and one at the very end.
    QTest::newRow("no times") << pattern({1, 7}) << "Sundays  & Saturdays ";
    // The first hour of the day is written as 12 with an a, and the hour from noon as 12 with a p:
    // 0:15 gives 12:15a and 12:05 gives 12:05p.
    QTest::newRow("noon and midnight")
        << pattern({3}, QTime(0, 15), QTime(12, 5)) << "Tuesdays 12:15a-12:05p";
    // The times are set on all seven days, but without a meeting day the text is empty.
    QTest::newRow("no day meets") << pattern({}, QTime(8, 0), QTime(9, 0)) << "";
}

void DispEduRulesDbTest::descriptions()
{
    QFETCH(SessionDayTable, table);
    QFETCH(QString, text);
    QCOMPARE(ScheduleDescription(table), text);
}

// Pins down what a new table looks like, then shows that saving and loading gives back an equal
// table, in memory and through the CLASS row.
void DispEduRulesDbTest::dayTableRoundTrip()
{
    const SessionDayTable fresh = NewSessionDayTable();
    QCOMPARE(fresh.size(), 7);
    QCOMPARE(fresh.first().Day, QStringLiteral("Sunday"));
    QCOMPARE(fresh.first().ClassMeets, false);
    QCOMPARE(fresh.at(1).Day, QStringLiteral("Monday"));
    // Index 5 is Friday, the last of the meeting days; Saturday after it is off.
    QCOMPARE(fresh.at(5).ClassMeets, true);
    QCOMPARE(fresh.last().ClassMeets, false);

    SessionDayTable table = pattern({2, 4}, QTime(18, 0), QTime(21, 30), 15);
    // Set on one day against the rest, so the comparison would notice if this field were not
    // stored.
    table[3].Generate = true;
    QCOMPARE(LoadSessionDayTable(SaveSessionDayTable(table)), table);
    // The new table has no times, so this covers the round trip of unset values.
    QCOMPARE(LoadSessionDayTable(SaveSessionDayTable(fresh)), fresh);

    // Through the class record as well.
    makeClassRows(Weld);
    StoreSessionDayTable(m_a, Weld, table);
    // Opened after the table was stored, so it reads the committed record. The query needs no
    // condition, as the test made a single class.
    fb::Transaction t(m_a);
    const QByteArray stored =
        m_a.queryValue(t, QStringLiteral("SELECT SESSION_DATA FROM CLASS")).toBytes();
    QCOMPARE(LoadSessionDayTable(stored), table);
}

void DispEduRulesDbTest::unreadableDayTable_data()
{
    QTest::addColumn<QByteArray>("data");
    // The length is given because the data ends in a zero byte, which would otherwise be taken for
    // the end of the string.
    QTest::newRow("another program's packet") << QByteArray("\x96\x19\xe0\xbd\x01\x00", 6);
    // Well-formed JSON is not enough; it must also have the shape of a day table.
    QTest::newRow("other JSON") << QByteArray("{\"days\": []}");
    // Slips in an extra entry with day number 1, which Sunday already has. The search text follows
    // the exact key order and spacing of the saved form; if that form changes, nothing is
    // replaced, the table stays readable and the test fails.
    QTest::newRow("a day twice") << SaveSessionDayTable(NewSessionDayTable())
                                        .replace(
                                            "{\"Class Meets\":false,\"Day\":\"Saturday\"",
                                            "{\"Class Meets\":false,\"Day\":\"X\",\"DayNo\":1},"
                                            "{\"Class Meets\":false,\"Day\":\"Saturday\"");
    // Depends in the same way on how a time is written in the saved form.
    QTest::newRow("bad time")
        << SaveSessionDayTable(pattern({2}, QTime(8, 0))).replace("08:00:00", "8 o'clock");
}

// Data that cannot be read gives a new default table and sets the flag, so a caller can tell this
// from a class that has no table yet.
void DispEduRulesDbTest::unreadableDayTable()
{
    QFETCH(QByteArray, data);
    bool unusable = false;
    QCOMPARE(LoadOrCreateSessionDayTable(data, &unusable), NewSessionDayTable());
    QVERIFY(unusable);
    // The flag is still true from the first call, so this also proves that it is reset. Empty data
    // is the normal case of a class without a table.
    QCOMPARE(LoadOrCreateSessionDayTable(QByteArray(), &unusable), NewSessionDayTable());
    QVERIFY(!unusable);
}

void DispEduRulesDbTest::copyDefaultSessions()
{
    makeClassRows(Weld);
    // Session 1 has the same number as the one makeClassRows() adds, which makes the two copying
    // modes differ.
    exec(QStringLiteral("INSERT INTO CLASS_TYPE_SESSION (SEQUENCE_CODE, CLASS_TYPE_CODE, "
                        "SESSION_NUMBER, START_TIME, END_TIME, ROOM_NUMBER, SESSION_HOURS) VALUES "
                        "('APP', 'WELD1', 1, '08:00', '11:30', 'A1', 3.5)"));
    // Has hours but no times, so 2.25 could only be copied and not worked out.
    exec(QStringLiteral("INSERT INTO CLASS_TYPE_SESSION (SEQUENCE_CODE, CLASS_TYPE_CODE, "
                        "SESSION_NUMBER, SESSION_HOURS) VALUES ('APP', 'WELD1', 2, 2.25)"));
    // Kept: session 1 exists, so only session 2 is added.
    QCOMPARE(CopySessionsFromClassType(m_a, Weld, false), 1);
    // The class's own session 1 stays, and the class type's session 2 joins it.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SESSION")), 2);
    // Erased first: both defaults, hours as the class type has them.
    QCOMPARE(CopySessionsFromClassType(m_a, Weld, true), 2);
    fb::Transaction t(m_a);
    // Read after the erasing copy: the class's first session had no hours, so 3.5 must come from
    // the class type.
    QCOMPARE(m_a.queryValue(t, QStringLiteral("SELECT SESSION_HOURS FROM SESSION WHERE "
                                              "SESSION_NUMBER = 1"))
                 .toDouble(),
             3.5);
    QCOMPARE(m_a.queryValue(t, QStringLiteral("SELECT ROOM_NUMBER FROM SESSION WHERE "
                                              "SESSION_NUMBER = 1"))
                 .toString()
                 .trimmed(),
             QStringLiteral("A1"));
    // The class type's sessions were given no date, so the copied ones have none until someone
    // sets it.
    QVERIFY(m_a.queryValue(t, QStringLiteral("SELECT SESSION_DATE FROM SESSION WHERE "
                                             "SESSION_NUMBER = 2"))
                .isNull());
}

// Four classes start with the description 'old', so each that still has it afterwards was left as
// it was.
void DispEduRulesDbTest::regenerateDescriptions()
{
    const auto addClass = [this](const char *code, const char *period, const QByteArray &data) {
        // Empty data is stored as null, which stands for a class that has no day table.
        exec(QStringLiteral("INSERT INTO CLASS (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, "
                            "CLASS_PERIOD, SESSION_DATA, CLASS_SCHEDULE_DESC) VALUES ('APP', "
                            "'WELD1', ?, ?, ?, 'old')"),
             {QString::fromLatin1(code), QDate::fromString(QLatin1String(period), Qt::ISODate),
              data.isEmpty() ? fb::Value() : fb::Value(data)});
    };
    const QByteArray evenings = SaveSessionDayTable(pattern({2}, QTime(18, 0), QTime(21, 0)));
    addClass("NEW", "2026-12-31", evenings);
    addClass("NOTABLE", "2026-12-31", {});
    // Bytes that are no day table must neither stop the run nor wipe the existing description.
    addClass("BROKEN", "2026-12-31", QByteArray("junk"));
    addClass("OLD", "2004-03-31", evenings);
    // The number is not that of changed texts: three classes are counted, although only NEW ends
    // up with another description.
    QCOMPARE(RegenerateScheduleDescriptions(m_a), 3);
    QCOMPARE(schedule_messages::Generated(3), QStringLiteral("Generated 3 schedule descriptions."));
    const QString sql =
        QStringLiteral("SELECT CLASS_SCHEDULE_DESC FROM CLASS WHERE CLASS_CODE = ?");
    QCOMPARE(value(sql, {QStringLiteral("NEW")}), QVariant(QStringLiteral("Mondays 6:00p-9:00p")));
    // The three are kept for different reasons: no table, an unreadable table, and a period far in
    // the past although its table is good.
    for (const char *kept : {"NOTABLE", "BROKEN", "OLD"})
        QCOMPARE(value(sql, {QString::fromLatin1(kept)}), QVariant(QStringLiteral("old")));
}

void DispEduRulesDbTest::stewardRuleLooksUpEarlierClass()
{
    // These rows are extra to those of init(), whose deletes clear them away before the next test.
    exec(QStringLiteral("INSERT INTO SEQUENCE (SEQUENCE_CODE) VALUES ('G')"));
    exec(QStringLiteral("INSERT INTO CLASS_TYPE (SEQUENCE_CODE, CLASS_TYPE_CODE) VALUES ('G', "
                        "'ST')"));
    // Puts member 501 on the roster of ST.2025 and gives member 502 only an attendance row there.
    makeClassRows({QStringLiteral("G"), QStringLiteral("ST"), QStringLiteral("ST.2025")});
    QString code;
    // The found class code comes back through the last argument, which may be left out, as the
    // call for member 502 does.
    QVERIFY(MemberHasClassOfType(m_a, 501, QStringLiteral("G"), QStringLiteral("ST"), &code));
    QCOMPARE(code, QStringLiteral("ST.2025"));
    // Attendance without a place on the roster does not count as having the class.
    QVERIFY(!MemberHasClassOfType(m_a, 502, QStringLiteral("G"), QStringLiteral("ST")));
}

// The item code is the evaluation type followed by the number, filled up to two digits.
void DispEduRulesDbTest::evaluationItemCodes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("code");
    QTest::newRow("one digit") << "LAB"
                               << "7"
                               << "LAB07";
    // The same number under another type gives a code that differs only in its first part.
    QTest::newRow("type changed") << "EXAM"
                                  << "7"
                                  << "EXAM07";
    QTest::newRow("two digits") << "QZ"
                                << "12"
                                << "QZ12";
    // A missing number becomes a single 0 and is not filled up to two digits.
    QTest::newRow("no number") << "QZ"
                               << ""
                               << "QZ0";
}

void DispEduRulesDbTest::evaluationItemCodes()
{
    QFETCH(QString, type);
    QFETCH(QString, item);
    QFETCH(QString, code);
    QCOMPARE(EvaluationItemCode(type, item), code);
}

// Each weighting method decides which of the two weight columns is shown and what the item column
// is called.
void DispEduRulesDbTest::weightColumns_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("typeWeight");
    QTest::addColumn<bool>("itemWeight");
    QTest::addColumn<QString>("itemTitle");
    // The item column is hidden here, yet its title is still set and checked.
    QTest::newRow("by type") << "T" << true << false << "Weight (%)";
    QTest::newRow("by item") << "I" << false << true << "Weight (%)";
    // Both columns are shown in this method, and the items carry points instead of percentages.
    QTest::newRow("by type, points") << "B" << true << true << "Total Points";
    QTest::newRow("points overall") << "A" << false << true << "Total Points";
}

void DispEduRulesDbTest::weightColumns()
{
    QFETCH(QString, method);
    QFETCH(bool, typeWeight);
    QFETCH(bool, itemWeight);
    QFETCH(QString, itemTitle);
    const WeightColumns columns = WeightColumnsFor(method);
    QCOMPARE(columns.TypeWeightShown, typeWeight);
    QCOMPARE(columns.ItemWeightShown, itemWeight);
    QCOMPARE(columns.ItemWeightTitle, itemTitle);
}

// Runs with a QCoreApplication only, so these rule tests need no display; a widget could not be
// used here.
QTEST_GUILESS_MAIN(DispEduRulesDbTest)
#include "tst_disp_edu_rules_db.moc"
