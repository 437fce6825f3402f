/*
 * Runs the entry form of one class: its basic fields, the weekly day table that sessions are
 * generated from, the roster, and the attendance and evaluation pages. The class record is the
 * education tree's own dataset, and the session and roster datasets hang on it as details through
 * the three class key fields. postClass stores the class before work that needs it in the
 * database. A page change closes the session and roster datasets that are not shown, and a plain
 * close saves the day table into the class record. IsReadOnly, set in SetReadOnly, governs both
 * the controls and the commands.
 */
#include "dispatch/ClassSession.h"

#include "controls/CSPC.h"
#include "controls/core/zbvDBPeriodUtils.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBNav.h"
#include "controls/zbvDBPeriodSpin.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "dispatch/ClassAttendancePage.h"
#include "dispatch/ClassEvaluationPage.h"
#include "dispatch/EducationTree.h"
#include "dispatch/core/EducationRules.h"
#include "framework/core/ChoiceServices.h"
#include "framework/core/CustomForm.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/zbvDBLookupDlg.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/sql/SQLConnection.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QVBoxLayout>

namespace edu = dispatch::education;
namespace edumsg = dispatch::education::messages;
namespace schedmsg = dispatch::education::schedule_messages;

namespace {

// Links both detail datasets to the class and also starts the session order, so a change here
// alters the link and the sorting together.
const QString SClassKeyFields = QStringLiteral("SEQUENCE_CODE;CLASS_TYPE_CODE;CLASS_CODE");
// Each parameter bears the name of the key field it is compared with, the same three names as in
// SClassKeyFields.
const QString SClassKeyWhere =
    QStringLiteral("SEQUENCE_CODE = :SEQUENCE_CODE AND CLASS_TYPE_CODE = :CLASS_TYPE_CODE AND "
                   "CLASS_CODE = :CLASS_CODE");
// The column list is kept apart from the FROM part and ends without a line break, so that
// TClassSessionForm can append a column of its own between the two.
const QString SRosterSelect =
    QStringLiteral("SELECT R.*,M.MEMBER_ID,M.LAST_NAME,M.FIRST_NAME,M.MI,M.NAME_SUFFIX");
// This is an inner join: a MEMBER_CLASS row whose MEMBER_TABLE_ID has no MEMBER row does not show
// on the roster.
const QString SRosterFrom = QStringLiteral(
    "FROM MEMBER_CLASS R JOIN MEMBER M ON M.MEMBER_TABLE_ID = R.MEMBER_TABLE_ID\n"
    "WHERE R.SEQUENCE_CODE = :SEQUENCE_CODE AND R.CLASS_TYPE_CODE = :CLASS_TYPE_CODE AND "
    "R.CLASS_CODE = :CLASS_CODE");
// The class key comes first because a detail's order has to start with its link fields.
// NAME_SUFFIX stands before FIRST_NAME, so rows of one last name are grouped by suffix before
// first names are compared.
const QString SRosterOrder =
    QStringLiteral("SEQUENCE_CODE;CLASS_TYPE_CODE;CLASS_CODE;LAST_NAME;NAME_SUFFIX;FIRST_NAME;MI");
const QString STimeShown = QStringLiteral("hh:mm AP");

// The parent given to the constructor also owns the control, so callers keep plain pointers and
// delete nothing.
template <class T> T *classControl(QWidget *parent, const char *name)
{
    auto *control = new T(parent);
    control->setObjectName(QLatin1String(name));
    return control;
}

TLabel *classLabel(QWidget *parent, const char *name, const QString &caption, int left, int top)
{
    auto *label = classControl<TLabel>(parent, name);
    label->SetCaption(caption);
    label->SetBounds(left, top, 165, 16);
    return label;
}

// The dataset comes back closed, with only its connection name and SQL set. The caller adds the
// table list, order and master link before the first open.
TzbvSQLDataSet *classDataSet(QObject *owner, const char *name, const QString &sql)
{
    auto *sds = new TzbvSQLDataSet(owner);
    sds->setObjectName(QLatin1String(name));
    sds->SetDatabaseName(framework::MainDatabaseName);
    sds->SQL().SetText(sql);
    return sds;
}

// A null dataset, a missing column and a blank value all give an empty string, so callers cannot
// tell them apart. Trimming lets padded key codes compare equal to typed ones.
QString fieldText(TDataSet *DataSet, const char *name)
{
    TField *field = DataSet ? DataSet->FindField(QLatin1String(name)) : nullptr;
    return field ? field->AsString().trimmed() : QString();
}

std::optional<QTime> parseTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The formats are tried in order, those with AM or PM first. "1:30 pm" is raised to "1:30 PM"
    // and fits the first one; "13:30" fails all the AP formats and is read by "H:mm". A bare
    // "1:30" therefore means half past one at night.
    for (const char *format : {"h:mm AP", "hh:mm AP", "h:mmAP", "H:mm", "HH:mm"}) {
        const QTime time = QTime::fromString(trimmed.toUpper(), QLatin1String(format));
        if (time.isValid())
            return time;
    }
    // Unreadable text gives the same result as blank text, which dayGridChanged relies on to clear
    // the cell.
    return std::nullopt;
}

// Shows 13:30 as "01:30 PM", a form that parseTime can read back. No time gives an empty cell,
// which parseTime turns into no time again.
QString shownTime(const std::optional<QTime> &time)
{
    return time ? time->toString(STimeShown) : QString();
}

/// The engine refused the row for its key: a member on the roster twice.
bool isKeyViolation(const EDatabaseError &E)
{
    // Two exception classes can carry the engine's own verdict, so each is asked in turn. The
    // message text is searched only when neither says yes.
    if (auto *engine = dynamic_cast<const EDBEngineError *>(&E))
        if (engine->EngineError() && engine->EngineError()->isUniqueViolation())
            return true;
    if (auto *dbx = dynamic_cast<const TDBXError *>(&E); dbx && dbx->IsUniqueViolation())
        return true;
    // The text is raised to capitals so that the search does not depend on how the engine writes
    // its message.
    const QString text = E.Message().toUpper();
    return text.contains(QLatin1String("KEY VIOLATION")) ||
           text.contains(QLatin1String("PRIMARY OR UNIQUE KEY"));
}

} // namespace

// The order of the steps matters. The sources and datasets come first because the page builders
// hand them to combos, grids and navigators, and the result pages come before the page-change
// handler because that handler calls their Leave methods.
TCustomClassSessionForm::TCustomClassSessionForm(QWidget *AOwner) : TDetailEntryForm(AOwner)
{
    setObjectName(QStringLiteral("ClassSessionForm"));
    SetCaption(edumsg::SClassFormCaption);
    resize(760, 560);
    DBText1->SetDataField(QStringLiteral("CLASS_CODE"));
    DBText2->SetDataField(QStringLiteral("START_DATE"));
    BitBtn2->SetHint(QStringLiteral("Save work and close form"));
    BitBtn1->SetHint(QStringLiteral("Cancel class changes and close form"));

    MemberRosterSource = new TDataSource(this);
    MemberRosterSource->setObjectName(QStringLiteral("MemberRosterSource"));
    SessionSource = new TDataSource(this);
    SessionSource->setObjectName(QStringLiteral("SessionSource"));

    MemberRosterSDS =
        classDataSet(this, "MemberRosterSDS", SRosterSelect + QLatin1Char('\n') + SRosterFrom);
    // The query joins two tables, but MEMBER is entered as one to ignore: its columns are
    // read-only on the roster and are opened only while RosterMemberChosen copies a name into a
    // new row.
    MemberRosterSDS->TableList().Add(QStringLiteral("MEMBER_CLASS"));
    MemberRosterSDS->TableList().Add(QStringLiteral("MEMBER"))->SetIgnoreTable(true);
    MemberRosterSDS->SetIndexFieldNames(SRosterOrder);
    // The link goes through DetailEditSource, which bindToTree points at the tree's class dataset,
    // so the roster follows whichever class is current there.
    MemberRosterSDS->SetMasterSource(DetailEditSource);
    MemberRosterSDS->SetMasterFields(SClassKeyFields);
    MemberRosterSource->SetDataSet(MemberRosterSDS);

    SessionSDS = classDataSet(this, "SessionSDS",
                              QStringLiteral("SELECT * FROM Session\nWHERE ") + SClassKeyWhere);
    SessionSDS->TableList().Add(QStringLiteral("SESSION"));
    // A detail's order starts with the fields that link it to its master.
    SessionSDS->SetIndexFieldNames(SClassKeyFields +
                                   QStringLiteral(";SESSION_DATE;SESSION_NUMBER"));
    SessionSDS->SetMasterSource(DetailEditSource);
    SessionSDS->SetMasterFields(SClassKeyFields);
    SessionSource->SetDataSet(SessionSDS);

    LocationLookupSDS = classDataSet(
        this, "LocationLookupSDS",
        QStringLiteral("SELECT LOCATION_CODE, DESCRIPTION FROM MEETING_LOCATION ORDER BY 1"));
    InstructorLookupSDS = classDataSet(
        this, "InstructorLookupSDS",
        QStringLiteral("SELECT INSTRUCTOR_NAME, CITY, PHONE FROM INSTRUCTOR ORDER BY 1"));
    TimeSlotLookupSDS = classDataSet(
        this, "TimeSlotLookupSDS",
        QStringLiteral("SELECT TIME_SLOT_CODE, DESCRIPTION, START_TIME, END_TIME FROM TIME_SLOT "
                       "ORDER BY 1"));

    buildBasicPage();
    buildSessionPage();
    EvaluationSetupSheet = resultPage("EvaluationSetupSheet", QStringLiteral("Evaluation Setup"));
    EvaluationSetupPage = new TClassEvaluationSetupPage(this, EvaluationSetupSheet);
    EvaluationSetupSheet->layout()->addWidget(EvaluationSetupPage);
    buildRosterPage();
    AttendanceSheet = resultPage("AttendanceSheet", QStringLiteral("&Attendance"));
    AttendancePage = new TClassAttendancePage(this, AttendanceSheet);
    AttendanceSheet->layout()->addWidget(AttendancePage);
    EvaluationSheet = resultPage("EvaluationSheet", QStringLiteral("&Evaluation"));
    EvaluationPage = new TClassEvaluationPage(this, EvaluationSheet);
    EvaluationSheet->layout()->addWidget(EvaluationPage);
    // The first page is chosen while OnChange is still empty, so pageChanged cannot run before
    // FormShow has bound the class.
    PageControl1->SetActivePage(BasicSheet);
    PageControl1->OnChange = [this](TObject *Sender) {
        RunGuarded(this, [this, Sender] { PageControl1Change(Sender); });
    };
    // Gives the form a blank week to work with until a class's own table is read.
    // FSessionDaysLoaded, not the content, tells whether the table belongs to a class.
    FSessionDays = edu::NewSessionDayTable();
}

