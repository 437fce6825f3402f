// The rules of registration, job requests, dispatch, port relief and the vessel look-up on an
// embedded database: expiry dates, the OK checks of the registration and dispatch dialogs, the
// rating level against the licence, the company job-order rule, the LOA mapping, the watches of
// a port relief request with the database's rule that takes them, and the vessel filter.

#include "data/tests/FacadeTestSupport.h"
#include "dispatch/core/DispatchRules.h"
#include "dispatch/core/EmployerVesselRules.h"
#include "dispatch/core/JobRequestRules.h"
#include "dispatch/core/ProWatches.h"
#include "dispatch/core/RegistrationRules.h"
#include "framework/core/GenutilSql.h"
#include "platform/core/Exception.h"
#include "platform/fb/Transaction.h"

#include <QTest>

using namespace dispatch;
using testsupport::TestDatabase;

namespace tst_disp_jobs_db {

// Checks the dispatch rules by direct calls and against an embedded database, without any form.
// Table-driven tests feed a rule one case per row; rules that refuse by throwing are read through
// a helper that turns the exception into its text, where empty means accepted. The base rows are
// written once and not reset between tests, so each test that changes a job request keeps to a
// request of its own. Assignments are inserted with plain SQL, so a closed request or a refusal
// there comes from the database itself.
QVariant at(int y, int m, int d, int h = 0, int min = 0)
{
    // Without a time the value is midnight, so cases about the time of day have to name it.
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Returns the text of a thrown Exception, or an empty text when the work went through. An
// exception of another type is not caught and fails the test.
QString messageOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const Exception &E) {
        return E.Message();
    }
    return QString();
}

} // namespace tst_disp_jobs_db

using namespace tst_disp_jobs_db;

// The tests share one database and one connection for the whole run.
class DispJobsDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void expiry_data();
    void expiry();
    void registrationChecks_data();
    void registrationChecks();
    void reviewDates_data();
    void reviewDates();

    void ratingLevel_data();
    void ratingLevel();
    void companyRequestRule_data();
    void companyRequestRule();
    void dispatchChecks_data();
    void dispatchChecks();
    void loaJobOrder();

    void jobFilter_data();
    void jobFilter();
    void availabilityRules();
    void statusChangesAreGuarded();

    void watchChoices();
    void watchColumns_data();
    void watchColumns();
    void lastWatchClosesRequest();
    void fullRequestRefused();
    void twoTakersOfTheLastPosition();

    void vesselFilter_data();
    void vesselFilter();

private:
    // Writes straight to the test database, whereas value() below reads through the program's own
    // look-up on the main database, so it needs m_connection to be open.
    void exec(const QString &sql) { facadetest::run(*m_db, sql); }
    QString value(const QString &sql)
    {
        return Genutil::GetThisGenericSQLReturnValue(sql, Genutil::MainDatabaseName);
    }

    // Declared before the connection, which is therefore destroyed first, while the database still
    // exists.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_connection;
};

void DispJobsDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    // The rows are chosen for their edge cases: an employer code in lower case, a vessel with a
    // quote in its code, an inactive vessel, a rating without a level, and two ratings that share
    // level 3. Request 30 wants one watch in all and request 40 wants three.
    for (const char *sql : {
             "INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE, "
             "COMPANY_REQUEST_REQUIRED) VALUES ('ACME', 'Acme Marine', '1', 'T')",
             "INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE, "
             "COMPANY_REQUEST_REQUIRED) VALUES ('beta', 'Beta Lines', '1', 'F')",
             "INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, VESSEL_DESCRIPTION) VALUES "
             "('ACME', 'OCEAN STAR', 'Ocean Star')",
             "INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, VESSEL_DESCRIPTION) VALUES "
             "('ACME', 'O''NEIL', 'O''Neil')",
             "INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, VESSEL_DESCRIPTION) VALUES "
             "('beta', 'Beta Star', 'Beta Star')",
             "INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, VESSEL_DESCRIPTION, "
             "INACTIVE_VESSEL) VALUES ('beta', 'OLD STAR', 'Old Star', 'T')",
             "INSERT INTO OFFSHORE_RATINGS (LICENSE_TYPE, RATING_CODE, DISPATCH_LEVEL) VALUES "
             "('UL', 'AB', 3)",
             "INSERT INTO OFFSHORE_RATINGS (LICENSE_TYPE, RATING_CODE, DISPATCH_LEVEL) VALUES "
             "('UL', 'OS', 2)",
             "INSERT INTO OFFSHORE_RATINGS (LICENSE_TYPE, RATING_CODE, DISPATCH_LEVEL) VALUES "
             "('UL', 'BOSUN', 4)",
             "INSERT INTO OFFSHORE_RATINGS (LICENSE_TYPE, RATING_CODE, DISPATCH_LEVEL) VALUES "
             "('UL', 'AB3', 3)",
             "INSERT INTO OFFSHORE_RATINGS (LICENSE_TYPE, RATING_CODE) VALUES ('UL', 'CADET')",
             "INSERT INTO JOB_REQUEST (JOB_REQUEST_TABLE_ID, JOB_REQUEST_ID, EMPLOYER_CODE, "
             "REQUEST_STATUS_CODE, PRO_FLAG, FIRST_WATCH, SECOND_WATCH, DAY_WATCH) VALUES "
             "(30, 30, 'ACME', 'ACTIVE', 'T', 0, 0, 1)",
             "INSERT INTO JOB_REQUEST (JOB_REQUEST_TABLE_ID, JOB_REQUEST_ID, EMPLOYER_CODE, "
             "REQUEST_STATUS_CODE, PRO_FLAG, FIRST_WATCH, SECOND_WATCH, DAY_WATCH) VALUES "
             "(40, 40, 'ACME', 'ACTIVE', 'T', 1, 2, 0)",
         })
        exec(QString::fromLatin1(sql));
    m_connection = std::make_unique<facadetest::Connected>(*m_db);
}

// ---------------------------------------------------------------------------------------------
// Registration

void DispJobsDbTest::expiry_data()
{
    QTest::addColumn<QVariant>("registered");
    QTest::addColumn<QString>("book");
    QTest::addColumn<int>("months");
    QTest::addColumn<QVariant>("expected");
    // The same date that expiry() passes as the current expiry date, so getting it back means that
    // the rule left the date alone.
    const QVariant current = at(2025, 1, 1);
    QTest::newRow("no months keeps the date") << at(2025, 8, 31, 10, 30) << "OTB" << 0 << current;
    // 31 August plus six months would be 31 February, so the result falls back to the last day, 28
    // February 2026. The 10:30 is carried over.
    QTest::newRow("31 Aug + 6 ends February, time kept")
        << at(2025, 8, 31, 10, 30) << "CE" << 6 << at(2026, 2, 28, 10, 30);
    // The same step from 2023 ends in a leap year and gives the 29th.
    QTest::newRow("leap February") << at(2023, 8, 31, 9, 15) << "CE" << 6 << at(2024, 2, 29, 9, 15);
    QTest::newRow("empty registration date") << QVariant() << "CE" << 6 << current;
    // An empty book keeps the current date even though a registration date and six months are
    // given.
    QTest::newRow("no list") << at(2025, 8, 31) << "" << 6 << current;
}

void DispJobsDbTest::expiry()
{
    QFETCH(QVariant, registered);
    QFETCH(QString, book);
    QFETCH(int, months);
    QFETCH(QVariant, expected);
    // Both sides are compared as date-times, so a lost time of day would fail the test as well as
    // a wrong date.
    QCOMPARE(RegistrationExpiryDate(registered, book, months, at(2025, 1, 1)).toDateTime(),
             expected.toDateTime());
}

void DispJobsDbTest::registrationChecks_data()
{
    QTest::addColumn<QVariant>("discharge");
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("employer");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("latest");
    // Results travel as int, so the enum needs no registration with Qt's type system.
    QTest::addColumn<int>("expected");
    const QVariant day = at(2025, 5, 1);
    using C = TRegistrationCheck;
    // The missing discharge date is reported here although the other fields would pass for this
    // book.
    QTest::newRow("no discharge date") << QVariant() << "OTB"
                                       << ""
                                       << "A"
                                       << "" << int(C::LastDischargeMissing);
    QTest::newRow("CE active without employer") << day << "CE"
                                                << ""
                                                << "A"
                                                << "" << int(C::RegisteredEmployerMissing);
    QTest::newRow("CE inactive without employer") << day << "CE"
                                                  << ""
                                                  << "I"
                                                  << "" << int(C::Ok);
    QTest::newRow("CE active with employer") << day << "CE"
                                             << "ACME - Acme"
                                             << "A"
                                             << "" << int(C::Ok);
    // The order matters: OTB after a latest CE asks a question, while OTB after OTB and CE after
    // OTB pass without one.
    QTest::newRow("OTB after CE asks") << day << "OTB"
                                       << ""
                                       << "A"
                                       << "CE" << int(C::AskWaitingPeriod);
    QTest::newRow("OTB after OTB") << day << "OTB"
                                   << ""
                                   << "A"
                                   << "OTB" << int(C::Ok);
    QTest::newRow("CE after OTB") << day << "CE"
                                  << "X"
                                  << "A"
                                  << "OTB" << int(C::Ok);
}

