// The class form's reports: the attendance calendar or session list and the evaluation chart,
// laid out here and printed through Qt's print support, and the stored roster, grades and
// individual evaluation reports through the report writer and the report pack.

#include "dispatch/ClassAttendancePage.h"
#include "dispatch/ClassEvaluationPage.h"
#include "dispatch/ClassReportPainter.h"
#include "dispatch/ClassSession.h"
#include "dispatch/EducationTree.h"
#include "dispatch/core/ClassEvaluation.h"
#include "dispatch/core/ClassReportLayout.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/core/zbvPrinter.h"
#include "platform/core/Exception.h"
#include "platform/dataset/Field.h"
#include "platform/ui/StdCtrls.h"
#include "shell/core/ReportServices.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace edu = dispatch::education;
namespace classrep_msg = dispatch::education::report_messages;

namespace {

QString reportFieldText(TDataSet *DataSet, const char *name)
{
    TField *field = DataSet ? DataSet->FindField(QLatin1String(name)) : nullptr;
    return field ? field->AsString().trimmed() : QString();
}

QDate reportFieldDate(TDataSet *DataSet, const char *name)
{
    TField *field = DataSet ? DataSet->FindField(QLatin1String(name)) : nullptr;
    return field && !field->IsNull() ? field->AsDateTime().toDate() : QDate();
}

QString reportOption(const char *name)
{
    const QString option = QLatin1String(name);
    return OptionExists(option) ? GlobalOptionByName(option)->AsString().trimmed() : QString();
}

/// The standard report folder with its trailing separator.
QString standardReportFolder()
{
    QString folder = reportOption("StandardReportDirectory");
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) &&
        !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder;
}

void applyPageSetup(QPrinter &printer)
{
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(6.35, 6.35, 6.35, 6.35), QPageLayout::Millimeter);
}

QFont reportFont(const edu::ReportItem &item)
{
    QFont font(item.FontName);
    font.setPointSizeF(item.FontSize);
    font.setBold(item.Bold);
    return font;
}

