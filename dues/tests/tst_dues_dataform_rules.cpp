// The central data module's plain rules: port time and the daylight-saving calendar, the
// current-batch rule of offshore users, the new batch's code, the late-fee threshold, the parts
// of the database string and the activities of check-off and employer changes.

#include "dues/data/DataModuleRules.h"

#include "platform/core/Exception.h"

#include <QtTest>

using namespace dues;

namespace {

// Hour and minute default to zero, so a call with a bare date means midnight at the start of that
// day. The rows that test a boundary rely on this.
TDateTime hqTime(int year, int month, int day, int hour = 0, int minute = 0)
{
    return TDateTime::fromDateTime(QDate(year, month, day), QTime(hour, minute));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named with the suffix _data fills the table
// for the slot of the same name, which then runs once per row. The two names have to stay in step
// when either is renamed.
class DuesDataFormRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void daylightSavings_data();
    void daylightSavings();
    void portTime_data();
    void portTime();
    void hourDifferenceOutOfRange();
    void offshoreBatchIsCurrent_data();
    void offshoreBatchIsCurrent();
    void newBatchCode();
    void lateFeeThreshold_data();
    void lateFeeThreshold();
    void connectionString_data();
    void connectionString();
    void checkOffActivity();
    void employerActivity();
};

// April to October lie wholly inside the period and December to February wholly outside. March and
// November depend on where their Sundays fall, so most rows probe the days around those two
// changes.
void DuesDataFormRulesTest::daylightSavings_data()
{
    QTest::addColumn<TDateTime>("when");
    QTest::addColumn<bool>("within");
    QTest::newRow("January") << hqTime(2025, 1, 15, 12) << false;
    // A leap day at its last minute, the latest moment of February that can be asked about.
    QTest::newRow("last of February") << hqTime(2024, 2, 29, 23, 59) << false;
    QTest::newRow("December") << hqTime(2025, 12, 1) << false;
    QTest::newRow("April first") << hqTime(2025, 4, 1) << true;
    QTest::newRow("October last") << hqTime(2025, 10, 31, 23, 59) << true;
    // 2026: the second Sunday of March is the 8th, the first Sunday of November the 1st; in
    // 2027 the second Sunday of March is the 14th.
    QTest::newRow("March 14 at midnight") << hqTime(2026, 3, 14, 0) << true;
    // The 14th is the latest date a second Sunday of March can have, so from that day on the
    // answer is true whatever the year.
    QTest::newRow("March 14, late") << hqTime(2026, 3, 14, 23, 59) << true;
    // The change counts from midnight of the Sunday, not from two in the morning. One minute
    // earlier, in the next row, is still outside.
    QTest::newRow("second Sunday of March at 00:00") << hqTime(2026, 3, 8, 0) << true;
    QTest::newRow("the evening before it") << hqTime(2026, 3, 7, 23, 59) << false;
    QTest::newRow("March 13 before a second Sunday on the 14th") << hqTime(2027, 3, 13, 12) << false;
    // The end is also taken at midnight: the first Sunday of November is outside from its first
    // minute, even when it is the first of the month.
    QTest::newRow("first Sunday of November at 00:00") << hqTime(2026, 11, 1, 0) << false;
    // In 2025 the first of November is a Saturday, so the period still holds until the end of that
    // day.
    QTest::newRow("day before a first Sunday of November") << hqTime(2025, 11, 1, 23, 59) << true;
    // The 2nd is itself the first Sunday in 2025, so noon on that day is already outside.
    QTest::newRow("November after its first Sunday") << hqTime(2025, 11, 2, 12) << false;
}

void DuesDataFormRulesTest::daylightSavings()
{
    QFETCH(TDateTime, when);
    QFETCH(bool, within);
    QCOMPARE(WithinDaylightSavingsTime(when), within);
}

// The port's time is headquarters time plus the hour difference. When the adjust flag is set and
// the headquarters time falls within daylight-saving time, one more hour comes off: 10:00 in July
// with -3 gives 10 - 3 - 1 = 6:00.
void DuesDataFormRulesTest::portTime_data()
{
    QTest::addColumn<int>("hours");
    QTest::addColumn<bool>("dstAdjust");
    QTest::addColumn<TDateTime>("headquarters");
    QTest::addColumn<TDateTime>("port");
    // A port three hours behind that keeps no daylight-saving time.
    QTest::newRow("-3, summer") << -3 << true << hqTime(2025, 7, 1, 10) << hqTime(2025, 7, 1, 6);
    // The flag is set, but January is outside the period, so just the difference applies: 10 - 3 =
    // 7.
    QTest::newRow("-3, winter") << -3 << true << hqTime(2025, 1, 15, 10) << hqTime(2025, 1, 15, 7);
    QTest::newRow("-3, keeps DST") << -3 << false << hqTime(2025, 7, 1, 10) << hqTime(2025, 7, 1, 7);
    // 22:00 plus 5 hours is 3:00 on the next day, which here also moves the month and the year.
    QTest::newRow("+5 across midnight") << 5 << false << hqTime(2025, 12, 31, 22) << hqTime(2026, 1, 1, 3);
    // 1:00 less 2 hours less the summer hour is 22:00 on the day before, in the previous month.
    QTest::newRow("-2 back over midnight, summer")
        << -2 << true << hqTime(2025, 6, 1, 1) << hqTime(2025, 5, 31, 22);
}

void DuesDataFormRulesTest::portTime()
{
    QFETCH(int, hours);
    QFETCH(bool, dstAdjust);
    QFETCH(TDateTime, headquarters);
    QFETCH(TDateTime, port);
    TPortTime portTime;
    // The difference is kept as a fraction of a day, not as hours: -3 becomes -3/24, or -0.125.
    portTime.PortTimeDifference = HourDifferenceSpan(hours);
    portTime.DSTAdjust = dstAdjust;
    const TDateTime converted = ConvertHQDateTimeToPortDateTime(headquarters, portTime);
    QCOMPARE(converted.toDateTime(), port.toDateTime());
}

void DuesDataFormRulesTest::hourDifferenceOutOfRange()
{
    // The accepted range ends at 23 hours either way. A full day raises EConvertError instead of
    // wrapping round to zero.
    QCOMPARE(HourDifferenceSpan(-23), -23.0 / 24);
    QVERIFY_THROWS_EXCEPTION(EConvertError, HourDifferenceSpan(24));
    QVERIFY_THROWS_EXCEPTION(EConvertError, HourDifferenceSpan(-24));
}

// A batch week runs from Saturday 00:00 to the end of the following Friday, and a batch is current
// when its date lies in the same week as today.
void DuesDataFormRulesTest::offshoreBatchIsCurrent_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<TDateTime>("batchDate");
    QTest::addColumn<bool>("current");
    // 2025-06-14 is a Saturday.
    QTest::newRow("Saturday, batch of that morning")
        << QDate(2025, 6, 14) << hqTime(2025, 6, 14, 0) << true;
    QTest::newRow("Saturday, batch of Friday night")
        << QDate(2025, 6, 14) << hqTime(2025, 6, 13, 23, 59) << false;
    // Friday the 20th is the last day of the week that began on the 14th, so a batch six days old
    // still counts.
    QTest::newRow("Friday, batch of last Saturday")
        << QDate(2025, 6, 20) << hqTime(2025, 6, 14, 0) << true;
    // Friday the 13th belongs to the week before, so one day more makes the batch old.
    QTest::newRow("Friday, batch of the Friday before")
        << QDate(2025, 6, 20) << hqTime(2025, 6, 13, 12) << false;
    QTest::newRow("Sunday, batch of Saturday") << QDate(2025, 6, 15) << hqTime(2025, 6, 14, 9) << true;
}

