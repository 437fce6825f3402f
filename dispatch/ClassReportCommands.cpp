// The class form's reports: the attendance calendar or session list and the evaluation chart,
// laid out here and run through the report writer's preview and printing, and the stored roster,
// grades and individual evaluation reports through the report writer and the report pack.

#include "dispatch/ClassAttendancePage.h"
#include "dispatch/ClassEvaluationPage.h"
#include "dispatch/ClassReportWriter.h"
#include "dispatch/ClassSession.h"
#include "dispatch/EducationTree.h"
#include "dispatch/core/ClassEvaluation.h"
#include "dispatch/core/ClassReportLayout.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/core/PrinterRouting.h"
#include "platform/core/Exception.h"
#include "platform/dataset/Field.h"
#include "platform/ui/StdCtrls.h"
#include "reportwriter/kzwPreview.h"
#include "reportwriter/kzwPreviewToolbar.h"
#include "shell/CustMAIN.h"
#include "framework/core/ReportServices.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QHash>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace edu = dispatch::education;
namespace classrep_msg = dispatch::education::report_messages;

namespace {

// A null dataset or a missing field gives an empty string, so callers can ask for any column
// without checking first. The value is trimmed, so padding does not reach the page.
QString reportFieldText(TDataSet *DataSet, const char *name)
{
    TField *field = DataSet ? DataSet->FindField(QLatin1String(name)) : nullptr;
    return field ? field->AsString().trimmed() : QString();
}

// Gives an invalid QDate when the dataset, the field or its value is missing. Callers must test
// isValid() before using the date as a limit.
QDate reportFieldDate(TDataSet *DataSet, const char *name)
{
    TField *field = DataSet ? DataSet->FindField(QLatin1String(name)) : nullptr;
    return field && !field->IsNull() ? field->AsDateTime().toDate() : QDate();
}

// The option is looked up by name only after OptionExists has confirmed it. An unknown option
// reads as empty text, the same as one that is set but blank.
QString reportOption(const char *name)
{
    const QString option = QLatin1String(name);
    return OptionExists(option) ? GlobalOptionByName(option)->AsString().trimmed() : QString();
}

/// The standard report folder with its trailing separator.
QString standardReportFolder()
{
    QString folder = reportOption("StandardReportDirectory");
    // An empty option stays empty: adding a slash to it would turn a bare file name into a path at
    // the root. Either kind of trailing slash counts as a separator, so none is doubled.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) &&
        !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder;
}

/// The question before the attendance report: up to which day, and preview or not.
bool askAttendanceReport(QWidget *parent, const QDate &start, const QDate &end, QDate &chosen,
                         bool &preview)
{
    // `chosen` and `preview` go in as the starting values and are written back only after OK;
    // Cancel leaves both untouched. The dialog lives on the stack and owns its child widgets, so
    // each way out frees them.
    QDialog dialog(parent);
    dialog.setWindowTitle(classrep_msg::SPrintAttendance);
    auto *layout = new QFormLayout(&dialog);
    auto *date = new QDateEdit(chosen, &dialog);
    date->setCalendarPopup(true);
    // A class without a start or end date leaves that side open. Where a limit is set, QDateEdit
    // moves a starting date outside it to the nearest allowed day.
    if (start.isValid())
        date->setMinimumDate(start);
    if (end.isValid())
        date->setMaximumDate(end);
    layout->addRow(classrep_msg::SShowAttendanceTo, date);
    auto *previewBox = new QCheckBox(classrep_msg::SPreview, &dialog);
    previewBox->setChecked(preview);
    layout->addRow(previewBox);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    chosen = date->date();
    preview = previewBox->isChecked();
    return true;
}

} // namespace

