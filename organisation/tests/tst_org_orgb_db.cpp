// Political divisions, events and organising events on an embedded database: officials by
// level, division rosters, event names, target lists built and reduced from conditions,
// occurrences and the attendance view.

#include "data/tests/FacadeTestSupport.h"
#include "organisation/core/EventRecords.h"
#include "organisation/core/OrganizingEvents.h"
#include "organisation/core/DivisionRules.h"
#include "platform/core/Exception.h"
#include "platform/dataset/Field.h"
#include "platform/sql/SQLDataSet.h"

#include <QtTest>

using namespace organisation;
using testsupport::TestDatabase;

namespace tst_org_orgb_db {

// Runs the action and returns the message of the Exception it throws, or an empty string when it
// throws nothing. Tests therefore read a non-empty result as "refused". An exception of another
// type is not caught here.
template <class F> QString raised(F &&action)
{
    try {
        action();
    } catch (const Exception &E) {
        return E.Message();
    }
    return QString();
}

} // namespace tst_org_orgb_db

// One embedded database serves all the tests. Fixture rows and checks go through m_admin in short
// transactions of their own, while the functions under test work on connection(). A check
// therefore sees only what the tested code has committed.
class OrgOrgbDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // QtTest runs this before each test function, and before each data row of a data-driven one,
    // so rows never see each other's leftovers.
    void init();

    void officialsByLevel_data();
    void officialsByLevel();
    void divisionMembers();
    void eventCode_data();
    void eventCode();
    void nameRefusalsShowOnce();
    void eventRenameCarriesRoster();
    void whereClause_data();
    void whereClause();
    void addReduceClear();
    void addOverlapKeepsList();
    void addWithoutConditionRefused();
    void generateOccurrences();
    void generateStopsAtDuplicate();
    void attendanceView();
    void texts();

private:
    // Runs one statement and commits it at once, so the code under test can see the change on its
    // own connection.
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    int count(const QString &sql, const std::vector<fb::Value> &params = {});
    // Valid only between initTestCase and cleanupTestCase, because it dereferences m_connected.
    TSQLConnection &connection() { return *m_connected->database; }

    // Declared first so that it is destroyed last, after the connection and the attachment made
    // from it.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_connected;
    fb::Attachment m_admin;
};

void OrgOrgbDbTest::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_admin);
    m_admin.execute(t, sql, params);
    // If execute throws, this line is not reached and the statement is never committed.
    t.commit();
}

int OrgOrgbDbTest::count(const QString &sql, const std::vector<fb::Value> &params)
{
    // A new transaction for each call, so the count takes in what the other connection has
    // committed up to now. It only reads, so there is nothing to commit.
    fb::Transaction t(m_admin);
    return m_admin.queryValue(t, sql, params).toInt();
}

void OrgOrgbDbTest::initTestCase()
{
    // The database has to exist before the admin attachment and the tested connection can be
    // opened on it.
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_connected = std::make_unique<facadetest::Connected>(*m_db);
}

void OrgOrgbDbTest::cleanupTestCase()
{
    // Both connections to the database are given up here, before the test object's destructor
    // removes m_db itself.
    m_connected.reset();
    m_admin.detach();
}

