// Stewards, representatives and the gift catalogue on a real database: months owed and the month
// chooser's range, the exception rows a choice leaves, the paid-to dates moved in bulk, active
// stewards on a date at its boundaries, adding a steward, jurisdiction assignment, and the amount
// left of a gift size and colour as the list query computes it.

#include "organisation/core/KrqRepresentativeRules.h"
#include "organisation/core/PcfGiftCatalogue.h"
#include "organisation/core/StewardReimbursement.h"
#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>

using namespace organisation;
using testsupport::TestDatabase;

namespace tst_org_stew_db {

QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

} // namespace tst_org_stew_db

using tst_org_stew_db::d;

// Qt Test runs initTestCase once, then init ahead of each test and of each row of a _data table,
// so the slots share one database and one attachment but start with empty steward and jurisdiction
// tables. Employers, members and gifts outlive a test, so a test that changes them clears or
// restores them itself. Some slots only check calculation functions and never query; the others
// set up rows with exec, call a store, and read the result back through value.
class OrgStewDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void monthsOwed_data();
    void monthsOwed();
    void chooserMonths_data();
    void chooserMonths();
    void exceptionTextAndPlan();
    void chooserRoundTrip();
    void updatePaidToDates();
    void activeStewardsOnDate_data();
    void activeStewardsOnDate();
    void addSteward();
    void assignJurisdictions();
    void jurisdictionLists();
    void representativeNames_data();
    void representativeNames();
    void giftAmountLeft_data();
    void giftAmountLeft();
    void giftInactiveRowsAndImages();
    void sizeActivityFlagsAgree();

private:
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    QString value(const QString &sql, const std::vector<fb::Value> &params = {});
    // Declared before the attachment on purpose: members are destroyed in reverse order, so m_a
    // goes first and the database it is attached to goes after it.
    std::unique_ptr<TestDatabase> m_db;
    fb::Attachment m_a;
};

// Each statement runs in its own transaction and is committed at once, so the stores, which are
// given only the attachment, find the rows when they read.
void OrgStewDbTest::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_a);
    m_a.execute(t, sql, params);
    t.commit();
}

// Trimming drops the blanks that pad fixed-width columns, so expected texts can be written without
// them. The transaction is not committed because it is only used for reading.
QString OrgStewDbTest::value(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_a);
    return m_a.queryValue(t, sql, params).toString().trimmed();
}

void OrgStewDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_a = m_db->attach();
    // The division code matters later: the list for division 2 is taken from the employers of
    // division 4, and ACME is the active one there.
    exec(QStringLiteral("insert into EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE, "
                        "INACTIVE_RECORD) values ('ACME', 'Acme Shipping', '4', 'F')"));
    // Keys 11 to 15 get names that differ by key, such as LAST11 and Last11, so a result shows
    // whose row it came from and sorting by name gives the same order as sorting by key. Only 11
    // has an employer, which gives the employer lookup one member with a name to find and others
    // without.
    for (int id : {11, 12, 13, 14, 15})
        exec(QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, "
                            "LAST_NAME_MIXED, FIRST_NAME_MIXED, EMPLOYER_CODE) values (?, ?, "
                            "'ANN', ?, 'Ann', ?)"),
             {id, QStringLiteral("LAST%1").arg(id), QStringLiteral("Last%1").arg(id),
              id == 11 ? fb::Value(QStringLiteral("ACME")) : fb::Value()});
}

// Tests rely on these tables being empty: several of them count or list rows without a where
// clause. The gift tables are not cleared here, so the gift tests do that themselves.
void OrgStewDbTest::init()
{
    for (const char *sql : {"delete from STEWARD_EXCEPTION", "delete from STEWARD",
                            "delete from VEKRQ_JURISDICTION", "delete from VEKRQ_REPRESENTATIVE"})
        exec(QLatin1String(sql));
}