namespace {

/// Items of different runs at the same place with the same look share one report object.
QString itemKey(const edu::ReportItem &item)
{
    // Caption and DataField are left out of the key on purpose: runs may show different text in
    // the same object, because the text comes from the data. Lines give Edge + 10 and text items
    // give 0, so the two kinds cannot share a key. Bold and alignment share one number: bold with
    // alignment 1 gives 11, plain gives 1. Within one page, two text items with equal keys would
    // collapse into one.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(int(item.Band))
        .arg(int(item.Kind == edu::ReportItemKind::Line ? int(item.Edge) + 10 : 0))
        .arg(item.Left)
        .arg(item.Top)
        .arg(item.Width)
        .arg(item.Height)
        .arg(item.FontName)
        .arg(item.FontSize)
        .arg(int(item.Bold) * 10 + int(item.Align));
}

/// The text an item shows for a member row (header items ignore the row).
QString itemText(const edu::ReportItem &item, const edu::ReportRows &rows, int row)
{
    // A label's caption does not depend on the row. A data item needs a field name, a Value
    // function and a row of 0 or more; BuildClassReport passes -1 for items outside the detail
    // band, so a data item there comes out empty.
    if (item.Kind == edu::ReportItemKind::Label)
        return item.Caption;
    if (item.DataField.isEmpty() || !rows.Value || row < 0)
        return QString();
    return rows.Value(row, item.DataField, item.Format);
}

/// The width a label needs for its text in the report's pixels.
double textWidth(const edu::ReportItem &item, const QString &text, int dpi)
{
    QFont font(item.FontName);
    // Points become pixels at 72 points to the inch: 9 points at 96 dpi gives 12 pixels. The lower
    // bound of 1 is there because Qt rejects a pixel size of zero or less.
    font.setPixelSize(std::max(1, qRound(item.FontSize * dpi / 72)));
    font.setBold(item.Bold);
    // The 2 extra pixels leave a little room beyond the measured advance.
    return QFontMetricsF(font).horizontalAdvance(text) + 2;
}

} // namespace

