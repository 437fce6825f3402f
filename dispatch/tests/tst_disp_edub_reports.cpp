// The class reports' layouts as positioned items: the attendance calendar (blank days before the
// first session, two sessions on one day, month labels across two months, pages), the session
// list's pages, and the evaluation chart's pages with the totals on the last one.

#include "dispatch/core/ClassReportLayout.h"

#include <QtTest>

using namespace dispatch::education;

namespace tst_disp_edub_reports {

// Builds small session lists, passes them to the free functions that lay out report pages, and
// compares the returned items by name, caption, bound field and position. No database or drawing
// surface is involved, so a test fails on layout values alone. The data-driven tests take their
// rows from the slot with the same name plus _data. The class details here are shared by the page
// tests and stay constant, so each test varies only its sessions, end date or item columns.
const ReportClassInfo EdubReportInfo{
    QStringLiteral("W26"),       QDate(2026, 1, 5), QDate(2026, 3, 31),
    QStringLiteral("Ann Teach"), QString(),         QDate(2026, 1, 20)};

/// Daily sessions from `first` to `last`, numbered from 1.
QList<ReportSession> edubDaily(const QDate &first, const QDate &last)
{
    // Both ends are included, so 7 to 9 January gives sessions "1", "2" and "3". A last date
    // before the first gives an empty list.
    QList<ReportSession> sessions;
    for (QDate d = first; d <= last; d = d.addDays(1))
        sessions.append({QString::number(sessions.size() + 1), d});
    return sessions;
}

/// "name:caption/field@left,top" of the named items, positions to 4 decimals.
QStringList edubDump(const ReportPage &page, const QStringList &names)
{
    // Positions are turned into fixed four-decimal text so that sums of column widths compare
    // without floating-point noise, and a mismatch shows the whole item in one readable line.
    QStringList lines;
    for (const QString &name : names) {
        const ReportItem *item = page.Find(name);
        // An absent item becomes a line of its own instead of a null dereference, so the
        // comparison fails and names it.
        if (!item) {
            lines << name + QStringLiteral(":missing");
            continue;
        }
        lines << QStringLiteral("%1:%2/%3@%4,%5")
                     .arg(name, item->Caption, item->DataField)
                     .arg(item->Left, 0, 'f', 4)
                     .arg(item->Top, 0, 'f', 4);
    }
    return lines;
}

// Counts the evaluation item columns on a page. The totals have to be left out by their field
// suffix, since otherwise the last page would count columns such as Current_Score along with the
// quizzes.
int edubItemColumns(const ReportPage &page)
{
    int columns = 0;
    for (const ReportItem &item : page.Items)
        if (item.Kind == ReportItemKind::Text && item.Tag == 1 &&
            !item.DataField.endsWith(QLatin1String("_Score")) &&
            !item.DataField.endsWith(QLatin1String("_Grade")))
            ++columns;
    return columns;
}

// Searches by bound field, not by item name, and accepts an item of whatever kind.
bool edubHasField(const ReportPage &page, const QString &field)
{
    for (const ReportItem &item : page.Items)
        if (item.DataField == field)
            return true;
    return false;
}

} // namespace tst_disp_edub_reports

using namespace tst_disp_edub_reports;

class DispEdubReportsTest : public QObject
{
    Q_OBJECT

private slots:
    void calendarFirstWeek();
    void calendarTwoSessionsOnOneDay();
    void calendarMonthLabels();
    void calendarPages_data();
    void calendarPages();
    void sessionListPages_data();
    void sessionListPages();
    void evaluationChartPages_data();
    void evaluationChartPages();
    void reportDateStartsInsideTheClass_data();
    void reportDateStartsInsideTheClass();
};

