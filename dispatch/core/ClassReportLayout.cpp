/*
 * Lays out the printed attendance and evaluation reports of a class as pages of positioned items,
 * measured in inches. An attendance page starts as a copy of a component page with numbered blank
 * slots, and the loops then fill captions and data fields by item name. The names given by the
 * component builders and those used by the loops must therefore agree, since a name that is not
 * found is skipped silently. Evaluation pages are built directly, because their column widths and
 * item counts vary. Attendance pages are numbered last, when their total is known.
 */
#include "dispatch/core/ClassReportLayout.h"

#include "dispatch/core/ClassEvaluation.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace dispatch::education {

namespace {

// Attendance layout, inches.
constexpr double AttendanceTopMargin = 1.0;
constexpr double SessionAttendanceTopMargin = 1.0;
// One gap stands before each cell, so the cell formulas below add as many gaps as the number of
// the cell.
constexpr double AttendHInterval = 0.08;
constexpr double AttendVInterval = 0.02;
constexpr double AttendCompWidth = 0.1563;
constexpr double AttendCompHeight = 0.15;
constexpr double AttendLeftMargin = 1.5;
constexpr double SessionCompWidth = 0.4;
constexpr int CalendarWeeks = 5;
// A page holds 35 days. Page count, week rows and slot names all build on this, so change
// CalendarWeeks rather than this product.
constexpr int CalendarCells = CalendarWeeks * 7;
// The last of 18 columns starts at 9.74 and ends at 10.14 inches, inside the 10.5 inch rule under
// the header; a 20th would pass it.
constexpr int SessionsPerPage = 18;
// Evaluation layout, inches.
constexpr double EvaluationTopMargin = 0.9;
constexpr double EvalHInterval = 0.04;
constexpr double EvalVInterval = 0.02;
constexpr double EvalCompWidth = 0.3;
constexpr double EvalCompHeight = 0.15;
constexpr double EvalTotalWidth = 0.2;
constexpr double EvalTitleHeight = 1.5;
constexpr int ItemsPerPage = 43;

// Starts with Monday because a calendar row starts on the Monday that CalendarStart returns.
const char *const CalendarWeekdays[] = {"M", "T", "W", "TH", "F", "SA", "SU"};
// Starts with Sunday to suit dayOfWeek() % 7, where Qt's Sunday, 7, becomes 0.
const char *const ListWeekdays[] = {"SU", "M", "T", "W", "TH", "F", "SA"};

QString english(const QDate &date, const char *format)
{
    // The C locale keeps month names English whatever the user's locale.
    return QLocale::c().toString(date, QLatin1String(format));
}

// Sized as one attendance cell, so callers with longer captions must set Width, and Height where
// needed, before appending the item.
ReportItem label(const QString &name, double left, double top, const QString &caption = {},
                 ReportAlign align = ReportAlign::Left)
{
    ReportItem item;
    item.Kind = ReportItemKind::Label;
    item.Name = name;
    item.Left = left;
    item.Top = top;
    item.Width = AttendCompWidth;
    item.Height = AttendCompHeight;
    item.Caption = caption;
    item.Align = align;
    item.Bold = true;
    return item;
}

// Unlike label it sets the Detail band, so its Top is measured within the detail row and not from
// the top of the page header.
ReportItem text(const QString &name, double left, double top, double width, double height)
{
    ReportItem item;
    item.Kind = ReportItemKind::Text;
    item.Band = ReportBand::Detail;
    item.Name = name;
    item.Left = left;
    item.Top = top;
    item.Width = width;
    item.Height = height;
    return item;
}

// Describes a box of which Edge picks the side. A bottom rule therefore lies at top plus height,
// and a left rule at left, whatever the width.
ReportItem line(ReportBand band, ReportEdge edge, double left, double top, double width,
                double height, int tag = 0)
{
    ReportItem item;
    item.Kind = ReportItemKind::Line;
    item.Band = band;
    item.Edge = edge;
    item.Left = left;
    item.Top = top;
    item.Width = width;
    item.Height = height;
    item.Tag = tag;
    return item;
}

/// The designed header of the attendance report, above the calendar or list.
void addAttendanceHeader(ReportPage &page, const ReportClassInfo &info)
{
    ReportItem title = label(QStringLiteral("TitleLabel"), 0, 0.1,
                             report_messages::SAttendanceTitle, ReportAlign::Center);
    title.Width = ReportPageWidth;
    title.Height = 0.25;
    title.FontSize = 12;
    page.Items.append(title);
    ReportItem code =
        label(QStringLiteral("ClassCodeLabel"), 0, 0.35, info.ClassCode, ReportAlign::Center);
    code.Width = ReportPageWidth;
    page.Items.append(code);
    ReportItem printed =
        label(QStringLiteral("PrintDateLabel"), 0, 0.1, english(info.PrintDate, "MMMM d, yyyy"));
    printed.Width = 2;
    page.Items.append(printed);
    // Left without a caption here; numberPages finds it by this name once all pages exist.
    ReportItem description = label(QStringLiteral("PageLabel"), 0, 0.3);
    description.Width = 2;
    page.Items.append(description);
    ReportItem start =
        label(QStringLiteral("StartDateLabel"), 0, 0.55, english(info.StartDate, "M/d/yyyy"));
    start.Width = 0.8;
    page.Items.append(start);
    ReportItem to = label(QStringLiteral("ToLabel"), 0.85, 0.55, QStringLiteral("to"));
    to.Width = 0.25;
    page.Items.append(to);
    // Stays blank until a page loop sets the end date, so the blank calendar page shows none.
    ReportItem end = label(QStringLiteral("EndDateLabel"), 1.15, 0.55);
    end.Width = 0.8;
    page.Items.append(end);
    ReportItem first = label(QStringLiteral("InstructorName"), ReportPageWidth - 3, 0.1,
                             info.Instructor, ReportAlign::Right);
    first.Width = 3;
    page.Items.append(first);
    ReportItem second = label(QStringLiteral("InstructorName2"), ReportPageWidth - 3, 0.3,
                              info.Instructor2, ReportAlign::Right);
    second.Width = 3;
    page.Items.append(second);
}

// Returns the first item with the name or null. The pointer leads into page.Items and is no longer
// valid once an item is appended.
ReportItem *findItem(ReportPage &page, const QString &name)
{
    for (ReportItem &item : page.Items)
        if (item.Name == name)
            return &item;
    return nullptr;
}

// Does nothing when the page has no such item, so a mistyped name shows up only as an empty place
// in print.
void setCaption(ReportPage &page, const QString &name, const QString &caption)
{
    if (ReportItem *item = findItem(page, name))
        item->Caption = caption;
}

void setField(ReportPage &page, const QString &name, const QString &field)
{
    if (ReportItem *item = findItem(page, name))
        item->DataField = field;
}

/// "Page n of m" once the number of runs is known.
void numberPages(QList<ReportPage> &pages)
{
    // Must run after the last page is appended, since the total is the length of the list: three
    // pages give "Page 1 of 3" to "Page 3 of 3".
    for (int i = 0; i < pages.size(); ++i)
        setCaption(pages[i], QStringLiteral("PageLabel"),
                   QStringLiteral("Page ") + QString::number(i + 1) + QStringLiteral(" of ") +
                       QString::number(pages.size()));
}

// The header has four rows below the margin: month, week, day number and weekday. The slots D, DW
// and A run from 1 to 35 and the slots M and W from 1 to 5, and AttendanceCalendarPages fills them
// by those numbers.
ReportPage calendarComponents(const ReportClassInfo &info)
{
    const double t = AttendanceTopMargin;
    const double r = AttendCompHeight + AttendVInterval;
    // Seven cells and eight gaps, so a week has a gap at both ends: 7 x 0.1563 + 8 x 0.08 = 1.7341
    // inches.
    const double ww = 7 * AttendCompWidth + 8 * AttendHInterval;
    ReportPage page;
    page.HeaderHeight = t + 4 * r;
    page.DetailHeight = r;
    addAttendanceHeader(page, info);
    for (int w = 1; w <= CalendarWeeks; ++w) {
        // The middle of the week less half a cell, because the label is one cell wide and centred.
        // For week 1 that is 0.867 + 1.5 - 0.078, about 2.289.
        const double centre = (w - 0.5) * ww + AttendLeftMargin - AttendCompWidth / 2;
        page.Items.append(label(QStringLiteral("M%1").arg(w), centre, t, {}, ReportAlign::Center));
        page.Items.append(
            label(QStringLiteral("W%1").arg(w), centre, t + r, {}, ReportAlign::Center));
        page.Items.append(
            line(ReportBand::Header, ReportEdge::Left, w * ww + AttendLeftMargin, t, 0.01, 4 * r));
        page.Items.append(line(ReportBand::Detail, ReportEdge::Left, w * ww + AttendLeftMargin, 0,
                               0.01, page.DetailHeight));
        for (int d = 1; d <= 7; ++d) {
            // Numbers the cells through the whole page: day 3 of week 2 is cell 10.
            const int k = 7 * (w - 1) + d;
            // The first cell starts at 1.58. The seventh ends at 3.1541, and one gap later, at
            // 3.2341, stands the rule that closes the week.
            const double left =
                (w - 1) * ww + AttendLeftMargin + (d - 1) * AttendCompWidth + d * AttendHInterval;
            page.Items.append(label(QStringLiteral("D%1").arg(k), left, t + 2 * r));
            page.Items.append(label(QStringLiteral("DW%1").arg(k), left, t + 3 * r,
                                    QLatin1String(CalendarWeekdays[d - 1])));
            page.Items.append(
                text(QStringLiteral("A%1").arg(k), left, 0, AttendCompWidth, AttendCompHeight));
        }
    }
    ReportItem name =
        label(QStringLiteral("AttendanceNameLabel"), 0, t + 3 * r, report_messages::SStudentName);
    name.Width = AttendLeftMargin;
    page.Items.append(name);
    // Top and height add up to the header height, 1 + 0.51 + 0.02 + 0.15 = 1.68, so the rule
    // closes the header.
    page.Items.append(line(ReportBand::Header, ReportEdge::Bottom, 0, t + 3 * r + AttendVInterval,
                           10.5, AttendCompHeight));
    page.Items.append(line(ReportBand::Header, ReportEdge::Left, AttendLeftMargin, t, 0.01, 4 * r));
    page.Items.append(
        line(ReportBand::Detail, ReportEdge::Left, AttendLeftMargin, 0, 0.01, page.DetailHeight));
    ReportItem member =
        text(QStringLiteral("AttendanceName"), 0, 0, AttendLeftMargin, AttendCompHeight);
    member.DataField = QStringLiteral("Student_Name");
    page.Items.append(member);
    return page;
}

// Here the header has two rows, date and weekday, and the slots D, DW and A run from 1 to 18 for
// SessionListPages.
ReportPage sessionListComponents(const ReportClassInfo &info)
{
    const double t = SessionAttendanceTopMargin;
    const double r = AttendCompHeight + AttendVInterval;
    ReportPage page;
    page.HeaderHeight = t + 2 * r;
    page.DetailHeight = r;
    addAttendanceHeader(page, info);
    for (int j = 1; j <= SessionsPerPage; ++j) {
        // Columns are 0.48 inches apart, 0.4 for the cell and 0.08 for the gap, starting at 1.58.
        const double left = (j - 1) * SessionCompWidth + AttendLeftMargin + j * AttendHInterval;
        page.Items.append(label(QStringLiteral("D%1").arg(j), left, t));
        page.Items.append(label(QStringLiteral("DW%1").arg(j), left, t + r));
        page.Items.append(
            text(QStringLiteral("A%1").arg(j), left, 0, SessionCompWidth, AttendCompHeight));
    }
    ReportItem name =
        label(QStringLiteral("AttendanceNameLabel"), 0, t + r, report_messages::SStudentName);
    name.Width = AttendLeftMargin;
    page.Items.append(name);
    page.Items.append(line(ReportBand::Header, ReportEdge::Bottom, 0, t + r + AttendVInterval, 10.5,
                           AttendCompHeight));
    page.Items.append(line(ReportBand::Header, ReportEdge::Left, AttendLeftMargin, t, 0.01, 2 * r));
    page.Items.append(
        line(ReportBand::Detail, ReportEdge::Left, AttendLeftMargin, 0, 0.01, page.DetailHeight));
    ReportItem member =
        text(QStringLiteral("AttendanceName"), 0, 0, AttendLeftMargin, AttendCompHeight);
    member.DataField = QStringLiteral("Student_Name");
    page.Items.append(member);
    return page;
}

/// The sessions that can be printed: dated ones, in date order.
QList<ReportSession> datedSessions(const QList<ReportSession> &sessions)
{
    // Both page loops walk the result once from the front, so they depend on its order and on
    // every date being valid.
    QList<ReportSession> dated;
    for (const ReportSession &session : sessions)
        if (session.Date.isValid())
            dated.append(session);
    // The stable sort keeps sessions of one day in the order given, which decides which of them
    // the calendar shows: the first.
    std::stable_sort(
        dated.begin(), dated.end(),
        [](const ReportSession &a, const ReportSession &b) { return a.Date < b.Date; });
    return dated;
}

} // namespace