// Turns the laid-out pages into one report and a table in memory. Each page becomes a "run", and
// each run gets one data line per member, with the run number first and then the text of each
// object. Labels are bound to columns T0, T1 and so on, so one set of objects serves all the runs.
// The data is returned beside the report but not attached: the caller hands it over with
// SetDataQuery and keeps the result alive while the report is used.
TClassReportRun BuildClassReport(const QList<edu::ReportPage> &Pages, const edu::ReportRows &Rows)
{
    TClassReportRun result;
    result.Report = std::make_unique<TkzwReport>();
    TkzwReport &report = *result.Report;
    TkqbQuery *step = report.AddQuery(QStringLiteral("Step 1"));
    report.Page->PageSize = kqbPageLetter;
    report.Page->PageOrientation = kqbPageLandscape;
    report.Page->PageWidth = 11.0;
    report.Page->PageHeight = 8.5;
    report.Page->MarginTop = report.Page->MarginBottom = 0.25;
    report.Page->MarginLeft = report.Page->MarginRight = 0.25;
    const int dpi = report.PixelsPerInch();
    // Layout sizes are in inches and report objects in whole pixels; 0.25 inch at 96 dpi gives 24.
    // Each value is rounded on its own, so sums of rounded parts can differ by a pixel from the
    // rounded sum.
    const auto px = [dpi](double inches) { return int(std::lround(inches * dpi)); };

    // One text column for every distinct text item, one object for every distinct item.
    QStringList keys;
    // These point into the items of `Pages`, which must stay unchanged until the objects are built
    // below. `keys`, `shapes` and `widths` run in parallel, and the shared index is also the
    // number in the column name "T<i>".
    QList<const edu::ReportItem *> shapes;
    QList<double> widths;
    double headerHeight = 0;
    double detailHeight = 0;
    // The runs share one header section and one detail section, so each takes the greatest height
    // found on any page.
    for (const edu::ReportPage &page : Pages) {
        headerHeight = std::max(headerHeight, page.HeaderHeight);
        detailHeight = std::max(detailHeight, page.DetailHeight);
        for (const edu::ReportItem &item : page.Items) {
            const QString key = itemKey(item);
            int index = int(keys.indexOf(key));
            if (index < 0) {
                keys.append(key);
                shapes.append(&item);
                // The starting width is the designed one in unrounded pixels. A label shared by
                // several runs ends up wide enough for its longest caption, as each run can only
                // raise the value.
                widths.append(item.Width * dpi);
                index = int(keys.size()) - 1;
            }
            // Labels grow with their text, as the stored reports' auto-size does.
            if (item.Kind == edu::ReportItemKind::Label && !item.WordWrap && !item.Rotated)
                widths[index] = std::max(widths[index], textWidth(item, item.Caption, dpi));
        }
    }

    // Registers a column with the query under the same name the memory table uses. The two lists
    // must be extended together, with Run at position 0 and T<i> at i + 1.
    const auto value = [step](const QString &alias, TkqbSort sort, int position) {
        TkqbQueryValue *v = step->GetValues(step->AddValue(QString(), alias, alias));
        v->SetSort(sort);
        v->SetPosition(position);
    };
    QVector<reportwriter::MemoryRows::Column> columns{
        {QStringLiteral("Run"), ftInteger, QString(), ftUnknown}};
    // Sorting by run keeps each run's lines together, which the group on Run needs in order to
    // break once per page layout.
    value(QStringLiteral("Run"), kqbSortAscending, 0);
    for (int i = 0; i < keys.size(); ++i) {
        columns.append({QStringLiteral("T%1").arg(i), ftString, QString(), ftUnknown});
        value(columns.last().label, kqbSortNone, i + 1);
    }

    // The table holds pages times members lines: 2 pages and 30 members give 60. With no members
    // it is empty, captions included, since they are stored in the lines as well.
    QVector<QVector<QVariant>> data;
    for (int run = 0; run < Pages.size(); ++run) {
        // Finds this run's item for each shared object. Lines carry no text and are skipped; their
        // columns, and those of objects this run lacks, are filled with an empty string so each
        // line has the same number of cells as `columns`.
        QHash<QString, const edu::ReportItem *> items;
        for (const edu::ReportItem &item : Pages.at(run).Items)
            if (item.Kind != edu::ReportItemKind::Line)
                items.insert(itemKey(item), &item);
        for (int row = 0; row < Rows.Count; ++row) {
            QVector<QVariant> line{run};
            for (const QString &key : keys) {
                const edu::ReportItem *item = items.value(key);
                // Header text is repeated in each line of the run, so it is the same whichever
                // member line the report is on when it prints the header.
                line.append(
                    item ? itemText(*item, Rows, item->Band == edu::ReportBand::Detail ? row : -1)
                         : QString());
            }
            data.append(line);
        }
    }
    result.Rows = std::make_unique<reportwriter::MemoryRows>(columns, data);

    // Page header (repeated on every page), the run's group starting a page, the member line.
    const int top = px(report.Page->MarginTop);
    const int left = px(report.Page->MarginLeft);
    const int header =
        report.AddSection(SectionTypeOfSlot(1), SectionModeOfSlot(1), px(headerHeight), QString());
    const int group =
        report.AddSection(SectionTypeOfSlot(2), SectionModeOfSlot(2), 1, QStringLiteral("Run"));
    const int detail = report.AddSection(SectionTypeOfSlot(12), SectionModeOfSlot(12),
                                         px(detailHeight), QString());
    // A negative result means a section was not added, and it must not be used as an index below.
    // The report and its rows are still returned, but without any objects.
    if (header < 0 || group < 0 || detail < 0)
        return result;
    // Each Position is a running total that includes the section's own height. With a 1 inch
    // header, a 0.25 inch detail and 96 dpi, the top is 24, the header ends at 120, the group at
    // 121 and the detail at 145.
    report.GetSections(header)->Position = top + px(headerHeight);
    report.GetSections(group)->Position = top + px(headerHeight) + 1;
    // Each new run starts on a fresh page, which keeps one page layout from sharing paper with the
    // next.
    report.GetSections(group)->StartPage = true;
    report.GetSections(detail)->Position = top + px(headerHeight) + 1 + px(detailHeight);
    // Must equal the group's Position above, because detail items are placed from here; a change
    // to the group's height of 1 has to be made in both places.
    const int detailTop = top + px(headerHeight) + 1;

    for (int i = 0; i < keys.size(); ++i) {
        const edu::ReportItem &item = *shapes.at(i);
        // An item's Top counts from its own band, so it needs that band's offset to become a place
        // on the page.
        const int bandTop = item.Band == edu::ReportBand::Detail ? detailTop : top;
        const int x = left + px(item.Left);
        const int y = bandTop + px(item.Top);
        // Thin items can round down to 0 pixels; at least 1 keeps them visible.
        const int w = std::max(1, px(item.Width));
        const int h = std::max(1, px(item.Height));
        const QString name = QStringLiteral("T%1").arg(i);
        if (item.Kind == edu::ReportItemKind::Line) {
            switch (item.Edge) {
            case edu::ReportEdge::Top:
                report.AddLine(name, x, y, 1, w);
                break;
            case edu::ReportEdge::Bottom:
                // The edge is drawn on the last pixel inside the item and is held within its band,
                // since separate rounding can push y + h past the end. For a detail item from 121
                // with height 24 in a band ending at 145, the line lies at 144.
                report.AddLine(name, x,
                               std::min(y + h, bandTop + px(item.Band == edu::ReportBand::Detail
                                                                ? detailHeight
                                                                : headerHeight)) -
                                   1,
                               1, w);
                break;
            case edu::ReportEdge::Left:
                report.AddLine(name, x, y, h, 1);
                break;
            case edu::ReportEdge::Right:
                report.AddLine(name, x + w - 1, y, h, 1);
                break;
            }
            continue;
        }
        // A label wider than its design keeps its anchor: with 100 designed and 120 needed, a
        // centred one moves 10 left and a right-aligned one 20, while a left-aligned one grows to
        // the right. The rounded-up width can exceed the rounded one by a pixel even for text that
        // did not grow.
        int labelLeft = x;
        const int grown = int(std::ceil(widths.at(i)));
        if (grown > w && item.Align == edu::ReportAlign::Center)
            labelLeft -= (grown - w) / 2;
        else if (grown > w && item.Align == edu::ReportAlign::Right)
            labelLeft -= grown - w;
        // The label shows the bracketed column name, which the report replaces with the current
        // line's text. The left edge is held at 0 so that a wide centred or right-aligned label
        // does not start off the page.
        auto *label = qobject_cast<TkqbLabel *>(
            report.GetObjects(report.AddLabel(name, QStringLiteral("[%1]").arg(name),
                                              std::max(0, labelLeft), y, h, std::max(w, grown))));
        if (!label)
            continue;
        label->Font->Name = item.FontName;
        label->Font->SetSize(std::max(1, qRound(item.FontSize)));
        if (item.Bold)
            label->Font->Style |= fsBold;
        label->Alignment = item.Align == edu::ReportAlign::Center  ? taCenter
                           : item.Align == edu::ReportAlign::Right ? taRightJustify
                                                                   : taLeftJustify;
    }
    return result;
}