TCustomClassSessionForm::~TCustomClassSessionForm()
{
    // The field belongs to the tree's dataset, which can live longer than this form, and its
    // handler holds this form's pointer.
    if (FGradesCompleteField)
        FGradesCompleteField->OnChange = nullptr;
    // Child objects are destroyed after this body. A roster dataset that reports a change while
    // closing would otherwise call updateRosterCount on a form that is half gone.
    MemberRosterSource->OnDataChange = nullptr;
}

// Builds the Basic page. The edits, lookups, memo and check box are bound to the class through
// DetailEditSource; the two administrator combos are not bound and write through their own
// handlers.
void TCustomClassSessionForm::buildBasicPage()
{
    const auto edit = [this](const char *name, const char *field, int left, int top, int width) {
        auto *control = classControl<TDBEdit>(BasicSheet, name);
        control->SetDataSource(DetailEditSource);
        control->SetDataField(QLatin1String(field));
        control->SetBounds(left, top, width, 23);
        return control;
    };
    // Each combo gets a data source of its own over a list dataset that may be shared: both
    // instructor combos read InstructorLookupSDS. Key field and list field are the same column, so
    // the text shown is the text stored.
    const auto lookup = [this](const char *name, const char *field, TzbvSQLDataSet *list,
                               const char *key, int top) {
        auto *combo = classControl<TDBLookupComboBox>(BasicSheet, name);
        auto *source = new TDataSource(this);
        source->SetDataSet(list);
        combo->SetListSource(source);
        combo->SetKeyField(QLatin1String(key));
        combo->SetListField(QLatin1String(key));
        combo->SetDataSource(DetailEditSource);
        combo->SetDataField(QLatin1String(field));
        combo->SetBounds(185, top, 220, 23);
        return combo;
    };
    SequenceCodeLabel = classLabel(BasicSheet, "SequenceCodeLabel", "Sequence Code", 12, 14);
    SequenceCodeEdit = edit("SequenceCodeEdit", "SEQUENCE_CODE", 185, 10, 220);
    SequenceCodeEdit->SetReadOnly(true);
    // The combo takes exactly the rectangle of the read-only edit and is created after it, so it
    // covers the edit once FormShow makes it visible for an administrator. The class type pair
    // below works the same way.
    SequenceCombo = classControl<TComboBox>(BasicSheet, "SequenceCombo");
    SequenceCombo->SetBounds(185, 10, 220, 23);
    SequenceCombo->SetVisible(false);
    ClassTypeCodeLabel = classLabel(BasicSheet, "ClassTypeCodeLabel", "Class Type Code", 12, 44);
    ClassTypeCodeEdit = edit("ClassTypeCodeEdit", "CLASS_TYPE_CODE", 185, 40, 220);
    ClassTypeCodeEdit->SetReadOnly(true);
    ClassTypeCombo = classControl<TComboBox>(BasicSheet, "ClassTypeCombo");
    ClassTypeCombo->SetBounds(185, 40, 220, 23);
    ClassTypeCombo->SetVisible(false);
    ClassCodeLabel = classLabel(BasicSheet, "ClassCodeLabel", "Class Code", 12, 74);
    ClassCodeEdit = edit("ClassCodeEdit", "CLASS_CODE", 185, 70, 220);
    LocationLabel = classLabel(BasicSheet, "LocationLabel", "Location Code", 12, 104);
    LocationCombo =
        lookup("LocationCombo", "LOCATION_CODE", LocationLookupSDS, "LOCATION_CODE", 100);
    InstructorLabel = classLabel(BasicSheet, "InstructorLabel", "Instructor Name", 12, 134);
    InstructorCombo =
        lookup("InstructorCombo", "INSTRUCTOR_NAME", InstructorLookupSDS, "INSTRUCTOR_NAME", 130);
    Instructor2Label = classLabel(BasicSheet, "Instructor2Label", "Other Instructor", 12, 164);
    Instructor2Combo = lookup("Instructor2Combo", "INSTRUCTOR_NAME_2", InstructorLookupSDS,
                              "INSTRUCTOR_NAME", 160);
    PeriodLabel = classLabel(BasicSheet, "PeriodLabel", "Period", 430, 14);
    PeriodEdit = classControl<TzbvDBPeriodSpin>(BasicSheet, "PeriodEdit");
    PeriodEdit->SetPeriodType(ptQuarterly);
    PeriodEdit->SetDataSource(DetailEditSource);
    PeriodEdit->SetDataField(QStringLiteral("CLASS_PERIOD"));
    PeriodEdit->SetBounds(530, 10, 120, 23);
    ClassHoursLabel = classLabel(BasicSheet, "ClassHoursLabel", "Class Hours", 430, 44);
    ClassHoursEdit = edit("ClassHoursEdit", "CLASS_HOURS", 530, 40, 120);
    ClassSizeLabel = classLabel(BasicSheet, "ClassSizeLabel", "Class Size", 430, 74);
    ClassSizeEdit = edit("ClassSizeEdit", "CLASS_SIZE", 530, 70, 120);
    ScheduleNotesLabel =
        classLabel(BasicSheet, "ScheduleNotesLabel", "Class Schedule Notes", 12, 194);
    ScheduleNotesEdit = edit("ScheduleNotesEdit", "CLASS_SCHEDULE", 200, 190, 450);
    ScheduleDescLabel =
        classLabel(BasicSheet, "ScheduleDescLabel", "Class Schedule Description", 12, 224);
    ScheduleDescEdit = edit("ScheduleDescEdit", "CLASS_SCHEDULE_DESC", 200, 220, 450);
    NotesLabel = classLabel(BasicSheet, "NotesLabel", "Notes", 12, 254);
    NotesMemo = classControl<TDBMemo>(BasicSheet, "NotesMemo");
    NotesMemo->SetDataSource(DetailEditSource);
    NotesMemo->SetDataField(QStringLiteral("CLASS_NOTES"));
    NotesMemo->SetBounds(200, 250, 450, 120);
    GradesCompleteCheck = classControl<TDBCheckBox>(BasicSheet, "GradesCompleteCheck");
    GradesCompleteCheck->SetCaption(QStringLiteral("Grades Complete"));
    // The tick stores the letters T and F, and SetReadOnly passes the field's text on to
    // ClassIsReadOnly. A change of these letters must be matched there.
    GradesCompleteCheck->SetValueChecked(QStringLiteral("T"));
    GradesCompleteCheck->SetValueUnchecked(QStringLiteral("F"));
    GradesCompleteCheck->SetDataSource(DetailEditSource);
    GradesCompleteCheck->SetDataField(QStringLiteral("GRADES_COMPLETE"));
    GradesCompleteCheck->SetBounds(185, 380, 200, 20);

    // Neither combo has a data source, so a choice reaches the class record only through these
    // handlers.
    SequenceCombo->OnChange = [this](TObject *) {
        RunGuarded(this, [this] { adminSequenceChosen(); });
    };
    ClassTypeCombo->OnChange = [this](TObject *) {
        RunGuarded(this, [this] { adminClassTypeChosen(); });
    };
}