// Returns the first match or null. The pointer belongs to the page and lasts only as long as its
// Items list is left unchanged.
const ReportItem *ReportPage::Find(const QString &Name) const
{
    for (const ReportItem &item : Items)
        if (item.Name == Name)
            return &item;
    return nullptr;
}

// Qt counts Monday as 1 and Sunday as 7, so a Monday stays where it is and a Sunday goes back six
// days.
QDate CalendarStart(const QDate &Date)
{
    return Date.addDays(-(Date.dayOfWeek() - 1));
}

// A week from 28 June to 4 July is given both names, joined by a slash and shortened to fit; a
// week within one month gets the full name once.
QString CalendarMonthText(const QDate &WeekStart)
{
    const QDate weekEnd = WeekStart.addDays(6);
    if (WeekStart.month() == weekEnd.month() && WeekStart.year() == weekEnd.year())
        return english(WeekStart, "MMMM yyyy");
    return english(WeekStart, "MMM yyyy") + QLatin1Char('/') + english(weekEnd, "MMM yyyy");
}

// Both ends of the class period count as inside it. Before the start, after the end, or without a
// valid start the answer is End, and without a valid end it is Today.
QDate AttendanceReportDefaultDate(const QDate &Today, const QDate &Start, const QDate &End)
{
    if (!End.isValid())
        return Today;
    if (Start.isValid() && Today >= Start && Today <= End)
        return Today;
    return End;
}