// Returns false when the printer routing, the report's execution or the printing fails. With
// Preview the result is true once the window has been closed, whether or not anything was printed
// from it, and PrintDialog has no effect.
bool TCustomClassSessionForm::runReportPages(const QString &Title,
                                             const QList<edu::ReportPage> &Pages,
                                             const edu::ReportRows &Rows, bool Preview,
                                             bool PrintDialog)
{
    // A handler set here takes the place of the whole run: it gets the title and the number of
    // page layouts, and no printer is chosen and no report is built.
    if (OnReportRun) {
        OnReportRun(Title, int(Pages.size()));
        return true;
    }
    // The printer routed to reports; a routing that cannot choose one stops the report.
    if (TzbvPrinter *routing = ReportPrinting().Routing())
        if (!routing->SetCurrentPrinter(QStringLiteral("Reports"), false))
            return false;
    // Declared before the dialog and the previews so that it outlives them. The report is given a
    // plain pointer to the rows, which `run` keeps alive until the function returns.
    TClassReportRun run = BuildClassReport(Pages, Rows);
    run.Report->SetDataQuery(run.Rows.get());
    if (Preview) {
        QDialog dialog(this);
        dialog.setWindowTitle(Title);
        auto *layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *toolbar = new TkzwPreviewToolbar(&dialog);
        auto *preview = new TkzwPreview(&dialog);
        toolbar->SetPreview(preview);
        layout->addWidget(toolbar);
        layout->addWidget(preview, 1);
        run.Report->SetPreview(preview);
        // Runs after the preview is attached and before the window is shown, so a failed report
        // leaves no empty window behind.
        if (!run.Report->Execute(QString()))
            return false;
        // The whole screen, as the print preview took it; a window manager that does not
        // maximize still gets a usable size.
        if (const QScreen *screen = dialog.screen())
            dialog.resize(screen->availableGeometry().size());
        dialog.setWindowState(Qt::WindowMaximized);
        dialog.exec();
        return true;
    }
    // Printing needs a preview object too; this one is local and is not shown.
    TkzwPreview preview;
    run.Report->SetPreview(&preview);
    if (!run.Report->Execute(QString()))
        return false;
    return run.Report->PrintReport(PrintDialog, 0, 0, QString());
}