void DispJobsDbTest::registrationChecks()
{
    QFETCH(QVariant, discharge);
    QFETCH(QString, book);
    QFETCH(QString, employer);
    QFETCH(QString, status);
    QFETCH(QString, latest);
    QFETCH(int, expected);
    // The result is one code for the whole set of fields, so each row states the single answer
    // expected for it.
    QCOMPARE(int(CheckRegistration(discharge, book, employer, status, latest)), expected);
}

void DispJobsDbTest::reviewDates_data()
{
    QTest::addColumn<QVariant>("start");
    QTest::addColumn<QVariant>("discharge");
    QTest::addColumn<QString>("message");
    // The start may fall on the discharge day itself; one day later, as in the next row, is
    // refused.
    QTest::newRow("equal dates pass") << at(2025, 3, 1) << at(2025, 3, 1) << "";
    QTest::newRow("discharge a day early")
        << at(2025, 3, 2) << at(2025, 3, 1) << registration_messages::SActualStartAfterDischarge;
    QTest::newRow("missing start")
        << QVariant() << at(2025, 3, 1) << registration_messages::SInvalidActualDates;
    // Day serials count from 30 December 1899, so 17 May 1927 is 9999, the last day below the
    // limit. It gives the same message as a missing date.
    QTest::newRow("before serial 10000")
        << at(1927, 5, 17) << at(2025, 3, 1) << registration_messages::SInvalidActualDates;
}

void DispJobsDbTest::reviewDates()
{
    QFETCH(QVariant, start);
    QFETCH(QVariant, discharge);
    QFETCH(QString, message);
    // The check returns nothing and refuses by throwing, so an empty message stands for accepted
    // dates.
    QCOMPARE(messageOf([&] { CheckReviewDates(start, discharge); }), message);
}

// ---------------------------------------------------------------------------------------------
// Dispatch

void DispJobsDbTest::ratingLevel_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("licensed");
    QTest::addColumn<QString>("message");
    // Levels are compared, not codes: AB3 and AB both have level 3.
    QTest::newRow("same level") << "AB3"
                                << "AB"
                                << "";
    // OS has level 2, below the licensed 3, and a lower level is allowed.
    QTest::newRow("lower level") << "OS"
                                 << "AB"
                                 << "";
    // BOSUN has level 4 against 3 for AB. The message takes the licensed rating first and the
    // chosen one second.
    QTest::newRow("higher level refused")
        << "BOSUN"
        << "AB" << RatingNotAllowedMessage(QStringLiteral("AB"), QStringLiteral("BOSUN"));
    // CADET has a row but no level; choosing the licensed rating itself is still accepted.
    QTest::newRow("licensed rating without a level") << "CADET"
                                                     << "CADET"
                                                     << "";
    // PILOT has no row at all, which gives a different message from a level that is too high.
    QTest::newRow("unknown rating") << "PILOT"
                                    << "AB" << dispatch_messages::SNoRatingRecord;
}

void DispJobsDbTest::ratingLevel()
{
    QFETCH(QString, chosen);
    QFETCH(QString, licensed);
    QFETCH(QString, message);
    // The levels are read from OFFSHORE_RATINGS, so this test depends on the rows written in
    // initTestCase.
    QCOMPARE(messageOf([&] { ValidRating(chosen, licensed, Genutil::MainDatabaseName); }), message);
}

void DispJobsDbTest::companyRequestRule_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<bool>("fromJobOrder");
    QTest::addColumn<QString>("required");
    QTest::addColumn<bool>("refused");
    // The refusal needs all three conditions together: a new assignment, no job order behind it,
    // and an employer whose flag is 'T'. Each row below changes one of them and passes.
    QTest::newRow("new by hand") << true << false << "T" << true;
    QTest::newRow("new from a job order") << true << true << "T" << false;
    QTest::newRow("edit of an existing assignment") << false << false << "T" << false;
    QTest::newRow("employer without the rule") << true << false << "F" << false;
}