// Walks the days one by one from the Monday of the first session, with one cell per day, and moves
// through the sorted sessions alongside. The day, the session index and the week number run on
// from page to page. Printing stops after EndDate or after the last session, whichever comes
// first.
QList<ReportPage> AttendanceCalendarPages(const QList<ReportSession> &Sessions,
                                          const QDate &EndDate, const ReportClassInfo &Info)
{
    const QList<ReportSession> sessions = datedSessions(Sessions);
    QList<ReportPage> pages;
    const ReportPage components = calendarComponents(Info);
    // Without sessions or an end date there is no range to walk, so the result is one blank form,
    // "Page 1 of 1".
    if (sessions.isEmpty() || !EndDate.isValid()) {
        pages.append(components);
        numberPages(pages);
        return pages;
    }
    QDate c = CalendarStart(sessions.first().Date);
    // Both the first and the last day count.
    const qint64 days = c.daysTo(EndDate) + 1;
    // Rounds up to whole pages. The small subtraction keeps a full page from starting another: 35
    // days give floor(0.999) + 1 = 1, and 36 days give floor(1.028) + 1 = 2.
    const int pageCount = int(std::floor(double(days) / CalendarCells - 0.001)) + 1;
    int next = 0;
    int week = 1;
    bool finished = false;
    for (int p = 1; p <= pageCount && !finished; ++p) {
        ReportPage page = components;
        setCaption(page, QStringLiteral("EndDateLabel"), english(EndDate, "M/d/yyyy"));
        for (int k = 1; k <= CalendarCells; ++k) {
            // One session per day: a second session of the same day would otherwise hold
            // every later session back from its day.
            while (next < sessions.size() && sessions[next].Date < c)
                ++next;
            // A day without a session keeps a blank number and gets no data field; only the
            // session's own column is bound to the cell.
            if (next < sessions.size() && sessions[next].Date == c) {
                setCaption(page, QStringLiteral("D%1").arg(k), QString::number(c.day()));
                setField(page, QStringLiteral("A%1").arg(k), sessions[next].Column);
                ++next;
            }
            // On the first day of each week c is a Monday, as CalendarMonthText expects, so this
            // has to come before c moves on.
            if ((k - 1) % 7 == 0) {
                // Week numbers run through the report but the slots start again on each page: week
                // 6 on page 2 uses row 6 - 5 = 1.
                const int row = week - (p - 1) * CalendarWeeks;
                setCaption(page, QStringLiteral("W%1").arg(row),
                           report_messages::SWeekPrefix + QString::number(week));
                setCaption(page, QStringLiteral("M%1").arg(row), CalendarMonthText(c));
                ++week;
            }
            c = c.addDays(1);
            // Tested after the day has been filled, so EndDate itself is still printed. The break
            // leaves only the cell loop, and the started page is appended below.
            if (next >= sessions.size() || c > EndDate) {
                finished = true;
                break;
            }
        }
        pages.append(page);
    }
    numberPages(pages);
    return pages;
}