void TCustomClassSessionForm::AttendanceReportButtonClick(TObject *)
{
    const QDate start = reportFieldDate(ClassDS, "START_DATE");
    const QDate end = reportFieldDate(ClassDS, "END_DATE");
    // Only a suggestion worked out from today and the class dates; the question that follows may
    // change it within those dates.
    QDate chosen = edu::AttendanceReportDefaultDate(QDate::currentDate(), start, end);
    bool preview = true;
    if (!askAttendanceReport(this, start, end, chosen, preview))
        return;
    // Both reports take the same arguments, and the print mode decides between the plain session
    // list and the calendar. The `true` asks for the print dialog, which matters only when the
    // preview is off.
    if (AttendancePrintMode == apmSessionsOnly)
        CreateAndRunSessionAttendanceReport(preview, true, chosen);
    else
        CreateAndRunAttendanceReport(preview, true, chosen);
}

namespace {

edu::ReportClassInfo classInfo(TDataSet *ClassDS)
{
    // The values are matched to the structure by position. The two dates and the two instructor
    // names have the same types, so swapping them would compile and print wrongly.
    return {
        reportFieldText(ClassDS, "CLASS_CODE"),        reportFieldDate(ClassDS, "START_DATE"),
        reportFieldDate(ClassDS, "END_DATE"),          reportFieldText(ClassDS, "INSTRUCTOR_NAME"),
        reportFieldText(ClassDS, "INSTRUCTOR_NAME_2"), QDate::currentDate()};
}

/// The attendance list as the report reads it: the open page's, or one read for the report.
struct AttendanceReportData
{
    // Filled only when the attendance page is closed; otherwise List points to the page's own
    // pivot. Returning the structure by value is fine, as moving the unique_ptr does not move the
    // pivot that List points to.
    std::unique_ptr<edu::ClassValuePivot> Owned;
    const edu::ClassValuePivot *List = nullptr;
    QList<edu::ReportSession> Sessions;
};

AttendanceReportData attendanceData(TClassAttendancePage *Page, const edu::ClassKey &Key)
{
    AttendanceReportData result;
    fb::Attachment &attachment = edu::EducationAttachment();
    // An open page supplies both its sessions and its pivot, so the columns and the values come
    // from the same list. With a closed page both are read from the database.
    const QList<edu::ClassSessionDate> sessions =
        Page->IsOpen() ? Page->Sessions() : edu::ClassSessionDates(attachment, Key);
    QStringList columns;
    for (const edu::ClassSessionDate &session : sessions) {
        // The session number as text is the key that joins everything: session 3 is column "3" in
        // the pivot and in the report's session list.
        columns.append(QString::number(session.Number));
        result.Sessions.append({columns.last(), session.Date});
    }
    if (Page->IsOpen()) {
        result.List = Page->Pivot();
    } else {
        result.Owned = std::make_unique<edu::ClassValuePivot>(edu::AttendanceLayout(), Key);
        result.Owned->Load(attachment, columns);
        result.List = result.Owned.get();
    }
    return result;
}

// The returned function keeps the bare pointer, so the list must outlive the rows. Format is
// ignored, and a field the member has no value for comes out empty.
edu::ReportRows listRows(const edu::ClassValuePivot *List)
{
    edu::ReportRows rows;
    rows.Count = List->RowCount();
    rows.Value = [List](int Row, const QString &Field, const QString &) {
        const edu::PivotRow &row = List->Rows().at(Row);
        return Field == QLatin1String("Student_Name") ? row.StudentName : row.Values.value(Field);
    };
    return rows;
}

} // namespace

bool TCustomClassSessionForm::CreateAndRunAttendanceReport(bool Preview, bool PrintDialog,
                                                           const QDate &EndDate)
{
    // Kept in a local until the report has finished, because the rows read through the pivot that
    // it may own.
    const AttendanceReportData list = attendanceData(AttendancePage, classKey());
    return runReportPages(classrep_msg::SAttendanceTitle,
                          edu::AttendanceCalendarPages(list.Sessions, EndDate, classInfo(ClassDS)),
                          listRows(list.List), Preview, PrintDialog);
}