// Months owed is the difference between calendar months, with the day ignored: paid to 31 January
// and an end of 1 March gives 3 - 1 = 2. The rows also cover what overrides that difference: an
// inactive steward, a termination date, exception rows and an empty paid-to date.
void OrgStewDbTest::monthsOwed_data()
{
    QTest::addColumn<QDate>("paidTo");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QDate>("target");
    QTest::addColumn<QDate>("termination");
    QTest::addColumn<int>("exceptions");
    QTest::addColumn<int>("owed");
    QTest::newRow("January to March")
        << d(2026, 1, 31) << true << d(2026, 3, 1) << QDate() << 0 << 2;
    QTest::newRow("February to March")
        << d(2026, 2, 28) << true << d(2026, 3, 15) << QDate() << 0 << 1;
    // The earlier of the two dates ends the count: termination in February gives 2 - 1 = 1, where
    // the April target alone would give 3.
    QTest::newRow("terminated in February, target April")
        << d(2026, 1, 31) << true << d(2026, 4, 1) << d(2026, 2, 10) << 0 << 1;
    QTest::newRow("termination after the target")
        << d(2026, 1, 31) << true << d(2026, 3, 1) << d(2026, 6, 1) << 0 << 2;
    // 30 December 1899 stands for no termination. Taken as a real date it would be the earlier one
    // and push the result far below zero.
    QTest::newRow("old empty termination date")
        << d(2026, 1, 31) << true << d(2026, 3, 1) << d(1899, 12, 30) << 0 << 2;
    QTest::newRow("inactive") << d(2026, 1, 31) << false << d(2026, 3, 1) << QDate() << 0 << 0;
    // The number of exceptions is used even for an inactive steward, who would otherwise be owed
    // 0.
    QTest::newRow("inactive with exceptions")
        << d(2026, 1, 31) << false << d(2026, 3, 1) << QDate() << 1 << 1;
    // January to June would be 5 months, but the two exception rows replace that figure and are
    // not added to it.
    QTest::newRow("exceptions win") << d(2026, 1, 31) << true << d(2026, 6, 1) << QDate() << 2 << 2;
    QTest::newRow("no paid-to date") << QDate() << true << d(2026, 3, 1) << QDate() << 0 << 0;
    // A steward paid beyond the end date gets a negative number, 3 - 5 = -2; the result is not cut
    // off at zero.
    QTest::newRow("reimbursed ahead")
        << d(2026, 5, 31) << true << d(2026, 3, 1) << QDate() << 0 << -2;
    // The year has to count as twelve months: 12 + 2 - 11 = 3. Comparing month numbers alone would
    // give -9.
    QTest::newRow("across the year")
        << d(2025, 11, 30) << true << d(2026, 2, 1) << QDate() << 0 << 3;
}

// Target and termination are first reduced to a single end date by StewardEndDate, so every row
// checks that choice together with the count built on it.
void OrgStewDbTest::monthsOwed()
{
    QFETCH(QDate, paidTo);
    QFETCH(bool, active);
    QFETCH(QDate, target);
    QFETCH(QDate, termination);
    QFETCH(int, exceptions);
    QFETCH(int, owed);
    QCOMPARE(StewardMonthsOwed(paidTo, active, StewardEndDate(target, termination), exceptions),
             owed);
}

// The expected dates are month ends later than the paid-to date and no later than the end date,
// which itself counts when it is a month end.
void OrgStewDbTest::chooserMonths_data()
{
    QTest::addColumn<QDate>("paidTo");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QList<QDate>>("months");
    QTest::newRow("January to March")
        << d(2026, 1, 31) << true << d(2026, 3, 31) << QList<QDate>{d(2026, 2, 28), d(2026, 3, 31)};
    // One month owed leaves nothing to choose between: the chooser refuses.
    QTest::newRow("February to March")
        << d(2026, 2, 28) << true << d(2026, 3, 31) << QList<QDate>{};
    QTest::newRow("inactive") << d(2026, 1, 31) << false << d(2026, 3, 31) << QList<QDate>{};
    // March is left out because its last day, the 31st, falls after the end date of 10 March, so
    // only January and February can be chosen.
    QTest::newRow("terminated mid-month") << d(2025, 12, 31) << true << d(2026, 3, 10)
                                          << QList<QDate>{d(2026, 1, 31), d(2026, 2, 28)};
    // The month end has to come from the calendar: February 2028 ends on the 29th.
    QTest::newRow("leap February")
        << d(2028, 1, 31) << true << d(2028, 3, 31) << QList<QDate>{d(2028, 2, 29), d(2028, 3, 31)};
}

void OrgStewDbTest::chooserMonths()
{
    QFETCH(QDate, paidTo);
    QFETCH(bool, active);
    QFETCH(QDate, end);
    QFETCH(QList<QDate>, months);
    QCOMPARE(StewardChooserMonths(paidTo, active, end), months);
}