// Lists the sessions side by side without gaps for days off, 18 to a page, and sessions of the
// same day each get a column. With no sessions at all it still returns one page with empty
// columns.
QList<ReportPage> SessionListPages(const QList<ReportSession> &Sessions, const QDate &EndDate,
                                   const ReportClassInfo &Info)
{
    const QList<ReportSession> sessions = datedSessions(Sessions);
    const ReportPage components = sessionListComponents(Info);
    // Whole pages only: a number of sessions that fills its last page adds no blank one.
    const int pageCount =
        std::max(1, int((sessions.size() + SessionsPerPage - 1) / SessionsPerPage));
    QList<ReportPage> pages;
    // Not reset between pages, so page 2 starts with the session after the last one printed.
    int next = 0;
    bool finished = false;
    for (int p = 1; p <= pageCount && !finished; ++p) {
        ReportPage page = components;
        setCaption(page, QStringLiteral("EndDateLabel"), english(EndDate, "M/d/yyyy"));
        for (int j = 1; j <= SessionsPerPage; ++j) {
            // As the sessions are in date order, the first one past EndDate ends the list. An
            // invalid EndDate sets no limit.
            if (next >= sessions.size() || (EndDate.isValid() && sessions[next].Date > EndDate)) {
                finished = true;
                break;
            }
            const QDate date = sessions[next].Date;
            setCaption(page, QStringLiteral("D%1").arg(j),
                       QString::number(date.month()) + QLatin1Char('/') +
                           QString::number(date.day()));
            // Qt's Wednesday is 3 and picks "W"; Sunday is 7, and 7 % 7 = 0 picks "SU".
            setCaption(page, QStringLiteral("DW%1").arg(j),
                       QLatin1String(ListWeekdays[date.dayOfWeek() % 7]));
            setField(page, QStringLiteral("A%1").arg(j), sessions[next].Column);
            ++next;
        }
        // Ends the loop when the last session also filled the last column, which the test at the
        // top of the column loop would not have reached.
        if (next >= sessions.size())
            finished = true;
        pages.append(page);
    }
    numberPages(pages);
    return pages;
}