bool TCustomClassSessionForm::CreateAndRunSessionAttendanceReport(bool Preview, bool PrintDialog,
                                                                  const QDate &EndDate)
{
    // Uses the same data as the calendar report; only the page builder differs.
    const AttendanceReportData list = attendanceData(AttendancePage, classKey());
    return runReportPages(classrep_msg::SAttendanceTitle,
                          edu::SessionListPages(list.Sessions, EndDate, classInfo(ClassDS)),
                          listRows(list.List), Preview, PrintDialog);
}

void TCustomClassSessionForm::EvaluationReportButtonClick(TObject *)
{
    // There is no pivot while the evaluation page is closed, and the click then does nothing.
    // Unlike the attendance reports, this one does not load a list of its own.
    const edu::ClassValuePivot *list = EvaluationPage->Pivot();
    if (!list)
        return;
    edu::EvaluationChartSetup setup;
    setup.Summary = EvaluationPage->EvaluationMode == emSummary;
    setup.Last6Ssn = EvaluationPage->Last6SsnDisplay();
    setup.Final = EvaluationPage->FinalGradeType();
    setup.ScoreReportDecPlaces = TClassEvaluationPage::ScoreReportDecPlaces;
    setup.ScoreSummaryDecPlaces = TClassEvaluationPage::ScoreSummaryDecPlaces;
    setup.ScoreTotalDecPlaces = TClassEvaluationPage::ScoreTotalDecPlaces;
    setup.ItemColumns = list->Columns();
    // Titles are added in column order and must stay parallel to ItemColumns. A column that
    // matches no item, or one whose description is blank, is headed by its code.
    for (const QString &code : list->Columns()) {
        QString title = code;
        for (const edu::EvaluationItem &item : EvaluationPage->Items())
            if (item.Code == code && !item.Description.trimmed().isEmpty())
                title = item.Description.trimmed();
        setup.ItemTitles.append(title);
    }
    const QMap<int, edu::RosterResult> results = EvaluationPage->Results();
    const bool last6 = setup.Last6Ssn;
    edu::ReportRows rows;
    rows.Count = list->RowCount();
    // The pivot is captured by pointer but the results by value. The pointer is good for the whole
    // call, since the report runs before this method returns.
    rows.Value = [list, results, last6](int Row, const QString &Field, const QString &Format) {
        const edu::PivotRow &row = list->Rows().at(Row);
        // A member without stored results gets a default one, with empty grades.
        const edu::RosterResult result = results.value(row.MemberTableId);
        if (Field == QLatin1String("Student_Name"))
            return last6 ? edu::GetLast6SSN(row.MemberId) : row.StudentName;
        if (Field == QLatin1String("Current_Score") || Field == QLatin1String("Final_Score")) {
            // The first letter is enough to tell the two apart, as the field is already known to
            // be Current_Score or Final_Score. A score not yet worked out is formatted as 0.
            const std::optional<double> score =
                Field.startsWith(QLatin1Char('C')) ? result.CurrentScore : result.FinalScore;
            return edu::FormatFloat(score.value_or(0), TClassEvaluationPage::ScoreTotalDecPlaces,
                                    true);
        }
        if (Field == QLatin1String("Current_Grade"))
            return result.CurrentGrade;
        if (Field == QLatin1String("Final_Grade"))
            return result.FinalGrade;
        const QString value = row.Values.value(Field);
        if (value.isEmpty())
            return value;
        // Counts the characters between the first point and the next semicolon: "0.00;-0.00" gives
        // "00", hence 2 decimals. A format without a point gives 0.
        const int decimals =
            int(Format.section(QLatin1Char('.'), 1).section(QLatin1Char(';'), 0, 0).size());
        return edu::FormatFloat(value.toDouble(), decimals, false);
    };
    const bool preview = EvaluationPage->PreviewCheck->Checked();
    // The last argument is the print dialog. With the preview box off it is false, so the chart
    // goes straight to the printer.
    runReportPages(classrep_msg::SEvaluationTitle,
                   edu::EvaluationChartPages(setup, classInfo(ClassDS)), rows, preview, preview);
}

