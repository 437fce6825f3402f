#pragma once

// The class reports laid out at run time, without widgets: the attendance calendar, the session
// list and the evaluation chart as pages of positioned items (labels, data texts bound to a list
// column, lines) in inches, in a header band printed once per page and a detail band printed once
// per member. The report writer runs them (dispatch/ClassReportWriter.h); tests compare the items.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace dispatch::education {

/// Texts of the class reports, byte for byte.
namespace report_messages {
inline const QString SAttendanceTitle = QStringLiteral("Attendance Report");
inline const QString SEvaluationTitle = QStringLiteral("Evaluation Report");
inline const QString SPrintAttendance = QStringLiteral("Print Attendance Report");
inline const QString SShowAttendanceTo = QStringLiteral("Show attendance up to:");
inline const QString SPreview = QStringLiteral("Preview");
inline const QString SStudentName = QStringLiteral("Student Name");
inline const QString SLast6Ssn = QStringLiteral("Last 6 SSN");
inline const QString SWeekPrefix = QStringLiteral("Week #");
inline const QString SClassRoster = QStringLiteral("Class Roster.kzw");
inline const QString SClassGrades = QStringLiteral("Class Grades.kzw");
inline const QString SIndividualEvaluation = QStringLiteral("Individual Evaluation.rtm");
} // namespace report_messages

enum class ReportBand { Header, Detail };
enum class ReportItemKind { Label, Text, Line };
enum class ReportAlign { Left, Center, Right };
/// Which edge of its box a line is drawn on.
enum class ReportEdge { Top, Bottom, Left, Right };

/// One item of a report page; positions and sizes in inches from the band's top left.
struct ReportItem
{
    ReportItemKind Kind = ReportItemKind::Label;
    ReportBand Band = ReportBand::Header;
    QString Name;
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    QString Caption;   ///< a label's text
    QString DataField; ///< a data text's list column (empty: nothing printed)
    QString Format;    ///< a data text's number format (MakeFloatFormat), empty for text
    ReportAlign Align = ReportAlign::Left;
    ReportEdge Edge = ReportEdge::Top;
    QString FontName = QStringLiteral("Arial");
    double FontSize = 9;
    bool Bold = false;
    bool Rotated = false; ///< turned 90 degrees, read from the bottom up
    bool WordWrap = false;
    int Tag = 0;
};

/// One run of a report: a page of the header and the detail lines of every member.
struct ReportPage
{
    double HeaderHeight = 0;
    double DetailHeight = 0;
    QList<ReportItem> Items;

    const ReportItem *Find(const QString &Name) const;
};

/// One session as the reports see it: its list column and date.
struct ReportSession
{
    QString Column;
    QDate Date;
};

/// What the header of the attendance and evaluation reports shows.
struct ReportClassInfo
{
    QString ClassCode;
    QDate StartDate;
    QDate EndDate;
    QString Instructor;
    QString Instructor2;
    QDate PrintDate;
};

/// The detail lines of a report: one per member, each data text reading its field.
struct ReportRows
{
    int Count = 0;
    std::function<QString(int Row, const QString &Field, const QString &Format)> Value;
};

/// Letter landscape with 6.35 mm margins: the printable width in inches.
inline constexpr double ReportPageWidth = 11.0 - 2 * 0.25;

/// The attendance calendar up to `EndDate`: five weeks of seven days per page from the Monday on
/// or before the first session, each session under the first free day cell of its date (a
/// second session of a day, or one without a date, is left out), one run per page; the run ends
/// with the page where the sessions or the days up to `EndDate` run out.
QList<ReportPage> AttendanceCalendarPages(const QList<ReportSession> &Sessions,
                                          const QDate &EndDate, const ReportClassInfo &Info);

/// The plain session list: 18 sessions per page (whole pages only), up to `EndDate`.
QList<ReportPage> SessionListPages(const QList<ReportSession> &Sessions, const QDate &EndDate,
                                   const ReportClassInfo &Info);

/// The evaluation chart's settings.
struct EvaluationChartSetup
{
    QStringList ItemColumns; ///< the list's item columns in order
    QStringList ItemTitles;  ///< their titles (same length)
    bool Summary = false;
    bool Last6Ssn = false;
    bool Final = false; ///< grade type Final, else Current
    int ScoreReportDecPlaces = 0;
    int ScoreSummaryDecPlaces = 1;
    int ScoreTotalDecPlaces = 2;
};

/// The evaluation chart: items in pages of up to 43, the score and grade columns on the page
/// that reaches the last item (one page with totals only when there are no items).
QList<ReportPage> EvaluationChartPages(const EvaluationChartSetup &Setup,
                                       const ReportClassInfo &Info);

/// The first day of the calendar: the Monday on or before `Date`.
QDate CalendarStart(const QDate &Date);
/// "January 2026", or "Jan 2026/Feb 2026" for a week that spans two months.
QString CalendarMonthText(const QDate &WeekStart);
/// The date the attendance question starts at: today inside the class's dates, else the end.
QDate AttendanceReportDefaultDate(const QDate &Today, const QDate &Start, const QDate &End);

} // namespace dispatch::education