void OrgOrgbDbTest::init()
{
    // Tables that refer to others are emptied first: attendance before occurrences, occurrences
    // and rosters before events, and MEMBER last because the rosters, attendance and work rows
    // name its keys.
    for (const char *table : {"MEMBER_EVENT_ATTENDANCE", "EVENT_OCCURRENCE", "MEMBER_EVENT",
                              "UNION_EVENT", "MEMBER_DIVISION", "OFFICIAL", "POLITICAL_DIVISION",
                              "MEMBER_WORK", "WORK_LOCATION", "MEETING_LOCATION", "MEMBER"})
        exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // The expected counts below rest on these four. Members 1 and 2 share ACME, 2 alone has status
    // I, 3 has an employer code with both kinds of quote, and 4 is the one with a work building.
    const struct
    {
        int key;
        const char *last, *first, *employer, *status;
    } members[] = {{1, "Adams", "Ann", "ACME", "A"},
                   {2, "Baker", "Bob", "ACME", "I"},
                   {3, "Clark", "Cy", "O'NEIL \"WORKS\"", "A"},
                   {4, "Dunn", "Di", "BOLT", "A"}};
    // MEMBER_ID comes from the key, so key 3 gives 100000003. INACTIVE_RECORD is 'F' for Bob too,
    // so tests that look for the inactive member depend on MEMBER_STATUS_CODE alone.
    for (const auto &m : members)
        exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME_MIXED, "
                            "FIRST_NAME_MIXED, EMPLOYER_CODE, MEMBER_STATUS_CODE, "
                            "INACTIVE_RECORD) VALUES (?, ?, ?, ?, ?, ?, 'F')"),
             {m.key, QString::number(100000000 + m.key), QString::fromLatin1(m.last),
              QString::fromLatin1(m.first), QString::fromLatin1(m.employer),
              QString::fromLatin1(m.status)});
    exec(QStringLiteral("INSERT INTO WORK_LOCATION (BUILDING_CODE, DESCRIPTION) VALUES ('B1', "
                        "'North plant')"));
    // Only Dunn gets a work row. A condition on the building must find her, and the ACME members
    // must still be found by employer although they have no work row.
    exec(QStringLiteral("INSERT INTO MEMBER_WORK (MEMBER_TABLE_ID, BUILDING_CODE) VALUES (4, "
                        "'B1')"));
    // The event whose code most of the tests below pass in; its roster and occurrences start
    // empty.
    exec(QStringLiteral("INSERT INTO UNION_EVENT (EVENT_CODE, DESCRIPTION) VALUES ('DRIVE', "
                        "'Organising drive')"));
    // HALL goes in before ANNEX, so a result that lists ANNEX first has been ordered by the code
    // under test.
    for (const char *location : {"HALL", "ANNEX"})
        exec(QStringLiteral("INSERT INTO MEETING_LOCATION (LOCATION_CODE) VALUES (?)"),
             {QString::fromLatin1(location)});
}

void OrgOrgbDbTest::officialsByLevel_data()
{
    // The number is cast to DivisionLevel in the test, with 0 for the whole country and 3 for a
    // single division.
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("expected");
    // Each row expects just one name. All four officials carry country USA, so a statement that
    // filtered on the country alone would return four for this row instead of the President.
    QTest::newRow("country") << 0 << QStringList{QStringLiteral("President")};
    QTest::newRow("state") << 1 << QStringList{QStringLiteral("Governor")};
    QTest::newRow("division type") << 2 << QStringList{QStringLiteral("Speaker")};
    QTest::newRow("division") << 3 << QStringList{QStringLiteral("Representative")};
}

void OrgOrgbDbTest::officialsByLevel()
{
    QFETCH(int, level);
    QFETCH(QStringList, expected);
    // One official per level of one branch, keys from the sequence.
    exec(QStringLiteral("INSERT INTO OFFICIAL (COUNTRY_CODE, DESCRIPTION) VALUES ('USA', "
                        "'President')"));
    exec(QStringLiteral("INSERT INTO OFFICIAL (COUNTRY_CODE, STATE_CODE, DESCRIPTION) VALUES "
                        "('USA', 'PA', 'Governor')"));
    exec(QStringLiteral("INSERT INTO OFFICIAL (COUNTRY_CODE, STATE_CODE, DIVISION_TYPE_CODE, "
                        "DESCRIPTION) VALUES ('USA', 'PA', 'HOUSE', 'Speaker')"));
    exec(QStringLiteral("INSERT INTO OFFICIAL (COUNTRY_CODE, STATE_CODE, DIVISION_TYPE_CODE, "
                        "DIVISION_CODE, DESCRIPTION) VALUES ('USA', 'PA', 'HOUSE', '12', "
                        "'Representative')"));
    // None of the inserts gives a key, so four different positive values show that the database
    // filled them in.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(DISTINCT OFFICIAL_TABLE_ID) FROM OFFICIAL WHERE "
                                  "OFFICIAL_TABLE_ID > 0")),
             4);
    TSQLQuery q;
    q.SetSQLConnection(&connection());
    q.SQL().SetText(OfficialsStatement(DivisionLevel(level)));
    // In the same order as the key fields, from country down to division, so codes[i] belongs to
    // keys[i].
    const QStringList codes{QStringLiteral("USA"), QStringLiteral("PA"), QStringLiteral("HOUSE"),
                            QStringLiteral("12")};
    const QStringList keys = DivisionKeyFields(DivisionLevel(level));
    // Each level adds one key to the level above: level 2 needs country, state and division type,
    // which makes three.
    QCOMPARE(keys.size(), level + 1);
    // The key field names double as the parameter names of the statement. Codes below the chosen
    // level are left unused.
    for (int i = 0; i < keys.size(); ++i)
        q.ParamByName(keys[i]).SetValue(codes[i]);
    QStringList found;
    for (q.Open(); !q.Eof(); q.Next())
        found << q.FieldByName(QStringLiteral("DESCRIPTION"))->AsString();
    // Comparing the whole list also catches officials of a lower level that slipped in, not just a
    // missing one.
    QCOMPARE(found, expected);
}