void TCustomClassSessionForm::IndividualReportButtonClick(TObject *)
{
    const edu::ClassKey key = classKey();
    std::shared_ptr<IReportPackReport> report = ReportPackEngine().CreateReport();
    report->SetTemplateFileName(standardReportFolder() + classrep_msg::SIndividualEvaluation);
    report->LoadTemplate();
    // The class's three codes restrict the sheet; an engine that cannot take them refuses
    // rather than print every class.
    report->SetParameter(QStringLiteral("Sequence_Code"), key.Sequence);
    report->SetParameter(QStringLiteral("Class_Type_Code"), key.ClassType);
    report->SetParameter(QStringLiteral("Class_Code"), key.Class);
    report->SetDocumentName(classrep_msg::SIndividualEvaluation);
    const bool preview = EvaluationPage->PreviewCheck->Checked();
    // The same Print call below serves both cases; the device type and the standard preview, set
    // beforehand, decide where the sheets go.
    report->SetDeviceType(preview ? QStringLiteral("Screen") : QStringLiteral("Printer"));
    if (preview)
        report->SetStandardPreview();
    report->Print();
}

namespace {

/// Opens a stored report-writer report of the class, filtered to it: in the main window's
/// report wizard, which has the data model and report folders the report's query needs.
std::shared_ptr<IZorvViewer> openClassReport(const QString &FileName, const edu::ClassKey &Key)
{
    std::shared_ptr<IZorvViewer> viewer;
    const QString file = standardReportFolder() + FileName;
    // The cast gives null when the application's main form is of another kind, and the report is
    // then opened in a viewer of its own, set up with the routed printer.
    if (auto *main = qobject_cast<TCustomMainForm *>(Application->MainForm())) {
        main->InitializeUserZorvanReport(file, QString());
        viewer = main->ZorvViewerForm;
    } else {
        TZorvViewerSetup setup;
        setup.Printer = ReportPrinting().Routing();
        viewer = ZorvViewerEngine().InitializeZorvViewerForm(setup);
        if (viewer)
            viewer->OpenZorvaanReport(file, QString(), false, true);
    }
    // Callers use the viewer without checking it, so a missing one must end here with an
    // exception.
    if (!viewer)
        throw Exception(edu::messages::SFeatureNotEnabled);
    // The three codes together identify one class, so all are set before the viewer is handed back
    // and anything is shown.
    viewer->SetFirstQueryFilter(QStringLiteral("Sequence_Code"), Key.Sequence);
    viewer->SetFirstQueryFilter(QStringLiteral("Class_Type_Code"), Key.ClassType);
    viewer->SetFirstQueryFilter(QStringLiteral("Class_Code"), Key.Class);
    return viewer;
}

// The stored report keeps its two label names, and only the column each one shows is changed. Both
// choices write the text, so the outcome does not depend on what the stored report held.
void retargetScores(IZorvViewer &Viewer, bool Final)
{
    Viewer.EditReportLabel(QStringLiteral("Final_Score"), Final
                                                              ? QStringLiteral("[Final_Score]")
                                                              : QStringLiteral("[Current_Score]"));
    Viewer.EditReportLabel(QStringLiteral("Final_Grade"), Final
                                                              ? QStringLiteral("[Final_Grade]")
                                                              : QStringLiteral("[Current_Grade]"));
}

} // namespace

void TCustomClassSessionForm::RosterReportButtonClick(TObject *Sender)
{
    std::shared_ptr<IZorvViewer> viewer = openClassReport(classrep_msg::SClassRoster, classKey());
    // Only the final roster button asks for final scores; any other sender gets the current ones.
    // This has to come before the report is displayed.
    retargetScores(*viewer, Sender == FinalRosterBtn);
    viewer->DisplayOrPrintZorvaanReport(true, false, false, false, false);
}

void TCustomClassSessionForm::FinalGradeReportButtonClick(TObject *Sender)
{
    std::shared_ptr<IZorvViewer> viewer = openClassReport(classrep_msg::SClassGrades, classKey());
    // The header is added only if the option exists and is on. It is created while the report is
    // still being prepared, ahead of the label changes and the display.
    if (OptionExists(QStringLiteral("StandardAutoHeader")) &&
        GlobalOptionByName(QStringLiteral("StandardAutoHeader"))->AsBoolean())
        viewer->CreateKZWAutoHeader();
    retargetScores(*viewer, Sender == FinalGradesBtn);
    viewer->DisplayOrPrintZorvaanReport(true, false, false, false, false);
}
