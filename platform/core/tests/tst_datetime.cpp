/*
 * Exercises the day serials, calendar arithmetic, date formatting and date parsing against a clock
 * that stands still. Qt Test runs init before and cleanup after each test function, and for
 * table-driven tests around each row, so every check starts from the same moment and from default
 * format settings. The functions ending in _data fill the tables, and the functions of the same
 * name without that ending fetch one row at a time. Many checks go there and back, from date to
 * serial or text and again to the date, so that an error in either direction shows.
 */
#include "platform/core/Exception.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"

#include <QTest>

class DateTimeTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void serialNumbers_data();
    void serialNumbers();
    void negativeAndFractions();
    void encodeErrors();
    void incMonth_data();
    void incMonth();
    void dayOfWeek_data();
    void dayOfWeek();
    void nowFollowsTheEnvironment();
    void formatDateTime_data();
    void formatDateTime();
    void strToDate_data();
    void strToDate();
    void strToDateTime();
    void invalidTexts();

private:
    // Declared before m_scope because members are destroyed in reverse order: the environment then
    // outlives the scope built on it.
    SettableEnvironment m_environment;
    std::unique_ptr<EnvironmentScope> m_scope;
};

void DateTimeTest::init()
{
    // Expected results depend on this moment: the year 2024 fills in missing years and places the
    // century window, and 14:30:05 decides when an advanced clock passes midnight.
    m_environment.setNow(QDateTime(QDate(2024, 3, 15), QTime(14, 30, 5)));
    m_scope = std::make_unique<EnvironmentScope>(m_environment);
    // The settings are global, so a change made by one test would otherwise reach the next.
    FormatSettings = TFormatSettings();
}

// The teardown sits here because a failed QCOMPARE returns from the test function at once,
// skipping whatever follows it there.
void DateTimeTest::cleanup()
{
    m_scope.reset();
}

void DateTimeTest::serialNumbers_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<QDate>("date");
    QTest::newRow("epoch") << 0.0 << QDate(1899, 12, 30);
    QTest::newRow("1900-01-01") << 2.0 << QDate(1900, 1, 1);
    // 1900 was not a leap year, so 1 March is 2 + 31 + 28 = 61.
    QTest::newRow("1900-03-01") << 61.0 << QDate(1900, 3, 1);
    QTest::newRow("2000-01-01") << 36526.0 << QDate(2000, 1, 1);
    QTest::newRow("2024-02-29") << 45351.0 << QDate(2024, 2, 29);
    QTest::newRow("day before epoch") << -1.0 << QDate(1899, 12, 29);
    // The last two rows are the first and last dates that EncodeDate accepts.
    QTest::newRow("0001-01-01") << -693593.0 << QDate(1, 1, 1);
    QTest::newRow("9999-12-31") << 2958465.0 << QDate(9999, 12, 31);
}

void DateTimeTest::serialNumbers()
{
    QFETCH(double, serial);
    QFETCH(QDate, date);
    QCOMPARE(TDateTime::fromDate(date).value(), serial);
    QCOMPARE(TDateTime(serial).toDate(), date);
    QCOMPARE(EncodeDate(date.year(), date.month(), date.day()).value(), serial);
    int y = 0, m = 0, d = 0;
    // The plain double turns into a TDateTime through its implicit constructor.
    DecodeDate(serial, y, m, d);
    QCOMPARE(QDate(y, m, d), date);
}