// A plan is the difference between the ticks and the exception rows already stored. The flags
// match the months by position, and the last argument holds the stored months.
void OrgStewDbTest::exceptionTextAndPlan()
{
    QCOMPARE(StewardExceptionMonthsText({d(2026, 2, 28), d(2026, 3, 31)}),
             QStringLiteral("Feb 2026, Mar 2026"));
    QCOMPARE(StewardExceptionMonthsText({}), QString());
    const QList<QDate> months{d(2026, 2, 28), d(2026, 3, 31), d(2026, 4, 30)};
    // All months ticked and nothing stored is the normal state with no exceptions, so there is
    // nothing to write.
    StewardExceptionPlan plan = PlanStewardExceptions(months, {true, true, true}, {});
    QVERIFY(!plan.changes());
    // With everything ticked again, the stored row has no more use and the whole range is cleared
    // instead of listing single months to remove.
    plan = PlanStewardExceptions(months, {true, true, true}, {d(2026, 3, 31)});
    QVERIFY(plan.ClearRange);
    // February is ticked but not stored, so it is inserted; March is stored but no longer ticked,
    // so it is removed; April is both, so it appears in neither list.
    plan = PlanStewardExceptions(months, {true, false, true}, {d(2026, 3, 31), d(2026, 4, 30)});
    QCOMPARE(plan.Insert, QList<QDate>{d(2026, 2, 28)});
    QCOMPARE(plan.Remove, QList<QDate>{d(2026, 3, 31)});
    QVERIFY(!plan.ClearRange);
}

// Runs the chooser's cycle against the database: read the stored months, plan, apply, read again.
// The list must be read again after each change, because the next plan is worked out against it.
void OrgStewDbTest::chooserRoundTrip()
{
    StewardStore store(m_a);
    exec(QStringLiteral("insert into STEWARD (MEMBER_TABLE_ID, ACTIVE_STEWARD, PAID_TO_DATE) "
                        "values (11, 'T', '2026-01-31')"));
    // A row outside the range (already reimbursed) is never touched.
    exec(QStringLiteral("insert into STEWARD_EXCEPTION values (11, '2026-01-31')"));
    const QDate paidTo = d(2026, 1, 31), end = d(2026, 3, 31);
    const QList<QDate> months = StewardChooserMonths(paidTo, true, end);
    QCOMPARE(months.size(), 2);

    // March unticked: February alone is to be paid.
    QList<QDate> existing = store.ExceptionMonths(11, paidTo, end);
    // The January row is dated exactly on the paid-to date and is not returned, so the range
    // starts after that date. The end date belongs to it, as the March row further down shows.
    QVERIFY(existing.isEmpty());
    store.ApplyExceptions(11, paidTo, end, PlanStewardExceptions(months, {true, false}, existing));
    existing = store.ExceptionMonths(11, paidTo, end);
    QCOMPARE(existing, QList<QDate>{d(2026, 2, 28)});
    // Two months lie between the dates, but the single exception row brings the amount owed down
    // to 1.
    QCOMPARE(StewardMonthsOwed(paidTo, true, end, int(existing.size())), 1);
    QCOMPARE(StewardExceptionMonthsText(existing), QStringLiteral("Feb 2026"));
    // This list is not limited to the range, so it holds the old January row as well as February.
    QCOMPARE(store.AllExceptionMonths().value(11).size(), 2);

    // Swapped: March instead of February.
    store.ApplyExceptions(11, paidTo, end, PlanStewardExceptions(months, {false, true}, existing));
    existing = store.ExceptionMonths(11, paidTo, end);
    QCOMPARE(existing, QList<QDate>{d(2026, 3, 31)});

    // Everything ticked again: no exceptions needed in the range.
    store.ApplyExceptions(11, paidTo, end, PlanStewardExceptions(months, {true, true}, existing));
    QVERIFY(store.ExceptionMonths(11, paidTo, end).isEmpty());
    // The row left over is the January one, which shows that clearing the range stops short of the
    // paid-to date.
    QCOMPARE(value(QStringLiteral("select count(*) from STEWARD_EXCEPTION")), QStringLiteral("1"));
}

