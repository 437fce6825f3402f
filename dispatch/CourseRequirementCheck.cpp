/*
 * Decides whether a member's courses allow a dispatch and, if one is missing, lets the user cancel
 * or override with a note. ValidateRequiredCourses fetches the requirements and returns at once
 * when none is missing outside review mode; otherwise it fills a dialog through Load and runs it
 * modally. The dialog keeps the requirements and courses as members, from which the two grids are
 * filled, so toggling the filter needs no new query. The modal result carries the answer back:
 * mrYes, set after an override note is stored, is the one value that counts as approval.
 */
#include "dispatch/CourseRequirementCheck.h"

#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "dispatch/DispatchOverrideDialog.h"
#include "framework/core/GenutilSql.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/Registry.h"
#include "platform/ui/Buttons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace coursecheck_ccm = dispatch::coursecheck_messages;

namespace dispatch {

// Raises when no connection has that name, so callers may use the reference without a test.
fb::Attachment &CourseAttachment(const QString &DatabaseName)
{
    TDatabase *database = Session.FindDatabase(DatabaseName);
    if (!database)
        throw Exception(QStringLiteral("Database %1 not found").arg(DatabaseName));
    return database->Attachment();
}

bool ValidateRequiredCourses(int InMTID, const QString &EmployerCode, const QString &VesselCode,
                             const QString &RatingCode, const QString &DispatchList,
                             bool ReviewMode, QWidget *Parent)
{
    fb::Attachment &attachment = CourseAttachment(Genutil::MainDatabaseName);
    const TRequiredCourses requirements = MemberCourseRequirements(
        attachment, InMTID, EmployerCode, VesselCode, RatingCode, DispatchList);
    // Review mode goes on to the dialog regardless; otherwise a complete set of courses ends the
    // check here, before the member's full course list is fetched.
    if (!ReviewMode && !AnyCourseMissing(requirements))
        return true;
    // One dialog per check: nothing of one member's check is left over for the next.
    TValidateCourseRequirementsDlg dialog(Parent);
    dialog.DatabaseName = Genutil::MainDatabaseName;
    dialog.Load(InMTID, requirements, AllMemberCourses(attachment, InMTID), ReviewMode);
    // Cancel gives mrAbort and Ok in review mode gives mrOk, so both return false; in review mode
    // false doesn't mean that a course is missing.
    return dialog.ShowModal() == mrYes;
}

} // namespace dispatch

namespace course_requirement_check {

const QString SSortKey = QStringLiteral("\\Software\\ZBV\\Tallyhall\\ValidateCourseRequirements");
const QString SSortValue = QStringLiteral("MemberCourseSortColumn");
const QColor Tomato(255, 99, 71);

// Builds an empty grid with one column per title. The context menu policy makes a right click list
// the actions added to the grid, which is how ShowAllAction is reached.
QTableWidget *readOnlyGrid(QWidget *parent, const char *name, const QStringList &titles)
{
    auto *grid = new QTableWidget(0, int(titles.size()), parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setHorizontalHeaderLabels(titles);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setWordWrap(false);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    return grid;
}

QTableWidgetItem *cell(const QString &text)
{
    return new QTableWidgetItem(text);
}

TBitBtn *dialogButton(QWidget *parent, QBoxLayout *row, const char *name, const QString &caption,
                      TModalResult result)
{
    auto *button = new TBitBtn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(caption);
    button->SetModalResult(result);
    row->addWidget(button);
    return button;
}

// Gives column 0 when nothing is stored. A stored number isn't range-checked here;
// SortMemberCourses does that before using it.
int rememberedSortColumn()
{
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(SSortKey) || !registry.ValueExists(SSortValue))
        return 0;
    return registry.ReadInteger(SSortValue);
}

} // namespace course_requirement_check