// Builds the Session Setup page. The dates are bound to the class, while room, day grid and
// options are plain controls that GenerateSessions reads; the grid below them shows the stored
// session rows.
void TCustomClassSessionForm::buildSessionPage()
{
    SessionSheet = new TcsTabSheet(PageControl1);
    SessionSheet->setObjectName(QStringLiteral("SessionSheet"));
    SessionSheet->SetCaption(QStringLiteral("Session Setup"));
    StartDateLabel = classLabel(SessionSheet, "StartDateLabel", "Start Date", 12, 12);
    StartDatePicker = classControl<TDBDateTimePicker>(SessionSheet, "StartDatePicker");
    StartDatePicker->SetDataSource(DetailEditSource);
    StartDatePicker->SetDataField(QStringLiteral("START_DATE"));
    StartDatePicker->SetBounds(85, 8, 120, 23);
    EndDateLabel = classLabel(SessionSheet, "EndDateLabel", "End Date", 222, 12);
    EndDatePicker = classControl<TDBDateTimePicker>(SessionSheet, "EndDatePicker");
    EndDatePicker->SetDataSource(DetailEditSource);
    EndDatePicker->SetDataField(QStringLiteral("END_DATE"));
    EndDatePicker->SetBounds(290, 8, 120, 23);
    RoomLabel = classLabel(SessionSheet, "RoomLabel", "Room Number", 430, 12);
    // The room is a plain edit and not a class field: its text is used for the sessions of the
    // next generation and is not saved with the class.
    RoomEdit = classControl<TEdit>(SessionSheet, "RoomEdit");
    RoomEdit->SetBounds(530, 8, 90, 23);

    DayGrid = classControl<QTableWidget>(SessionSheet, "DayGrid");
    DayGrid->setColumnCount(5);
    // One row for each day of the week. fillDayGrid stops at the shorter of this count and the day
    // table.
    DayGrid->setRowCount(7);
    DayGrid->setHorizontalHeaderLabels({QStringLiteral("Day"), QStringLiteral("Class Meets"),
                                        QStringLiteral("Start Time"), QStringLiteral("End Time"),
                                        QStringLiteral("Lunch\nMin")});
    DayGrid->verticalHeader()->setVisible(false);
    DayGrid->verticalHeader()->setDefaultSectionSize(22);
    DayGrid->setGeometry(12, 40, 462, 192);
    // The widths add up to 450 of the grid's 462. The height is fitted too: a header of 34 and
    // seven rows of 22 make 188 of 192, so no scroll bar is needed.
    for (int column = 0; column < 5; ++column)
        DayGrid->setColumnWidth(column, QList<int>{100, 90, 100, 100, 60}.at(column));
    DayGrid->horizontalHeader()->setFixedHeight(34);
    // The signal also comes when code sets a cell, not only when the user types, which is why
    // dayGridChanged tests FFillingDayGrid first.
    connect(DayGrid, &QTableWidget::cellChanged, this, [this](int row, int column) {
        RunGuarded(this, [&] { dayGridChanged(row, column); });
    });

    SkipHolidaysCheck = classControl<TCheckBox>(SessionSheet, "SkipHolidaysCheck");
    SkipHolidaysCheck->SetCaption(QStringLiteral("Skip Holidays"));
    SkipHolidaysCheck->SetChecked(true);
    SkipHolidaysCheck->SetBounds(486, 40, 140, 20);
    AlternateWeeksCheck = classControl<TCheckBox>(SessionSheet, "AlternateWeeksCheck");
    AlternateWeeksCheck->SetCaption(QStringLiteral("Alternate Weeks"));
    AlternateWeeksCheck->SetBounds(486, 62, 140, 20);
    // The box is hidden here, but GenerateSessions still reads its state into the options.
    AlternateWeeksCheck->SetVisible(false);
    CopyBtn = classControl<TButton>(SessionSheet, "CopyBtn");
    CopyBtn->SetCaption(QStringLiteral("Co&py"));
    CopyBtn->SetHint(QStringLiteral("Copy current times to all days"));
    CopyBtn->SetBounds(486, 88, 130, 25);
    TimeSlotLabel = classLabel(SessionSheet, "TimeSlotLabel", "Time Slot", 486, 120);
    TimeSlotCombo = classControl<TComboBox>(SessionSheet, "TimeSlotCombo");
    TimeSlotCombo->SetHint(QStringLiteral("Choose a time slot for all class days"));
    TimeSlotCombo->SetBounds(486, 138, 200, 23);
    GenerateBtn = classControl<TButton>(SessionSheet, "GenerateBtn");
    GenerateBtn->SetCaption(QStringLiteral("Generate Sessions"));
    GenerateBtn->SetHint(
        QStringLiteral("Create a list of class session dates based on the start/end dates"));
    GenerateBtn->SetBounds(486, 200, 150, 27);

    SessionGrid = classControl<TzbvDBGrid>(SessionSheet, "SessionGrid");
    SessionGrid->SetDataSource(SessionSource);
    // Each entry holds a field name, a column width and a title, separated by tabs.
    SessionGrid->SetSelected(
        {QStringLiteral("SESSION_NUMBER\t8\tSession #"), QStringLiteral("ROOM_NUMBER\t8\tRoom #"),
         QStringLiteral("SESSION_DATE\t14\tDate"), QStringLiteral("START_TIME\t10\tStart Time"),
         QStringLiteral("END_TIME\t10\tEnd Time"), QStringLiteral("SESSION_HOURS\t7\tHours"),
         QStringLiteral("SESSION_NOTES\t30\tNotes")});
    SessionGrid->setGeometry(12, 240, 700, 200);
    SessionNavigator = classControl<TzbvDBNavigator>(SessionSheet, "SessionNavigator");
    SessionNavigator->SetDataSource(SessionSource);
    // The range up to nbCancel includes the editing buttons. SetReadOnly cuts it back to the four
    // movement buttons for a read-only class.
    SessionNavigator->SetVisible(TzbvButtonSet::range(nbFirst, nbCancel));
    SessionNavigator->SetBounds(12, 446, 300, 25);
    SessionDefaultBtn = classControl<TButton>(SessionSheet, "SessionDefaultBtn");
    SessionDefaultBtn->SetCaption(QStringLiteral("Default"));
    SessionDefaultBtn->SetHint(QStringLiteral("Push to copy defaults from class type"));
    SessionDefaultBtn->SetBounds(320, 446, 90, 25);

    CopyBtn->OnClick = [this](TObject *Sender) {
        RunGuarded(this, [this, Sender] { CopyBtnClick(Sender); });
    };
    // The times are applied when the list closes, which also happens when nothing was picked, so
    // the handler has to test the index.
    TimeSlotCombo->OnCloseUp = [this](TObject *Sender) {
        RunGuarded(this, [this, Sender] { TimeSlotComboCloseUp(Sender); });
    };
    GenerateBtn->OnClick = [this](TObject *Sender) {
        RunGuarded(this, [this, Sender] { GenerateBtnClick(Sender); });
    };
    SessionDefaultBtn->OnClick = [this](TObject *Sender) {
        RunGuarded(this, [this, Sender] { SessionDefaultBtnClick(Sender); });
    };
    // The formats are set after each open because the page change closes and reopens this dataset.
    // FindField lets a table without one of the columns pass.
    SessionSDS->AfterOpen = [](TDataSet *DataSet) {
        if (TField *date = DataSet->FindField(QStringLiteral("SESSION_DATE")))
            date->SetDisplayFormat(QStringLiteral("ddd mm/dd/yy"));
        // In a field's display format the minutes are "nn"; the Qt format in STimeShown writes
        // them "mm". The two strings cannot be exchanged.
        for (const char *name : {"START_TIME", "END_TIME"})
            if (TField *time = DataSet->FindField(QLatin1String(name)))
                time->SetDisplayFormat(QStringLiteral("hh:nn AM/PM"));
        if (TField *hours = DataSet->FindField(QStringLiteral("SESSION_HOURS")))
            hours->SetDisplayFormat(QStringLiteral("0.00"));
    };
}