// Four stewards cover the conditions for moving the date: 11 is active and behind, 12 is already
// past the new date, 13 is inactive, and 14 is exactly on it.
void OrgStewDbTest::updatePaidToDates()
{
    exec(QStringLiteral("insert into STEWARD (MEMBER_TABLE_ID, ACTIVE_STEWARD, PAID_TO_DATE) "
                        "values (11, 'T', '2026-01-31')"));
    exec(QStringLiteral("insert into STEWARD (MEMBER_TABLE_ID, ACTIVE_STEWARD, PAID_TO_DATE) "
                        "values (12, 'T', '2026-03-31')"));
    exec(QStringLiteral("insert into STEWARD (MEMBER_TABLE_ID, ACTIVE_STEWARD, PAID_TO_DATE) "
                        "values (13, 'F', '2025-12-31')"));
    exec(QStringLiteral("insert into STEWARD (MEMBER_TABLE_ID, ACTIVE_STEWARD, PAID_TO_DATE) "
                        "values (14, 'T', '2026-02-28')"));
    StewardStore store(m_a);
    // Only 11 is changed. The count of 1 also shows that 14, whose date is already right, is not
    // counted as updated, and that 12 is not moved back from March.
    QCOMPARE(store.UpdatePaidToDates(d(2026, 2, 28)), 1);
    // The cast leaves out any time of day, so the text can be compared as a plain year-month-day
    // date.
    const QString sql =
        QStringLiteral("select cast(PAID_TO_DATE as date) from STEWARD where MEMBER_TABLE_ID = ?");
    QCOMPARE(value(sql, {11}), QStringLiteral("2026-02-28"));
    QCOMPARE(value(sql, {12}), QStringLiteral("2026-03-31"));
    QCOMPARE(value(sql, {13}), QStringLiteral("2025-12-31"));
    QCOMPARE(value(sql, {14}), QStringLiteral("2026-02-28"));
    // The question names the month and year, not the day.
    QVERIFY(steward_messages::UpdatePaidToQuestion(d(2026, 2, 28))
                .contains(QStringLiteral("to be February 2026 if")));
}

// Both ends are inclusive: 11 appears from the first day of service and 12 still appears on the
// last one.
void OrgStewDbTest::activeStewardsOnDate_data()
{
    QTest::addColumn<QDate>("asOf");
    QTest::addColumn<QList<int>>("members");
    // 11: from 1 Feb 2026, no end; 12: until 31 Mar 2026; 13: inactive; 14: old empty dates.
    QTest::newRow("day before 11 starts") << d(2026, 1, 31) << QList<int>{12, 14};
    QTest::newRow("11's first day") << d(2026, 2, 1) << QList<int>{11, 12, 14};
    QTest::newRow("12's last day") << d(2026, 3, 31) << QList<int>{11, 12, 14};
    QTest::newRow("day after 12 ends") << d(2026, 4, 1) << QList<int>{11, 14};
}

void OrgStewDbTest::activeStewardsOnDate()
{
    QFETCH(QDate, asOf);
    QFETCH(QList<int>, members);
    // The time of day is the point of this row. Compared as a timestamp, 09:30 on 1 February is
    // later than midnight of that day, and 11 would be missing on the first day.
    exec(QStringLiteral("insert into STEWARD (MEMBER_TABLE_ID, ACTIVE_STEWARD, EFFECTIVE_DATE) "
                        "values (11, 'T', '2026-02-01 09:30')"));
    exec(QStringLiteral("insert into STEWARD (MEMBER_TABLE_ID, ACTIVE_STEWARD, EFFECTIVE_DATE, "
                        "TERMINATION_DATE) values (12, 'T', '2020-01-01', '2026-03-31 17:00')"));
    // Has no dates at all, so the inactive flag alone must keep this member out.
    exec(QStringLiteral("insert into STEWARD (MEMBER_TABLE_ID, ACTIVE_STEWARD) values (13, 'F')"));
    // Both dates hold the old empty value. If the termination were taken literally, 14 would have
    // left in 1899 and would be missing from every expected list.
    exec(QStringLiteral("insert into STEWARD (MEMBER_TABLE_ID, ACTIVE_STEWARD, EFFECTIVE_DATE, "
                        "TERMINATION_DATE) values (14, 'T', '1899-12-30', '1899-12-30')"));
    StewardStore store(m_a);
    const std::vector<int> keys = store.ActiveStewards(asOf);
    // Order is compared as well as content, so a change in how the store sorts its keys shows up
    // here.
    QCOMPARE(QList<int>(keys.begin(), keys.end()), members);

    // The date stays a named parameter while the member key is written into the text. The
    // comparison is exact, so a change in spacing or in the sort columns fails too.
    const StewardLetterQuery one = StewardLetterSQL(asOf, 11);
    QCOMPARE(one.SQL, QStringLiteral("SELECT * FROM GET_ACTIVE_STEWARDS (:AS_OF) WHERE "
                                     "MEMBER_TABLE_ID = 11 ORDER BY LAST_NAME, FIRST_NAME, "
                                     "MIDDLE_INIT"));
}

