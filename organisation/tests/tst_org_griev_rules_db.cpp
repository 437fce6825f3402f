// The grievance rules on a real database: the day-code numbering (gaps, the 27th code, two
// workstations at once), the deadline and current-step table, events made from the contract's
// procedure (kept when the contract has none), deleting a grievance with all its details or
// nothing, set-up rows in use, and the summary's filters with quotes in the values.

#include "organisation/core/GrievanceRules.h"
#include "organisation/core/GrievanceSummaryFilter.h"
#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>

using namespace organisation;
using testsupport::TestDatabase;

namespace tst_org_griev_rules_db {

using Ints = QList<int>;

/// A deadline row written as "step.seq days [ref step.seq] [date D] [deadline D]" in tests, with
/// days from the violation date as day numbers.
GrievanceEventRow row(int step, int seq, std::optional<int> days, int eventDay = -1,
                      int deadlineDay = -1, int refStep = 0, int refSeq = 0)
{
    // The violation date that all day numbers count from. deadlines() builds the same date for
    // itself, and the two must stay equal. For example, row(2, 1, 7, -1, -1, 1, 1) is event 2.1,
    // due 7 days after event 1.1, with no date and no deadline yet.
    const QDateTime v(QDate(2026, 3, 1), QTime(0, 0));
    GrievanceEventRow r;
    r.StepNumber = step;
    r.SequenceNumber = seq;
    r.DeadlineDays = days;
    // A negative number means the date is left empty. Day 0 is a real value, the violation date
    // itself.
    if (eventDay >= 0)
        r.EventDate = v.addDays(eventDay);
    if (deadlineDay >= 0)
        r.Deadline = v.addDays(deadlineDay);
    if (refStep) {
        r.ReferenceStep = refStep;
        r.ReferenceSequence = refSeq;
    }
    return r;
}

} // namespace tst_org_griev_rules_db

using namespace tst_org_griev_rules_db;
// Lets a whole vector of rows be a column in the test data of deadlines().
Q_DECLARE_METATYPE(std::vector<GrievanceEventRow>)

class OrgGrievRulesDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void derivedCodes();
    void dayCodes_data();
    void dayCodes();
    void generatorNumbersAreNotDayCodes();
    void twoWorkstationsNumberApart();
    void deadlines_data();
    void deadlines();
    void choiceFlags();
    void choiceRemoves_data();
    void choiceRemoves();
    void confirmedChoiceWrittenTogether();
    void sectionBeforeArticle();
    void eventsFromContract();
    void contractWithoutEventsKeepsEvents();
    void deleteQuestion();
    void deleteAllOrNothing();
    void setupRowsInUse();
    void keywordCondition_data();
    void keywordCondition();
    void summaryFilters();

private:
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    int count(const QString &sql, const std::vector<fb::Value> &params = {});
    int addGrievance(const QString &code);
    std::unique_ptr<TestDatabase> m_db;
    // Declared after m_db, so it is destroyed before the database it is attached to.
    fb::Attachment m_a;
};

// Each call is a transaction of its own and is committed at once, so its rows are visible to
// transactions started afterwards.
void OrgGrievRulesDbTest::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_a);
    m_a.execute(t, sql, params);
    t.commit();
}

// Counts in a new transaction. Work that a test has not committed yet is not included, which is
// why the tests commit their own transaction before they call this.
int OrgGrievRulesDbTest::count(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_a);
    return m_a.queryValue(t, sql, params).toInt();
}

// Inserts and commits a grievance and returns its id, which comes from the generator. An empty
// code is stored as NULL, giving a grievance that has not been numbered yet.
int OrgGrievRulesDbTest::addGrievance(const QString &code)
{
    fb::Transaction t(m_a);
    const int id = m_a.queryValue(t, QStringLiteral("SELECT GEN_ID(GRIEVANCE_TABLE_ID, 1) FROM "
                                                    "RDB$DATABASE"))
                       .toInt();
    m_a.execute(t,
                QStringLiteral("INSERT INTO GRIEVANCE (GRIEVANCE_TABLE_ID, GRIEVANCE_CODE, "
                               "CONTRACT_CODE) VALUES (?, ?, '*')"),
                {id, code.isEmpty() ? fb::Value() : fb::Value(code)});
    t.commit();
    return id;
}

void OrgGrievRulesDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_a = m_db->attach();
    exec(QStringLiteral("INSERT INTO CONTRACT (CONTRACT_CODE, DESCRIPTION) VALUES ('OFFSHORE', "
                        "'Offshore')"));
    // The procedure of OFFSHORE: events 1.1, 1.2 and 2.1. Several tests rely on exactly these
    // three, and setupRowsInUse also on there being no step 3.
    for (const char *sql :
         {"INSERT INTO CONTR_GRIEV_EVENT_TYPE (CONTRACT_CODE, EVENT_CODE, STEP_NUMBER, "
          "EVENT_SEQUENCE_NUMBER, EVENT_TYPE_CODE, DEADLINE) VALUES ('OFFSHORE', 'Step 1 F', 1, "
          "1, 'Filing', 10)",
          "INSERT INTO CONTR_GRIEV_EVENT_TYPE (CONTRACT_CODE, EVENT_CODE, STEP_NUMBER, "
          "EVENT_SEQUENCE_NUMBER, EVENT_TYPE_CODE, DEADLINE) VALUES ('OFFSHORE', 'Step 1 H', 1, "
          "2, 'H', 5)",
          "INSERT INTO CONTR_GRIEV_EVENT_TYPE (CONTRACT_CODE, EVENT_CODE, STEP_NUMBER, "
          "EVENT_SEQUENCE_NUMBER, EVENT_TYPE_CODE, DEADLINE) VALUES ('OFFSHORE', 'Step 2 A', 2, "
          "1, 'A', 30)"})
        exec(QString::fromUtf8(sql));
}

// Empties the grievance tables, details before their master. The contract and its procedure from
// initTestCase stay, and so do the article and section codes added by sectionBeforeArticle.
void OrgGrievRulesDbTest::init()
{
    for (const char *table :
         {"GRIEVANCE_EVENT", "GRIEVANCE_DETAIL_VALUE", "GRIEVANT", "GRIEVANCE_WITNESS",
          "GRIEVANCE_CATEGORY", "GRIEVANCE_ARTICLE_SECTION", "GRIEVANCE_NOTE", "GRIEVANCE"})
        exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
}

void OrgGrievRulesDbTest::derivedCodes()
{
    QCOMPARE(SetupEventCode(2, QStringLiteral("H")), QStringLiteral("Step 2 H"));
    QCOMPARE(SetupFieldName(QStringLiteral("Step 2 H"), QStringLiteral("N")),
             QStringLiteral("Step 2 H N"));
    QCOMPARE(SetupStepDescription(2, QStringLiteral("Hearing")), QStringLiteral("Step 2 Hearing"));
    // In single mode every contract shares the procedure stored under "*"; in multiple mode the
    // contract keeps its own. An empty option counts as single mode.
    QCOMPARE(ProcedureContractCode(gmSingle, QStringLiteral("OFFSHORE")), QStringLiteral("*"));
    QCOMPARE(ProcedureContractCode(gmMultiple, QStringLiteral("OFFSHORE")),
             QStringLiteral("OFFSHORE"));
    QCOMPARE(GrievanceModeFromOption(QStringLiteral("1")), gmMultiple);
    QCOMPARE(GrievanceModeFromOption(QStringLiteral("0")), gmSingle);
    QCOMPARE(GrievanceModeFromOption(QString()), gmSingle);
}

void OrgGrievRulesDbTest::dayCodes_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("next");
    const QString d = QStringLiteral("03-05-2026");
    QTest::newRow("first of the day") << QStringList() << d;
    QTest::newRow("second") << QStringList{d} << d + "-A";
    QTest::newRow("third") << QStringList{d, d + "-A"} << d + "-B";
    // The next code follows the highest one in use, not the first gap: with the bare date and -B
    // taken it is -C, although -A is free. A deleted grievance's code is therefore not handed out
    // again while a later one exists.
    QTest::newRow("a deleted one in between is not reused") << QStringList{d, d + "-B"} << d + "-C";
    QTest::newRow("the bare date deleted") << QStringList{d + "-A"} << d + "-B";
    // The second code begins with the text of this day's code but has a digit too many. Comparing
    // only the beginning would wrongly count it.
    QTest::newRow("other days ignored")
        << QStringList{QStringLiteral("03-04-2026-C"), QStringLiteral("03-05-20266")} << d;
    // Builds the bare date and the suffixes A to Y, 26 codes in all, so the next one is Z. The row
    // after that adds Z to the list and must get AA.
    QStringList many{d};
    for (int i = 1; i <= 25; ++i)
        many << DayCode(d, i);
    QTest::newRow("26th is Z") << QStringList(many.mid(0, 26)) << d + "-Z";
    QTest::newRow("27th goes on with two letters") << QStringList(many << d + "-Z") << d + "-AA";
    // Suffixes count like spreadsheet columns: AZ is the 52nd and BA the 53rd. One taken code is
    // enough here, because only the highest matters.
    QTest::newRow("after AZ comes BA") << QStringList{d + "-AZ"} << d + "-BA";
}

void OrgGrievRulesDbTest::dayCodes()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, next);
    QCOMPARE(DayCodeBase(QDate(2026, 3, 5)), QStringLiteral("03-05-2026"));
    QCOMPARE(NextDayCode(QStringLiteral("03-05-2026"), taken), next);
    // A code that was handed out must also be recognised as a day code, which ties NextDayCode and
    // IsDayCode to the same pattern.
    QVERIFY(IsDayCode(next));
}

// The shape alone is not enough. "13-40-2026" has the right pattern but no such month or day
// exists, and a suffix in small letters is refused too.
void OrgGrievRulesDbTest::generatorNumbersAreNotDayCodes()
{
    for (const char *code : {"000123", "G-2026-0001", "13-40-2026", "03-05-2026-a", ""})
        QVERIFY2(!IsDayCode(QLatin1String(code)), code);
}