TValidateCourseRequirementsDlg::TValidateCourseRequirementsDlg(QWidget *AOwner)
    : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("ValidateCourseRequirementsDlg"));
    SetCaption(coursecheck_ccm::SCaption);
    SetPosition(poOwnerFormCenter);
    auto *layout = new QVBoxLayout(this);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    RequirementGrid = course_requirement_check::readOnlyGrid(
        this, "RequirementGrid",
        {QStringLiteral("Required Course"), QStringLiteral("Member's Course")});
    MemberCourseGrid = course_requirement_check::readOnlyGrid(
        this, "MemberCourseGrid",
        {QStringLiteral("Exp. Date"), QStringLiteral("Course Code"), QStringLiteral("Description"),
         QStringLiteral("Location")});
    PageControl->addTab(RequirementGrid, QStringLiteral("Required Courses"));
    PageControl->addTab(MemberCourseGrid, QStringLiteral("All Member Courses"));
    layout->addWidget(PageControl, 1);

    ShowAllAction = new QAction(coursecheck_ccm::SShowAll, this);
    ShowAllAction->setObjectName(QStringLiteral("ShowAllAction"));
    ShowAllAction->setCheckable(true);
    RequirementGrid->addAction(ShowAllAction);
    MemberCourseGrid->addAction(ShowAllAction);
    // Connected to triggered, which a user's click emits and setChecked doesn't, so setting the
    // tick in code neither refills the grid nor calls back into SetShowAllRequirements.
    connect(ShowAllAction, &QAction::triggered, this,
            [this](bool ticked) { SetShowAllRequirements(ticked); });
    connect(MemberCourseGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { SortMemberCourses(column); });

    HeadingLabel = new QLabel(this);
    HeadingLabel->setObjectName(QStringLiteral("HeadingLabel"));
    HeadingLabel->setWordWrap(true);
    QFont bold = HeadingLabel->font();
    bold.setBold(true);
    HeadingLabel->setFont(bold);
    layout->addWidget(HeadingLabel);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Override is given no modal result here: its click handler sets one after the note step, so
    // the note can't be skipped by the button closing the dialog itself.
    OverrideBtn = new TButton(this);
    OverrideBtn->setObjectName(QStringLiteral("OverrideBtn"));
    OverrideBtn->SetCaption(QStringLiteral("Override"));
    OverrideBtn->SetDefault(true);
    OverrideBtn->OnClick = [this](TObject *) { OverrideBtnClick(); };
    buttons->addWidget(OverrideBtn);
    CancelBtn = course_requirement_check::dialogButton(this, buttons, "CancelBtn",
                                                       QStringLiteral("Cancel"), mrAbort);
    CancelBtn->SetCancel(true);
    OkBtn =
        course_requirement_check::dialogButton(this, buttons, "OkBtn", QStringLiteral("Ok"), mrOk);
    YesBtn = course_requirement_check::dialogButton(this, buttons, "YesBtn", QStringLiteral("&Yes"),
                                                    mrYes);
    NoBtn =
        course_requirement_check::dialogButton(this, buttons, "NoBtn", QStringLiteral("&No"), mrNo);
    // YesBtn carries mrYes, the approving result, so it stays hidden to leave the override as the
    // way to reach it; Load doesn't show either button again.
    YesBtn->hide();
    NoBtn->hide();
    layout->addLayout(buttons);
    resize(560, 400);
}

void TValidateCourseRequirementsDlg::Load(int MemberTableID,
                                          const dispatch::TRequiredCourses &Requirements,
                                          const dispatch::TMemberCourses &Courses, bool ReviewMode)
{
    FMemberTableID = MemberTableID;
    FRequirements = Requirements;
    FCourses = Courses;
    PageControl->setCurrentIndex(0);
    // A load starts with all requirements listed. Setting the tick doesn't fill the grid, so
    // fillRequirements has to follow, and it reads this tick.
    ShowAllAction->setChecked(true);
    fillRequirements();
    fillMemberCourses();
    // Sorting comes after the rows are in, because the grid isn't set to sort on insertion.
    SortMemberCourses(course_requirement_check::rememberedSortColumn());
    OverrideBtn->setVisible(!ReviewMode);
    CancelBtn->setVisible(!ReviewMode);
    OkBtn->setVisible(ReviewMode);
    HeadingLabel->setText(ReviewMode ? QString() : coursecheck_ccm::SMissingHeading);
}

void TValidateCourseRequirementsDlg::SetShowAllRequirements(bool ShowAll)
{
    ShowAllAction->setChecked(ShowAll);
    fillRequirements();
}