// Covers the employer lookup with and without an employer, and the values a new steward starts
// with.
void OrgStewDbTest::addSteward()
{
    StewardStore store(m_a);
    QCOMPARE(store.EmployerName(11), std::optional<QString>(QStringLiteral("Acme Shipping")));
    QCOMPARE(store.EmployerName(12), std::nullopt);
    QVERIFY(!store.IsSteward(11));
    // Adding on 14 March sets the paid-to date to the last day of the month before, 28 February,
    // and the effective date to the day itself. March is therefore the first month owed: 3 - 2 =
    // 1.
    store.AddSteward(11, QDateTime(d(2026, 3, 14), QTime(10, 0)));
    QVERIFY(store.IsSteward(11));
    QCOMPARE(value(QStringLiteral("select ACTIVE_STEWARD || ' ' || cast(PAID_TO_DATE as date) "
                                  "|| ' ' || cast(EFFECTIVE_DATE as date) from STEWARD")),
             QStringLiteral("T 2026-02-28 2026-03-14"));
}

// First the mapping from division to kind of jurisdiction, then the rows the assignments leave.
// Assigning a jurisdiction that already has a row replaces its member instead of adding a second
// row.
void OrgStewDbTest::assignJurisdictions()
{
    QCOMPARE(int(JurisdictionListFor(QStringLiteral("1")).Kind), int(JurisdictionKind::States));
    // The parameter is the division whose employers are listed, and it need not be the division
    // asked about: 2 lists those of 4, while 6 lists its own.
    const JurisdictionList two = JurisdictionListFor(QStringLiteral("2"));
    QCOMPARE(int(two.Kind), int(JurisdictionKind::Employers));
    QCOMPARE(two.Parameter, QStringLiteral("4"));
    QCOMPARE(JurisdictionListFor(QStringLiteral("6")).Parameter, QStringLiteral("6"));
    QCOMPARE(int(JurisdictionListFor(QStringLiteral("4")).Kind),
             int(JurisdictionKind::DivisionWide));
    QCOMPARE(int(JurisdictionListFor(QStringLiteral("8")).Kind), int(JurisdictionKind::None));

    RepresentativeStore store(m_a);
    store.AddRepresentative(11, QStringLiteral("4"));
    store.AddRepresentative(12, QStringLiteral("4"));
    // A member can be a representative only once, even when the second request is for a different
    // division.
    QVERIFY_THROWS_EXCEPTION(Exception, store.AddRepresentative(11, QStringLiteral("1")));
    // Division-wide: the first assignment makes the "NONE" row, the second replaces its member.
    store.Assign(QStringLiteral("4"), JurisdictionKind::DivisionWide, QString(), 11);
    store.Assign(QStringLiteral("4"), JurisdictionKind::DivisionWide, QString(), 12);
    // list() joins all rows into one text, so a second row left by the repeated assignment would
    // show up beside NONE:12.
    QCOMPARE(value(QStringLiteral("select list(JURISDICTION_CODE || ':' || MEMBER_TABLE_ID) from "
                                  "VEKRQ_JURISDICTION")),
             QStringLiteral("NONE:12"));
    store.Assign(QStringLiteral("1"), JurisdictionKind::States, QStringLiteral("TX"), 11);
    // Joining with null gives null in SQL, so the empty text shows that a state assignment leaves
    // the employer code null. The next query confirms that the row exists and has its state.
    QCOMPARE(value(QStringLiteral("select STATE_CODE || EMPLOYER_CODE from VEKRQ_JURISDICTION "
                                  "where JURISDICTION_CODE = 'TX'")),
             QString());
    QCOMPARE(value(QStringLiteral("select STATE_CODE || ':' || DIVISION_CODE from "
                                  "VEKRQ_JURISDICTION where JURISDICTION_CODE = 'TX'")),
             QStringLiteral("TX:1"));
    // Same employer assigned twice, to 12 and then to 11: the row keeps its code and takes the
    // later member.
    store.Assign(QStringLiteral("2"), JurisdictionKind::Employers, QStringLiteral("ACME"), 12);
    store.Assign(QStringLiteral("2"), JurisdictionKind::Employers, QStringLiteral("ACME"), 11);
    QCOMPARE(value(QStringLiteral("select EMPLOYER_CODE || ':' || MEMBER_TABLE_ID from "
                                  "VEKRQ_JURISDICTION where DIVISION_CODE = '2'")),
             QStringLiteral("ACME:11"));
    store.ChangeRepresentativeMember(12, 13);
    // The inner select does the sorting, because list() promises no order of its own.
    QCOMPARE(value(QStringLiteral("select list(MEMBER_TABLE_ID) from (select MEMBER_TABLE_ID "
                                  "from VEKRQ_REPRESENTATIVE order by 1)")),
             QStringLiteral("11,13"));
}