// Plays two workstations in one thread. A holds the first code in an open transaction while B, on
// its own attachment, asks for a code for the same day.
void OrgGrievRulesDbTest::twoWorkstationsNumberApart()
{
    const QDate day(2026, 3, 5);
    const QString d = DayCodeBase(day);
    // Workstation A has numbered a grievance and not committed yet.
    const int idA = addGrievance(QString());
    const int idB = addGrievance(QString());
    fb::Transaction ta(m_a);
    m_a.execute(ta,
                QStringLiteral("UPDATE GRIEVANCE SET GRIEVANCE_CODE = ? WHERE "
                               "GRIEVANCE_TABLE_ID = ?"),
                {d, idA});

    fb::Attachment b = m_db->attach();
    int tries = 0;
    // B cannot see A's uncommitted code, so it is first offered the bare date. That write is
    // refused, and the second try gets -A. Since A's code is still invisible then, a refused code
    // has to be counted as taken as well as those read from the table.
    const QString code = WriteWithDayCode(b, day, idB, [&](const QString &c) {
        ++tries;
        // Each try starts a transaction of its own. It must not wait endlessly for A: A commits
        // further down in the same thread, after B has finished.
        fb::Transaction tb(b);
        try {
            b.execute(tb,
                      QStringLiteral("UPDATE GRIEVANCE SET GRIEVANCE_CODE = ? WHERE "
                                     "GRIEVANCE_TABLE_ID = ?"),
                      {c, idB});
            tb.commit();
            return TDayCodeWrite::Written;
        } catch (const fb::Error &e) {
            // Either error can mean that someone else holds the code, and both lead to another
            // try. All other errors are passed on, so a real failure is not mistaken for a taken
            // code.
            if (e.isUniqueViolation() || e.isLockConflict())
                return TDayCodeWrite::Taken;
            throw;
        }
    });
    // A commits only now, so the count below sees both codes and proves that they differ.
    ta.commit();
    QCOMPARE(code, d + "-A");
    QCOMPARE(tries, 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(DISTINCT GRIEVANCE_CODE) FROM GRIEVANCE WHERE "
                                  "GRIEVANCE_CODE STARTING WITH ?"),
                   {d}),
             2);
    // A write that is always refused stops with a message instead of looping.
    QVERIFY_THROWS_EXCEPTION(
        Exception, WriteWithDayCode(
                       b, day, idB, [](const QString &) { return TDayCodeWrite::Taken; }, 3));
}

void OrgGrievRulesDbTest::deadlines_data()
{
    QTest::addColumn<std::vector<GrievanceEventRow>>("rows");
    QTest::addColumn<bool>("violationSet");
    QTest::addColumn<Ints>("deadlineDays"); // -1: no deadline; per row in order
    QTest::addColumn<int>("currentStep");

    // Event 1.1 is due 10 days after the violation, on day 10. Event 1.2 is due 5 days after the
    // date of 1.1, 4 + 5 = 9, not after its deadline. Event 2.1 gets nothing because 1.2 has no
    // date yet.
    QTest::newRow("chain from the violation date")
        << std::vector{row(1, 1, 10, 4), row(1, 2, 5), row(2, 1, 30)} << true << Ints{10, 9, -1}
        << 1;
    QTest::newRow("predecessor without a date gives no deadline")
        << std::vector{row(1, 1, 10), row(1, 2, 5)} << true << Ints{10, -1} << 1;
    // As a number of days, -1 is a marker for the violation date itself and gives day 0, not the
    // day before.
    QTest::newRow("-1 is the violation date") << std::vector{row(1, 1, -1)} << true << Ints{0} << 1;
    // Event 2.1 names 1.1 as its reference, so it is due on day 3 + 7 = 10. Counted from its
    // direct predecessor 1.2, it would be day 15.
    QTest::newRow("reference to a dated event")
        << std::vector{row(1, 1, 10, 3), row(1, 2, 5, 8), row(2, 1, 7, -1, -1, 1, 1)} << true
        << Ints{10, 8, 10} << 1;
    // An undated reference leaves the deadline empty. There is no falling back to the violation
    // date, which would have given day 7.
    QTest::newRow("reference to an undated event stays empty")
        << std::vector{row(1, 1, 10), row(2, 1, 7, -1, -1, 1, 1)} << true << Ints{10, -1} << 1;
    // Day 2 was already set and wins over 0 + 10. The step returned is 0, while the rows above,
    // whose first deadline is only now worked out, return 1 with nothing dated.
    QTest::newRow("an existing deadline is kept")
        << std::vector{row(1, 1, 10, -1, 2)} << true << Ints{2} << 0;
    QTest::newRow("nothing dated and first deadline set: step 0")
        << std::vector{row(1, 1, 10, -1, 2), row(1, 2, 5)} << true << Ints{2, -1} << 0;
    // All three deadlines are given and stay. The last event with a date is 2.1, so the current
    // step is 2, although step 3 already has a deadline.
    QTest::newRow("current step follows the last dated event")
        << std::vector{row(1, 1, 10, 1, 10), row(2, 1, 30, 20, 40), row(3, 1, 5, -1, 50)} << true
        << Ints{10, 40, 50} << 2;
    // Event 1.1 stands second in the list but is worked out first: it is due on day 10, and 1.2 on
    // day 4 + 5 = 9. The expected values follow the order of the list, so the calculation must not
    // reorder the rows.
    QTest::newRow("rows out of order are taken by step and sequence")
        << std::vector{row(1, 2, 5), row(1, 1, 10, 4)} << true << Ints{9, 10} << 1;
    QTest::newRow("no violation date")
        << std::vector{row(1, 1, 10), row(1, 2, -1)} << false << Ints{-1, -1} << 0;
}