void DateTimeTest::negativeAndFractions()
{
    // Before the epoch the fraction still means the time of day.
    const TDateTime before(-1.25);
    QCOMPARE(before.toDateTime(), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    QCOMPARE(TDateTime::fromDateTime(QDate(1899, 12, 29), QTime(6, 0)).value(), -1.25);
    // Truncation goes towards zero, so the day stays -1; rounding down would give -2.
    QCOMPARE(before.dateOnly().value(), -1.0);
    QCOMPARE(before.timeOnly().value(), 0.25);

    const TDateTime afternoon = TDateTime::fromDateTime(QDate(2000, 1, 1), QTime(18, 0));
    QCOMPARE(afternoon.value(), 36526.75);
    QCOMPARE(afternoon.timeOnly().value(), 0.75);
    QCOMPARE(EncodeTime(12, 0, 0, 0).value(), 0.5);

    int h = 0, n = 0, s = 0, ms = 0;
    // The fraction is 86399999 / 86400000, which a double cannot hold exactly; rounding to the
    // nearest millisecond brings 86399999 back, where cutting off could lose one.
    DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, ms);
    QCOMPARE(QTime(h, n, s, ms), QTime(23, 59, 59, 999));
    // A hair before midnight rounds to the millisecond, which is the next day.
    QCOMPARE(TDateTime(0.99999999999).toDateTime(), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
    // Four tenths of a millisecond past noon rounds down to noon itself.
    QCOMPARE(TDateTime(36526.5 + 1.0 / 86400000 * 0.4).toTime(), QTime(12, 0));
}

void DateTimeTest::encodeErrors()
{
    QVERIFY_THROWS_EXCEPTION(EConvertError, EncodeDate(2023, 2, 29));
    QVERIFY_THROWS_EXCEPTION(EConvertError, EncodeDate(2024, 13, 1));
    QVERIFY_THROWS_EXCEPTION(EConvertError, EncodeDate(0, 1, 1));
    QVERIFY_THROWS_EXCEPTION(EConvertError, EncodeTime(24, 0, 0, 0));
    QVERIFY_THROWS_EXCEPTION(EConvertError, EncodeTime(1, 60, 0, 0));
    // The century rule is checked both ways: 2000 divides by 400, 1900 only by 100.
    QVERIFY(IsLeapYear(2000));
    QVERIFY(!IsLeapYear(1900));
    QCOMPARE(DaysInAMonth(2024, 2), 29);
    QCOMPARE(DaysInAMonth(2023, 2), 28);
}

void DateTimeTest::incMonth_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<int>("months");
    QTest::addColumn<QDate>("to");
    QTest::newRow("simple") << QDate(2024, 1, 15) << 1 << QDate(2024, 2, 15);
    QTest::newRow("end of january to leap february")
        << QDate(2024, 1, 31) << 1 << QDate(2024, 2, 29);
    QTest::newRow("end of january to february") << QDate(2023, 1, 31) << 1 << QDate(2023, 2, 28);
    QTest::newRow("31st into 30-day month") << QDate(2024, 3, 31) << 1 << QDate(2024, 4, 30);
    // November is index 10, and 10 + 3 = 13 carries one year and leaves index 1, February, where
    // day 30 is clamped to 28.
    QTest::newRow("across the year") << QDate(2024, 11, 30) << 3 << QDate(2025, 2, 28);
    QTest::newRow("backwards across the year") << QDate(2024, 1, 31) << -2 << QDate(2023, 11, 30);
    QTest::newRow("back twelve") << QDate(2024, 2, 29) << -12 << QDate(2023, 2, 28);
    // January is index 0, so the sum is -13: the year moves by -(24 / 12) = -2 and the month wraps
    // to index 11, December 2022.
    QTest::newRow("back thirteen") << QDate(2024, 1, 10) << -13 << QDate(2022, 12, 10);
    QTest::newRow("zero") << QDate(2024, 5, 31) << 0 << QDate(2024, 5, 31);
}

void DateTimeTest::incMonth()
{
    QFETCH(QDate, from);
    QFETCH(int, months);
    QFETCH(QDate, to);
    // The time of day goes along to show that changing the month leaves it alone. The comparison
    // is made on QDateTime, which has whole milliseconds, rather than on the doubles.
    const TDateTime start = TDateTime::fromDateTime(from, QTime(8, 15));
    QCOMPARE(IncMonth(start, months).toDateTime(), QDateTime(to, QTime(8, 15)));
}

void DateTimeTest::dayOfWeek_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("day");
    QTest::newRow("Sunday") << QDate(2024, 3, 17) << 1;
    QTest::newRow("Monday") << QDate(2024, 3, 18) << 2;
    QTest::newRow("Saturday") << QDate(2024, 3, 16) << 7;
    QTest::newRow("epoch was a Saturday") << QDate(1899, 12, 30) << 7;
}

void DateTimeTest::dayOfWeek()
{
    QFETCH(QDate, date);
    // At 23:00 the serial is close to the next day, so a day number rounded to the nearest whole
    // would give the wrong weekday.
    QTEST(DayOfWeek(TDateTime::fromDateTime(date, QTime(23, 0))), "day");
}