void DispJobsDbTest::companyRequestRule()
{
    QFETCH(bool, inserting);
    QFETCH(bool, fromJobOrder);
    QFETCH(QString, required);
    QFETCH(bool, refused);
    QCOMPARE(JobOrderRequired(inserting, fromJobOrder, required), refused);
}

void DispJobsDbTest::dispatchChecks_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("relieving");
    QTest::addColumn<QVariant>("payStart");
    QTest::addColumn<int>("expected");
    using C = TDispatchCheck;
    // A fixed day that matches the one dispatchChecks passes in, so the results do not depend on
    // when the test runs.
    const QVariant today = at(2025, 6, 2);
    QTest::newRow("no duration") << 0 << "ROTARY"
                                 << "" << today << int(C::DurationMissing);
    // A name of blanks counts as missing. Only the relief type is held to this here: the ROTARY
    // row further down gets past the check with an empty name.
    QTest::newRow("relief with blank name") << 30 << "RELIEF"
                                            << "   " << today << int(C::RelievingMissing);
    QTest::newRow("no pay start") << 30 << "ROTARY"
                                  << "" << QVariant() << int(C::PayStartMissing);
    // Only the day counts: 15:00 on the same date is neither in the past nor a reason to ask.
    QTest::newRow("pay start today asks nothing") << 30 << "RELIEF"
                                                  << "J. Doe" << at(2025, 6, 2, 15) << int(C::Ok);
    // A past start leads to a question, not to one of the missing-value results.
    QTest::newRow("pay start yesterday asks") << 30 << "ROTARY"
                                              << "" << at(2025, 6, 1) << int(C::AskPayStartInPast);
}

void DispJobsDbTest::dispatchChecks()
{
    QFETCH(int, days);
    QFETCH(QString, type);
    QFETCH(QString, relieving);
    QFETCH(QVariant, payStart);
    QFETCH(int, expected);
    QCOMPARE(int(CheckDispatch(days, type, relieving, payStart, QDate(2025, 6, 2))), expected);
}

void DispJobsDbTest::loaJobOrder()
{
    TJobOrder order;
    order.JobRequestTableId = 7;
    order.EmployerCode = QStringLiteral("ACME");
    order.JobTypeCode = QStringLiteral("LOA");
    order.TerminationReasonCode = QStringLiteral("V");
    // Longer than the 250 characters expected in START_COMMENT below, so the cut is exercised.
    order.Notes = QString(300, QLatin1Char('n'));
    order.Duration = 45;
    members::TDispatchRow row;
    TakeJobOrder(order, row);
    // For an LOA order the job type goes into the termination reason, where it takes the place of
    // the order's own 'V', and the assignment type stays null.
    QVERIFY(row.value(QStringLiteral("ASSIGNMENT_TYPE_CODE")).isNull());
    QCOMPARE(row.value(QStringLiteral("TERMINATION_REASON_CODE")).toString(),
             QStringLiteral("LOA"));
    QCOMPARE(row.value(QStringLiteral("START_COMMENT")).toString().size(), 250);
    QCOMPARE(row.value(QStringLiteral("ASSIGNMENT_DAYS")).toInt(), 45);
    QCOMPARE(row.value(QStringLiteral("JOB_REQUEST_TABLE_ID")).toInt(), 7);

    // The same row is used again, so the second call has to overwrite both columns; an LOA left
    // from the first call would show up here.
    order.JobTypeCode = QStringLiteral("CE RELIEF");
    TakeJobOrder(order, row);
    QCOMPARE(row.value(QStringLiteral("ASSIGNMENT_TYPE_CODE")).toString(),
             QStringLiteral("CE RELIEF"));
    QCOMPARE(row.value(QStringLiteral("TERMINATION_REASON_CODE")).toString(), QStringLiteral("V"));
}

// ---------------------------------------------------------------------------------------------
// Job requests