void DuesDataFormRulesTest::offshoreBatchIsCurrent()
{
    QFETCH(QDate, today);
    QFETCH(TDateTime, batchDate);
    QFETCH(bool, current);
    QCOMPARE(BatchIsCurrent(batchDate, today), current);
}

void DuesDataFormRulesTest::newBatchCode()
{
    // Month and day are written without leading zeros, while the year keeps two digits, as 09 in
    // the next case shows.
    QCOMPARE(NewBatchCode(QStringLiteral("BOB"), QDate(2025, 3, 7)), QStringLiteral("BOB 3/7/25"));
    QCOMPARE(NewBatchCode(QStringLiteral("Port of Gulf"), QDate(2009, 12, 25)),
             QStringLiteral("Port of Gulf 12/25/09"));
}

void DuesDataFormRulesTest::lateFeeThreshold_data()
{
    QTest::addColumn<QString>("fee");
    QTest::addColumn<QString>("owed");
    QTest::newRow("a fee") << "12.50"
                           << "12.50";
    QTest::newRow("zero") << "0.00"
                          << "0";
    QTest::newRow("negative") << "-5.00"
                              << "0";
    // The comparison is strict: a fee of exactly 0.001 is dropped to zero, and 0.0011 is kept
    // unrounded.
    QTest::newRow("exactly 0.001") << "0.001"
                                   << "0";
    QTest::newRow("just above") << "0.0011"
                                << "0.0011";
}