void DateTimeTest::nowFollowsTheEnvironment()
{
    QCOMPARE(Now().toDateTime(), QDateTime(QDate(2024, 3, 15), QTime(14, 30, 5)));
    QCOMPARE(Date().toDate(), QDate(2024, 3, 15));
    QCOMPARE(Date().timeOnly().value(), 0.0);
    // Ten hours after 14:30:05 is 00:30:05 on the 16th, so Date has to read the clock again rather
    // than keep an earlier answer.
    m_environment.advance(10 * 3600 * 1000);
    QCOMPARE(Date().toDate(), QDate(2024, 3, 16));
}

void DateTimeTest::formatDateTime_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("text");

    // The single-digit month, day, minute and second make padded and unpadded formats give
    // different text. The morning value has hour 0, which a 12-hour clock writes as 12, and the
    // midnight value makes "c" leave out the time.
    const QDateTime afternoon(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
    const QDateTime morning(QDate(2024, 12, 25), QTime(0, 5, 0));
    const QDateTime midnight(QDate(2024, 7, 4), QTime(0, 0));
    QTest::newRow("short date") << "mm/dd/yyyy" << afternoon << "03/05/2024";
    QTest::newRow("unpadded") << "m/d/yy" << afternoon << "3/5/24";
    QTest::newRow("names") << "ddd dddd mmm mmmm" << afternoon << "Tue Tuesday Mar March";
    QTest::newRow("upper-case letters") << "MM/DD/YYYY" << afternoon << "03/05/2024";
    QTest::newRow("time") << "hh:nn:ss.zzz" << afternoon << "14:07:09.045";
    QTest::newRow("unpadded time") << "h:n:s z" << afternoon << "14:7:9 45";
    // Read as a month, the second part would be 03 instead of 07.
    QTest::newRow("m after h is minutes") << "hh:mm" << afternoon << "14:07";
    QTest::newRow("am/pm") << "h:nn am/pm" << afternoon << "2:07 pm";
    QTest::newRow("AM/PM upper") << "hh:nn AM/PM" << morning << "12:05 AM";
    QTest::newRow("a/p") << "h:nna/p" << afternoon << "2:07p";
    QTest::newRow("ampm") << "h ampm" << morning << "12 AM";
    QTest::newRow("c with time") << "c" << afternoon << "03/05/2024 14:07:09";
    QTest::newRow("c at midnight") << "c" << midnight << "07/04/2024";
    QTest::newRow("empty is c") << "" << midnight << "07/04/2024";
    QTest::newRow("ddddd") << "ddddd" << afternoon << "03/05/2024";
    QTest::newRow("dddddd") << "dddddd" << afternoon << "Tuesday, March 5, 2024";
    QTest::newRow("t and tt") << "t|tt" << afternoon << "2:07 PM|14:07:09";
    // Without the quotes, the D and y of "Day" would be taken as format letters.
    QTest::newRow("quoted literals") << "'Day' d \"of\" mmmm" << afternoon << "Day 5 of March";
    QTest::newRow("quoted letters are not formats") << "yyyy'mmdd'" << afternoon << "2024mmdd";
    QTest::newRow("separators") << "yyyy-mm-dd" << afternoon << "2024-03-05";
    QTest::newRow("early year padded")
        << "yyyy/yy ddd" << QDateTime(QDate(5, 1, 2), QTime(0, 0)) << "0005/05 Sun";
    // The serial is negative here, so the time comes out right only if its fraction is read
    // forwards from midnight.
    QTest::newRow("before the epoch with a time")
        << "yyyy-mm-dd hh:nn:ss ddd" << QDateTime(QDate(1850, 6, 1), QTime(18, 30, 15))
        << "1850-06-01 18:30:15 Sat";
    // The value passes through a double on its way and must not round up into the next day.
    QTest::newRow("last millisecond")
        << "hh:nn:ss.zzz" << QDateTime(QDate(2024, 1, 1), QTime(23, 59, 59, 999))
        << "23:59:59.999";
    QTest::newRow("padded milliseconds")
        << "zzz z" << QDateTime(QDate(2024, 1, 1), QTime(1, 2, 3, 7)) << "007 7";
}

void DateTimeTest::formatDateTime()
{
    QFETCH(QString, format);
    QFETCH(QDateTime, value);
    QTEST(FormatDateTime(format, TDateTime::fromDateTime(value)), "text");
}