void DispJobsDbTest::jobFilter_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("companyButtons");
    QTest::addColumn<QString>("expected");
    // The filter is compared as text, so spacing counts too, including the two blanks before the
    // last OR.
    const QString company = QStringLiteral(
        "((JOB_TYPE_CODE = 'COMPANY') OR (JOB_TYPE_CODE = 'CE LOA')  OR (JOB_TYPE_CODE = 'CE "
        "RELIEF'))");
    // Without a port the first condition is one that holds for each request with an ID, which lets
    // the other conditions follow with AND. With the company buttons off, company job types are
    // not filtered out.
    QTest::newRow("all ports, picker lists every kind")
        << "" << int(TJobListKind::JobRequests) << false
        << "(JOB_REQUEST_ID is not null) AND (PRO_FLAG <> 'T')";
    // With the buttons on, this list and the company list below use the same condition, once
    // negated, so a request with a job type appears in one of them and not in both.
    QTest::newRow("board, other requests")
        << "ORF" << int(TJobListKind::JobRequests) << true
        << "(PORT_CODE = 'ORF') AND (PRO_FLAG <> 'T') AND NOT " + company;
    QTest::newRow("board, company requests")
        << "" << int(TJobListKind::Company) << true
        << "(JOB_REQUEST_ID is not null) AND (PRO_FLAG <> 'T') AND " + company;
    // Port relief depends on PRO_FLAG alone; the company condition is left out although the
    // buttons are on.
    QTest::newRow("port relief") << "HOU" << int(TJobListKind::ProRequests) << true
                                 << "(PORT_CODE = 'HOU') AND (PRO_FLAG = 'T')";
    // The quote is doubled, so the port code cannot end the SQL literal early.
    QTest::newRow("a quote in a port code stays a literal")
        << "O'X" << int(TJobListKind::ProRequests) << false
        << "(PORT_CODE = 'O''X') AND (PRO_FLAG = 'T')";
}

void DispJobsDbTest::jobFilter()
{
    QFETCH(QString, port);
    QFETCH(int, kind);
    QFETCH(bool, companyButtons);
    QFETCH(QString, expected);
    QCOMPARE(JobRequestFilter(port, TJobListKind(kind), companyButtons), expected);
}

void DispJobsDbTest::availabilityRules()
{
    QVERIFY(AvailabilityChangeAllowed(QStringLiteral("ORF"), QStringLiteral("ORF")));
    QVERIFY(!AvailabilityChangeAllowed(QStringLiteral("SEA"), QStringLiteral("ORF")));
    // An empty port does not count as a match, so the change is refused as it is for another port.
    QVERIFY(!AvailabilityChangeAllowed(QString(), QStringLiteral("ORF")));
    QVERIFY(AllPortsPreselected(QStringLiteral("ALL")));
    QVERIFY(!AllPortsPreselected(QString()));
    // An empty result means that nothing has to change, because the status is already PORT. The
    // next two calls return the new status instead, PORT from an empty one and ALL from PORT.
    QCOMPARE(AvailabilityChange(QStringLiteral("PORT"), AvailabilityStatusOf(false)), QString());
    QCOMPARE(AvailabilityChange(QString(), AvailabilityStatusOf(false)), QStringLiteral("PORT"));
    QCOMPARE(AvailabilityChange(QStringLiteral("PORT"), AvailabilityStatusOf(true)),
             QStringLiteral("ALL"));
    QCOMPARE(JobReportPdfName(JobReportTemplate(TJobListKind::Company)),
             QStringLiteral("CompanyRequest.pdf"));
}