void DuesDataFormRulesTest::lateFeeThreshold()
{
    QFETCH(QString, fee);
    QFETCH(QString, owed);
    QCOMPARE(LateFeeOrZero(Decimal::fromString(fee)), Decimal::fromString(owed));
}

void DuesDataFormRulesTest::connectionString_data()
{
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("file");
    QTest::newRow("server:path") << "dbhost:/srv/data/tallyhall.fdb"
                                 << "dbhost"
                                 << "/srv/data/tallyhall.fdb";
    // The port number belongs to neither result: it is cut from the server name and does not reach
    // the file path.
    QTest::newRow("host/port:path") << "dbhost/3051:/srv/tallyhall.fdb"
                                    << "dbhost"
                                    << "/srv/tallyhall.fdb";
    // With the C++ escapes resolved, the string starts with two backslashes. The server name is
    // taken out of it, yet the file remains the whole string, server included.
    QTest::newRow("\\\\server/path") << "\\\\dbhost/share/tallyhall.fdb"
                                     << "dbhost"
                                     << "\\\\dbhost/share/tallyhall.fdb";
    QTest::newRow("plain path") << "/home/office/tallyhall.fdb"
                                << ""
                                << "/home/office/tallyhall.fdb";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void DuesDataFormRulesTest::connectionString()
{
    QFETCH(QString, connection);
    QFETCH(QString, server);
    QFETCH(QString, file);
    QCOMPARE(ServerNameOf(connection), server);
    QCOMPARE(DatabaseFileOf(connection), file);
}

// The new setting is the first argument and the old one the second. Equal values give an empty
// result, so no activity is recorded for them.
void DuesDataFormRulesTest::checkOffActivity()
{
    QVERIFY(!DuesCheckOffChange(true, true));
    QVERIFY(!DuesCheckOffChange(false, false));
    const auto on = DuesCheckOffChange(true, false);
    QVERIFY(on);
    QCOMPARE(on->ActivityType, QStringLiteral("DUES"));
    QCOMPARE(on->Detail, QStringLiteral("Changed from INDP to DCKO"));
    // Joining both values checks them and their order at once: F before, T after.
    QCOMPARE(on->PriorValue + on->NewValue, QStringLiteral("FT"));
    QCOMPARE(on->FieldName, QStringLiteral("DUES_CHECK_OFF"));
    const auto off = DuesCheckOffChange(false, true);
    QVERIFY(off);
    QCOMPARE(off->Detail, QStringLiteral("Changed from DCKO to INDP"));
    QCOMPARE(off->PriorValue + off->NewValue, QStringLiteral("TF"));
}

// The codes are passed new first, but the names old first. Swapping either pair would reverse the
// recorded change.
void DuesDataFormRulesTest::employerActivity()
{
    QVERIFY(!EmployerChange("E1", "E1", "Acme", "Acme"));
    // An empty new code yields no activity, although it differs from the old one.
    QVERIFY(!EmployerChange("", "E1", "Acme", ""));
    const auto moved = EmployerChange("E2", "E1", "Acme", "Bolt Works");
    QVERIFY(moved);
    QCOMPARE(moved->ActivityType, QStringLiteral("EMPLOYER"));
    QCOMPARE(moved->Detail, QStringLiteral("Change from Acme to Bolt Works"));
    QCOMPARE(moved->PriorValue, QStringLiteral("E1"));
    QCOMPARE(moved->NewValue, QStringLiteral("E2"));
    QCOMPARE(moved->FieldName, QStringLiteral("EMPLOYER_CODE"));
    // With no former employer, the word BLANK takes the place of the missing name.
    const auto first = EmployerChange("E2", "", "", "Bolt Works");
    QVERIFY(first);
    QCOMPARE(first->Detail, QStringLiteral("Change from BLANK to Bolt Works"));
}

QTEST_GUILESS_MAIN(DuesDataFormRulesTest)
#include "tst_dues_dataform_rules.moc"