void DateTimeTest::strToDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("full") << "03/05/2024" << QDate(2024, 3, 5);
    QTest::newRow("unpadded") << "3/5/2024" << QDate(2024, 3, 5);
    QTest::newRow("blanks around") << " 12/31/1999 " << QDate(1999, 12, 31);
    QTest::newRow("no year is this year") << "7/4" << QDate(2024, 7, 4);
    // With the clock in 2024 and a window of 50 years, the pivot is 1974: 74 gives 1974, while 73
    // falls before it and moves on to 2073.
    QTest::newRow("two-digit year after window start") << "1/2/74" << QDate(1974, 1, 2);
    QTest::newRow("two-digit year before window start") << "1/2/73" << QDate(2073, 1, 2);
    QTest::newRow("two-digit year 00") << "1/2/00" << QDate(2000, 1, 2);
    QTest::newRow("one-digit year") << "1/2/5" << QDate(2005, 1, 2);
    QTest::newRow("leap day") << "2/29/2024" << QDate(2024, 2, 29);
    QTest::newRow("three-digit year is literal") << "1/2/999" << QDate(999, 1, 2);
}

void DateTimeTest::strToDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(StrToDate(text).toDate(), date);
    QCOMPARE(StrToDate(text).timeOnly().value(), 0.0);
    // The text the program writes reads back as the same date.
    QCOMPARE(StrToDate(DateToStr(StrToDate(text))).toDate(), date);
}

void DateTimeTest::strToDateTime()
{
    QCOMPARE(StrToDateTime(QStringLiteral("3/5/2024 14:07:09")).toDateTime(),
             QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    QCOMPARE(StrToDateTime(QStringLiteral("3/5/2024 2:07 PM")).toDateTime(),
             QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    // Hour 12 with AM is hour 0, not noon.
    QCOMPARE(StrToDateTime(QStringLiteral("3/5/2024 12:30 am")).toDateTime(),
             QDateTime(QDate(2024, 3, 5), QTime(0, 30)));
    QCOMPARE(StrToDateTime(QStringLiteral("3/5/2024")).toDateTime(),
             QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    // The digits after the point are a decimal fraction, so .5 is 500 ms and not 5.
    QCOMPARE(StrToTime(QStringLiteral("23:59:58.5")).toTime(), QTime(23, 59, 58, 500));
    // A time without a date lands on day 0, leaving just the fraction.
    QCOMPARE(StrToDateTime(QStringLiteral("6:00")).value(), 0.25);
    const TDateTime value = TDateTime::fromDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    // The serials can be compared exactly because the value has no milliseconds, which
    // LongTimeFormat would drop.
    QCOMPARE(StrToDateTime(DateTimeToStr(value)).value(), value.value());

    // A local settings object is passed in, so the global one stays as it is. The order of the
    // format decides the meaning: 05.03 is 5 March here, where the default month-first order would
    // make it 3 May.
    TFormatSettings european;
    european.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    european.DateSeparator = u'.';
    QCOMPARE(StrToDate(QStringLiteral("05.03.2024"), european).toDate(), QDate(2024, 3, 5));
    QCOMPARE(DateToStr(value, european), QStringLiteral("05.03.2024"));
}

void DateTimeTest::invalidTexts()
{
    // The texts cover empty input, a month and a day out of range, trailing characters, the wrong
    // separator, no digits, a missing day and month zero.
    for (const char *text :
         {"", "13/1/2024", "2/30/2024", "1/2/2024x", "1-2-2024", "abc", "1/", "0/1/2024"}) {
        // The preset 7 shows that a failed attempt leaves the caller's value untouched.
        TDateTime value(7);
        QVERIFY2(!TryStrToDate(QString::fromLatin1(text), value), text);
        QCOMPARE(value.value(), 7.0);
        try {
            StrToDate(QString::fromLatin1(text));
            // Reached only when StrToDate returns without throwing.
            QFAIL(text);
        } catch (const EConvertError &e) {
            QCOMPARE(e.Message(), QStringLiteral("'%1' is not a valid date").arg(text));
        }
    }
    TDateTime value;
    QVERIFY(!TryStrToDateTime(QStringLiteral("1/2/2024 25:00"), value));
    // Hour 13 is valid on a 24-hour clock but contradicts the PM marker.
    QVERIFY(!TryStrToDateTime(QStringLiteral("1/2/2024 13:00 PM"), value));
    // A bare hour is not enough; the minutes are required.
    QVERIFY(!TryStrToTime(QStringLiteral("12"), value));
    QVERIFY_THROWS_EXCEPTION(EConvertError, StrToDateTime(QStringLiteral("soon")));
}

// Supplies a main function without an application object. The moc include after it is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(DateTimeTest)
#include "tst_datetime.moc"