// Checks which jurisdictions a division is offered and who is shown against each, including those
// nobody holds yet.
void OrgStewDbTest::jurisdictionLists()
{
    // Two employers that division 2 must not show: OLD belongs to division 4 but is inactive, and
    // BAY is filed under division 2 itself, whose own employers are not the ones listed.
    exec(QStringLiteral("insert into EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE, "
                        "INACTIVE_RECORD) values ('OLD', 'Old Lines', '4', 'T')"));
    exec(QStringLiteral("insert into EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE) "
                        "values ('BAY', 'Bay Tugs', '2')"));
    // Members of division 1: active in TX and LA, retired in LA, deceased in MS, one without a
    // state; a member of division 2 in FL.
    const char *members[][3] = {{"TX", "A", "1"}, {"LA", "A", "1"}, {"LA", "R", "1"},
                                {"MS", "D", "1"}, {"", "A", "1"},   {"FL", "A", "2"}};
    // Keys from 40 up stay clear of the shared members 11 to 15, so the cleanup at the end can
    // remove these rows by range.
    int id = 40;
    for (const auto &m : members)
        exec(QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, STATE, MEMBER_STATUS_CODE, "
                            "MEMBER_DIVISION_CODE) values (?, ?, ?, ?)"),
             {id++, QString::fromLatin1(m[0]), QString::fromLatin1(m[1]),
              QString::fromLatin1(m[2])});
    // Gives 11 a nickname and middle initial, so the expected texts show that both reach the list
    // from the database.
    exec(QStringLiteral(
        "update MEMBER set NICKNAME = 'Annie', MI = 'Q' where MEMBER_TABLE_ID = 11"));
    RepresentativeStore store(m_a);
    // Another division's row with the same state code is not division 1's assignment.
    store.Assign(QStringLiteral("7"), JurisdictionKind::States, QStringLiteral("LA"), 12);
    store.Assign(QStringLiteral("1"), JurisdictionKind::States, QStringLiteral("TX"), 11);
    // Puts a whole list into one text, code/description/holder with bars between rows, so one
    // comparison covers content, order and number of rows.
    auto text = [&](const QString &division) {
        QStringList out;
        for (const JurisdictionRow &row : store.Jurisdictions(division))
            out << row.Code + QLatin1Char('/') + row.Description + QLatin1Char('/') +
                       JurisdictionCalcAssigned(row.Representative);
        return out.join(QLatin1Char('|'));
    };
    // LA appears once although two members live there, and the retired one does not rule it out.
    // MS has only a deceased member, the blank state is skipped, and FL belongs to division 2.
    QCOMPARE(text(QStringLiteral("1")), QStringLiteral("LA/LA/Not Assigned|TX/TX/Last11, Annie Q"));
    // Division 2 lists the active employers of division 4.
    QCOMPARE(text(QStringLiteral("2")), QStringLiteral("ACME/Acme Shipping/Not Assigned"));
    store.Assign(QStringLiteral("2"), JurisdictionKind::Employers, QStringLiteral("ACME"), 12);
    // The blank at the end belongs to the expected text: it stands before the middle initial, and
    // 12 has none.
    QCOMPARE(text(QStringLiteral("2")), QStringLiteral("ACME/Acme Shipping/Last12, Ann "));
    // A division-wide jurisdiction has no list of candidates to draw on, so nothing is shown until
    // an assignment creates its row.
    QCOMPARE(text(QStringLiteral("4")), QString());
    store.Assign(QStringLiteral("4"), JurisdictionKind::DivisionWide, QString(), 11);
    QCOMPARE(text(QStringLiteral("4")), QStringLiteral("NONE/NONE/Last11, Annie Q"));
    QCOMPARE(text(QStringLiteral("9")), QString());
    // init leaves members and employers alone, so what this test added or changed there is undone
    // here.
    exec(QStringLiteral("delete from MEMBER where MEMBER_TABLE_ID >= 40"));
    exec(QStringLiteral("delete from EMPLOYER where EMPLOYER_CODE in ('OLD', 'BAY')"));
    exec(QStringLiteral("update MEMBER set NICKNAME = null, MI = null where MEMBER_TABLE_ID = 11"));
}

// Two formats of the same name. A nickname replaces the first name unless it is only blanks.
// Without a middle initial the first format closes the gap, while the second keeps its trailing
// blank.
void OrgStewDbTest::representativeNames_data()
{
    QTest::addColumn<int>("member");
    QTest::addColumn<QString>("mi");
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("calcName");
    QTest::addColumn<QString>("assigned");
    QTest::newRow("plain") << 5 << "Q"
                           << ""
                           << "Ann Q Last"
                           << "Last, Ann Q";
    QTest::newRow("no middle initial") << 5 << ""
                                       << ""
                                       << "Ann Last"
                                       << "Last, Ann ";
    QTest::newRow("nickname") << 5 << "Q"
                              << "Annie"
                              << "Annie Q Last"
                              << "Last, Annie Q";
    QTest::newRow("blank nickname") << 5 << ""
                                    << "  "
                                    << "Ann Last"
                                    << "Last, Ann ";
    // Key 0 means that nobody is assigned, and both formats then give the same text.
    QTest::newRow("nobody") << 0 << ""
                            << ""
                            << "Not Assigned"
                            << "Not Assigned";
}