// Builds the Roster page and routes each way of adding or deleting a row, by navigator or grid,
// through the member search and the delete question.
void TCustomClassSessionForm::buildRosterPage()
{
    RosterSheet = new TcsTabSheet(PageControl1);
    RosterSheet->setObjectName(QStringLiteral("RosterSheet"));
    RosterSheet->SetCaption(QStringLiteral("&Roster"));

    RosterPopupMenu = new TPopupMenu(this);
    RosterPopupMenu->setObjectName(QStringLiteral("RosterPopupMenu"));
    Emailthisperson1 =
        NewItem(this, QStringLiteral("E-mail this person"), QStringLiteral("Emailthisperson1"),
                [this](TObject *Sender) { SendEmail(Sender); });
    Emailentirelist1 =
        NewItem(this, QStringLiteral("E-mail entire list"), QStringLiteral("Emailentirelist1"),
                [this](TObject *Sender) { SendEmail(Sender); });
    // The number passed on selects the action in clipboardAction: 24 cuts, 3 copies, and another
    // value pastes.
    Cut1 = NewItem(this, QStringLiteral("Cut"), QStringLiteral("Cut1"),
                   [this](TObject *) { clipboardAction(24); });
    Copy1 = NewItem(this, QStringLiteral("Copy"), QStringLiteral("Copy1"),
                    [this](TObject *) { clipboardAction(3); });
    Paste1 = NewItem(this, QStringLiteral("Paste"), QStringLiteral("Paste1"),
                     [this](TObject *) { clipboardAction(22); });
    for (TMenuItem *item : {Emailthisperson1, Emailentirelist1, NewLine(this), Cut1, Copy1, Paste1})
        RosterPopupMenu->Items()->Add(item);
    // The items are enabled anew each time the menu opens, since the answer depends on the
    // roster's rows, the focused editor and the clipboard at that moment.
    RosterPopupMenu->OnPopup = [this](TObject *) {
        const bool mail = RosterEmailEnabled();
        Emailthisperson1->SetEnabled(mail);
        Emailentirelist1->SetEnabled(mail);
        // The clipboard items act on the line editor that has the focus. When the focus is on
        // anything else the cast gives null and all three are disabled.
        auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        Cut1->SetEnabled(line && line->hasSelectedText() && !line->isReadOnly());
        Copy1->SetEnabled(line && line->hasSelectedText());
        Paste1->SetEnabled(line && !line->isReadOnly() &&
                           !QGuiApplication::clipboard()->text().isEmpty());
    };

    RosterGrid = classControl<TzbvDBGrid>(RosterSheet, "RosterGrid");
    RosterGrid->SetDataSource(MemberRosterSource);
    RosterGrid->SetSelected(
        {QStringLiteral("MEMBER_ID\t11\tSSN"), QStringLiteral("LAST_NAME\t16\tLast"),
         QStringLiteral("NAME_SUFFIX\t3\tS"), QStringLiteral("FIRST_NAME\t14\tFirst"),
         QStringLiteral("MI\t2\tMI"), QStringLiteral("CURRENT_SCORE\t12\tCurrent Score"),
         QStringLiteral("CURRENT_GRADE\t12\tCurrent Grade"),
         QStringLiteral("FINAL_SCORE\t11\tFinal Score"),
         QStringLiteral("FINAL_GRADE\t11\tFinal Grade"), QStringLiteral("RANK\t5\tRank"),
         QStringLiteral("MEMBER_NOTE\t18\tNote")});
    RosterGrid->SetPopupMenu(RosterPopupMenu);
    RosterGrid->setGeometry(8, 8, 730, 390);
    RosterNavigator = classControl<TzbvDBNavigator>(RosterSheet, "RosterNavigator");
    RosterNavigator->SetDataSource(MemberRosterSource);
    RosterNavigator->SetVisible(TzbvButtonSet::range(nbFirst, nbCancel));
    RosterNavigator->SetBounds(8, 404, 300, 25);
    RosterCountLabel = classControl<TLabel>(RosterSheet, "RosterCountLabel");
    RosterCountLabel->SetBounds(320, 408, 120, 16);
    int left = 8;
    // Captures left by reference and moves it on by 116 for each button, which leaves a gap of 6
    // after a width of 110. The four calls therefore stand at 8, 124, 240 and 356, in the order
    // they are made.
    const auto reportButton = [&](const char *name, const char *caption, const char *hint,
                                  void (TCustomClassSessionForm::*command)(TObject *)) {
        auto *button = classControl<TButton>(RosterSheet, name);
        button->SetCaption(QLatin1String(caption));
        button->SetHint(QLatin1String(hint));
        button->SetBounds(left, 436, 110, 25);
        left += 116;
        button->OnClick = GuardedClick(this, command);
        return button;
    };
    FinalRosterBtn = reportButton("FinalRosterBtn", "Final Roster", "Print a class roster, by name",
                                  &TCustomClassSessionForm::RosterReportButtonClick);
    CurrentRosterBtn = reportButton("CurrentRosterBtn", "Current Roster",
                                    "Print a class roster, by name, with current grades",
                                    &TCustomClassSessionForm::RosterReportButtonClick);
    FinalGradesBtn =
        reportButton("FinalGradesBtn", "Final Grades", "Print a class roster, by final score",
                     &TCustomClassSessionForm::FinalGradeReportButtonClick);
    CurrentGradesBtn =
        reportButton("CurrentGradesBtn", "Current Grades", "Print a class roster, by current score",
                     &TCustomClassSessionForm::FinalGradeReportButtonClick);

    // The dialog's own search action is set to do nothing; the member picked reaches the roster
    // through RosterMemberChosen.
    MemberLookupDlg = new TzbvDBLookupDlg(this);
    MemberLookupDlg->setObjectName(QStringLiteral("MemberLookupDlg"));
    MemberLookupDlg->SetCaption(edumsg::SRosterSearchCaption);
    MemberLookupDlg->SetSearchFormType(sfMember);
    MemberLookupDlg->SetDialogType(dtModal);
    MemberLookupDlg->SetSearchAction(saDoNothing);
    MemberLookupDlg->SetDefaultMatchType(dmtBeginning);
    MemberLookupDlg->SetShowStyleChoice(false);
    MemberLookupDlg->OnAfterRecordSelection = [this](TzbvDBLookupDlg *, TDataSet *Member) {
        RosterMemberChosen(Member);
    };

    // Insert and delete are carried out here in the form's own way. The EAbort that follows keeps
    // the navigator from going on with its standard action, which would insert or delete a second
    // time.
    RosterNavigator->OnNavBtnClick = [this](QObject *, TzbvNavigateBtn Button) {
        if (Button == nbInsert) {
            AddRosterMember();
            throw EAbort();
        }
        if (Button == nbDelete) {
            DeleteRosterMember();
            throw EAbort();
        }
    };
    // rosterPostError takes the action as an int, so it is copied out and back. Without the copy
    // back the handler's daAbort would be lost.
    MemberRosterSDS->OnPostError = [this](TDataSet *DataSet, EDatabaseError &E,
                                          TDataAction &Action) {
        int action = Action;
        rosterPostError(DataSet, E, action);
        Action = TDataAction(action);
    };
    MemberRosterSDS->AfterOpen = [](TDataSet *DataSet) {
        // These columns come from MEMBER and not from the roster row, so they are locked against
        // typing. RosterMemberChosen unlocks them one at a time while it fills a new row.
        for (const char *name : {"MEMBER_ID", "LAST_NAME", "FIRST_NAME", "MI", "NAME_SUFFIX"})
            if (TField *field = DataSet->FindField(QLatin1String(name)))
                field->SetReadOnly(true);
        for (const char *name : {"CURRENT_SCORE", "FINAL_SCORE"})
            if (TField *field = DataSet->FindField(QLatin1String(name)))
                field->SetDisplayFormat(QStringLiteral("##0.00"));
    };
    // The destructor clears this handler again, because it touches the count label.
    MemberRosterSource->OnDataChange = [this](TObject *, TField *) { updateRosterCount(); };
    // These two events catch inserts and deletes made from the grid as well, which do not pass the
    // navigator's handler.
    MemberRosterSDS->BeforeInsert = [this](TDataSet *DataSet) { rosterBeforeInsert(DataSet); };
    MemberRosterSDS->BeforeDelete = [this](TDataSet *DataSet) { rosterBeforeDelete(DataSet); };
}

// The page gets an empty layout without margins, so the caller can add one widget that fills the
// whole tab.
TcsTabSheet *TCustomClassSessionForm::resultPage(const char *name, const QString &caption)
{
    auto *page = new TcsTabSheet(PageControl1);
    page->setObjectName(QLatin1String(name));
    page->SetCaption(caption);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return page;
}