void DispJobsDbTest::statusChangesAreGuarded()
{
    // Request 60 belongs to this test alone, so changing its status cannot disturb the tests on
    // requests 30 and 40.
    exec("INSERT INTO JOB_REQUEST (JOB_REQUEST_TABLE_ID, JOB_REQUEST_ID, REQUEST_STATUS_CODE, "
         "PRO_FLAG) VALUES (60, 60, 'ACTIVE', 'F')");
    const QString status = QStringLiteral(
        "select REQUEST_STATUS_CODE from JOB_REQUEST where JOB_REQUEST_TABLE_ID = 60");
    // Both lists show request 60 active; the other workstation closes it first.
    {
        // A second attachment acts as the other workstation. Its transaction is committed and both
        // objects are gone at the end of the block, before the status is changed through the main
        // connection.
        fb::Attachment other = m_db->attach();
        fb::Transaction unit(other);
        other.executeImmediate(unit, QStringLiteral("update JOB_REQUEST set REQUEST_STATUS_CODE "
                                                    "= 'CLOSED' where JOB_REQUEST_TABLE_ID = 60"));
        unit.commit();
    }
    const QString db = Genutil::MainDatabaseName;
    // Each call still names ACTIVE as the status it saw, while the row says CLOSED. Both are
    // refused, even the one whose target is the status the row already has, and the message
    // carries the current status.
    for (const char *to : {"ACTIVE", "CLOSED"})
        QCOMPARE(messageOf([&] {
                     SetJobRequestStatus(60, QStringLiteral("ACTIVE"), QLatin1String(to), db);
                 }),
                 jobrequest_messages::SJobRequestChanged(60, QStringLiteral("CLOSED")));
    // The refused calls must leave the row untouched.
    QCOMPARE(value(status), QStringLiteral("CLOSED"));
    // From what the list shows after a refresh, the change goes through.
    SetJobRequestStatus(60, QStringLiteral("CLOSED"), QStringLiteral("ACTIVE"), db);
    QCOMPARE(value(status), QStringLiteral("ACTIVE"));
    // A request that does not exist gives its own message, not the one about a changed status.
    QCOMPARE(messageOf([&] {
                 SetJobRequestStatus(99, QStringLiteral("ACTIVE"), QStringLiteral("CLOSED"), db);
             }),
             QStringLiteral("Job request 99 not found"));
}

// ---------------------------------------------------------------------------------------------
// Port relief watches

void DispJobsDbTest::watchChoices()
{
    // The counts are ordered first, second and day watch, and the choices use the same indexes.
    TWatchCounts counts;
    counts.Wanted = {0, 2, 3};
    counts.Filled = {0, 2, 1};
    const auto choices = WatchChoices(counts);
    // A watch nobody asked for is hidden, while a full one stays visible but cannot be chosen.
    QVERIFY(!choices[0].Visible);
    QVERIFY(choices[1].Visible && !choices[1].Enabled);
    QVERIFY(choices[2].Visible && choices[2].Enabled);
    QCOMPARE(choices[1].Label, QStringLiteral("2 of 2 positions filled"));
    QCOMPARE(choices[2].Label, QStringLiteral("1 of 3 positions filled"));
    // The day watch has 1 of 3 filled and is the only one with room, so it becomes the default.
    QCOMPARE(DefaultWatch(counts), TWatch::Day);
    QVERIFY(counts.AnyRoom() && !counts.Complete());
    // With 3 of 3 on the day watch no wanted position is left: 0 of 0, 2 of 2 and 3 of 3. AnyRoom
    // and Complete change together.
    counts.Filled[2] = 3;
    QVERIFY(!counts.AnyRoom() && counts.Complete());
}

void DispJobsDbTest::watchColumns_data()
{
    QTest::addColumn<int>("watch");
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<QString>("endText");
    QTest::addColumn<QString>("flag");
    // The first watch ends at midnight. The time value can only hold 00:00, so the text column
    // carries 24:00 instead, and the two differ for this watch alone.
    QTest::newRow("first") << int(TWatch::First) << QTime(16, 0) << QTime(0, 0) << "24:00"
                           << "FIRST_WATCH";
    QTest::newRow("second") << int(TWatch::Second) << QTime(0, 0) << QTime(8, 0) << "08:00"
                            << "SECOND_WATCH";
    QTest::newRow("day") << int(TWatch::Day) << QTime(8, 0) << QTime(16, 0) << "16:00"
                         << "DAY_WATCH";
}

void DispJobsDbTest::watchColumns()
{
    QFETCH(int, watch);
    QFETCH(QTime, start);
    QFETCH(QTime, end);
    QFETCH(QString, endText);
    QFETCH(QString, flag);
    // The row starts with the first watch already marked. Taking the second or the day watch must
    // clear that mark, or the row would claim two watches.
    members::TDispatchRow row{{QStringLiteral("FIRST_WATCH"), QStringLiteral("T")}};
    TakeWatch(TWatch(watch), row);
    QCOMPARE(row.value(QStringLiteral("START_TIME")).toDateTime().time(), start);
    QCOMPARE(row.value(QStringLiteral("END_TIME")).toDateTime().time(), end);
    QCOMPARE(row.value(QStringLiteral("END_TIME_STRING")).toString(), endText);
    // Exactly one of the three flags may be 'T'; the other two must read as empty.
    for (const char *column : {"FIRST_WATCH", "SECOND_WATCH", "DAY_WATCH"})
        QCOMPARE(row.value(QLatin1String(column)).toString(),
                 QLatin1String(column) == flag ? QStringLiteral("T") : QString());
}