void OrgStewDbTest::representativeNames()
{
    QFETCH(int, member);
    QFETCH(QString, mi);
    QFETCH(QString, nickname);
    QFETCH(QString, calcName);
    QFETCH(QString, assigned);
    // Last and first name are filled in for the key 0 row too, so the key alone must lead to "Not
    // Assigned".
    const RepresentativeName name{member, QStringLiteral("Last"), QStringLiteral("Ann"), mi,
                                  nickname};
    QCOMPARE(RepresentativeCalcName(name), calcName);
    QCOMPARE(JurisdictionCalcAssigned(name), assigned);
}

// The amount left is the counted quantity less the receipts dated after the count: 10 - 3 = 7.
// Without a count date no receipt is deducted and the quantity stays 10. The column is a QVariant
// so that a row can carry a null date.
void OrgStewDbTest::giftAmountLeft_data()
{
    QTest::addColumn<QVariant>("inventoryDate");
    QTest::addColumn<int>("left");
    QTest::newRow("counted 1 March") << QVariant(QDateTime(d(2026, 3, 1), QTime())) << 7;
    QTest::newRow("never counted") << QVariant() << 10;
}

void OrgStewDbTest::giftAmountLeft()
{
    QFETCH(QVariant, inventoryDate);
    QFETCH(int, left);
    // Runs again for each data row, since the gift tables keep their contents between tests.
    // Receipts go before the gift because they refer to one of its sizes.
    exec(QStringLiteral("delete from PCF_RECEIPT"));
    exec(QStringLiteral("delete from PCF_GIFT"));
    exec(QStringLiteral("insert into PCF_GIFT (PCF_GIFT_TABLE_ID, GIFT_NAME) values (1, 'Mug')"));
    exec(QStringLiteral("insert into PCF_GIFT_SIZE_COLOR (PCF_GIFT_SIZE_COLOR_TABLE_ID, "
                        "PCF_GIFT_TABLE_ID, INVENTORY_QUANTITY, INVENTORY_DATE) values (10, 1, "
                        "10, ?)"),
         {inventoryDate.isNull() ? fb::Value() : fb::Value(inventoryDate.toDateTime())});
    // Receipts take the keys 100 to 105. The one at 10:00 on 1 March counts as after the count,
    // because the count date has no time and so means midnight of that day.
    int key = 100;
    // Three after the count, two before it, one without a date.
    const QList<QVariant> dates{
        QDateTime(d(2026, 3, 2), QTime()),      QDateTime(d(2026, 4, 1), QTime()),
        QDateTime(d(2026, 3, 1), QTime(10, 0)), QDateTime(d(2026, 2, 27), QTime()),
        QDateTime(d(2026, 1, 5), QTime()),      QVariant()};
    for (const QVariant &date : dates)
        exec(QStringLiteral("insert into PCF_RECEIPT (PCF_RECEIPT_TABLE_ID, MEMBER_TABLE_ID, "
                            "RECEIPT_DATE, PCF_GIFT_SIZE_COLOR_TABLE_ID) values (?, 11, ?, 10)"),
             {key++, date.isNull() ? fb::Value() : fb::Value(date.toDateTime())});
    // The 10 here is the key of the size and colour row, not the quantity. The default of -99
    // matches neither expected value, so an absent entry fails the comparison.
    QCOMPARE(GiftAmountsLeft(m_a, 1).value(10, -99), left);
    QVERIFY(GiftAmountsLeft(m_a, 2).isEmpty());
}