// An empty member course code marks a requirement as missing. With three requirements, one of them
// unmet, a ticked action gives three rows with one red cell; unticked, it gives the unmet row
// alone. Setting the row count to 0 deletes the old items first, so repeated calls don't pile up
// rows.
void TValidateCourseRequirementsDlg::fillRequirements()
{
    const bool all = ShowAllAction->isChecked();
    RequirementGrid->setRowCount(0);
    for (const dispatch::TRequiredCourse &course : FRequirements) {
        if (!all && !course.MemberCourseCode.isEmpty())
            continue;
        const int row = RequirementGrid->rowCount();
        RequirementGrid->insertRow(row);
        RequirementGrid->setItem(row, 0, course_requirement_check::cell(course.RequiredCourseCode));
        QTableWidgetItem *held = course_requirement_check::cell(course.MemberCourseCode);
        if (course.MemberCourseCode.isEmpty())
            held->setBackground(Qt::red);
        RequirementGrid->setItem(row, 1, held);
    }
}

void TValidateCourseRequirementsDlg::fillMemberCourses()
{
    // Taken once for the whole pass, so that all rows are judged against the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    MemberCourseGrid->setRowCount(0);
    for (const dispatch::TMemberCourse &course : FCourses) {
        const int row = MemberCourseGrid->rowCount();
        MemberCourseGrid->insertRow(row);
        // The expiry is stored as a date, not as text, so sorting on column 0 is chronological: 2
        // March comes before 10 March. A course without a valid expiry date keeps an empty cell.
        auto *expiry = new QTableWidgetItem;
        if (course.ExpiryDate.isValid())
            expiry->setData(Qt::DisplayRole, course.ExpiryDate.date());
        if (dispatch::CourseExpired(course.ExpiryDate, now))
            expiry->setBackground(course_requirement_check::Tomato);
        MemberCourseGrid->setItem(row, 0, expiry);
        MemberCourseGrid->setItem(row, 1, course_requirement_check::cell(course.CourseCode));
        MemberCourseGrid->setItem(row, 2, course_requirement_check::cell(course.Description));
        MemberCourseGrid->setItem(row, 3, course_requirement_check::cell(course.LocationCode));
    }
}

// An out-of-range column, such as 7 from the registry when the grid has columns 0 to 3, falls back
// to 0. The fallback is then stored, replacing the unusable number, since Load comes through here
// too.
void TValidateCourseRequirementsDlg::SortMemberCourses(int Column)
{
    if (Column < 0 || Column >= MemberCourseGrid->columnCount())
        Column = 0;
    // Sorts ascending each time; a second click on the same header doesn't reverse the order.
    MemberCourseGrid->sortItems(Column);
    for (int c = 0; c < MemberCourseGrid->columnCount(); ++c)
        MemberCourseGrid->horizontalHeaderItem(c)->setBackground(c == Column ? QColor(Qt::cyan)
                                                                             : QColor());
    TRegistry registry;
    if (registry.OpenKey(course_requirement_check::SSortKey, true))
        registry.WriteInteger(course_requirement_check::SSortValue, Column);
}

void TValidateCourseRequirementsDlg::OverrideBtnClick()
{
    // The loop below ends on Cancel or with a note that has text; a blank note brings the message
    // and the same dialog object again. Leaving without mrOk ends the whole check with mrAbort,
    // not just the note dialog.
    TDispatchOverrideDialogForm overrideDialog(this);
    TModalResult result = mrNone;
    // A note of blanks says nothing about the approval; it counts as no note.
    while ((result = overrideDialog.ShowModal()) != mrCancel &&
           overrideDialog.Note().trimmed().isEmpty())
        ShowMessage(coursecheck_ccm::SMustEnterNote);
    if (result != mrOk || overrideDialog.Note().trimmed().isEmpty()) {
        SetModalResult(mrAbort);
        return;
    }
    // Stays empty when the named connection isn't a TzbvDatabase; the note is then passed on with
    // an empty user.
    QString user;
    if (auto *main = qobject_cast<TzbvDatabase *>(Session.FindDatabase(DatabaseName)))
        user = main->GetCurrentUserID();
    // Raises "Cannot save note: ..." and leaves this dialog open when the note is not written.
    Genutil::AddMemberNote(FMemberTableID, overrideDialog.Note(), user, DatabaseName,
                           coursecheck_ccm::SOverrideNoteType);
    SetModalResult(mrYes);
}