void DispJobsDbTest::lastWatchClosesRequest()
{
    // Request 40 wants one first and two second watches.
    exec("INSERT INTO PRO_ASSIGNMENTS (PRO_ASSIGNMENTS_TABLE_ID, MEMBER_TABLE_ID, "
         "JOB_REQUEST_TABLE_ID, SECOND_WATCH) VALUES (401, 1, 40, 'T')");
    exec("INSERT INTO PRO_ASSIGNMENTS (PRO_ASSIGNMENTS_TABLE_ID, MEMBER_TABLE_ID, "
         "JOB_REQUEST_TABLE_ID, FIRST_WATCH) VALUES (402, 2, 40, 'T')");
    // After one second and one first watch, one second watch is still open: wanted 1, 2, 0 against
    // filled 1, 1, 0. So the request must still be active.
    TWatchCounts counts = CountWatches(40, Genutil::MainDatabaseName);
    QCOMPARE(counts.Wanted, (std::array<int, 3>{1, 2, 0}));
    QCOMPARE(counts.Filled, (std::array<int, 3>{1, 1, 0}));
    QCOMPARE(value("select REQUEST_STATUS_CODE from JOB_REQUEST where JOB_REQUEST_TABLE_ID = 40"),
             QStringLiteral("ACTIVE"));
    exec("INSERT INTO PRO_ASSIGNMENTS (PRO_ASSIGNMENTS_TABLE_ID, MEMBER_TABLE_ID, "
         "JOB_REQUEST_TABLE_ID, SECOND_WATCH) VALUES (403, 3, 40, 'T')");
    // The test wrote only to PRO_ASSIGNMENTS, so the change to CLOSED is made by the database when
    // the last wanted position is taken.
    QCOMPARE(value("select REQUEST_STATUS_CODE from JOB_REQUEST where JOB_REQUEST_TABLE_ID = 40"),
             QStringLiteral("CLOSED"));
    QVERIFY(CountWatches(40, Genutil::MainDatabaseName).Complete());
}

void DispJobsDbTest::fullRequestRefused()
{
    // Request 30 wants one day watch.
    exec("INSERT INTO PRO_ASSIGNMENTS (PRO_ASSIGNMENTS_TABLE_ID, MEMBER_TABLE_ID, "
         "JOB_REQUEST_TABLE_ID, DAY_WATCH) VALUES (301, 1, 30, 'T')");
    // The only wanted position is taken, so this one insert already closes the request.
    QCOMPARE(value("select REQUEST_STATUS_CODE from JOB_REQUEST where JOB_REQUEST_TABLE_ID = 30"),
             QStringLiteral("CLOSED"));
    // The first statement asks for a day watch that is already full, and the second names no watch
    // at all. Both must be refused.
    for (const char *sql :
         {"INSERT INTO PRO_ASSIGNMENTS (PRO_ASSIGNMENTS_TABLE_ID, MEMBER_TABLE_ID, "
          "JOB_REQUEST_TABLE_ID, DAY_WATCH) VALUES (302, 2, 30, 'T')",
          "INSERT INTO PRO_ASSIGNMENTS (PRO_ASSIGNMENTS_TABLE_ID, MEMBER_TABLE_ID, "
          "JOB_REQUEST_TABLE_ID) VALUES (303, 3, 30)"}) {
        bool refused = false;
        try {
            exec(QString::fromLatin1(sql));
        } catch (...) {
            // Any exception counts as a refusal, since the test relies on neither its type nor its
            // text.
            refused = true;
        }
        QVERIFY2(refused, sql);
    }
    // Only the first assignment remains, so the refused inserts left no rows behind.
    QCOMPARE(value("select count(*) from PRO_ASSIGNMENTS where JOB_REQUEST_TABLE_ID = 30"),
             QStringLiteral("1"));
    QVERIFY(!CountWatches(30, Genutil::MainDatabaseName).AnyRoom());
}