void OrgOrgbDbTest::divisionMembers()
{
    // The three keys differ so that each rule can be tried: d12 and d14 share country, state and
    // type, while senate differs in type.
    const DivisionKey d12{QStringLiteral("USA"), QStringLiteral("PA"), QStringLiteral("HOUSE"),
                          QStringLiteral("12")};
    const DivisionKey d14{QStringLiteral("USA"), QStringLiteral("PA"), QStringLiteral("HOUSE"),
                          QStringLiteral("14")};
    const DivisionKey senate{QStringLiteral("USA"), QStringLiteral("PA"), QStringLiteral("SENATE"),
                             QStringLiteral("3")};
    QVERIFY(AddDivisionMember(connection(), d12, 1) == DivisionAddResult::Added);
    // Listed again in the same division, or in another division of the same type: refused.
    QVERIFY(AddDivisionMember(connection(), d12, 1) == DivisionAddResult::AlreadyListed);
    // The division code differs, but country, state and type are the same, and those decide
    // whether the member is already listed.
    QVERIFY(AddDivisionMember(connection(), d14, 1) == DivisionAddResult::AlreadyListed);
    // A division of another type is a division of its own.
    QVERIFY(AddDivisionMember(connection(), senate, 1) == DivisionAddResult::Added);
    // Another member may join d14, which shows that the refusal above was about member 1 and not
    // about the division.
    QVERIFY(AddDivisionMember(connection(), d14, 2) == DivisionAddResult::Added);
    // The refused second add must not have left a row behind.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_DIVISION WHERE DIVISION_CODE = "
                                  "'12'")),
             1);
    // The three rows are member 1 in d12, member 1 in the senate division and member 2 in d14.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_DIVISION")), 3);
}

void OrgOrgbDbTest::eventCode_data()
{
    // An empty expected value means that no name is derived.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("expected");
    const QString longType = QStringLiteral("Shop-floor organising meeting"); // 29 characters
    // The type is 31 characters long here. A name may have 35, and the space and the ten-character
    // date take 11, which leaves 24 for the type: "Shop-floor organising me".
    QTest::newRow("long type cut to fit")
        << longType + QStringLiteral("XX") << QDate(2024, 7, 6) << QString()
        << QStringLiteral("Shop-floor organising me 07/06/2024");
    QTest::newRow("short type") << QStringLiteral("Rally") << QDate(2025, 1, 31) << QString()
                                << QStringLiteral("Rally 01/31/2025");
    // A name that is already there is never replaced: the result is empty although type and date
    // are both known.
    QTest::newRow("name already given")
        << QStringLiteral("Rally") << QDate(2025, 1, 31) << QStringLiteral("MY RALLY") << QString();
    QTest::newRow("no type") << QString() << QDate(2025, 1, 31) << QString() << QString();
    // Days are counted from 30 December 1899, so 9 April 1900 is day 100. Dates up to that day are
    // treated as no date, and the next row shows the first one that counts.
    QTest::newRow("day 100") << QStringLiteral("Rally") << QDate(1900, 4, 9) << QString()
                             << QString();
    QTest::newRow("day 101") << QStringLiteral("Rally") << QDate(1900, 4, 10) << QString()
                             << QStringLiteral("Rally 04/10/1900");
    // A null QDate gives no name either, even with a type present.
    QTest::newRow("no date") << QStringLiteral("Rally") << QDate() << QString() << QString();
}