void OrgStewDbTest::giftInactiveRowsAndImages()
{
    exec(QStringLiteral("delete from PCF_GIFT"));
    exec(QStringLiteral("insert into PCF_GIFT (PCF_GIFT_TABLE_ID, GIFT_NAME, INACTIVE_GIFT) "
                        "values (1, 'Mug', 'F')"));
    exec(QStringLiteral("insert into PCF_GIFT (PCF_GIFT_TABLE_ID, GIFT_NAME, INACTIVE_GIFT) "
                        "values (2, 'Cap', 'T')"));
    // The list query names its parameter while the value is bound by position, so the name is
    // swapped for a question mark. One value is supplied, so a second use of the name in the query
    // would need a second value here.
    auto names = [this](const QString &show) {
        fb::Transaction t(m_a);
        fb::Statement q(
            m_a, t,
            QString(SGiftListSQL).replace(QStringLiteral(":SHOW_INACTIVE"), QStringLiteral("?")));
        q.setValues({show});
        fb::ResultSet r = q.openCursor();
        QStringList list;
        while (r.fetchNext())
            list << r.asString(1).trimmed();
        return list;
    };
    // F hides inactive gifts; T adds them to the active ones instead of showing them alone. Cap
    // comes first although it was inserted second, so the order is by name.
    QCOMPARE(names(QStringLiteral("F")), QStringList{QStringLiteral("Mug")});
    QCOMPARE(names(QStringLiteral("T")),
             (QStringList{QStringLiteral("Cap"), QStringLiteral("Mug")}));

    GiftImageStore images(m_a);
    // The length is given explicitly because the data contains a zero byte, at which a plain
    // string conversion would stop.
    const QByteArray bitmap("BM\x00\x01\x02", 5);
    // Only the file name is kept from the path: the column read back below holds mug.png without
    // its folders.
    images.Store(1, GiftImage::Large, bitmap, QStringLiteral("/tmp/pictures/mug.png"));
    QCOMPARE(images.Bitmap(1, GiftImage::Large), bitmap);
    QCOMPARE(value(QStringLiteral("select LARGE_IMAGE from PCF_GIFT where PCF_GIFT_TABLE_ID = 1")),
             QStringLiteral("mug.png"));
    // Large and small images are kept apart, so storing one leaves the other empty.
    QVERIFY(images.Bitmap(1, GiftImage::Small).isEmpty());
    images.Clear(1, GiftImage::Large);
    QVERIFY(images.Bitmap(1, GiftImage::Large).isEmpty());
    // The replacement dash tells a null name from an empty one: clearing must set the column to
    // null along with the image.
    QCOMPARE(value(QStringLiteral("select coalesce(LARGE_IMAGE, '-') from PCF_GIFT where "
                                  "PCF_GIFT_TABLE_ID = 1")),
             QStringLiteral("-"));
}

// The receipt's gift chooser reads IS_ACTIVE and the catalogue writes INACTIVE_RECORD: whichever
// is written, the other follows.
void OrgStewDbTest::sizeActivityFlagsAgree()
{
    exec(QStringLiteral("delete from PCF_GIFT"));
    exec(QStringLiteral("insert into PCF_GIFT (PCF_GIFT_TABLE_ID, GIFT_NAME) values (1, 'Mug')"));
    // Writes only the inactive flag, while the second row writes neither flag and must come out as
    // active.
    exec(QStringLiteral(
        "insert into PCF_GIFT_SIZE_COLOR (PCF_GIFT_SIZE_COLOR_TABLE_ID, "
        "PCF_GIFT_TABLE_ID, PCF_GIFT_SIZE, INACTIVE_RECORD) values (1, 1, 'S', 'T')"));
    exec(QStringLiteral("insert into PCF_GIFT_SIZE_COLOR (PCF_GIFT_SIZE_COLOR_TABLE_ID, "
                        "PCF_GIFT_TABLE_ID, PCF_GIFT_SIZE) values (2, 1, 'M')"));
    // Two letters, the inactive flag first and the active flag second, so TF is an inactive size
    // and FT an active one. A null in either column would make the whole text empty and fail.
    const auto flags = [this](int id) {
        return value(QStringLiteral("select INACTIVE_RECORD || IS_ACTIVE from PCF_GIFT_SIZE_COLOR "
                                    "where PCF_GIFT_SIZE_COLOR_TABLE_ID = ?"),
                     {id});
    };
    QCOMPARE(flags(1), QStringLiteral("TF"));
    QCOMPARE(flags(2), QStringLiteral("FT"));
    // One row is changed through each column, to cover both directions. The updates are plain SQL
    // with no store involved, so it is the database itself that keeps the flags opposite.
    exec(QStringLiteral("update PCF_GIFT_SIZE_COLOR set INACTIVE_RECORD = 'T' where "
                        "PCF_GIFT_SIZE_COLOR_TABLE_ID = 2"));
    QCOMPARE(flags(2), QStringLiteral("TF"));
    exec(QStringLiteral("update PCF_GIFT_SIZE_COLOR set IS_ACTIVE = 'T' where "
                        "PCF_GIFT_SIZE_COLOR_TABLE_ID = 1"));
    QCOMPARE(flags(1), QStringLiteral("FT"));
}

// Starts the tests with a core application and no GUI. The moc output is included below because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(OrgStewDbTest)
#include "tst_org_stew_db.moc"
