/*
 * Checks the conversions between dates, period texts and period ends, and the arithmetic built on
 * them: adding and counting periods, jumps within months and years, reminder dates and quantity
 * limits. Many tests come in pairs: a `_data` slot fills a table, and its partner fetches one row
 * and compares results. A period is represented by its last day, and a TDateTime of 0.0 stands for
 * no date, so dates are mostly compared as text that keeps the two apart. Expected errors go
 * through messageOf, which turns the raised message into the value under test.
 */
#include "controls/core/zbvDBPeriodUtils.h"
#include "controls/core/zbvPeriods.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/MemoryProvider.h"

#include <QtTest>

namespace {

TDateTime D(int year, int month, int day)
{
    return EncodeDate(year, month, day);
}

// Zero gets its own text because 0.0 means "no date" here, although as a day number it is 30 Dec
// 1899. A time of day is dropped, so two values on the same day compare equal.
QString dateText(TDateTime value)
{
    return value.value() == 0.0 ? QStringLiteral("0") : value.toDate().toString(Qt::ISODate);
}

// The kinds that have a calendar end. ptNone gives no date and ptCount raises an error, so neither
// can go through the twenty-year sweep that loops over this array. A new kind with a calendar end
// has to be added here to be swept.
const TzbvPeriodType dateKinds[] = {ptMonthly,  ptQuarterly,    ptQuarterSeason,
                                    ptYearly,   ptFiscalYearly, ptWeekly,
                                    ptBiWeekly, ptSemiMonthly,  ptBiAnnual};

/// Runs `work` and returns the message it raised, or "no exception".
template <class F> QString messageOf(F work)
{
    // Catches Exception and types derived from it; something else thrown escapes to the test
    // runner. When nothing is raised, the returned text fails the comparison with the expected
    // message, so a missing error cannot pass unnoticed.
    try {
        work();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("no exception");
}

} // namespace

// Qt Test runs the private slots in the order declared, and takes the rows of a slot from the one
// with the same name plus `_data`. The class has no fields, so the tests share no state through
// it.
class TestPeriodModel : public QObject
{
    Q_OBJECT

private slots:
    void dateToPeriodAndForce_data();
    void dateToPeriodAndForce();
    void periodToDate_data();
    void periodToDate();
    void conversionErrors_data();
    void conversionErrors();
    void periodTypeCodes();
    void addPeriod_data();
    void addPeriod();
    void periodCount();
    void monthAndYearJumps_data();
    void monthAndYearJumps();
    void reminderDates_data();
    void reminderDates();
    void resetReminderDate();
    void restrictionPeriods();
    void propertiesOverTwentyYears_data();
    void propertiesOverTwentyYears();
    void secondConversionSet();
};

// One row per kind and date: the period text the date belongs to and the end of that period.
void TestPeriodModel::dateToPeriodAndForce_data()
{
    // Values streamed into a row must follow the order and types of these columns. QFETCH looks
    // them up by column name, so a renamed column has to be renamed in the partner slot too.
    QTest::addColumn<TzbvPeriodType>("kind");
    QTest::addColumn<TDateTime>("date");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TDateTime>("end");

    QTest::newRow("monthly") << ptMonthly << D(2024, 3, 5) << "03/2024" << D(2024, 3, 31);
    QTest::newRow("monthly leap") << ptMonthly << D(2024, 2, 1) << "02/2024" << D(2024, 2, 29);
    QTest::newRow("quarterly") << ptQuarterly << D(2024, 5, 9) << "Q2/2024" << D(2024, 6, 30);
    // Seasons are the calendar quarters under other names: winter is January to March and fall is
    // October to December, so 2 Nov 2023 ends on 31 Dec 2023.
    QTest::newRow("season winter")
        << ptQuarterSeason << D(2024, 1, 1) << "WINTER/2024" << D(2024, 3, 31);
    QTest::newRow("season fall") << ptQuarterSeason << D(2023, 11, 2) << "FALL/2023"
                                 << D(2023, 12, 31);
    QTest::newRow("yearly") << ptYearly << D(2024, 7, 4) << "2024" << D(2024, 12, 31);
    // A fiscal year is the twelve months that end with the month of the date. The text gives its
    // first month, its first year and its last year: 10 Mar 2024 belongs to April 2023 to March
    // 2024, hence "4/2023-2024".
    QTest::newRow("fiscal march") << ptFiscalYearly << D(2024, 3, 10) << "4/2023-2024"
                                  << D(2024, 3, 31);
    // A year ending in December starts in January of the same year, so both years in the text are
    // equal.
    QTest::newRow("fiscal december")
        << ptFiscalYearly << D(2024, 12, 3) << "1/2024-2024" << D(2024, 12, 31);
    // Weeks run from Sunday to Saturday. 6 Jan 2024 is a Saturday and ends its own week, while the
    // next day already belongs to the week ending on the 13th. The text is the date as given, not
    // the end of its week.
    QTest::newRow("weekly saturday") << ptWeekly << D(2024, 1, 6) << "01/06/2024" << D(2024, 1, 6);
    QTest::newRow("weekly sunday") << ptWeekly << D(2024, 1, 7) << "01/07/2024" << D(2024, 1, 13);
    // Fortnights end on day numbers that leave 7 when divided by 14. 6 Jan 2024 is day 45297 = 14
    // * 3235 + 7 and so an end; 10 Jan therefore runs on to 20 Jan, day 45311.
    QTest::newRow("biweekly") << ptBiWeekly << D(2024, 1, 10) << "01/10/2024" << D(2024, 1, 20);
    // Before 30 Dec 1899 the fortnights run on: a period end stays, the week before day 0 ends
    // on 23 Dec 1899 rather than on "no date".
    QTest::newRow("biweekly end before 1900")
        << ptBiWeekly << D(1899, 12, 9) << "12/09/1899" << D(1899, 12, 9);
    // 17 Dec 1899 is day -13 and the next end is day -7, 23 Dec. A week later, 24 Dec is day -6
    // and its end is day 7, 6 Jan 1900. Day 0 is thus inside a fortnight and is not an end.
    QTest::newRow("biweekly just before day 0")
        << ptBiWeekly << D(1899, 12, 17) << "12/17/1899" << D(1899, 12, 23);
    QTest::newRow("biweekly across day 0")
        << ptBiWeekly << D(1899, 12, 24) << "12/24/1899" << D(1900, 1, 6);
    QTest::newRow("biweekly anchor")
        << ptBiWeekly << D(2024, 1, 6) << "01/06/2024" << D(2024, 1, 6);
    // The first half of a month closes on the 15th whatever the month's length; the second half
    // takes the rest, so its end varies with the month.
    QTest::newRow("semi 15th") << ptSemiMonthly << D(2024, 3, 15) << "03/P1/2024" << D(2024, 3, 15);
    QTest::newRow("semi 16th") << ptSemiMonthly << D(2024, 3, 16) << "03/P2/2024" << D(2024, 3, 31);
    QTest::newRow("half first") << ptBiAnnual << D(2024, 6, 30) << "1st HALF/2024"
                                << D(2024, 6, 30);
    QTest::newRow("half second") << ptBiAnnual << D(2024, 7, 1) << "2nd HALF/2024"
                                 << D(2024, 12, 31);
    // Both ways of having no period, no kind and no date, give empty text and a zero date instead
    // of raising an error.
    QTest::newRow("none") << ptNone << D(2024, 7, 1) << "" << TDateTime(0.0);
    QTest::newRow("zero date") << ptMonthly << TDateTime(0.0) << "" << TDateTime(0.0);
}

void TestPeriodModel::dateToPeriodAndForce()
{
    QFETCH(TzbvPeriodType, kind);
    QFETCH(TDateTime, date);
    QFETCH(QString, text);
    QFETCH(TDateTime, end);
    QCOMPARE(DateToPeriod(date, kind), text);
    QCOMPARE(dateText(ForcePeriod(date, kind)), dateText(end));
    // LastDayOfPeriod is held to the same expected end as ForcePeriod, so the two must agree for
    // each row, including the ones with no date.
    QCOMPARE(dateText(LastDayOfPeriod(date, kind)), dateText(end));
}

void TestPeriodModel::periodToDate_data()
{
    QTest::addColumn<TzbvPeriodType>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TDateTime>("end");

    QTest::newRow("month one digit") << ptMonthly << "3/2024" << D(2024, 3, 31);
    QTest::newRow("february") << ptMonthly << "02/2024" << D(2024, 2, 29);
    QTest::newRow("lower-case quarter") << ptQuarterly << "q2/2024" << D(2024, 6, 30);
    QTest::newRow("lower-case season") << ptQuarterSeason << "fall/2023" << D(2023, 12, 31);
    // The end is worked out from the first month and first year alone: April 2023 plus twelve
    // months closes on 31 Mar 2024, whatever stands after the dash.
    QTest::newRow("fiscal second year ignored")
        << ptFiscalYearly << "4/2023-1999" << D(2024, 3, 31);
    QTest::newRow("fiscal january") << ptFiscalYearly << "1/2024-2024" << D(2024, 12, 31);
    // A typed date may be any day of the week. 15 Mar 2024 is a Friday, so the result moves to
    // Saturday the 16th.
    QTest::newRow("weekly typed") << ptWeekly << "3/15/2024" << D(2024, 3, 16);
    // 13 Jan 2024 is a Saturday but only the middle of its fortnight, so it is not accepted as an
    // end and moves on to the 20th.
    QTest::newRow("biweekly off week") << ptBiWeekly << "01/13/2024" << D(2024, 1, 20);
    QTest::newRow("semi P2") << ptSemiMonthly << "02/p2/2023" << D(2023, 2, 28);
    QTest::newRow("half lower") << ptBiAnnual << "1st half/2024" << D(2024, 6, 30);
    // The unfilled template of a kind counts as empty input, in upper or lower case, and gives no
    // date rather than a format error.
    QTest::newRow("half template") << ptBiAnnual << "FIRST_HALF/YYYY" << TDateTime(0.0);
    QTest::newRow("quarter template") << ptQuarterly << "q1/yyyy" << TDateTime(0.0);
    QTest::newRow("empty") << ptYearly << "" << TDateTime(0.0);
    QTest::newRow("none") << ptNone << "2024" << TDateTime(0.0);
}

void TestPeriodModel::periodToDate()
{
    QFETCH(TzbvPeriodType, kind);
    QFETCH(QString, text);
    QFETCH(TDateTime, end);
    QCOMPARE(dateText(PeriodToDate(text, kind)), dateText(end));
}

// The user only ever sees the re-worded message with the kind's template.
void TestPeriodModel::conversionErrors_data()
{
    QTest::addColumn<TzbvPeriodType>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("quarter 5") << ptQuarterly << "Q5/2024"
                               << "Invalid format: Q5/2024. Should be of the form: Q1/YYYY";
    QTest::newRow("autumn") << ptQuarterSeason << "AUTUMN/2023"
                            << "Invalid format: AUTUMN/2023. Should be of the form: WINTER/YYYY";
    // A two-digit year is refused, not completed with a guessed century.
    QTest::newRow("two-digit year")
        << ptMonthly << "03/99"
        << "Invalid format: 03/99. Should be of the form: MM/YYYY or M/YYYY";
    QTest::newRow("month 13")
        << ptMonthly << "13/2024"
        << "Invalid format: 13/2024. Should be of the form: MM/YYYY or M/YYYY";
    QTest::newRow("month 0") << ptMonthly << "0/2024"
                             << "Invalid format: 0/2024. Should be of the form: MM/YYYY or M/YYYY";
    QTest::newRow("no slash") << ptSemiMonthly << "03P12024"
                              << "Invalid format: 03P12024. Should be of the form: MM/P1/YYYY";
    QTest::newRow("P3") << ptSemiMonthly << "03/P3/2024"
                        << "Invalid format: 03/P3/2024. Should be of the form: MM/P1/YYYY";
    // The template in the message reads FIRST_HALF, while the texts that convert are written "1st
    // HALF" and "2nd HALF".
    QTest::newRow("third half") << ptBiAnnual << "3rd HALF/2024"
                                << "Invalid format: 3rd HALF/2024. Should be of the form: "
                                   "FIRST_HALF/YYYY";
    // The text has the right shape, but February has no 30th. A date that does not exist gets the
    // same message as a malformed one.
    QTest::newRow("bad date") << ptWeekly << "2/30/2024"
                              << "Invalid format: 2/30/2024. Should be of the form: MM/DD/YYYY";
    // Four digits are not enough: the year is judged by its value, so 0024 is refused as year 24.
    // The next row does the same with 099.
    QTest::newRow("weekly year 24")
        << ptWeekly << "01/06/0024"
        << "Invalid format: 01/06/0024. Should be of the form: MM/DD/YYYY";
    QTest::newRow("biweekly year 99")
        << ptBiWeekly << "1/6/099"
        << "Invalid format: 1/6/099. Should be of the form: MM/DD/YYYY";
    // A count has no template to show, so it raises a message of its own, without the typed text.
    QTest::newRow("count") << ptCount << "12"
                           << "Count-type cannot be converted from period to date";
}

void TestPeriodModel::conversionErrors()
{
    QFETCH(TzbvPeriodType, kind);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QCOMPARE(messageOf([&] { PeriodToDate(text, kind); }), message);
}

void TestPeriodModel::periodTypeCodes()
{
    // The loop needs the period types to be consecutive, with ptNone after all those that have a
    // code. The round trip also proves the codes distinct: if two types shared a letter, one of
    // them would come back as the other.
    for (int kind = ptMonthly; kind < ptNone; ++kind) {
        const QString code = PeriodTypeToStr(TzbvPeriodType(kind));
        QCOMPARE(code.size(), 1);
        QCOMPARE(StrToPeriodType(code), TzbvPeriodType(kind));
        QCOMPARE(StrToPeriodType(code.toLower()), TzbvPeriodType(kind));
    }
    // The empty code goes one way only. ptNone is written as an empty string, but reading an empty
    // string raises an error, as the check below shows.
    QCOMPARE(PeriodTypeToStr(ptNone), QString());
    // The length is checked before the letter: an empty or longer string gets this message, and a
    // single unknown letter gets "Invalid Periodtype".
    QCOMPARE(messageOf([] { StrToPeriodType("MM"); }),
             QStringLiteral("zbvPeriodType String cannot be:'MM'"));
    QCOMPARE(messageOf([] { StrToPeriodType(""); }),
             QStringLiteral("zbvPeriodType String cannot be:''"));
    QCOMPARE(messageOf([] { StrToPeriodType("X"); }), QStringLiteral("Invalid Periodtype: X"));
    QCOMPARE(messageOf([] { DateToPeriod(D(2024, 1, 1), ptCount); }),
             QStringLiteral("Count-type cannot be converted to date"));
    QCOMPARE(messageOf([] { AddPeriod(D(2024, 1, 1), ptCount, 1, true); }),
             QStringLiteral("Count-type cannot be used as a date"));
    QCOMPARE(DefaultPeriodString(ptCount), QString());
}

void TestPeriodModel::addPeriod_data()
{
    QTest::addColumn<TzbvPeriodType>("kind");
    QTest::addColumn<TDateTime>("start");
    QTest::addColumn<int>("increment");
    QTest::addColumn<TDateTime>("result");

    // The start is moved to the end of its period before adding: 15 March becomes 31 March, and
    // one month on is 30 April. The end is found anew for the target month, so stepping back from
    // 31 March gives 29 February.
    QTest::newRow("month fixed") << ptMonthly << D(2024, 3, 15) << 1 << D(2024, 4, 30);
    QTest::newRow("month back over leap") << ptMonthly << D(2024, 3, 31) << -1 << D(2024, 2, 29);
    QTest::newRow("quarter back") << ptQuarterly << D(2024, 3, 31) << -1 << D(2023, 12, 31);
    QTest::newRow("two years") << ptYearly << D(2024, 12, 31) << 2 << D(2026, 12, 31);
    QTest::newRow("fiscal back") << ptFiscalYearly << D(2025, 3, 31) << -1 << D(2024, 3, 31);
    QTest::newRow("semi back") << ptSemiMonthly << D(2024, 3, 31) << -1 << D(2024, 3, 15);
    // The step before the first half of March is the second half of February, so the result is a
    // month end and not a 15th.
    QTest::newRow("semi back over month")
        << ptSemiMonthly << D(2024, 3, 15) << -1 << D(2024, 2, 29);
    QTest::newRow("season forward") << ptQuarterSeason << D(2023, 12, 31) << 1 << D(2024, 3, 31);
    QTest::newRow("half back") << ptBiAnnual << D(2024, 6, 30) << -1 << D(2023, 12, 31);
    QTest::newRow("week") << ptWeekly << D(2024, 1, 6) << 3 << D(2024, 1, 27);
    // Two fortnights are 28 days: 20 Jan 2024 back to 23 Dec 2023.
    QTest::newRow("biweek back") << ptBiWeekly << D(2024, 1, 20) << -2 << D(2023, 12, 23);
    QTest::newRow("zero increment snaps") << ptMonthly << D(2024, 3, 2) << 0 << D(2024, 3, 31);
    QTest::newRow("zero date") << ptMonthly << TDateTime(0.0) << 5 << TDateTime(0.0);
    QTest::newRow("none") << ptNone << D(2024, 3, 2) << 5 << TDateTime(0.0);
}

void TestPeriodModel::addPeriod()
{
    QFETCH(TzbvPeriodType, kind);
    QFETCH(TDateTime, start);
    QFETCH(int, increment);
    QFETCH(TDateTime, result);
    // With true as the last argument, a start inside a period is moved to its end. periodCount
    // covers false, which refuses such a start.
    QCOMPARE(dateText(AddPeriod(start, kind, increment, true)), dateText(result));
}

void TestPeriodModel::periodCount()
{
    QCOMPARE(messageOf([] { AddPeriod(D(2024, 3, 15), ptMonthly, 1, false); }),
             QStringLiteral("Period: 03/15/2024 is not of type M"));
    QCOMPARE(dateText(AddPeriod(D(2024, 3, 31), ptMonthly, 1, false)), dateText(D(2024, 4, 30)));

    // The count is the number of steps from the first date to the second, negative when the second
    // is earlier. It compares periods and not days, so two dates in May give 0 although neither is
    // a month end.
    QCOMPARE(PeriodCount(D(2024, 1, 31), D(2024, 5, 31), ptMonthly), 4);
    QCOMPARE(PeriodCount(D(2024, 5, 31), D(2024, 1, 31), ptMonthly), -4);
    QCOMPARE(PeriodCount(D(2024, 5, 2), D(2024, 5, 30), ptMonthly), 0);
    // Equal dates give 0 before the kind is looked at, so even ptCount passes. With two different
    // dates the same kind raises an error, as checked below.
    QCOMPARE(PeriodCount(D(2024, 1, 1), D(2024, 1, 1), ptCount), 0);
    QCOMPARE(messageOf([] { PeriodCount(0.0, D(2024, 1, 1), ptMonthly); }),
             QStringLiteral("One of the dates in a call to periodcount was 0"));
    QCOMPARE(messageOf([] { PeriodCount(D(2024, 2, 1), D(2024, 1, 1), ptCount); }),
             QStringLiteral("Count-type cannot be converted to date"));
}

// Jumps used by the M, H, Y and R keys of the period edit.
void TestPeriodModel::monthAndYearJumps_data()
{
    QTest::addColumn<TzbvPeriodType>("kind");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("jump");
    QTest::addColumn<TDateTime>("result");

    // A week belongs to the month its Saturday falls in. The week ending 2 March 2024 starts in
    // February but is the first of March, so the jump to the previous month starts its search in
    // February and finds the 3rd.
    QTest::newRow("weekly first of month") << ptWeekly << "03/16/2024"
                                           << "FirstPeriodOfMonth" << D(2024, 3, 2);
    QTest::newRow("weekly first of previous") << ptWeekly << "03/02/2024"
                                              << "FirstPeriodOfPreviousMonth" << D(2024, 2, 3);
    QTest::newRow("weekly last of month") << ptWeekly << "03/02/2024"
                                          << "LastPeriodOfMonth" << D(2024, 3, 30);
    QTest::newRow("weekly last of next month") << ptWeekly << "03/30/2024"
                                               << "LastPeriodOfNextMonth" << D(2024, 4, 27);
    QTest::newRow("month first of year") << ptMonthly << "07/2024"
                                         << "FirstPeriodOfYear" << D(2024, 1, 31);
    QTest::newRow("month first of previous year") << ptMonthly << "01/2024"
                                                  << "FirstPeriodOfPreviousYear" << D(2023, 1, 31);
    QTest::newRow("month last of year") << ptMonthly << "07/2024"
                                        << "LastPeriodOfYear" << D(2024, 12, 31);
    QTest::newRow("month last of next year") << ptMonthly << "12/2024"
                                             << "LastPeriodOfNextYear" << D(2025, 12, 31);
    QTest::newRow("december next month") << ptMonthly << "12/2024"
                                         << "FirstPeriodOfNextMonth" << D(2025, 1, 31);
    QTest::newRow("semi first of next year") << ptSemiMonthly << "06/P2/2024"
                                             << "FirstPeriodOfNextYear" << D(2025, 1, 15);
}

void TestPeriodModel::monthAndYearJumps()
{
    QFETCH(TzbvPeriodType, kind);
    QFETCH(QString, period);
    QFETCH(QString, jump);
    QFETCH(TDateTime, result);
    using Jump = TDateTime (*)(const QString &, TzbvPeriodType);
    // The rows name a jump by text, and this table maps the text to the function. value() returns
    // a null pointer for an unknown name, and calling that would crash, so a new row needs a
    // matching entry here.
    const QHash<QString, Jump> jumps = {
        {"FirstPeriodOfMonth", FirstPeriodOfMonth},
        {"FirstPeriodOfPreviousMonth", FirstPeriodOfPreviousMonth},
        {"FirstPeriodOfNextMonth", FirstPeriodOfNextMonth},
        {"FirstPeriodOfYear", FirstPeriodOfYear},
        {"FirstPeriodOfPreviousYear", FirstPeriodOfPreviousYear},
        {"FirstPeriodOfNextYear", FirstPeriodOfNextYear},
        {"LastPeriodOfMonth", LastPeriodOfMonth},
        {"LastPeriodOfYear", LastPeriodOfYear},
        {"LastPeriodOfNextMonth", LastPeriodOfNextMonth},
        {"LastPeriodOfNextYear", LastPeriodOfNextYear},
    };
    QCOMPARE(dateText(jumps.value(jump)(period, kind)), dateText(result));
}

void TestPeriodModel::reminderDates_data()
{
    QTest::addColumn<TzbvPeriodType>("kind");
    QTest::addColumn<TDateTime>("date");
    QTest::addColumn<QString>("day");
    QTest::addColumn<TDateTime>("next");

    // The date is the end of a period, and the reminder day is counted from it into the next one:
    // 31 January plus 10 is 10 February. A quarter allows larger numbers: 31 March plus 45 is 15
    // May.
    QTest::newRow("day 10") << ptMonthly << D(2024, 1, 31) << "10" << D(2024, 2, 10);
    QTest::newRow("last") << ptMonthly << D(2024, 1, 31) << "Last" << D(2024, 2, 29);
    QTest::newRow("first") << ptMonthly << D(2024, 1, 31) << "First" << D(2024, 2, 1);
    // Day 31 of February is capped at the period end, so March is not skipped next time.
    QTest::newRow("day 31 capped") << ptMonthly << D(2024, 1, 31) << "31" << D(2024, 2, 29);
    QTest::newRow("quarter day 45") << ptQuarterly << D(2024, 3, 31) << "45" << D(2024, 5, 15);
    QTest::newRow("weekly first") << ptWeekly << D(2024, 1, 6) << "First" << D(2024, 1, 7);
}

void TestPeriodModel::reminderDates()
{
    QFETCH(TzbvPeriodType, kind);
    QFETCH(TDateTime, date);
    QFETCH(QString, day);
    QFETCH(TDateTime, next);
    QCOMPARE(dateText(GetNextReminderDate(date, kind, day)), dateText(next));
    // The keywords are case-sensitive: "First" is accepted above, but "first" is an illegal day.
    QCOMPARE(messageOf([&] { GetNextReminderDate(date, kind, "first"); }),
             period_messages::SIllegalDay);
}

void TestPeriodModel::resetReminderDate()
{
    SettableEnvironment environment;
    // The second row has no date and is worked out from today. Without a fixed clock its expected
    // date would change with the day the test runs.
    environment.setNow(QDateTime(QDate(2024, 3, 20), QTime(10, 0)));
    EnvironmentScope scope(environment);

    TMemoryProvider provider;
    provider.AddField("ID", ftInteger, 0, TProviderFlags(pfInUpdate | pfInWhere | pfInKey));
    provider.AddField("METHOD", ftString, 1);
    provider.AddField("FREQUENCY", ftString, 1);
    provider.AddField("REMINDER_DAY", ftString, 10);
    provider.AddField("NEXT_CHARGE_DATE", ftDate);
    // The three rows cover a full schedule, one with only a method, and one whose method asks for
    // no reminder. The steps below walk through them in this order.
    provider.AddRow(
        {Variant(1), Variant("R"), Variant("Q"), Variant("Last"), Variant(D(2024, 3, 31))});
    provider.AddRow({Variant(2), Variant("A"), Variant::null(), Variant::null(), Variant::null()});
    provider.AddRow(
        {Variant(3), Variant("N"), Variant("M"), Variant("5"), Variant(D(2024, 1, 31))});
    TClientDataSet schedules;
    schedules.SetProvider(&provider);
    schedules.Open();

    // The fields are fetched once and follow the cursor, so after Next() the same pointers read
    // and write the new current row.
    TField *method = schedules.FieldByName("METHOD");
    TField *frequency = schedules.FieldByName("FREQUENCY");
    TField *day = schedules.FieldByName("REMINDER_DAY");
    TField *date = schedules.FieldByName("NEXT_CHARGE_DATE");

    ResetReminderDate(method, frequency, day, date);
    // The new date is already posted when the call returns, so the caller is not left with a row
    // in edit state. The date itself goes from the quarter ending 31 March to the last day of the
    // next one.
    QCOMPARE(schedules.State(), dsBrowse);
    QCOMPARE(dateText(date->AsDateTime()), dateText(D(2024, 6, 30)));

    // No date, day or frequency: from today, the first day of next month.
    schedules.Next();
    ResetReminderDate(method, frequency, day, date);
    QCOMPARE(dateText(date->AsDateTime()), dateText(D(2024, 4, 1)));

    // No reminder: untouched.
    schedules.Next();
    ResetReminderDate(method, frequency, day, date);
    QCOMPARE(dateText(date->AsDateTime()), dateText(D(2024, 1, 31)));
    QCOMPARE(schedules.State(), dsBrowse);

    // The cursor is still on the row with method "N", which the call above left alone. The error
    // is raised all the same, so the fields are checked before the method.
    QCOMPARE(messageOf([&] { ResetReminderDate(method, nullptr, day, date); }),
             period_messages::SFieldsIncomplete);
}

void TestPeriodModel::restrictionPeriods()
{
    // Six months after 30 June end on 31 December, still inside 2024; a seventh would end in
    // January 2025.
    QVERIFY(IsRangeWithinPeriod(D(2024, 6, 30), ptMonthly, 6, ptYearly));
    QVERIFY(!IsRangeWithinPeriod(D(2024, 6, 30), ptMonthly, 7, ptYearly));
    // Reversing six months from June stays inside the year; seven would reach last December.
    QVERIFY(IsRangeWithinPeriod(D(2024, 6, 30), ptMonthly, -6, ptYearly));
    QVERIFY(!IsRangeWithinPeriod(D(2024, 6, 30), ptMonthly, -7, ptYearly));
    // Forward, July to December are left, which makes 6. In reverse, June back to January can be
    // undone, also 6, and the result carries a minus sign.
    QCOMPARE(GetMaxQtyWithinPeriod(D(2024, 6, 30), ptMonthly, ptYearly, false), 6);
    QCOMPARE(GetMaxQtyWithinPeriod(D(2024, 6, 30), ptMonthly, ptYearly, true), -6);
    // 31 March already closes its quarter, so the quantity is measured in the quarter that starts
    // the next day: April, May and June.
    QCOMPARE(GetMaxQtyWithinPeriod(D(2024, 3, 31), ptMonthly, ptQuarterly, false), 3);
    QCOMPARE(messageOf([] { IsRangeWithinPeriod(0.0, ptMonthly, 1, ptYearly); }),
             QStringLiteral("Previos or charge thru date is required"));
    QCOMPARE(messageOf([] { GetMaxQtyWithinPeriod(D(2024, 1, 31), ptMonthly, ptNone, false); }),
             QStringLiteral("Invalid period type"));
}

void TestPeriodModel::propertiesOverTwentyYears_data()
{
    QTest::addColumn<TzbvPeriodType>("kind");
    QTest::addColumn<int>("firstYear");
    for (TzbvPeriodType kind : dateKinds)
        QTest::newRow(qPrintable(PeriodTypeToStr(kind))) << kind << 2010;
    // The fortnights are counted from day 0, so the years around it matter.
    QTest::newRow("B around 1900") << ptBiWeekly << 1890;
}

// For every day of twenty years: forcing is idempotent and ends the period on or after the
// date; n periods on and n back lands on the forced date; the count between them is n.
void TestPeriodModel::propertiesOverTwentyYears()
{
    QFETCH(TzbvPeriodType, kind);
    QFETCH(int, firstYear);
    // Whole dates have whole day numbers, so the loop can step through the calendar as integers,
    // from 1 January of the first year to 31 December of the twentieth.
    const int first = int(D(firstYear, 1, 1).value());
    const int last = int(D(firstYear + 19, 12, 31).value());
    for (int day = first; day <= last; ++day) {
        if (day == 0) // no date
            continue;
        const TDateTime date(day);
        const TDateTime forced = ForcePeriod(date, kind);
        // For days after day 0 this runs through -13 to 13, mixing forward, backward and zero
        // moves; for earlier days the remainder is negative, which gives -39 to -13. Example: 6
        // Jan 2024 is day 45297, the remainder is 18 and n is 5, so a monthly move goes from 31
        // January to 30 June.
        const int n = (day % 27) - 13;
        const TDateTime moved = AddPeriod(date, kind, n, true);
        // Passing false also proves that the moved date is a true period end, because a date
        // inside a period would raise an error here.
        const TDateTime back = AddPeriod(moved, kind, -n, false);
        const int count = PeriodCount(date, moved, kind);
        if (ForcePeriod(forced, kind).value() != forced.value() || forced.value() < date.value() ||
            back.value() != forced.value() || count != n)
            QFAIL(qPrintable(QStringLiteral("%1: forced %2, n %3, moved %4, back %5, count %6")
                                 .arg(dateText(date), dateText(forced))
                                 .arg(n)
                                 .arg(dateText(moved), dateText(back))
                                 .arg(count)));
    }
}

// The namespace has its own period types and functions under the same names, so each call is
// qualified. Its monthly template and error text differ from the first set: one form of the month,
// and no space after the colons.
void TestPeriodModel::secondConversionSet()
{
    namespace u = zbvDBPeriodUtils;
    QCOMPARE(u::DefaultPeriodString(u::ptMonthly), QStringLiteral("MM/YYYY"));
    QCOMPARE(u::DateToPeriod(D(2024, 3, 5), u::ptMonthly), QStringLiteral("03/2024"));
    QCOMPARE(dateText(u::ForcePeriod(D(2024, 2, 5), u::ptMonthly)), dateText(D(2024, 2, 29)));
    QCOMPARE(dateText(u::PeriodToDate("4/2023-2024", u::ptFiscalYearly)), dateText(D(2024, 3, 31)));
    QCOMPARE(u::PeriodToDate("mm/yyyy", u::ptMonthly).value(), 0.0);
    // These types have no calendar period. They give a zero date and empty text instead of raising
    // an error.
    for (auto kind : {u::ptNone, u::ptToday, u::ptConstant, u::ptCumulative}) {
        QCOMPARE(u::ForcePeriod(D(2024, 2, 5), kind).value(), 0.0);
        QCOMPARE(u::DateToPeriod(D(2024, 2, 5), kind), QString());
    }
    QCOMPARE(messageOf([] { u::PeriodToDate("13/2024", u::ptMonthly); }),
             QStringLiteral("Invalid format:13/2024. Should be of the form:MM/YYYY"));
}

// The tests need no widgets, so they run with a core application and without a display. The
// include below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestPeriodModel)
#include "tst_periods_model.moc"