/// Draws one band's items at `top` (inches) of the page.
void paintBand(QPainter &painter, double dpi, const edu::ReportPage &page, edu::ReportBand band,
               double top, const edu::ReportRows &rows, int row)
{
    for (const edu::ReportItem &item : page.Items) {
        if (item.Band != band)
            continue;
        const QRectF box((item.Left) * dpi, (top + item.Top) * dpi, item.Width * dpi,
                         item.Height * dpi);
        if (item.Kind == edu::ReportItemKind::Line) {
            painter.setPen(QPen(Qt::black, std::max(1.0, dpi / 96)));
            switch (item.Edge) {
            case edu::ReportEdge::Top:
                painter.drawLine(box.topLeft(), box.topRight());
                break;
            case edu::ReportEdge::Bottom:
                painter.drawLine(box.bottomLeft(), box.bottomRight());
                break;
            case edu::ReportEdge::Left:
                painter.drawLine(box.topLeft(), box.bottomLeft());
                break;
            case edu::ReportEdge::Right:
                painter.drawLine(box.topRight(), box.bottomRight());
                break;
            }
            continue;
        }
        QString text = item.Caption;
        if (item.Kind == edu::ReportItemKind::Text) {
            if (item.DataField.isEmpty() || !rows.Value)
                continue;
            text = rows.Value(row, item.DataField, item.Format);
        }
        if (text.isEmpty())
            continue;
        painter.setFont(reportFont(item));
        painter.setPen(Qt::black);
        const int align = (item.Align == edu::ReportAlign::Center  ? Qt::AlignHCenter
                           : item.Align == edu::ReportAlign::Right ? Qt::AlignRight
                                                                   : Qt::AlignLeft) |
                          Qt::AlignTop | (item.WordWrap ? Qt::TextWordWrap : 0);
        if (item.Rotated) {
            painter.save();
            painter.translate(box.left(), box.bottom());
            painter.rotate(-90);
            painter.drawText(QRectF(0, 0, box.height(), box.width()),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
            painter.restore();
            continue;
        }
        // Labels grow with their text around their anchor, as the report pack's auto-size does.
        QRectF target = box;
        const double needed = painter.fontMetrics().horizontalAdvance(text) + 2;
        if (item.Kind == edu::ReportItemKind::Label && needed > target.width()) {
            const double grow = needed - target.width();
            if (item.Align == edu::ReportAlign::Center)
                target.adjust(-grow / 2, 0, grow / 2, 0);
            else if (item.Align == edu::ReportAlign::Right)
                target.adjust(-grow, 0, 0, 0);
            else
                target.adjust(0, 0, grow, 0);
        }
        painter.drawText(target, align, text);
    }
}

/// Prints every run of a report on a printer, each run one or more sheets.
void renderRuns(QPrinter &printer, const QList<edu::ReportPage> &pages, const edu::ReportRows &rows)
{
    QPainter painter(&printer);
    PaintReportRuns(painter, printer.resolution(), printer.pageRect(QPrinter::Inch).height(), pages,
                    rows, [&printer] { printer.newPage(); });
}

/// The question before the attendance report: up to which day, and preview or not.
bool askAttendanceReport(QWidget *parent, const QDate &start, const QDate &end, QDate &chosen,
                         bool &preview)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(classrep_msg::SPrintAttendance);
    auto *layout = new QFormLayout(&dialog);
    auto *date = new QDateEdit(chosen, &dialog);
    date->setCalendarPopup(true);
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

void PaintReportRuns(QPainter &Painter, double Dpi, double PageHeight,
                     const QList<edu::ReportPage> &Pages, const edu::ReportRows &Rows,
                     const std::function<void()> &NewSheet)
{
    bool first = true;
    for (const edu::ReportPage &page : Pages) {
        if (!first)
            NewSheet();
        first = false;
        paintBand(Painter, Dpi, page, edu::ReportBand::Header, 0, Rows, -1);
        double top = page.HeaderHeight;
        for (int row = 0; row < Rows.Count; ++row) {
            if (top + page.DetailHeight > PageHeight) {
                NewSheet();
                paintBand(Painter, Dpi, page, edu::ReportBand::Header, 0, Rows, -1);
                top = page.HeaderHeight;
            }
            paintBand(Painter, Dpi, page, edu::ReportBand::Detail, top, Rows, row);
            top += page.DetailHeight;
        }
    }
}

bool TCustomClassSessionForm::runReportPages(const QString &Title,
                                             const QList<edu::ReportPage> &Pages,
                                             const edu::ReportRows &Rows, bool Preview,
                                             bool PrintDialog)
{
    if (OnReportRun) {
        OnReportRun(Title, int(Pages.size()));
        return true;
    }
    // The printer routed to reports; a routing that cannot choose one stops the report.
    if (TzbvPrinter *routing = ReportPrinting().Routing())
        if (!routing->SetCurrentPrinter(QStringLiteral("Reports"), false))
            return false;
    if (Preview) {
        QPrintPreviewDialog preview(this);
        preview.setWindowTitle(Title);
        applyPageSetup(*preview.printer());
        connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                [&Pages, &Rows](QPrinter *printer) {
                    applyPageSetup(*printer);
                    renderRuns(*printer, Pages, Rows);
                });
        preview.setWindowState(Qt::WindowMaximized);
        return preview.exec() == QDialog::Accepted;
    }
    QPrinter printer(QPrinter::HighResolution);
    applyPageSetup(printer);
    printer.setDocName(Title);
    if (PrintDialog) {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    renderRuns(printer, Pages, Rows);
    return true;
}

void TCustomClassSessionForm::AttendanceReportButtonClick(TObject *)
{
    const QDate start = reportFieldDate(ClassDS, "START_DATE");
    const QDate end = reportFieldDate(ClassDS, "END_DATE");
    QDate chosen = edu::AttendanceReportDefaultDate(QDate::currentDate(), start, end);
    bool preview = true;
    if (!askAttendanceReport(this, start, end, chosen, preview))
        return;
    if (AttendancePrintMode == apmSessionsOnly)
        CreateAndRunSessionAttendanceReport(preview, true, chosen);
    else
        CreateAndRunAttendanceReport(preview, true, chosen);
}

namespace {

edu::ReportClassInfo classInfo(TDataSet *ClassDS)
{
    return {
        reportFieldText(ClassDS, "CLASS_CODE"),        reportFieldDate(ClassDS, "START_DATE"),
        reportFieldDate(ClassDS, "END_DATE"),          reportFieldText(ClassDS, "INSTRUCTOR_NAME"),
        reportFieldText(ClassDS, "INSTRUCTOR_NAME_2"), QDate::currentDate()};
}

/// The attendance list as the report reads it: the open page's, or one read for the report.
struct AttendanceReportData
{
    std::unique_ptr<edu::ClassValuePivot> Owned;
    const edu::ClassValuePivot *List = nullptr;
    QList<edu::ReportSession> Sessions;
};

AttendanceReportData attendanceData(TClassAttendancePage *Page, const edu::ClassKey &Key)
{
    AttendanceReportData result;
    fb::Attachment &attachment = edu::EducationAttachment();
    const QList<edu::ClassSessionDate> sessions =
        Page->IsOpen() ? Page->Sessions() : edu::ClassSessionDates(attachment, Key);
    QStringList columns;
    for (const edu::ClassSessionDate &session : sessions) {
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
    const AttendanceReportData list = attendanceData(AttendancePage, classKey());
    return runReportPages(classrep_msg::SAttendanceTitle,
                          edu::AttendanceCalendarPages(list.Sessions, EndDate, classInfo(ClassDS)),
                          listRows(list.List), Preview, PrintDialog);
}

bool TCustomClassSessionForm::CreateAndRunSessionAttendanceReport(bool Preview, bool PrintDialog,
                                                                  const QDate &EndDate)
{
    const AttendanceReportData list = attendanceData(AttendancePage, classKey());
    return runReportPages(classrep_msg::SAttendanceTitle,
                          edu::SessionListPages(list.Sessions, EndDate, classInfo(ClassDS)),
                          listRows(list.List), Preview, PrintDialog);
}

void TCustomClassSessionForm::EvaluationReportButtonClick(TObject *)
{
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
    rows.Value = [list, results, last6](int Row, const QString &Field, const QString &Format) {
        const edu::PivotRow &row = list->Rows().at(Row);
        const edu::RosterResult result = results.value(row.MemberTableId);
        if (Field == QLatin1String("Student_Name"))
            return last6 ? edu::GetLast6SSN(row.MemberId) : row.StudentName;
        if (Field == QLatin1String("Current_Score") || Field == QLatin1String("Final_Score")) {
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
        const int decimals =
            int(Format.section(QLatin1Char('.'), 1).section(QLatin1Char(';'), 0, 0).size());
        return edu::FormatFloat(value.toDouble(), decimals, false);
    };
    const bool preview = EvaluationPage->PreviewCheck->Checked();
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
    report->SetDeviceType(preview ? QStringLiteral("Screen") : QStringLiteral("Printer"));
    if (preview)
        report->SetStandardPreview();
    report->Print();
}

namespace {

/// Opens a stored report-writer report of the class, filtered to it.
std::shared_ptr<IZorvViewer> openClassReport(const QString &FileName, const edu::ClassKey &Key)
{
    TZorvViewerSetup setup;
    setup.Printer = ReportPrinting().Routing();
    std::shared_ptr<IZorvViewer> viewer = ZorvViewerEngine().InitializeZorvViewerForm(setup);
    if (!viewer)
        throw Exception(edu::messages::SFeatureNotEnabled);
    viewer->OpenZorvaanReport(standardReportFolder() + FileName, QString(), false, true);
    viewer->SetFirstQueryFilter(QStringLiteral("Sequence_Code"), Key.Sequence);
    viewer->SetFirstQueryFilter(QStringLiteral("Class_Type_Code"), Key.ClassType);
    viewer->SetFirstQueryFilter(QStringLiteral("Class_Code"), Key.Class);
    return viewer;
}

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
    retargetScores(*viewer, Sender == FinalRosterBtn);
    viewer->DisplayOrPrintZorvaanReport(true, false, false, false, false);
}

void TCustomClassSessionForm::FinalGradeReportButtonClick(TObject *Sender)
{
    std::shared_ptr<IZorvViewer> viewer = openClassReport(classrep_msg::SClassGrades, classKey());
    if (OptionExists(QStringLiteral("StandardAutoHeader")) &&
        GlobalOptionByName(QStringLiteral("StandardAutoHeader"))->AsBoolean())
        viewer->CreateKZWAutoHeader();
    retargetScores(*viewer, Sender == FinalGradesBtn);
    viewer->DisplayOrPrintZorvaanReport(true, false, false, false, false);
}
