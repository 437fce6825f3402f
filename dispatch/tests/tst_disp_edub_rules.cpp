// The class lists' plain rules: the attendance entry window, session column titles, the score
// formats and the last-six ID display.

#include "dispatch/core/ClassAttendance.h"
#include "dispatch/core/ClassEvaluation.h"

#include <QtTest>

using namespace dispatch::education;

// Checks small functions that depend only on their arguments, comparing each result with a literal
// value. The current date is passed in as well, so results do not change with the day the tests
// run. Three of the tests read rows from their _data slot, whose column names and types must match
// the QFETCH lines; the session titles are compared as one list.
class DispEdubRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void entryWindow_data();
    void entryWindow();
    void sessionTitles();
    void floatFormats_data();
    void floatFormats();
    void last6Ssn_data();
    void last6Ssn();
};

void DispEdubRulesTest::entryWindow_data()
{
    QTest::addColumn<bool>("restriction");
    QTest::addColumn<int>("daysAgo"); // negative: in the future
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("today") << true << 0 << false;
    // The seventh day back is still editable and the eighth is not, so the limit is inclusive. A
    // future date is locked too, although it is less than seven days away.
    QTest::newRow("7 days ago") << true << 7 << false;
    QTest::newRow("8 days ago") << true << 8 << true;
    QTest::newRow("tomorrow") << true << -1 << true;
    // Administrators have the restriction off.
    QTest::newRow("8 days ago, off") << false << 8 << false;
    QTest::newRow("tomorrow, off") << false << -1 << false;
}

void DispEdubRulesTest::entryWindow()
{
    QFETCH(bool, restriction);
    QFETCH(int, daysAgo);
    QFETCH(bool, readOnly);
    const QDate today(2026, 3, 10);
    // Subtracting daysAgo turns 8 into 2 March and -1 into 11 March, measured from the fixed 10
    // March.
    QCOMPARE(IsCurrentDateReadOnly(restriction, 7, today.addDays(-daysAgo), today), readOnly);
}

void DispEdubRulesTest::sessionTitles()
{
    const QList<QDate> dates{QDate(2026, 1, 5), QDate(2026, 1, 7), QDate(2026, 1, 12),
                             QDate(2026, 1, 30), QDate(2026, 2, 2)};
    QStringList titles;
    for (int i = 0; i < dates.size(); ++i)
        titles << SessionColumnTitle(dates, i);
    // The tilde stays in front of the day even when the month is left out. Jan 12 repeats the
    // month although it has not changed, while Jan 30 omits it despite falling in a later week, so
    // neither a new month nor a new week alone explains the label.
    QCOMPARE(titles, (QStringList{"Jan '26~Mon 5", "~Wed 7", "Jan '26~Mon 12", "~Fri 30",
                                  "Feb '26~Mon 2"}));
}

void DispEdubRulesTest::floatFormats_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("zeroBlank");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("zeroShown");
    QTest::newRow("screen") << 0 << false << "##0"
                            << "0";
    QTest::newRow("summary") << 1 << false << "##0.0"
                             << "0.0";
    // Blanking zeros adds two more sections to the format, and zero then shows as empty text
    // instead of "0.00".
    QTest::newRow("totals") << 2 << true << "##0.00;##0.00;#"
                            << "";
}

void DispEdubRulesTest::floatFormats()
{
    QFETCH(int, decimals);
    QFETCH(bool, zeroBlank);
    QFETCH(QString, format);
    QFETCH(QString, zeroShown);
    QCOMPARE(MakeFloatFormat(decimals, zeroBlank), format);
    QCOMPARE(FormatFloat(0, decimals, zeroBlank), zeroShown);
    // Uses two decimals whatever the row says, to show that zeroBlank leaves a nonzero value alone
    // and that no thousands separator appears.
    QCOMPARE(FormatFloat(1234.5, 2, zeroBlank), QStringLiteral("1234.50"));
}

void DispEdubRulesTest::last6Ssn_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("shown");
    // The last seven characters are kept, whatever they are: with dashes that is six digits and a
    // dash, without them seven digits. Shorter text comes back unchanged.
    QTest::newRow("ddd-dd-dddd") << "123-45-6789"
                                 << "45-6789";
    QTest::newRow("nine digits") << "123456789"
                                 << "3456789";
    QTest::newRow("short") << "12345"
                           << "12345";
    QTest::newRow("empty") << ""
                           << "";
}

void DispEdubRulesTest::last6Ssn()
{
    QFETCH(QString, id);
    QFETCH(QString, shown);
    QCOMPARE(GetLast6SSN(id), shown);
}

QTEST_GUILESS_MAIN(DispEdubRulesTest)
#include "tst_disp_edub_rules.moc"