void DispJobsDbTest::twoTakersOfTheLastPosition()
{
    // Request 50 has a single position, so two takers must collide on it.
    exec("INSERT INTO JOB_REQUEST (JOB_REQUEST_TABLE_ID, REQUEST_STATUS_CODE, PRO_FLAG, "
         "FIRST_WATCH, SECOND_WATCH, DAY_WATCH) VALUES (50, 'ACTIVE', 'T', 1, 0, 0)");
    // The marker appears twice and arg() replaces both, so 501 becomes the assignment ID and the
    // member ID alike.
    const QString take =
        QStringLiteral("INSERT INTO PRO_ASSIGNMENTS (PRO_ASSIGNMENTS_TABLE_ID, MEMBER_TABLE_ID, "
                       "JOB_REQUEST_TABLE_ID, FIRST_WATCH) VALUES (%1, %1, 50, 'T')");
    // Two attachments with a transaction each, so that both takers can be at work at the same
    // time.
    fb::Attachment first = m_db->attach();
    fb::Attachment second = m_db->attach();
    fb::Transaction firstUnit(first);
    fb::Transaction secondUnit(second);
    first.executeImmediate(firstUnit, take.arg(501));
    bool secondRefused = false;
    try {
        // The first insert is done but not committed. The second must be refused already at this
        // point: both run in one thread, so a database that waited without end for the first would
        // hang the test.
        second.executeImmediate(secondUnit, take.arg(502));
    } catch (...) {
        secondRefused = true;
    }
    QVERIFY(secondRefused);
    // The refused transaction is rolled back before the first one commits. The checks below read
    // through a third connection and see the new row only after that commit.
    secondUnit.rollback();
    firstUnit.commit();
    QCOMPARE(value("select count(*) from PRO_ASSIGNMENTS where JOB_REQUEST_TABLE_ID = 50"),
             QStringLiteral("1"));
    QCOMPARE(value("select REQUEST_STATUS_CODE from JOB_REQUEST where JOB_REQUEST_TABLE_ID = 50"),
             QStringLiteral("CLOSED"));
}

// ---------------------------------------------------------------------------------------------
// Vessel look-up

void DispJobsDbTest::vesselFilter_data()
{
    // False stands for the look-up as it opens, true for a list that the user has filtered since.
    QTest::addColumn<bool>("firstFiltering");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("search");
    // The list is compared in order. The quote sorts before letters, so O'NEIL comes ahead of
    // OCEAN STAR.
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("opened: active vessels")
        << false << ""
        << "" << QStringList{"Beta Star", "O'NEIL", "OCEAN STAR"};
    // The inactive OLD STAR is found as well: once the user filters, the list is no longer limited
    // to active vessels.
    QTest::newRow("search inside the code")
        << true << ""
        << "STAR" << QStringList{"Beta Star", "OCEAN STAR", "OLD STAR"};
    // The search runs over rows already in memory and not through SQL, so the quote needs no
    // doubling.
    QTest::newRow("a quote in the search") << true << ""
                                           << "O'N" << QStringList{"O'NEIL"};
    // BETA finds the employer stored as 'beta', and STAR finds "Beta Star", so both comparisons
    // ignore case.
    QTest::newRow("company narrows") << true << "BETA"
                                     << "STAR" << QStringList{"Beta Star", "OLD STAR"};
    QTest::newRow("both cleared shows all")
        << true << ""
        << "" << QStringList{"Beta Star", "O'NEIL", "OCEAN STAR", "OLD STAR"};
}

void DispJobsDbTest::vesselFilter()
{
    QFETCH(bool, firstFiltering);
    QFETCH(QString, company);
    QFETCH(QString, search);
    QFETCH(QStringList, shown);
    const QList<TVesselRow> vessels = ReadVessels(Genutil::MainDatabaseName);
    // The list opens with the filter on and both texts empty, which leaves the active vessels.
    TVesselFilter filter{true, firstFiltering, company, search};
    // After a change by the user the filter is on only while a text is given. With both cleared it
    // is off, and the inactive vessel is shown too.
    if (firstFiltering)
        filter.Filtered = !company.isEmpty() || !search.isEmpty();
    QStringList codes;
    for (const TVesselRow &vessel : vessels)
        if (filter.Accepts(vessel))
            codes << vessel.VesselCode;
    QCOMPARE(codes, shown);
}

// No widget is used here, so a core application without a display is enough.
QTEST_GUILESS_MAIN(DispJobsDbTest)
#include "tst_disp_jobs_db.moc"