// Calls Leave on each result page except the one shown; with nullptr it leaves all three, as
// FormCloseQuery does. Leave is also called on pages that were not entered, so it has to bear
// that.
void TCustomClassSessionForm::leaveResultPages(TcsTabSheet *shown)
{
    if (shown != AttendanceSheet)
        AttendancePage->Leave();
    if (shown != EvaluationSheet)
        EvaluationPage->Leave();
    if (shown != EvaluationSetupSheet)
        EvaluationSetupPage->Leave();
}

// ---------------------------------------------------------------------------------------------
// Showing, read-only rule, pages, closing

void TCustomClassSessionForm::FormShow(TObject *Sender)
{
    TDetailEntryForm::FormShow(Sender);
    // This comes before everything that reads ClassDS. Without an open tree form ClassDS may stay
    // null, hence the tests in the methods below.
    bindToTree();
    // Page changes do not close the lookup lists, so on a second show they may still be open.
    for (TzbvSQLDataSet *lookup : {LocationLookupSDS, InstructorLookupSDS})
        if (!lookup->Active())
            lookup->Open();
    loadTimeSlots();
    if (ClassDS) {
        // The handler sits on a field of the tree's dataset, not of this form, so FormDestroy and
        // the destructor both have to take it off.
        FGradesCompleteField = ClassDS->FindField(QStringLiteral("GRADES_COMPLETE"));
        if (FGradesCompleteField)
            FGradesCompleteField->OnChange = [this](TField *Field) { SetReadOnly(Field); };
    }
    // The field's handler reports later changes only, so the rule is applied once by hand for the
    // state the class has now. A missing field counts as an empty value.
    SetReadOnly(FGradesCompleteField);
    if (edu::UserIsAdministrator() && ClassDS) {
        // Filling the list and setting its index must not look like a choice by the user, which
        // would run adminSequenceChosen.
        const QSignalBlocker quiet(SequenceCombo);
        QStringList codes;
        for (const auto &choice : edu::SequenceChoices(edu::EducationAttachment()))
            codes.append(choice.first);
        SequenceCombo->SetItems(codes);
        // A sequence that is not in the list gives index -1, and the combo then shows no choice.
        SequenceCombo->SetItemIndex(int(codes.indexOf(fieldText(ClassDS, "SEQUENCE_CODE"))));
        fillClassTypeCombo(fieldText(ClassDS, "SEQUENCE_CODE"));
        SequenceCombo->SetVisible(true);
        ClassTypeCombo->SetVisible(true);
    }
}

// Takes the first education tree among the open forms and binds this form to its class dataset. If
// there is none, DetailEditSource and ClassDS keep what they had.
void TCustomClassSessionForm::bindToTree()
{
    for (TForm *form : Screen->Forms())
        if (auto *tree = qobject_cast<TCustomEducationTreeForm *>(form)) {
            DetailEditSource->SetDataSet(tree->ClassSDS);
            ClassDS = tree->ClassSDS;
            return;
        }
}

// Recomputes the read-only state from the user and the grades-complete value and applies it to all
// pages. It runs at show and again on each change of the field, so ticking the box locks the form
// at once.
void TCustomClassSessionForm::SetReadOnly(TField *Field)
{
    IsReadOnly =
        edu::ClassIsReadOnly(edu::UserIsAdministrator(), Field ? Field->AsString() : QString());
    const bool writable = !IsReadOnly;
    for (QWidget *control : std::initializer_list<QWidget *>{
             ClassCodeEdit,    LocationCombo,  InstructorCombo, Instructor2Combo,
             PeriodEdit,       ClassHoursEdit, ClassSizeEdit,   ScheduleNotesEdit,
             ScheduleDescEdit, NotesMemo,      SequenceCombo,   ClassTypeCombo,
             StartDatePicker,  EndDatePicker,  DayGrid,         RoomEdit,
             TimeSlotCombo,    CopyBtn,        GenerateBtn,     SessionDefaultBtn})
        control->setEnabled(writable);
    // The tick stays open to the user who set it until it is posted: an administrator only
    // can take it back once it is stored.
    GradesCompleteCheck->setEnabled(writable || edu::IsEditing(ClassDS));
    // A row still being edited is cancelled, not posted, when the class becomes read-only. This
    // has to happen before the dataset itself is locked.
    for (TzbvSQLDataSet *dataSet : {SessionSDS, MemberRosterSDS}) {
        if (edu::IsEditing(dataSet) && IsReadOnly)
            dataSet->Cancel();
        dataSet->SetReadOnly(IsReadOnly);
    }
    SessionGrid->SetReadOnly(IsReadOnly);
    RosterGrid->SetReadOnly(IsReadOnly);
    // First to last leaves only movement through the rows; the longer range adds insert, delete,
    // edit, post and cancel.
    const TzbvButtonSet buttons = IsReadOnly ? TzbvButtonSet::range(nbFirst, nbLast)
                                             : TzbvButtonSet::range(nbFirst, nbCancel);
    SessionNavigator->SetVisible(buttons);
    RosterNavigator->SetVisible(buttons);
}

void TCustomClassSessionForm::PageControl1Change(TObject *)
{
    // The new tab is already showing when this runs, so a failure has to be answered by switching
    // back to the Basic page.
    try {
        pageChanged();
    } catch (const Exception &) {
        // A class that cannot be saved yet is finished on the Basic page.
        if (PageControl1->ActivePage() != BasicSheet)
            PageControl1->SetActivePage(BasicSheet);
        // Thrown on so that the guard around the handler still receives the error and its message.
        throw;
    }
}

// Leaves the old page, prepares the new one, then closes the datasets that are no longer shown. An
// exception at any step skips the rest and sends the user to the Basic page.
void TCustomClassSessionForm::pageChanged()
{
    TcsTabSheet *page = PageControl1->ActivePage();
    leaveResultPages(page);
    if (page == SessionSheet) {
        // Sessions hang on the class key, so the class has to be stored first. An empty class code
        // throws here, before SessionSDS is opened.
        postClass();
        if (!SessionSDS->Active())
            SessionSDS->Open();
        // The day table is read once and then kept, because edits made in the grid are not saved
        // until the form closes. Reading it on each visit would throw them away.
        if (!FSessionDaysLoaded)
            CreateOrLoadSessionCDS();
    } else if (page == RosterSheet) {
        // The class is not posted here, so the roster can be looked at during an edit;
        // AddRosterMember posts it when a member is to be added.
        reopen(MemberRosterSDS);
    } else if (page == AttendanceSheet) {
        postClass();
        AttendancePage->Enter();
    } else if (page == EvaluationSheet) {
        postClass();
        EvaluationPage->Enter();
    } else if (page == EvaluationSetupSheet) {
        postClass();
        EvaluationSetupPage->Enter();
    }
    // Only the open page's datasets stay open, so that a page shows fresh rows when entered.
    if (page != SessionSheet && SessionSDS->Active()) {
        // Closing a dataset drops a row that is still being edited, so the row is posted first.
        if (edu::IsEditing(SessionSDS))
            SessionSDS->Post();
        SessionSDS->Close();
    }
    if (page != RosterSheet && MemberRosterSDS->Active()) {
        if (edu::IsEditing(MemberRosterSDS))
            MemberRosterSDS->Post();
        MemberRosterSDS->Close();
    }
}

void TCustomClassSessionForm::NotEnabledClick(TObject *)
{
    ShowMessage(edumsg::SFeatureNotEnabled);
}

void TCustomClassSessionForm::FormCloseQuery(TObject *Sender, bool &CanClose)
{
    TDetailEntryForm::FormCloseQuery(Sender, CanClose);
    // The saves below run only for a plain close. If the base form has refused, there is no class,
    // or a modal result is already set, they are skipped.
    if (!CanClose || !ClassDS || ModalResult() != mrNone)
        return;
    // Brings text still sitting in the focused control into the record, so that a class code just
    // typed counts in the next test.
    if (edu::IsEditing(ClassDS))
        ClassDS->UpdateRecord();
    // Makes the same test as postClass, but answers it with a message and the focus on the field
    // instead of an exception.
    if (edu::IsEditing(ClassDS) && fieldText(ClassDS, "CLASS_CODE").isEmpty()) {
        MessageDlg(edumsg::SMustHaveClassCode, mtError, mbOK);
        CanClose = false;
        PageControl1->SetActivePage(BasicSheet);
        ClassCodeEdit->setFocus();
        return;
    }
    // The class goes first because postClass also renews FSessionDaysClass. A renamed class would
    // otherwise fail the key comparison in SaveSessionCDS and its day table would not be saved.
    postClass();
    // If the Session page was not opened, FSessionDays still holds the blank week from the
    // constructor, and saving it would overwrite the class's stored table.
    if (FSessionDaysLoaded)
        SaveSessionCDS();
    leaveResultPages(nullptr);
    EvaluationPage->SaveCheckCDS();
    for (TzbvSQLDataSet *dataSet : {SessionSDS, MemberRosterSDS})
        if (edu::IsEditing(dataSet))
            dataSet->Post();
}