void DispEdubReportsTest::calendarFirstWeek()
{
    // First session on Wednesday 7 January 2026: the calendar starts on Monday the 5th.
    const QList<ReportPage> pages = AttendanceCalendarPages(
        edubDaily(QDate(2026, 1, 7), QDate(2026, 1, 9)), QDate(2026, 1, 9), EdubReportInfo);
    QCOMPARE(pages.size(), 1);
    // Days are 0.2363 apart and a week break adds 0.08: D3 is at 1.58 + 2 * 0.2363 = 2.0526, and
    // D8 at 1.58 + 7 * 0.2363 + 0.08 = 3.3141. Month and week labels sit over the fourth day, 1.58
    // + 3 * 0.2363 = 2.2889. D1 and D2 precede the first session and D6 follows the end date, so
    // they keep their places with no caption or field.
    QCOMPARE(edubDump(pages.at(0),
                      {"M1", "W1", "D1", "DW1", "A1", "D2", "A2", "D3", "A3", "D5", "A5", "D6",
                       "A6", "M2", "D8", "A8", "AttendanceNameLabel", "EndDateLabel"}),
             (QStringList{"M1:January 2026/@2.2889,1.0000", "W1:Week #1/@2.2889,1.1700",
                          "D1:/@1.5800,1.3400", "DW1:M/@1.5800,1.5100", "A1:/@1.5800,0.0000",
                          "D2:/@1.8163,1.3400", "A2:/@1.8163,0.0000", "D3:7/@2.0526,1.3400",
                          "A3:/1@2.0526,0.0000", "D5:9/@2.5252,1.3400", "A5:/3@2.5252,0.0000",
                          "D6:/@2.7615,1.3400", "A6:/@2.7615,0.0000", "M2:/@4.0230,1.0000",
                          "D8:/@3.3141,1.3400", "A8:/@3.3141,0.0000",
                          "AttendanceNameLabel:Student Name/@0.0000,1.5100",
                          "EndDateLabel:1/9/2026/@1.1500,0.5500"}));
    // The header is four rows of 0.17 below the first inch, for month, week, day number and
    // weekday, whose tops are 1.00, 1.17, 1.34 and 1.51.
    QCOMPARE(pages.at(0).HeaderHeight, 1.0 + 4 * 0.17);
}

void DispEdubReportsTest::calendarTwoSessionsOnOneDay()
{
    // Sessions 1 and 2 share the 7th: the second one has no day of its own and must not hold
    // back the sessions after it.
    const QList<ReportSession> sessions{{"1", QDate(2026, 1, 7)},
                                        {"2", QDate(2026, 1, 7)},
                                        {"3", QDate(2026, 1, 8)},
                                        {"4", QDate(2026, 1, 12)}};
    const ReportPage page =
        AttendanceCalendarPages(sessions, QDate(2026, 1, 31), EdubReportInfo).at(0);
    // A3, the 7th, binds session 1 and A4 binds session 3, so session 2 appears in neither. A8 is
    // Monday the 12th, the first day of the second week, and shows that matching has carried on
    // past the duplicate.
    QCOMPARE(edubDump(page, {"A3", "A4", "A8", "D8"}),
             (QStringList{"A3:/1@2.0526,0.0000", "A4:/3@2.2889,0.0000", "A8:/4@3.3141,0.0000",
                          "D8:12/@3.3141,1.3400"}));
}

void DispEdubReportsTest::calendarMonthLabels()
{
    // 5 January to 8 February is exactly five Monday-to-Sunday weeks, so everything fits on the
    // first page.
    const ReportPage page = AttendanceCalendarPages(edubDaily(QDate(2026, 1, 5), QDate(2026, 2, 8)),
                                                    QDate(2026, 2, 8), EdubReportInfo)
                                .at(0);
    QCOMPARE(page.Find(QStringLiteral("M1"))->Caption, QStringLiteral("January 2026"));
    QCOMPARE(page.Find(QStringLiteral("M3"))->Caption, QStringLiteral("January 2026"));
    // Week 4 runs from 26 January to 1 February. A week that spans two months names both in short
    // form, while a week within one month uses the full name. D27 and D28 below are the two sides
    // of that change.
    QCOMPARE(page.Find(QStringLiteral("M4"))->Caption, QStringLiteral("Jan 2026/Feb 2026"));
    QCOMPARE(page.Find(QStringLiteral("W4"))->Caption, QStringLiteral("Week #4"));
    QCOMPARE(page.Find(QStringLiteral("M5"))->Caption, QStringLiteral("February 2026"));
    QCOMPARE(page.Find(QStringLiteral("D27"))->Caption, QStringLiteral("31"));
    QCOMPARE(page.Find(QStringLiteral("D28"))->Caption, QStringLiteral("1"));
}