void OrgGrievRulesDbTest::deadlines()
{
    QFETCH(std::vector<GrievanceEventRow>, rows);
    QFETCH(bool, violationSet);
    QFETCH(Ints, deadlineDays);
    QFETCH(int, currentStep);
    const QDateTime v(QDate(2026, 3, 1), QTime(0, 0));
    // The deadlines are filled into the rows passed in, and the result is the current step. An
    // invalid QDateTime stands for a violation date that was not entered.
    QCOMPARE(RecalcDeadlines(rows, violationSet ? v : QDateTime()), currentStep);
    for (int i = 0; i < int(rows.size()); ++i) {
        const QDateTime d = rows[size_t(i)].Deadline;
        QCOMPARE(d.isValid() ? int(v.daysTo(d)) : -1, deadlineDays[i]);
    }
}

// For choice 1, following is bit value 8 and skipping is 4. The value 12 contains both, so testing
// it for 8 succeeds, while 4 alone does not.
void OrgGrievRulesDbTest::choiceFlags()
{
    QCOMPARE(ChoiceRemovalFlag(1, true), 8);
    QCOMPARE(ChoiceRemovalFlag(1, false), 4);
    QVERIFY(IsChoiceFlagSet(12, 8));
    QVERIFY(!IsChoiceFlagSet(4, 8));
}

void OrgGrievRulesDbTest::choiceRemoves_data()
{
    QTest::addColumn<bool>("follow");
    QTest::addColumn<Ints>("removed");
    // Step 3 of a procedure: the choice event (1), an event gone on "follow" (bit 3 = 8), one
    // gone on "skip" (bit 2 = 4), one kept either way, and one of another step with both bits.
    QTest::newRow("follow removes bit 3") << true << Ints{2};
    QTest::newRow("skip removes bit 2") << false << Ints{3};
}

void OrgGrievRulesDbTest::choiceRemoves()
{
    QFETCH(bool, follow);
    QFETCH(Ints, removed);
    // Each entry is id, step, sequence and removal bits. Event 5 has both bits (12 = 8 + 4) but
    // belongs to step 4, so neither answer to a choice in step 3 may remove it.
    const std::vector<ChoiceEvent> events = {
        {1, 3, 1, 0}, {2, 3, 2, 8}, {3, 3, 3, 4}, {4, 3, 4, 0}, {5, 4, 1, 12}};
    const std::vector<int> got = EventsRemovedByChoice(events, events[0], 1, follow);
    QCOMPARE(Ints(got.begin(), got.end()), removed);
}

void OrgGrievRulesDbTest::confirmedChoiceWrittenTogether()
{
    const int id = addGrievance(QStringLiteral("G6"));
    fb::Transaction t(m_a);
    // Creates the three events of OFFSHORE. The one with the lowest id is then passed to
    // ConfirmChoice as the event to remove, which leaves two.
    CreateGrievanceEvents(m_a, t, id, QStringLiteral("OFFSHORE"));
    const int first = m_a.queryValue(t,
                                     QStringLiteral("SELECT MIN(GRIEVANCE_EVENT_TABLE_ID) FROM "
                                                    "GRIEVANCE_EVENT WHERE GRIEVANCE_TABLE_ID = "
                                                    "?"),
                                     {id})
                          .toInt();
    // Removes the listed event and records the confirmation and the chosen text as two detail
    // values. All of it happens in the caller's transaction, so the commit below makes it take
    // effect together.
    ConfirmChoice(m_a, t, id, QStringLiteral("OFFSHORE"), QStringLiteral("Step 1 H"),
                  QStringLiteral("Follow Step 3"), {first});
    t.commit();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GRIEVANCE_EVENT WHERE GRIEVANCE_TABLE_ID "
                                  "= ?"),
                   {id}),
             2);
    // One row can match only one of the two conditions, so a count of 2 stands for the
    // confirmation and the choice.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GRIEVANCE_DETAIL_VALUE WHERE "
                                  "GRIEVANCE_TABLE_ID = ? AND ((FIELDNAME = 'Step 1 H Confirmed' "
                                  "AND PARAMETER_STRING = 'True') OR (FIELDNAME = 'Step 1 H "
                                  "Choice' AND PARAMETER_STRING = 'Follow Step 3'))"),
                   {id}),
             2);
}