// Splits the items into pages of up to 43 columns and puts the score and grade totals on the last
// page only. Positions are worked out from the number of columns on the page, so a short last page
// has its totals directly after its items.
QList<ReportPage> EvaluationChartPages(const EvaluationChartSetup &Setup,
                                       const ReportClassInfo &Info)
{
    const int itemCount = int(Setup.ItemColumns.size());
    // The name column is narrower when it holds only the short ID; every later horizontal position
    // is offset by it.
    const double lm = Setup.Last6Ssn ? 0.75 : 1.4;
    const double t = EvaluationTopMargin;
    const int decimals = Setup.Summary ? Setup.ScoreSummaryDecPlaces : Setup.ScoreReportDecPlaces;
    // Columns widen by 0.05 inches for each decimal: two decimals in the summary give 0.3 + 0.1 =
    // 0.4, and one decimal in the item report gives 0.15 + 0.02 + 0.05 = 0.22.
    const double cw = Setup.Summary ? EvalCompWidth + 0.05 * Setup.ScoreSummaryDecPlaces
                                    : EvalCompWidth / 2 + 0.02 + 0.05 * Setup.ScoreReportDecPlaces;
    const QString prefix = Setup.Final ? QStringLiteral("Final") : QStringLiteral("Current");
    QList<ReportPage> pages;
    int first = 1;
    while (true) {
        // First and last count from 1. With 50 items the pages hold 1 to 43 and 44 to 50, and the
        // second has the totals. With exactly 43 the first page is also the last, and with none
        // there is one page that holds only totals.
        const int last = std::min(first + ItemsPerPage - 1, itemCount);
        const bool totals = last >= itemCount;
        const int n = std::max(0, last - first + 1);
        ReportPage page;
        page.HeaderHeight = t + EvalTitleHeight + EvalVInterval + EvalCompHeight;
        page.DetailHeight = EvalCompHeight + EvalVInterval;

        // The designed title region.
        ReportItem printed = label(QStringLiteral("PrintDateLabel"), 0, 0.05,
                                   english(Info.PrintDate, "MMMM d, yyyy"));
        printed.Width = 2;
        page.Items.append(printed);
        ReportItem dates = label(QStringLiteral("DatesLabel"), 0, 0.25,
                                 english(Info.StartDate, "MM/dd/yy") + QStringLiteral(" to ") +
                                     english(Info.EndDate, "MM/dd/yy"));
        dates.Width = 2;
        page.Items.append(dates);
        ReportItem code =
            label(QStringLiteral("ClassCodeLabel"), 0, 0.3, Info.ClassCode, ReportAlign::Center);
        code.Width = ReportPageWidth;
        page.Items.append(code);
        ReportItem title = label(QStringLiteral("TitleLabel"), 0, 0.05,
                                 report_messages::SEvaluationTitle, ReportAlign::Center);
        title.Width = ReportPageWidth;
        title.Height = 0.25;
        title.FontSize = 12;
        page.Items.append(title);

        // Builds the tall rotated heading of one column; items and totals share it so that they
        // look alike.
        const auto columnTitle = [&](const QString &caption, double left, double width) {
            ReportItem item = label({}, left, t, caption, ReportAlign::Center);
            item.Width = width;
            item.Height = EvalTitleHeight;
            item.FontSize = 8;
            item.Rotated = true;
            item.WordWrap = true;
            item.Tag = 1;
            return item;
        };
        // Builds the detail cell below a heading. An empty format, as for the grade, leaves the
        // value without a number pattern.
        const auto columnText = [&](const QString &field, double left, double width,
                                    const QString &format) {
            ReportItem item = text({}, left, 0.01, width, EvalCompHeight);
            item.DataField = field;
            item.Format = format;
            item.FontName = QStringLiteral("Arial Narrow");
            item.FontSize = 8;
            item.Align = ReportAlign::Right;
            item.Tag = 1;
            return item;
        };
        if (totals) {
            // Score and grade stand side by side after the items. With 10 items of 0.22 and a name
            // column of 1.4, the score starts at 4.12 and the grade at 4.36, which is one total
            // width and one gap further.
            const double gradeLeft = n * cw + lm + (n + 4) * EvalHInterval + EvalTotalWidth;
            const double scoreLeft = n * cw + lm + (n + 3) * EvalHInterval;
            page.Items.append(
                columnTitle(prefix + QStringLiteral(" Grade"), gradeLeft, EvalTotalWidth));
            page.Items.append(
                columnText(prefix + QStringLiteral("_Grade"), gradeLeft, EvalTotalWidth, {}));
            // A total of zero prints blank through ZeroIsBlank, whereas a zero in an item column
            // below is printed.
            page.Items.append(
                columnTitle(prefix + QStringLiteral(" Score"), scoreLeft, EvalTotalWidth));
            page.Items.append(columnText(prefix + QStringLiteral("_Score"), scoreLeft,
                                         EvalTotalWidth,
                                         MakeFloatFormat(Setup.ScoreTotalDecPlaces, true)));
        }
        // One gap after the last item column, or one gap after the name column when there are no
        // items; the header and detail rules share it so that they meet.
        const double rightEdge = n * cw + lm + (n + 1) * EvalHInterval;
        page.Items.append(line(ReportBand::Header, ReportEdge::Left, rightEdge, t, EvalHInterval,
                               EvalVInterval + EvalTitleHeight + EvalCompHeight, 1));
        for (int i = 1; i <= n; ++i) {
            // Turns the position on the page, counted from 1, into an index from 0: on page 2,
            // where first is 44, i = 1 gives 43.
            const int column = first + i - 2;
            const double left = (i - 1) * cw + lm + i * EvalHInterval;
            // The heading takes three quarters of the column and is centred in it. For a column of
            // 0.4 that is 0.3 wide with 0.05 free on each side.
            ReportItem itemTitle = columnTitle(Setup.ItemTitles.value(column),
                                               left + cw / 2 - 0.75 * cw / 2, 0.75 * cw);
            page.Items.append(itemTitle);
            page.Items.append(columnText(Setup.ItemColumns.at(column), left, cw,
                                         MakeFloatFormat(decimals, false)));
        }
        ReportItem name =
            label(QStringLiteral("EvaluationNameLabel"), 0, t + EvalTitleHeight - EvalCompHeight,
                  Setup.Last6Ssn ? report_messages::SLast6Ssn : report_messages::SStudentName);
        name.Width = lm;
        name.Tag = 1;
        page.Items.append(name);
        // The rule spans the name, the items, room for one more column and both totals, and it is
        // reckoned the same way on pages without totals. In the example of 10 columns above that
        // is 4.78 inches.
        const double width = (n + 4) * EvalHInterval + lm + (n + 1) * cw + 2 * EvalTotalWidth;
        page.Items.append(line(ReportBand::Header, ReportEdge::Bottom, 0,
                               t + EvalTitleHeight + EvalVInterval, width, EvalCompHeight, 1));
        page.Items.append(line(ReportBand::Header, ReportEdge::Left, lm, t, 0.01,
                               EvalTitleHeight + EvalVInterval + EvalCompHeight, 1));
        page.Items.append(
            line(ReportBand::Detail, ReportEdge::Left, rightEdge, 0, 0.01, page.DetailHeight, 1));
        page.Items.append(
            line(ReportBand::Detail, ReportEdge::Left, lm, 0, 0.01, page.DetailHeight, 1));
        // Drawn at the bottom of each detail row, 0.01 inch above its end, so that it stays inside
        // the band.
        page.Items.append(
            line(ReportBand::Detail, ReportEdge::Bottom, 0, 0, width, page.DetailHeight - 0.01, 1));
        ReportItem member = text(QStringLiteral("EvaluationName"), 0, 0.01, lm, EvalCompHeight);
        member.DataField = QStringLiteral("Student_Name");
        page.Items.append(member);
        pages.append(page);
        if (totals)
            break;
        // Reached only while items remain, so first never passes itemCount and the loop is sure to
        // end.
        first = last + 1;
    }
    return pages;
}

} // namespace dispatch::education