void TCustomClassSessionForm::FormDestroy(TObject *Sender)
{
    if (FGradesCompleteField)
        FGradesCompleteField->OnChange = nullptr;
    // Cleared so that the destructor does not reach for the field again, at a time when the tree
    // and its dataset may be gone.
    FGradesCompleteField = nullptr;
    TDetailEntryForm::FormDestroy(Sender);
}

// Does nothing when the class is not being edited, so it can be called before any step that needs
// a stored class. It throws on an empty class code, which stops the caller's remaining steps.
void TCustomClassSessionForm::postClass()
{
    if (!edu::IsEditing(ClassDS))
        return;
    ClassDS->UpdateRecord();
    if (fieldText(ClassDS, "CLASS_CODE").isEmpty())
        throw Exception(edumsg::SMustHaveClassCode);
    ClassDS->Post();
    // A new or renamed class keeps the day table read for it.
    if (FSessionDaysLoaded)
        FSessionDaysClass = classKey();
}

// Built from the record's current values at each call, trimmed by fieldText. Without a dataset all
// three parts are empty.
edu::ClassKey TCustomClassSessionForm::classKey() const
{
    return {fieldText(ClassDS, "SEQUENCE_CODE"), fieldText(ClassDS, "CLASS_TYPE_CODE"),
            fieldText(ClassDS, "CLASS_CODE")};
}

// Runs the query again, so that rows written directly through the database connection appear. A
// row being edited is posted first, since closing would drop it.
void TCustomClassSessionForm::reopen(TDataSet *DataSet)
{
    if (DataSet->Active()) {
        if (edu::IsEditing(DataSet))
            DataSet->Post();
        DataSet->Close();
    }
    DataSet->Open();
}

// ---------------------------------------------------------------------------------------------
// Administrator's move of a class to another sequence or class type

void TCustomClassSessionForm::fillClassTypeCombo(const QString &Sequence)
{
    // Keeps the refill from running adminClassTypeChosen, which would put the class into edit.
    const QSignalBlocker quiet(ClassTypeCombo);
    QStringList types;
    if (!Sequence.isEmpty())
        for (const edu::ClassMakerRow &row :
             edu::ClassMakerRows(edu::EducationAttachment(), Sequence))
            types.append(row.ClassType);
    ClassTypeCombo->SetItems(types);
    // Index -1, no choice, results when the class's type is not offered in this sequence, as
    // happens right after a change of sequence.
    ClassTypeCombo->SetItemIndex(int(types.indexOf(fieldText(ClassDS, "CLASS_TYPE_CODE"))));
}

void TCustomClassSessionForm::adminSequenceChosen()
{
    if (!ClassDS || IsReadOnly)
        return;
    const QString sequence = SequenceCombo->Text();
    // Picking the sequence the class already has must not start an edit or clear its type.
    if (sequence.isEmpty() || sequence == fieldText(ClassDS, "SEQUENCE_CODE"))
        return;
    if (!edu::IsEditing(ClassDS))
        ClassDS->Edit();
    ClassDS->FieldByName(QStringLiteral("SEQUENCE_CODE"))->SetAsString(sequence);
    // The types on offer depend on the sequence, so the old one is cleared. This comes before the
    // refill, which then finds no type to preselect and waits for a new choice.
    ClassDS->FieldByName(QStringLiteral("CLASS_TYPE_CODE"))->Clear();
    fillClassTypeCombo(sequence);
}

void TCustomClassSessionForm::adminClassTypeChosen()
{
    if (!ClassDS || IsReadOnly || ClassTypeCombo->Text().isEmpty())
        return;
    // The class is left in edit; the change is stored by the next postClass, on a page change or
    // at closing.
    if (!edu::IsEditing(ClassDS))
        ClassDS->Edit();
    ClassDS->FieldByName(QStringLiteral("CLASS_TYPE_CODE"))->SetAsString(ClassTypeCombo->Text());
}

// ---------------------------------------------------------------------------------------------
// Session set-up

edu::SessionDayTable TCustomClassSessionForm::CreateNewSessionCDS()
{
    return edu::NewSessionDayTable();
}

// Reads the week from the class's SESSION_DATA field. A missing, null or empty field gives a new
// blank table without a message.
void TCustomClassSessionForm::CreateOrLoadSessionCDS()
{
    TField *blob = ClassDS ? ClassDS->FindField(QStringLiteral("SESSION_DATA")) : nullptr;
    const QByteArray stored = blob && !blob->IsNull() ? blob->AsBytes() : QByteArray();
    bool unusable = false;
    FSessionDays = stored.isEmpty() ? CreateNewSessionCDS()
                                    : edu::LoadOrCreateSessionDayTable(stored, &unusable);
    // A stored value that cannot be read is replaced by a blank week and the user is told. As the
    // table then counts as loaded, closing the form stores it in place of the old value.
    if (unusable) {
        FSessionDays = CreateNewSessionCDS();
        MessageDlg(schedmsg::SUnusableDayTable, mtError, mbOK);
    }
    FSessionDaysLoaded = true;
    // Remembers which class the table was read for; SaveSessionCDS compares this key before it
    // writes.
    FSessionDaysClass = classKey();
    fillDayGrid();
}

void TCustomClassSessionForm::SaveSessionCDS()
{
    if (!ClassDS || !ClassDS->Active() || ClassDS->IsEmpty())
        return;
    // A cancelled new class leaves the record on another class, which keeps its own table.
    const edu::ClassKey current = classKey();
    if (current.Sequence != FSessionDaysClass.Sequence ||
        current.ClassType != FSessionDaysClass.ClassType ||
        current.Class != FSessionDaysClass.Class)
        return;
    TField *blob = ClassDS->FindField(QStringLiteral("SESSION_DATA"));
    if (!blob)
        return;
    // The packed bytes are compared with those stored, so an unchanged table does not put the
    // class into edit. This depends on equal tables being packed into equal bytes.
    const QByteArray packed = edu::SaveSessionDayTable(FSessionDays);
    if (blob->AsBytes() == packed)
        return;
    // Written through the class record itself, so that a later post of it cannot put back the
    // table it read before.
    if (!edu::IsEditing(ClassDS))
        ClassDS->Edit();
    blob->SetAsBytes(packed);
    ClassDS->Post();
}

// Puts a given table in place of the stored one. Marking it as loaded keeps the Session page from
// reading over it and lets the close save it.
void TCustomClassSessionForm::SetSessionDays(const edu::SessionDayTable &Days)
{
    FSessionDays = Days;
    FSessionDaysLoaded = true;
    FSessionDaysClass = classKey();
    fillDayGrid();
}

void TCustomClassSessionForm::fillDayGrid()
{
    // Each setItem below raises cellChanged. The flag stops dayGridChanged from writing
    // half-filled rows back and from calling this method again without end.
    FFillingDayGrid = true;
    for (int row = 0; row < FSessionDays.size() && row < DayGrid->rowCount(); ++row) {
        const edu::SessionDay &day = FSessionDays.at(row);
        auto *name = new QTableWidgetItem(day.Day);
        // Without the editable flag the day's name can be selected but not typed over. The next
        // column allows only its check box to change.
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        DayGrid->setItem(row, 0, name);
        auto *meets = new QTableWidgetItem();
        meets->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        meets->setCheckState(day.ClassMeets ? Qt::Checked : Qt::Unchecked);
        DayGrid->setItem(row, 1, meets);
        DayGrid->setItem(row, 2, new QTableWidgetItem(shownTime(day.StartTime)));
        DayGrid->setItem(row, 3, new QTableWidgetItem(shownTime(day.EndTime)));
        // No lunch value shows as an empty cell, while a stored 0 shows as "0"; the test asks
        // whether a value is there, not whether it is zero.
        DayGrid->setItem(row, 4,
                         new QTableWidgetItem(day.LunchMinutes ? QString::number(*day.LunchMinutes)
                                                               : QString()));
    }
    FFillingDayGrid = false;
}