void OrgGrievRulesDbTest::sectionBeforeArticle()
{
    for (const char *sql : {"INSERT INTO GRIEV_ARTICLE_CODE VALUES ('*', '12', 'Hours')",
                            "INSERT INTO GRIEV_ARTICLE_CODE VALUES ('*', '18', 'Discipline')",
                            "INSERT INTO GRIEV_SECTION_CODE VALUES ('*', '18', '18.1', 'Just "
                            "cause')",
                            "INSERT INTO GRIEV_SECTION_CODE VALUES ('*', '12', '1', 'Day')",
                            "INSERT INTO GRIEV_SECTION_CODE VALUES ('*', '18', '1', 'Notice')"})
        exec(QString::fromUtf8(sql));
    fb::Transaction t(m_a);
    // Without an article, the section code alone leads to its article: 18.1 exists only under
    // article 18.
    const ArticleSection first = LookupSection(m_a, t, "*", QString(), "18.1");
    QCOMPARE(first.ArticleCode, QStringLiteral("18"));
    QCOMPARE(first.ArticleDescription, QStringLiteral("Discipline"));
    QCOMPARE(first.SectionDescription, QStringLiteral("Just cause"));
    // Section "1" exists under both 12 and 18. The article given decides, so the result is
    // "Notice" and not "Day".
    QCOMPARE(LookupSection(m_a, t, "*", "18", "1").SectionDescription, QStringLiteral("Notice"));
    // The codes are stored under "*". A search for OFFSHORE does not fall back to them and returns
    // an empty article.
    QVERIFY(LookupSection(m_a, t, "OFFSHORE", QString(), "18.1").ArticleCode.isEmpty());
}

void OrgGrievRulesDbTest::eventsFromContract()
{
    const int id = addGrievance(QStringLiteral("G1"));
    fb::Transaction t(m_a);
    int created = 0;
    QCOMPARE(CreateGrievanceEvents(m_a, t, id, QStringLiteral("OFFSHORE"), &created),
             TEventCreation::Created);
    // Asked again, the events are replaced, not added to.
    QCOMPARE(CreateGrievanceEvents(m_a, t, id, QStringLiteral("OFFSHORE"), &created),
             TEventCreation::Created);
    t.commit();
    // The count is that of the last call, 3, not a running total of 6.
    QCOMPARE(created, 3);
    fb::Transaction r(m_a);
    // Sorting by id gives the order of creation, so the list also shows that events are made by
    // step and then by sequence.
    const auto codes = m_a.queryColumn(
        r,
        QStringLiteral("SELECT EVENT_CODE FROM GRIEVANCE_EVENT WHERE GRIEVANCE_TABLE_ID = ? AND "
                       "CONTRACT_CODE = 'OFFSHORE' ORDER BY GRIEVANCE_EVENT_TABLE_ID"),
        {id});
    QStringList list;
    for (const auto &c : codes)
        list << c.toString().trimmed();
    QCOMPARE(list, (QStringList{"Step 1 F", "Step 1 H", "Step 2 A"}));
    // An empty contract code is an error and throws. That differs from a contract without event
    // types, which is reported through the result.
    QVERIFY_THROWS_EXCEPTION(Exception, CreateGrievanceEvents(m_a, r, id, QString()));
}

void OrgGrievRulesDbTest::contractWithoutEventsKeepsEvents()
{
    const int id = addGrievance(QStringLiteral("G2"));
    {
        fb::Transaction t(m_a);
        CreateGrievanceEvents(m_a, t, id, QStringLiteral("OFFSHORE"));
        t.commit();
    }
    fb::Transaction t(m_a);
    // A contract without a procedure must be noticed before the old events are cleared. Otherwise
    // a grievance moved to such a contract would lose its events and get none in return.
    QCOMPARE(CreateGrievanceEvents(m_a, t, id, QStringLiteral("NOPROC")),
             TEventCreation::NoEventTypes);
    t.commit();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GRIEVANCE_EVENT WHERE "
                                  "GRIEVANCE_TABLE_ID = ?"),
                   {id}),
             3);
}

void OrgGrievRulesDbTest::deleteQuestion()
{
    const int id = addGrievance(QStringLiteral("G3"));
    fb::Transaction t(m_a);
    // With no details the question has no middle sentence. Further down, the events and a category
    // are added in the same open transaction, and the question names just those two kinds.
    QCOMPARE(GrievanceDeleteQuestion(GrievanceDetailKinds(m_a, t, id)),
             QStringLiteral("This will delete the Grievance master record. Do you want to "
                            "continue?"));
    CreateGrievanceEvents(m_a, t, id, QStringLiteral("OFFSHORE"));
    m_a.execute(t, QStringLiteral("INSERT INTO GRIEVANCE_CATEGORY VALUES (?, 'PAY')"), {id});
    QCOMPARE(GrievanceDeleteQuestion(GrievanceDetailKinds(m_a, t, id)),
             QStringLiteral("This will delete the Grievance master record. Detail records exist "
                            "for events, category codes. Do you want to continue?"));
}