void OrgOrgbDbTest::eventCode()
{
    QFETCH(QString, type);
    QFETCH(QDate, date);
    QFETCH(QString, current);
    QFETCH(QString, expected);
    const QString code = DeriveEventCode(type, date, current);
    QCOMPARE(code, expected);
    // Holds for the empty results as well as for the cut one, which uses the full 35.
    QVERIFY(code.size() <= 35);
}

void OrgOrgbDbTest::nameRefusalsShowOnce()
{
    // The object remembers whether it has just shown the message: the first report of a refusal
    // shows it, the second is silent, and the third counts as a new refusal. The answers depend on
    // the order of calls on one object.
    EventNameRefusals refusals;
    QCOMPARE(refusals.ShowMessage(), true);
    QCOMPARE(refusals.ShowMessage(), false);
    QCOMPARE(refusals.ShowMessage(), true);
}

void OrgOrgbDbTest::eventRenameCarriesRoster()
{
    // One roster row and one occurrence under the old code, to be followed through the rename.
    exec(QStringLiteral("INSERT INTO MEMBER_EVENT (EVENT_CODE, MEMBER_TABLE_ID) VALUES ('DRIVE', "
                        "1)"));
    exec(QStringLiteral("INSERT INTO EVENT_OCCURRENCE (EVENT_CODE, EVENT_DATE, LOCATION_CODE) "
                        "VALUES ('DRIVE', '2025-03-01', 'HALL')"));
    // Only UNION_EVENT is updated, in plain SQL. The rows of the other two tables take the new
    // code through the database's own rules, so no program code has to carry them along.
    exec(QStringLiteral("UPDATE UNION_EVENT SET EVENT_CODE = 'SPRING DRIVE' WHERE EVENT_CODE = "
                        "'DRIVE'"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_EVENT WHERE EVENT_CODE = 'SPRING "
                                  "DRIVE'")),
             1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM EVENT_OCCURRENCE WHERE EVENT_CODE = "
                                  "'SPRING DRIVE'")),
             1);
    // Deleting the event takes its roster with it in the same way.
    exec(QStringLiteral("DELETE FROM UNION_EVENT WHERE EVENT_CODE = 'SPRING DRIVE'"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_EVENT")), 0);
}

void OrgOrgbDbTest::whereClause_data()
{
    QTest::addColumn<QString>("combine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("params");
    // Parameters are numbered through the whole clause, not per column: the two employers take W0
    // and W1, so the status takes W2. The condition without values in between uses no number.
    QTest::newRow("all") << QStringLiteral(" and ")
                         << QStringLiteral("(M.EMPLOYER_CODE IN (:W0,:W1)) and "
                                           "(M.MEMBER_STATUS_CODE IN (:W2))")
                         << 3;
    // Only the word between the bracketed groups changes. Values of one column stay together in
    // one IN list, so several values of a column always mean "one of these".
    QTest::newRow("any") << QStringLiteral(" or ")
                         << QStringLiteral("(M.EMPLOYER_CODE IN (:W0,:W1)) or "
                                           "(M.MEMBER_STATUS_CODE IN (:W2))")
                         << 3;
}

void OrgOrgbDbTest::whereClause()
{
    QFETCH(QString, combine);
    QFETCH(QString, sql);
    QFETCH(int, params);
    // The member type has an empty value list and must vanish from the clause, since IN () is not
    // valid SQL. The quote in X'Y does no harm because values travel as parameters and never
    // become part of the text.
    const OrganizingWhere where = BuildOrganizingWhere(
        {{QStringLiteral("M.EMPLOYER_CODE"), {QStringLiteral("ACME"), QStringLiteral("X'Y")}},
         {QStringLiteral("M.MEMBER_TYPE_CODE"), {}},
         {QStringLiteral("M.MEMBER_STATUS_CODE"), {QStringLiteral("A")}}},
        combine);
    QCOMPARE(where.Sql, sql);
    QCOMPARE(int(where.Params.size()), params);
    // Only the offered columns can be tested.
    QVERIFY(!tst_org_orgb_db::raised([&] {
                 // A column name cannot be bound as a parameter and has to stand in the SQL text,
                 // so a name that is not on offer must raise. This one would close the bracket and
                 // change the whole condition.
                 BuildOrganizingWhere(
                     {{QStringLiteral("1=1) OR (M.MEMBER_ID"), {QStringLiteral("A")}}}, combine);
             }).isEmpty());
}

void OrgOrgbDbTest::addReduceClear()
{
    const QString drive = QStringLiteral("DRIVE");
    // A code with both quote characters is a value like any other.
    const OrganizingWhere quoted = BuildOrganizingWhere(
        {{QStringLiteral("M.EMPLOYER_CODE"), {QStringLiteral("O'NEIL \"WORKS\"")}}},
        QStringLiteral(" and "));
    // The last argument says whether to empty the list first; here the list is empty anyway. Only
    // member 3 has this employer code.
    QVERIFY(AddEventMembers(connection(), drive, quoted, false) == AddListResult::Added);
    QCOMPARE(CountEventMembers(connection(), drive), 1);
    // The condition says nothing about a status, so 'No Contact' is what the add gives a new row.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_EVENT WHERE MEMBER_TABLE_ID = 3 "
                                  "AND MEMBER_EVENT_STATUS_CODE = 'No Contact'")),
             1);
    // Clear first and add ACME or the building's workers.
    const OrganizingWhere any =
        BuildOrganizingWhere({{QStringLiteral("M.EMPLOYER_CODE"), {QStringLiteral("ACME")}},
                              {QStringLiteral("MW.BUILDING_CODE"), {QStringLiteral("B1")}}},
                             QStringLiteral(" or "));
    // Clearing drops member 3. ACME brings in 1 and 2, and building B1 brings in 4, which makes
    // three.
    QVERIFY(AddEventMembers(connection(), drive, any, true) == AddListResult::Added);
    QCOMPARE(CountEventMembers(connection(), drive), 3);
    // Member 3 meets neither condition, so the row can only be missing because the clear took
    // place.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_EVENT WHERE MEMBER_TABLE_ID = 3")),
             0);
    // Reduce by the inactive status.
    const OrganizingWhere inactive = BuildOrganizingWhere(
        {{QStringLiteral("M.MEMBER_STATUS_CODE"), {QStringLiteral("I")}}}, QStringLiteral(" and "));
    // The result is the number of people removed. Of 1, 2 and 4 only Bob has status I.
    QCOMPARE(ReduceEventMembers(connection(), drive, inactive), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_EVENT WHERE MEMBER_TABLE_ID = 2")),
             0);
    // Returns how many rows went: members 1 and 4 were left.
    QCOMPARE(ClearEventMembers(connection(), drive), 2);
    QCOMPARE(CountEventMembers(connection(), drive), 0);
}