void DispEdubReportsTest::calendarPages_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("lastWeekLabel");
    // The number is added to Monday 5 January and both ends count, so 20 covers 21 days, or three
    // weeks. 40 ends on 14 February in a sixth week, which needs a second page. 34 covers 35 days,
    // the most that one five-week page holds.
    QTest::newRow("20 days") << 20 << 1 << "Week #3";
    QTest::newRow("40 days") << 40 << 2 << "Week #6";
    QTest::newRow("35 days") << 34 << 1 << "Week #5";
}

void DispEdubReportsTest::calendarPages()
{
    QFETCH(int, days);
    QFETCH(int, pages);
    QFETCH(QString, lastWeekLabel);
    const QDate monday(2026, 1, 5);
    const QDate end = monday.addDays(days);
    // Sessions start on Wednesday, yet the expected week counts run from Monday the 5th, because
    // the calendar backs up to the start of that week.
    const QList<ReportPage> run =
        AttendanceCalendarPages(edubDaily(QDate(2026, 1, 7), end), end, EdubReportInfo);
    // A failed comparison returns from the test, so last() below is not reached with an unexpected
    // page count.
    QCOMPARE(run.size(), pages);
    // Week rows restart at W1 on every page while the week numbers run on.
    const ReportPage &last = run.last();
    // W1 to W5 must exist even on a partly filled page, as they are dereferenced here; unused
    // weeks have empty captions. In the 40-day row only W1 is filled on page two, with "Week #6".
    QStringList labels;
    for (int w = 1; w <= 5; ++w)
        if (!last.Find(QStringLiteral("W%1").arg(w))->Caption.isEmpty())
            labels << last.Find(QStringLiteral("W%1").arg(w))->Caption;
    QCOMPARE(labels.last(), lastWeekLabel);
    // One arg() call replaces both %1 markers, which is right here because the last page's number
    // equals the page count.
    QCOMPARE(last.Find(QStringLiteral("PageLabel"))->Caption,
             QStringLiteral("Page %1 of %1").arg(pages));
}

void DispEdubReportsTest::sessionListPages_data()
{
    QTest::addColumn<int>("sessions");
    QTest::addColumn<QList<int>>("perPage");
    // A page holds 18 sessions. The 18 and 36 rows check that a full page is not followed by an
    // empty one.
    QTest::newRow("20 sessions") << 20 << QList<int>{18, 2};
    QTest::newRow("18 sessions") << 18 << QList<int>{18};
    QTest::newRow("36 sessions") << 36 << QList<int>{18, 18};
    QTest::newRow("1 session") << 1 << QList<int>{1};
}

void DispEdubReportsTest::sessionListPages()
{
    QFETCH(int, sessions);
    QFETCH(QList<int>, perPage);
    const QDate first(2026, 1, 4); // a Sunday
    const QList<ReportPage> pages = SessionListPages(edubDaily(first, first.addDays(sessions - 1)),
                                                     QDate(2026, 12, 31), EdubReportInfo);
    QList<int> counts;
    for (const ReportPage &page : pages) {
        // A column is in use when its A item has a bound field; all 18 items must exist on each
        // page, including the unused ones.
        int bound = 0;
        for (int j = 1; j <= 18; ++j)
            if (!page.Find(QStringLiteral("A%1").arg(j))->DataField.isEmpty())
                ++bound;
        counts << bound;
    }
    QCOMPARE(counts, perPage);
    // Columns here follow sessions, not calendar days, so Sunday the 4th takes the first column
    // with no blanks before it. Columns are 0.48 apart, and with a single session D2 and DW2 keep
    // their positions with empty captions.
    QCOMPARE(edubDump(pages.at(0), {"D1", "DW1", "A1", "D2", "DW2"}),
             (QStringList{"D1:1/4/@1.5800,1.0000", "DW1:SU/@1.5800,1.1700", "A1:/1@1.5800,0.0000",
                          sessions > 1 ? "D2:1/5/@2.0600,1.0000" : "D2:/@2.0600,1.0000",
                          sessions > 1 ? "DW2:M/@2.0600,1.1700" : "DW2:/@2.0600,1.1700"}));
}