void OrgGrievRulesDbTest::deleteAllOrNothing()
{
    // A second grievance with the same set of details. It shows at the end that the delete is
    // limited to one id.
    const int keep = addGrievance(QStringLiteral("KEEP"));
    const int id = addGrievance(QStringLiteral("G4"));
    const auto fill = [this](int g) {
        fb::Transaction t(m_a);
        CreateGrievanceEvents(m_a, t, g, QStringLiteral("OFFSHORE"));
        m_a.execute(t, QStringLiteral("INSERT INTO GRIEVANT VALUES (?, 7)"), {g});
        m_a.execute(t,
                    QStringLiteral("INSERT INTO GRIEVANCE_WITNESS (GRIEVANCE_TABLE_ID, "
                                   "WITNESS_NAME) VALUES (?, 'DOE, J')"),
                    {g});
        m_a.execute(t, QStringLiteral("INSERT INTO GRIEVANCE_CATEGORY VALUES (?, 'PAY')"), {g});
        m_a.execute(t,
                    QStringLiteral("INSERT INTO GRIEVANCE_ARTICLE_SECTION (GRIEVANCE_TABLE_ID, "
                                   "CONTRACT_CODE, GRIEVANCE_ARTICLE_CODE) VALUES (?, '*', "
                                   "'A1')"),
                    {g});
        m_a.execute(t,
                    QStringLiteral("INSERT INTO GRIEVANCE_NOTE (GRIEVANCE_NOTE_TABLE_ID, "
                                   "GRIEVANCE_TABLE_ID) VALUES (GEN_ID(GRIEVANCE_NOTE_TABLE_ID, "
                                   "1), ?)"),
                    {g});
        m_a.execute(t,
                    QStringLiteral("INSERT INTO GRIEVANCE_DETAIL_VALUE "
                                   "(GRIEVANCE_DETAIL_TABLE_ID, GRIEVANCE_TABLE_ID, FIELDNAME) "
                                   "VALUES (GEN_ID(GRIEVANCE_DETAIL_TABLE_ID, 1), ?, 'X')"),
                    {g});
        t.commit();
    };
    fill(keep);
    fill(id);
    const auto rows = [this](int g) {
        int n = 0;
        for (const char *table :
             {"GRIEVANCE", "GRIEVANCE_EVENT", "GRIEVANT", "GRIEVANCE_WITNESS", "GRIEVANCE_CATEGORY",
              "GRIEVANCE_ARTICLE_SECTION", "GRIEVANCE_NOTE", "GRIEVANCE_DETAIL_VALUE"})
            n += count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE GRIEVANCE_TABLE_ID = ?")
                           .arg(QLatin1String(table)),
                       {g});
        return n;
    };
    // The grievance itself, three events and one row in each of the six other detail tables make
    // 10.
    QCOMPARE(rows(id), 10);

    // A detail table that refuses its delete leaves the whole grievance as it was.
    exec(QStringLiteral("CREATE EXCEPTION E_GRIEV_TEST 'refused'"));
    // Makes the delete fail at the witnesses. Details may already have been deleted in that
    // transaction by then, so the rollback has to bring them back for the count to be 10 again.
    exec(QStringLiteral("CREATE TRIGGER T_GRIEV_TEST FOR GRIEVANCE_WITNESS BEFORE DELETE AS "
                        "BEGIN EXCEPTION E_GRIEV_TEST; END"));
    {
        fb::Transaction t(m_a);
        QVERIFY_THROWS_EXCEPTION(fb::Error, DeleteGrievanceWithDetails(m_a, t, id));
        t.rollback();
    }
    QCOMPARE(rows(id), 10);
    // The trigger goes before the exception it uses. Left in place, it would also stop init from
    // emptying GRIEVANCE_WITNESS before the next test.
    exec(QStringLiteral("DROP TRIGGER T_GRIEV_TEST"));
    exec(QStringLiteral("DROP EXCEPTION E_GRIEV_TEST"));

    fb::Transaction t(m_a);
    DeleteGrievanceWithDetails(m_a, t, id);
    t.commit();
    QCOMPARE(rows(id), 0);
    QCOMPARE(rows(keep), 10);
}