void OrgOrgbDbTest::addOverlapKeepsList()
{
    const QString drive = QStringLiteral("DRIVE");
    const OrganizingWhere acme = BuildOrganizingWhere(
        {{QStringLiteral("M.EMPLOYER_CODE"), {QStringLiteral("ACME")}}}, QStringLiteral(" and "));
    QVERIFY(AddEventMembers(connection(), drive, acme, false) == AddListResult::Added);
    // Marks the existing rows. New rows would say 'No Contact', so the count of 'Called' below
    // tells rows that were kept from rows that were removed and added again.
    exec(QStringLiteral("UPDATE MEMBER_EVENT SET MEMBER_EVENT_STATUS_CODE = 'Called'"));
    // Not clearing first: the overlap refuses the whole add and keeps the list as it was.
    QVERIFY(AddEventMembers(connection(), drive, acme, false) == AddListResult::Overlap);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_EVENT WHERE "
                                  "MEMBER_EVENT_STATUS_CODE = 'Called'")),
             2);
    // An add that fails after the clear undoes the clear too (a code longer than the column).
    const OrganizingWhere tooLong =
        BuildOrganizingWhere({{QStringLiteral("M.EMPLOYER_CODE"), {QString(40, QLatin1Char('X'))}}},
                             QStringLiteral(" and "));
    // The error has to come out of the call as an exception, so that the caller learns that
    // nothing was done.
    QVERIFY(!tst_org_orgb_db::raised([&] {
                 AddEventMembers(connection(), drive, tooLong, true);
             }).isEmpty());
    // Still two: had the clear been committed on its own, the list would now be empty.
    QCOMPARE(CountEventMembers(connection(), drive), 2);
}