// Carries one edited cell into the day table and redraws the grid from it. The column numbers must
// match those used in fillDayGrid.
void TCustomClassSessionForm::dayGridChanged(int Row, int Column)
{
    if (FFillingDayGrid || Row < 0 || Row >= FSessionDays.size())
        return;
    edu::SessionDay &day = FSessionDays[Row];
    QTableWidgetItem *item = DayGrid->item(Row, Column);
    if (!item)
        return;
    switch (Column) {
    case 1:
        day.ClassMeets = item->checkState() == Qt::Checked;
        break;
    case 2:
        day.StartTime = parseTime(item->text());
        break;
    case 3:
        day.EndTime = parseTime(item->text());
        break;
    case 4: {
        bool ok = false;
        const int minutes = item->text().trimmed().toInt(&ok);
        // "45" keeps 45 and "0" keeps zero; a blank, "abc" or "-5" leaves the day without a lunch
        // value.
        day.LunchMinutes = ok && minutes >= 0 ? std::optional<int>(minutes) : std::nullopt;
        break;
    }
    default:
        // The day names in column 0 are fixed, so there is nothing to store and no need to redraw.
        return;
    }
    // The cell shows what was kept: a time that could not be read is cleared.
    fillDayGrid();
}

void TCustomClassSessionForm::CopyTimesToAll(const std::optional<QTime> &StartTime,
                                             const std::optional<QTime> &EndTime)
{
    // The refill replaces the cells, so the row is noted first and made current again afterwards.
    const int current = DayGrid->currentRow();
    // The namespace is needed: the method has the same name and would otherwise be found first.
    edu::CopyTimesToAll(FSessionDays, StartTime, EndTime);
    fillDayGrid();
    DayGrid->setCurrentCell(current, DayGrid->currentColumn());
}

void TCustomClassSessionForm::CopyBtnClick(TObject *)
{
    const int row = DayGrid->currentRow();
    // The grid gives row -1 when no cell is current, and then there are no times to copy.
    if (row < 0 || row >= FSessionDays.size())
        return;
    CopyTimesToAll(FSessionDays.at(row).StartTime, FSessionDays.at(row).EndTime);
}

void TCustomClassSessionForm::loadTimeSlots()
{
    // Closed and opened again so that each show of the form reads the slots afresh.
    TimeSlotLookupSDS->Close();
    TimeSlotLookupSDS->Open();
    QStringList items;
    FTimeSlots.clear();
    for (TimeSlotLookupSDS->First(); !TimeSlotLookupSDS->Eof(); TimeSlotLookupSDS->Next()) {
        TField *start = TimeSlotLookupSDS->FieldByName(QStringLiteral("START_TIME"));
        TField *end = TimeSlotLookupSDS->FieldByName(QStringLiteral("END_TIME"));
        // A slot may lack a start or end time. A null field becomes no time, not midnight, and
        // shows as blank in the list.
        const auto timeOf = [](TField *field) -> std::optional<QTime> {
            if (field->IsNull())
                return std::nullopt;
            return field->AsDateTime().toTime();
        };
        // One entry is added here for each text in items, in the same order, so the combo's index
        // can be used directly in FTimeSlots by TimeSlotComboCloseUp.
        FTimeSlots.append({timeOf(start), timeOf(end)});
        items.append(fieldText(TimeSlotLookupSDS, "TIME_SLOT_CODE") + QStringLiteral("  ") +
                     fieldText(TimeSlotLookupSDS, "DESCRIPTION") + QStringLiteral("  ") +
                     shownTime(FTimeSlots.last().first) + QStringLiteral(" - ") +
                     shownTime(FTimeSlots.last().second));
    }
    const QSignalBlocker quiet(TimeSlotCombo);
    TimeSlotCombo->SetItems(items);
    // No slot is preselected, since a slot is a command to copy times and not a value of the
    // class.
    TimeSlotCombo->SetItemIndex(-1);
}

void TCustomClassSessionForm::TimeSlotComboCloseUp(TObject *)
{
    const int index = TimeSlotCombo->ItemIndex();
    if (TimeSlotCombo->Text().trimmed().isEmpty() || index < 0 || index >= FTimeSlots.size())
        return;
    CopyTimesToAll(FTimeSlots.at(index).first, FTimeSlots.at(index).second);
}

void TCustomClassSessionForm::GenerateBtnClick(TObject *)
{
    // With the Ctrl key held, the same button rebuilds the schedule descriptions instead of
    // generating this class's sessions.
    if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier)
        GenerateAllScheduleDescriptions();
    else
        GenerateSessions();
}

void TCustomClassSessionForm::GenerateSessions()
{
    if (!ClassDS || IsReadOnly)
        return;
    // The generator works through the database connection with the class key alone, so the class
    // has to be stored under that key before it runs.
    postClass();
    const auto dateOf = [this](const char *name) {
        TField *field = ClassDS->FindField(QLatin1String(name));
        return field && !field->IsNull() ? field->AsDateTime().toDate() : QDate();
    };
    const QDate start = dateOf("START_DATE");
    const QDate end = dateOf("END_DATE");
    // Equal dates pass, so a class of one day can be generated. The test stands before the
    // question, so the user is not asked about deleting when nothing can be made.
    if (!start.isValid() || !end.isValid() || end < start)
        throw Exception(schedmsg::SInvalidDates);
    // Any answer but Yes generates the sessions and passes on that existing ones are not to be
    // deleted; it does not call the generation off.
    const bool deleteExisting =
        MessageDlg(schedmsg::SDeleteExisting, mtConfirmation, mbYesNo) == mrYes;
    // A session row still being edited is stored first, so that the generator meets it in the
    // table and the reopen below does not meet an open edit.
    if (edu::IsEditing(SessionSDS))
        SessionSDS->Post();
    edu::GenerationOptions options;
    options.SkipHolidays = SkipHolidaysCheck->Checked();
    options.AlternateWeeks = AlternateWeeksCheck->Checked();
    options.Room = RoomEdit->Text();
    {
        // The braces end the wait cursor as soon as the generator returns or throws.
        const TWaitCursor wait;
        edu::GenerateSessions(edu::EducationAttachment(), classKey(), start, end, FSessionDays,
                              options, deleteExisting);
    }
    fillDayGrid();
    // The sessions were written past this dataset, so it has to be read again to show them.
    reopen(SessionSDS);
    const QString description = edu::ScheduleDescription(FSessionDays);
    if (description.isEmpty())
        return;
    // The description goes into CLASS_SCHEDULE only where the class dataset has no
    // CLASS_SCHEDULE_DESC column.
    TField *target = ClassDS->FindField(QStringLiteral("CLASS_SCHEDULE_DESC"));
    if (!target)
        target = ClassDS->FindField(QStringLiteral("CLASS_SCHEDULE"));
    if (!target)
        return;
    if (!edu::IsEditing(ClassDS))
        ClassDS->Edit();
    // The text is left unposted in the class record, so the user can still change or cancel it.
    target->SetAsString(description);
}

void TCustomClassSessionForm::GenerateAllScheduleDescriptions()
{
    if (MessageDlg(schedmsg::SRegenerateAll, mtWarning, mbYesNo) != mrYes)
        return;
    int read = 0;
    {
        const TWaitCursor wait;
        read = edu::RegenerateScheduleDescriptions(edu::EducationAttachment());
    }
    MessageDlg(schedmsg::Generated(read), mtInformation, mbOK);
}

void TCustomClassSessionForm::SessionDefaultBtnClick(TObject *)
{
    if (IsReadOnly)
        return;
    // The three answers differ: Yes clears the old sessions before copying, No copies and keeps
    // them, and Cancel does nothing.
    const TModalResult answer = MessageDlg(schedmsg::SCopyDefaults, mtConfirmation, mbYesNoCancel);
    if (answer == mrCancel)
        return;
    CopySessionsFromClassType(answer == mrYes);
}

void TCustomClassSessionForm::CopySessionsFromClassType(bool ClearOld)
{
    if (!ClassDS)
        return;
    // Both posts come before the copy, which runs in the database by class key and does not see
    // edits still held in the datasets.
    postClass();
    if (edu::IsEditing(SessionSDS))
        SessionSDS->Post();
    edu::CopySessionsFromClassType(edu::EducationAttachment(), classKey(), ClearOld);
    reopen(SessionSDS);
}

// ---------------------------------------------------------------------------------------------
// Roster

void TCustomClassSessionForm::AddRosterMember()
{
    if (IsReadOnly || !ClassDS)
        return;
    // The roster row refers to the class key, so a new or renamed class has to be stored before a
    // member is added to it.
    postClass();
    if (!MemberRosterSDS->Active())
        MemberRosterSDS->Open();
    // The chosen member comes back through OnAfterRecordSelection, which calls RosterMemberChosen;
    // nothing is added if no member is picked.
    MemberLookupDlg->Execute();
}