void OrgGrievRulesDbTest::setupRowsInUse()
{
    const int id = addGrievance(QStringLiteral("G5"));
    {
        fb::Transaction t(m_a);
        CreateGrievanceEvents(m_a, t, id, QStringLiteral("OFFSHORE"));
        m_a.execute(t,
                    QStringLiteral("INSERT INTO GRIEVANCE_DETAIL_VALUE "
                                   "(GRIEVANCE_DETAIL_TABLE_ID, CONTRACT_CODE, "
                                   "GRIEVANCE_TABLE_ID, FIELDNAME) VALUES "
                                   "(GEN_ID(GRIEVANCE_DETAIL_TABLE_ID, 1), 'OFFSHORE', ?, "
                                   "'Step 1 H Notes')"),
                    {id});
        t.commit();
    }
    fb::Transaction t(m_a);
    const QString c = QStringLiteral("OFFSHORE");
    // An event counts as in use once a grievance has an event with that code under the same
    // contract. A step is in use through its events: step 2 has "Step 2 A", step 3 has none.
    QVERIFY(SetupRowInUse(m_a, t, TSetupRowKind::Event, c, 1, QStringLiteral("Step 1 H")));
    QVERIFY(!SetupRowInUse(m_a, t, TSetupRowKind::Event, c, 1, QStringLiteral("Step 1 X")));
    QVERIFY(SetupRowInUse(m_a, t, TSetupRowKind::Step, c, 2, QString()));
    QVERIFY(!SetupRowInUse(m_a, t, TSetupRowKind::Step, c, 3, QString()));
    QVERIFY(SetupRowInUse(m_a, t, TSetupRowKind::Field, c, 1, QStringLiteral("Step 1 H Notes")));
    // The same field name under "*" is not in use, because the stored detail value belongs to
    // OFFSHORE. The contract is part of the match.
    QVERIFY(!SetupRowInUse(m_a, t, TSetupRowKind::Field, QStringLiteral("*"), 1,
                           QStringLiteral("Step 1 H Notes")));
}

void OrgGrievRulesDbTest::keywordCondition_data()
{
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("params");
    // A leading minus excludes the word. The words go into the parameters in capitals, and the SQL
    // text holds only question marks, so quotes typed by a user cannot change the statement.
    QTest::newRow("two words, second excluded")
        << "late -pay"
        << "((F CONTAINING ?) AND (F NOT CONTAINING ?))" << QStringList{"LATE", "PAY"};
    // The connector may stand after the words it joins; a single "or" at the end is enough to turn
    // AND into OR.
    QTest::newRow("OR joins") << "late pay or"
                              << "((F CONTAINING ?) OR (F CONTAINING ?))"
                              << QStringList{"LATE", "PAY"};
    // The quoted phrase stays one keyword with its apostrophe. The comma and the "and" are left
    // out, so two parameters remain.
    QTest::newRow("AND word dropped, quotes group")
        << "\"o'brien shift\", and x"
        << "((F CONTAINING ?) AND (F CONTAINING ?))" << QStringList{"O'BRIEN SHIFT", "X"};
    // With no real word left the condition is never true, so the search finds nothing instead of
    // listing everything.
    QTest::newRow("connector words only match nothing") << "and"
                                                        << "(1=0)" << QStringList{};
}

void OrgGrievRulesDbTest::keywordCondition()
{
    QFETCH(QString, keywords);
    QFETCH(QString, sql);
    QFETCH(QStringList, params);
    SqlWithParams out;
    AppendKeywordCondition(out, QStringLiteral("F"), keywords);
    QCOMPARE(out.positional(), sql);
    QStringList got;
    for (const auto &p : out.Params)
        got << p.toString();
    QCOMPARE(got, params);
}