void DispEdubReportsTest::evaluationChartPages_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<QList<int>>("perPage");
    // A page takes 43 item columns, so 50 items split into 43 and 7. With no items there is still
    // one page, which has to carry the totals.
    QTest::newRow("50 items") << 50 << QList<int>{43, 7};
    QTest::newRow("43 items") << 43 << QList<int>{43};
    QTest::newRow("no items") << 0 << QList<int>{0};
}

void DispEdubReportsTest::evaluationChartPages()
{
    QFETCH(int, items);
    QFETCH(QList<int>, perPage);
    EvaluationChartSetup setup;
    for (int i = 1; i <= items; ++i) {
        // The number is padded to two digits, so the fields run QZ01, QZ02 and so on, and item 44
        // is QZ44, the first one on the second page.
        setup.ItemColumns << QStringLiteral("QZ%1").arg(i, 2, 10, QLatin1Char('0'));
        setup.ItemTitles << QStringLiteral("Quiz %1").arg(i);
    }
    const QList<ReportPage> pages = EvaluationChartPages(setup, EdubReportInfo);
    QList<int> counts;
    for (const ReportPage &page : pages)
        counts << edubItemColumns(page);
    QCOMPARE(counts, perPage);
    for (int p = 0; p < pages.size(); ++p) {
        const bool last = p == pages.size() - 1;
        // Checked on every page in both directions: the totals must be on the last page and absent
        // from the earlier ones.
        QCOMPARE(edubHasField(pages.at(p), QStringLiteral("Current_Score")), last);
        QCOMPARE(edubHasField(pages.at(p), QStringLiteral("Current_Grade")), last);
    }
    if (items == 50) {
        QVERIFY(edubHasField(pages.at(1), QStringLiteral("QZ44")));
        QVERIFY(!edubHasField(pages.at(0), QStringLiteral("QZ44")));
        // Seven item columns of 0.17 inches after a 1.4-inch name column.
        const double n = 7, cw = 0.17, lm = 1.4, hi = 0.04;
        // For seven columns the expected left edge is 7 * 0.17 + 1.4 + 10 * 0.04 = 2.99. The loop
        // alone would pass if the field were absent; the check above has already established that
        // it is there.
        for (const ReportItem &item : pages.at(1).Items)
            if (item.DataField == QLatin1String("Current_Score"))
                QVERIFY(qFuzzyCompare(item.Left, n * cw + lm + (n + 3) * hi));
    }
}

void DispEdubReportsTest::reportDateStartsInsideTheClass_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("expected");
    // A date within the class is kept. One outside it, on either side, gives the class's end date,
    // so a class that has not started yet yields 31 March and not 5 January.
    QTest::newRow("inside") << QDate(2026, 2, 1) << QDate(2026, 2, 1);
    QTest::newRow("after") << QDate(2026, 5, 1) << QDate(2026, 3, 31);
    QTest::newRow("before") << QDate(2025, 12, 1) << QDate(2026, 3, 31);
}

void DispEdubReportsTest::reportDateStartsInsideTheClass()
{
    QFETCH(QDate, today);
    QFETCH(QDate, expected);
    QCOMPARE(AttendanceReportDefaultDate(today, QDate(2026, 1, 5), QDate(2026, 3, 31)), expected);
}

// Supplies main() with a QCoreApplication, so the tests run without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(DispEdubReportsTest)
#include "tst_disp_edub_reports.moc"