void OrgOrgbDbTest::addWithoutConditionRefused()
{
    // An empty condition puts no limit on who is meant, so adding must refuse it instead of taking
    // everyone.
    QCOMPARE(tst_org_orgb_db::raised([&] {
                 AddEventMembers(connection(), QStringLiteral("DRIVE"), OrganizingWhere(), false);
             }),
             organizing_messages::SNoCondition);
    // Reducing refuses it with the same message; without a condition it would have no way to tell
    // whom to keep.
    QCOMPARE(tst_org_orgb_db::raised([&] {
                 ReduceEventMembers(connection(), QStringLiteral("DRIVE"), OrganizingWhere());
             }),
             organizing_messages::SNoCondition);
}

void OrgOrgbDbTest::generateOccurrences()
{
    // The first date must not lie after the last, and neither may be missing, as the next line
    // shows for the first. Equal dates are allowed and stand for a single day.
    QVERIFY(!GenerateEnabled(QDate(2025, 3, 3), QDate(2025, 3, 1)));
    QVERIFY(!GenerateEnabled(QDate(), QDate(2025, 3, 1)));
    QVERIFY(GenerateEnabled(QDate(2025, 3, 1), QDate(2025, 3, 1)));
    // Both end dates count: three days at two locations give six occurrences.
    const GenerateOutcome outcome =
        GenerateOccurrences(connection(), QStringLiteral("DRIVE"), QDate(2025, 3, 1),
                            QDate(2025, 3, 3), {QStringLiteral("HALL"), QStringLiteral("ANNEX")});
    QCOMPARE(outcome.Inserted, 6);
    // HALL was passed first but ANNEX is reported first, so the locations are worked through in
    // order of their code.
    QCOMPARE(outcome.LocationsDone, (QStringList{QStringLiteral("ANNEX"), QStringLiteral("HALL")}));
    QVERIFY(outcome.Error.isEmpty());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM EVENT_OCCURRENCE WHERE EVENT_CODE = "
                                  "'DRIVE'")),
             6);
}

void OrgOrgbDbTest::generateStopsAtDuplicate()
{
    // Occupies the second of HALL's three days, so generation runs into it halfway through that
    // location.
    exec(QStringLiteral("INSERT INTO EVENT_OCCURRENCE (EVENT_CODE, EVENT_DATE, LOCATION_CODE) "
                        "VALUES ('DRIVE', '2025-03-02', 'HALL')"));
    // The failure comes back in the outcome and is not thrown, so the caller can still report how
    // far the work got.
    const GenerateOutcome outcome =
        GenerateOccurrences(connection(), QStringLiteral("DRIVE"), QDate(2025, 3, 1),
                            QDate(2025, 3, 3), {QStringLiteral("HALL"), QStringLiteral("ANNEX")});
    // ANNEX went whole; HALL stopped at the 2nd, its 1st kept.
    QCOMPARE(outcome.Inserted, 4);
    // HALL is missing although one of its dates went in: a location is listed only when all its
    // dates were inserted.
    QCOMPARE(outcome.LocationsDone, QStringList{QStringLiteral("ANNEX")});
    QVERIFY(!outcome.Error.isEmpty());
    // Four inserted here plus the one put in beforehand. HALL on the 3rd was never inserted, since
    // that location ends at its first failure.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM EVENT_OCCURRENCE")), 5);
}