// Accepts anyone. TClassSessionForm overrides it to ask a question before certain members are
// added.
bool TCustomClassSessionForm::AcceptRosterMember(int)
{
    return true;
}

// Adds the member picked in the search to the roster: checks, inserts, copies the name columns for
// display, then posts. A record without a MEMBER_TABLE_ID is ignored.
void TCustomClassSessionForm::RosterMemberChosen(TDataSet *Member)
{
    TField *key = Member ? Member->FindField(QStringLiteral("MEMBER_TABLE_ID")) : nullptr;
    if (!key || key->IsNull() || IsReadOnly)
        return;
    const int memberTableId = key->AsInteger();
    // Asked before the insert, so that a refusal leaves no half-made row behind.
    if (!AcceptRosterMember(memberTableId))
        return;
    if (!MemberRosterSDS->Active())
        MemberRosterSDS->Open();
    {
        // Tells rosterBeforeInsert that this insert already has its member; otherwise it would
        // open the search again and abort. The flag is put back even if Insert throws.
        const QScopedValueRollback<bool> adding(FAddingRosterMember, true);
        MemberRosterSDS->Insert();
    }
    MemberRosterSDS->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetAsInteger(memberTableId);
    // The copied names let the new row show its member without a fresh query, and rosterPostError
    // reads them for its message.
    for (const char *name : {"LAST_NAME", "FIRST_NAME", "MI", "NAME_SUFFIX", "MEMBER_ID"}) {
        TField *source = Member->FindField(QLatin1String(name));
        TField *target = MemberRosterSDS->FindField(QLatin1String(name));
        if (!source || !target)
            continue;
        // The member columns are read-only in the grid; the copy opens them for a moment.
        target->SetReadOnly(false);
        target->SetValue(source->Value());
        target->SetReadOnly(true);
    }
    try {
        // Only the silent abort is swallowed below; other errors go on to the caller.
        MemberRosterSDS->Post();
    } catch (const EAbort &) {
        // The duplicate was reported and the row cancelled by the post-error handler.
    }
    updateRosterCount();
}

// Turns a key violation into a message that names the member. Other errors return with Action
// unchanged and take their normal course.
void TCustomClassSessionForm::rosterPostError(TDataSet *DataSet, EDatabaseError &E, int &Action)
{
    if (!isKeyViolation(E))
        return;
    MessageDlg(edumsg::AlreadyOnRoster(fieldText(DataSet, "FIRST_NAME"),
                                       fieldText(DataSet, "LAST_NAME"), E.Message()),
               mtError, mbOK);
    // The row is cancelled after the message, because the message takes the names from it. The
    // abort action then ends the Post with the EAbort that RosterMemberChosen catches.
    DataSet->Cancel();
    Action = daAbort;
}

void TCustomClassSessionForm::DeleteRosterMember()
{
    if (IsReadOnly || !MemberRosterSDS->Active() || MemberRosterSDS->IsEmpty())
        return;
    try {
        // The question is asked in rosterBeforeDelete, which this call sets off, so it must not be
        // asked here as well.
        MemberRosterSDS->Delete();
    } catch (const EAbort &) {
        // Not confirmed: the row stays.
    }
    updateRosterCount();
}

void TCustomClassSessionForm::rosterBeforeDelete(TDataSet *DataSet)
{
    // Repeated here because a delete from the grid does not pass through DeleteRosterMember.
    if (IsReadOnly)
        Abort();
    const QString question = edumsg::ConfirmRosterDelete(fieldText(DataSet, "LAST_NAME"),
                                                         fieldText(DataSet, "FIRST_NAME"));
    // Cancel is given as the default button, so pressing Enter without reading does not delete the
    // row.
    if (MessageDlg(question, mtConfirmation, mbOKCancel, mbCancel) != mrOk)
        Abort();
}

void TCustomClassSessionForm::rosterBeforeInsert(TDataSet *)
{
    // This insert comes from RosterMemberChosen and may go ahead.
    if (FAddingRosterMember)
        return;
    // A row typed straight into the grid would have no member: the search chooses one instead.
    AddRosterMember();
    // The search has already added and posted its member by an insert of its own, so the one that
    // started this event is dropped.
    Abort();
}

QString TCustomClassSessionForm::RosterCountText() const
{
    // A closed roster counts as 0, because this is also called while the dataset is closed.
    const int count = MemberRosterSDS->Active() ? MemberRosterSDS->RecordCount() : 0;
    return QStringLiteral("Count: ") + QString::number(count);
}

void TCustomClassSessionForm::updateRosterCount()
{
    RosterCountLabel->SetCaption(RosterCountText());
}

bool TCustomClassSessionForm::RosterEmailEnabled() const
{
    // A roster query without the home e-mail column turns both mail commands off, as does an empty
    // or closed roster.
    return MemberRosterSDS->Active() && !MemberRosterSDS->IsEmpty() &&
           MemberRosterSDS->FindField(framework::choice_messages::SHomeEmailField);
}

void TCustomClassSessionForm::SendEmail(TObject *Sender)
{
    if (!RosterEmailEnabled())
        return;
    const QString field = framework::choice_messages::SHomeEmailField;
    QStringList addresses;
    // Both menu items share this method, and the sender decides between the current row's address
    // and those of the whole roster.
    if (Sender == Emailthisperson1) {
        addresses << fieldText(MemberRosterSDS, "HOME_E_MAIL");
    } else {
        const TWaitCursor wait;
        addresses = framework::CollectRosterAddresses(MemberRosterSDS, field);
    }
    // Members without an address give empty strings, which would leave stray commas in the joined
    // list. If nothing remains, no mail is started.
    addresses.removeAll(QString());
    if (addresses.isEmpty())
        return;
    const auto &send = framework::GetChoiceServices().SendEmail;
    // The mail service is a callable that may not have been set; calling it empty would fail, so
    // the user gets a message instead.
    if (!send) {
        ShowMessage(edumsg::SFeatureNotEnabled);
        return;
    }
    const QString from = OptionExists(QStringLiteral("EMailFrom"))
                             ? GlobalOptionByName(QStringLiteral("EMailFrom"))->AsString()
                             : QString();
    // The service reports Status before Name, while EmailError takes Name before Status, so the
    // lambda swaps the two. All are strings, so the compiler would not notice a mix-up. The
    // callback holds this form and must not outlive it.
    send(addresses.join(QLatin1Char(',')), from, false,
         [this](const QString &Address, const QString &Message, const QString &Status,
                const QString &Name) { EmailError(Address, Message, Name, Status); });
}

void TCustomClassSessionForm::EmailError(const QString &Address, const QString &Message,
                                         const QString &Name, const QString &Status)
{
    MessageDlg(framework::RosterEmailErrorText(Address, Message, Status, Name), mtError, mbOK);
}

void TCustomClassSessionForm::clipboardAction(int Which)
{
    auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!line)
        return;
    // The codes are those set in buildRosterPage. There is no check for unknown ones: everything
    // but 24 and 3 pastes.
    if (Which == 24)
        line->cut();
    else if (Which == 3)
        line->copy();
    else
        line->paste();
}

// ---------------------------------------------------------------------------------------------
// This edition

TClassSessionForm::TClassSessionForm(QWidget *AOwner) : TCustomClassSessionForm(AOwner)
{
    // Replaces the base query while the dataset is still closed, adding the address column that
    // the mail commands read. The order, table list and master link set by the base constructor
    // stay in force.
    MemberRosterSDS->SQL().SetText(SRosterSelect + QStringLiteral(",M.HOME_E_MAIL\n") +
                                   SRosterFrom);
}

bool TClassSessionForm::AcceptRosterMember(int MemberTableId)
{
    // The question concerns only sequence G with class type ST. A class in G of another type, or
    // of type ST in another sequence, accepts the member at once.
    if (fieldText(ClassDS, "SEQUENCE_CODE") != QLatin1String("G") ||
        fieldText(ClassDS, "CLASS_TYPE_CODE") != QLatin1String("ST"))
        return true;
    // Receives the text about the earlier class, which goes into the middle of the question.
    QString earlier;
    if (!edu::MemberHasClassOfType(edu::EducationAttachment(), MemberTableId, QStringLiteral("G"),
                                   QStringLiteral("ST"), &earlier))
        return true;
    // Only Yes accepts the member. Cancel returns false, and RosterMemberChosen then stops before
    // it inserts a row.
    return MessageDlg(edumsg::SStewardTakenStart + earlier + edumsg::SStewardTakenEnd, mtWarning,
                      TMsgDlgButtons(mbYes | mbCancel)) == mrYes;
}