// Tries each filter alone and some together against three grievances, with today taken as
// 2026-03-10. A1, B1 and C1 differ in status, filing date, text and details, so the codes returned
// show which condition took effect.
void OrgGrievRulesDbTest::summaryFilters()
{
    const QDate today(2026, 3, 10);
    const auto at = [](int y, int m, int d, int h = 0, int min = 0) {
        return fb::Value(QDateTime(QDate(y, m, d), QTime(h, min)));
    };
    const int a = addGrievance(QStringLiteral("A1"));
    const int b = addGrievance(QStringLiteral("B1"));
    const int c = addGrievance(QStringLiteral("C1"));
    const QString update = QStringLiteral(
        "UPDATE GRIEVANCE SET GRIEVANCE_STATUS_CODE = ?, FILING_DATE = ?, PROBLEM_DESCRIPTION = ?, "
        "REP_NAME_2 = ? WHERE GRIEVANCE_TABLE_ID = ?");
    exec(update, {"OPEN", at(2026, 3, 5, 15, 30), "Late pay for O'Brien",
                  QStringLiteral("Smith \"Big\" Jo'e"), a});
    exec(update, {"CLOSED", at(2026, 3, 6), "PAY late", "Jones", b});
    exec(update, {"O'PEN", at(2026, 3, 4), "payroll", fb::Value(), c});
    // A1's hearing is in 2 days and its deadline in 3, at 9:00. A limit of 3 days must cover the
    // whole of the 13th; a limit of 2 ends on the 12th and finds nothing.
    exec(
        QStringLiteral("INSERT INTO GRIEVANCE_EVENT (GRIEVANCE_EVENT_TABLE_ID, GRIEVANCE_TABLE_ID, "
                       "EVENT_CODE, GRIEVANCE_EVENT_DATE, GRIEVANCE_EVENT_DEADLINE, "
                       "GRIEVANCE_EVENT_STATUS, DEADLINE_TYPE) VALUES (GEN_ID("
                       "GRIEVANCE_EVENT_TABLE_ID, 1), ?, 'Step 1 Hearing', ?, ?, 'P', 'M')"),
        {a, at(2026, 3, 12), at(2026, 3, 13, 9, 0)});
    exec(QStringLiteral("INSERT INTO GRIEVANCE_NOTE (GRIEVANCE_NOTE_TABLE_ID, GRIEVANCE_TABLE_ID, "
                        "NOTE) VALUES (GEN_ID(GRIEVANCE_NOTE_TABLE_ID, 1), ?, 'called O''Brien')"),
         {b});
    exec(QStringLiteral("INSERT INTO GRIEVANCE_CATEGORY VALUES (?, 'PAY')"), {c});

    using Set = std::function<void(GrievanceSummaryFilter &)>;
    // Each case has a name, a function that sets the filter and the codes expected in sorted
    // order.
    const std::vector<std::tuple<const char *, Set, QStringList>> cases = {
        {"nothing filters", [](auto &) {}, {"A1", "B1", "C1"}},
        {"status with a quote", [](auto &f) { f.Status = QStringLiteral("O'PEN"); }, {"C1"}},
        {"rep with both quotes",
         [](auto &f) { f.Rep2 = QStringLiteral("Smith \"Big\" Jo'e"); },
         {"A1"}},
        {"filing to includes the whole day",
         [](auto &f) { f.FilingTo = QDate(2026, 3, 5); },
         {"A1", "C1"}},
        {"filing from", [](auto &f) { f.FilingFrom = QDate(2026, 3, 6); }, {"B1"}},
        {"deadline within 3 days (due later that day)",
         [](auto &f) { f.DeadlineDays = 3; },
         {"A1"}},
        {"deadline within 2 days", [](auto &f) { f.DeadlineDays = 2; }, {}},
        {"deadline type",
         [](auto &f) {
             f.DeadlineDays = 5;
             f.DeadlineType = QStringLiteral("M");
         },
         {"A1"}},
        {"deadline type with quotes is only a value",
         [](auto &f) {
             // The range alone would find A1. The whole text, quotes included, is compared with
             // the type as a value, so nothing matches.
             f.DeadlineDays = 5;
             f.DeadlineType = QStringLiteral("M' OR '1'='1\"");
         },
         {}},
        {"hearing within 2 days", [](auto &f) { f.HearingDays = 2; }, {"A1"}},
        {"whole word at start and inside, not in a longer word",
         [](auto &f) {
             // The equals sign asks for a whole word. "Late pay for O'Brien" and "PAY late" match
             // in any case of letters, while C1's "payroll" does not.
             f.Keywords = QStringLiteral("=pay");
             f.InProblem = true;
         },
         {"A1", "B1"}},
        {"keyword with a quote in notes",
         [](auto &f) {
             f.Keywords = QStringLiteral("o'brien");
             f.InNotes = true;
         },
         {"B1"}},
        {"keyword in problem or notes",
         [](auto &f) {
             f.Keywords = QStringLiteral("o'brien");
             f.InNotes = true;
             f.InProblem = true;
         },
         {"A1", "B1"}},
        {"keywords without a box do not filter",
         [](auto &f) { f.Keywords = QStringLiteral("zzz"); },
         {"A1", "B1", "C1"}},
        {"category", [](auto &f) { f.Category = QStringLiteral("PAY"); }, {"C1"}},
        {"any of status and category",
         [](auto &f) {
             // B1 matches by status and C1 by category. No grievance has both, so joining the
             // conditions with AND would return nothing.
             f.MatchAny = true;
             f.Status = QStringLiteral("CLOSED");
             f.Category = QStringLiteral("PAY");
         },
         {"B1", "C1"}},
    };
    for (const auto &[name, set, expected] : cases) {
        // A new filter for each case, so settings do not carry over from the case before.
        GrievanceSummaryFilter f;
        set(f);
        const SqlWithParams where = BuildSummaryWhere(f, today);
        fb::Transaction t(m_a);
        fb::Statement q(m_a, t,
                        SummarySelectSql() + where.positional() + QStringLiteral(" ORDER BY 2"));
        // The values are bound in the order of the question marks that positional() wrote, so the
        // text and Params must come from the same object.
        q.setValues(where.Params);
        fb::ResultSet r = q.openCursor();
        QStringList got;
        // The cursor counts columns from 0 and SQL from 1, so column 1 here is the grievance code
        // that ORDER BY 2 sorts by.
        while (r.fetchNext())
            got << r.asString(1).trimmed();
        // The message names the case and the codes found, because a failure in this loop would
        // otherwise not show which filter was wrong.
        QVERIFY2(got == expected, qPrintable(QStringLiteral("%1: %2").arg(
                                      QLatin1String(name), got.join(QLatin1Char(',')))));
    }
}

QTEST_GUILESS_MAIN(OrgGrievRulesDbTest)
#include "tst_org_griev_rules_db.moc"