void OrgOrgbDbTest::attendanceView()
{
    // Each string holds a date and a location as ready SQL literals, which fill the two remaining
    // places of the VALUES list.
    for (const char *row : {"'2025-03-01', 'HALL'", "'2025-03-01', 'ANNEX'", "'2025-03-08', 'HALL'",
                            "'2025-04-01', 'HALL'"})
        exec(QStringLiteral("INSERT INTO EVENT_OCCURRENCE (EVENT_CODE, EVENT_DATE, "
                            "LOCATION_CODE) VALUES ('DRIVE', %1)")
                 .arg(QLatin1String(row)));
    // Member 2 attended at ANNEX and has a start time; member 1 below has neither, which gives the
    // two rows different gaps.
    exec(QStringLiteral("INSERT INTO MEMBER_EVENT_ATTENDANCE (EVENT_CODE, EVENT_DATE, "
                        "LOCATION_CODE, MEMBER_TABLE_ID, ATTENDANCE_CODE, START_TIME_STAMP) "
                        "VALUES ('DRIVE', '2025-03-01', 'ANNEX', 2, 'Y', '2025-03-01 18:30')"));
    exec(QStringLiteral("INSERT INTO MEMBER_EVENT_ATTENDANCE (EVENT_CODE, EVENT_DATE, "
                        "LOCATION_CODE, MEMBER_TABLE_ID, ATTENDANCE_CODE) VALUES ('DRIVE', "
                        "'2025-03-08', 'HALL', 1, 'N')"));
    const QDate from(2025, 3, 1), to(2025, 3, 31);
    // Two locations on one date share a column; April is outside the range.
    AttendanceView view = LoadAttendanceView(connection(), QStringLiteral("DRIVE"), from, to,
                                             QString(), AttendanceValue::Attendance);
    // Three occurrences fall in March, but the first two share 1 March, so there are two columns.
    QCOMPARE(view.Dates, (QList<QDate>{QDate(2025, 3, 1), QDate(2025, 3, 8)}));
    // A member needs an attendance record in the range to get a row, so members 3 and 4 do not
    // appear.
    QCOMPARE(view.Rows.size(), 2);
    QCOMPARE(view.Rows[0].FullName, QStringLiteral("ADAMS, ANN"));
    // Values run parallel to Dates: Values[i] belongs to Dates[i], and a date without a record
    // stays an empty string instead of being skipped.
    QCOMPARE(view.Rows[0].Values, (QStringList{QString(), QStringLiteral("N")}));
    QCOMPARE(view.Rows[1].Values, (QStringList{QStringLiteral("Y"), QString()}));
    view = LoadAttendanceView(connection(), QStringLiteral("DRIVE"), from, to, QString(),
                              AttendanceValue::StartTime);
    // The same cell as before, now with the stored 18:30 as a 12-hour time.
    QCOMPARE(view.Rows[1].Values[0], QStringLiteral("6:30 PM"));
    // HALL has occurrences on both dates, so both columns stay. Bob was only at ANNEX and loses
    // his row, which makes Ann the first and only one.
    view = LoadAttendanceView(connection(), QStringLiteral("DRIVE"), from, to,
                              QStringLiteral("HALL"), AttendanceValue::Location);
    QCOMPARE(view.Dates.size(), 2);
    QCOMPARE(view.Rows.size(), 1);
    QCOMPARE(view.Rows[0].Values, (QStringList{QString(), QStringLiteral("HALL")}));
}

void OrgOrgbDbTest::texts()
{
    // The count is shown with a comma between the thousands.
    QCOMPARE(OrganizingCountText(12345), QStringLiteral("Count: 12,345"));
    // Without a note the brackets are left out altogether. The occurrence list in the event editor
    // is searched by this same text.
    QCOMPARE(OccurrenceDescription(QStringLiteral("HALL"), QDate(2025, 3, 1), QString()),
             QStringLiteral("HALL: 03/01/2025"));
    QCOMPARE(OccurrenceDescription(QStringLiteral("HALL"), QDate(2025, 3, 1),
                                   QStringLiteral("bring flyers")),
             QStringLiteral("HALL: 03/01/2025 (bring flyers)"));
    // The ~ marks where the title breaks into lines; in the editor's attendance view the breaks
    // appear as real line ends. The flag adds the time as a last line.
    QCOMPARE(AttendanceColumnTitle(QDateTime(QDate(2026, 1, 5), QTime(19, 5)), true),
             QStringLiteral("Jan~5~'26~7:05 PM"));
    // Without the time the title still ends in ~, so the part before the time is the same in both
    // forms.
    QCOMPARE(AttendanceColumnTitle(QDateTime(QDate(2026, 1, 5), QTime()), false),
             QStringLiteral("Jan~5~'26~"));
}

// No window is opened by these tests, so they run without a GUI application.
QTEST_GUILESS_MAIN(OrgOrgbDbTest)
#include "tst_org_orgb_db.moc"
