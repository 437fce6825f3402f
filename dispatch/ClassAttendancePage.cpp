/*
 * Runs the attendance list of one class: loads session dates, codes and values into a pivot, shows
 * them in the grid and stores the edits. Enter reads the options and opens the list, Leave stores
 * pending changes and drops the pivot, and a null m_pivot means the list is closed. Pivot columns
 * and m_sessions share the same order, so one index serves both. The model is detached before the
 * pivot is replaced or a row is added or deleted, then attached again. Button states are set anew
 * after such changes.
 */
#include "dispatch/ClassAttendancePage.h"

#include "data/zbvDatabase.h"
#include "dispatch/ClassSession.h"
#include "dispatch/EducationTree.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/zbvDBLookupDlg.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QHeaderView>
#include <QScopeGuard>

namespace edu = dispatch::education;
namespace classatt_msg = dispatch::education::attendance_messages;

namespace {

template <class T> T *attendanceControl(QWidget *parent, const char *name)
{
    auto *control = new T(parent);
    control->setObjectName(QLatin1String(name));
    return control;
}

TButton *attendanceButton(QWidget *parent, const char *name, const QString &caption,
                          const QString &hint, int left, int top, int width)
{
    auto *button = attendanceControl<TButton>(parent, name);
    button->SetCaption(caption);
    button->SetHint(hint);
    button->SetBounds(left, top, width, 25);
    return button;
}

// The option is read only when it exists; otherwise the caller's fallback stands.
int attendanceOptionInt(const char *name, int fallback)
{
    const QString option = QLatin1String(name);
    return OptionExists(option) ? GlobalOptionByName(option)->AsInteger() : fallback;
}

// A missing option counts as false.
bool attendanceOptionBool(const char *name)
{
    const QString option = QLatin1String(name);
    return OptionExists(option) && GlobalOptionByName(option)->AsBoolean();
}

} // namespace

// Builds the controls first and connects the handlers afterwards, so setting up a control can't
// call a handler that needs one not yet made. The page starts closed; nothing is loaded until
// Enter.
TClassAttendancePage::TClassAttendancePage(TCustomClassSessionForm *Form, QWidget *Parent)
    : QWidget(Parent), m_form(Form)
{
    setObjectName(QStringLiteral("AttendancePage"));
    AttendanceGrid = attendanceControl<edu::ClassListView>(this, "AttendanceGrid");
    AttendanceGrid->setGeometry(8, 8, 600, 400);
    m_model = new edu::ClassListModel(this);
    AttendanceGrid->setModel(m_model);
    AttendanceGrid->horizontalHeader()->setMinimumSectionSize(20);

    int top = 8;
    const auto side = [&](const char *name, const QString &caption, const QString &hint) {
        TButton *button = attendanceButton(this, name, caption, hint, 616, top, 120);
        // Buttons are 25 high, so a step of 30 leaves a gap of 5. The first five stand at 8, 38,
        // 68, 98 and 128, which puts the ENTER label at 158 and, after the step of 48, the Report
        // button at 206.
        top += 30;
        return button;
    };
    DefaultBtn = side("DefaultBtn", QStringLiteral("Default"),
                      QStringLiteral("Push to copy roster to attendance list"));
    AttendanceCopyBtn = side("AttendanceCopyBtn", QStringLiteral("Co&py"),
                             QStringLiteral("Copy current value to blank cells in entire column"));
    // The grid keeps the focus while Copy is pressed, so that Copy stays usable.
    AttendanceCopyBtn->setFocusPolicy(Qt::NoFocus);
    CountBtn = side("CountBtn", QStringLiteral("Count"), QStringLiteral("Show count of records"));
    InsertBtn = side("InsertBtn", QStringLiteral("+"), QStringLiteral("Insert record"));
    DeleteBtn = side("DeleteBtn", QStringLiteral("-"), QStringLiteral("Delete record"));
    auto *enterLabel = attendanceControl<TLabel>(this, "EnterLabel");
    enterLabel->SetCaption(QStringLiteral("ENTER"));
    enterLabel->SetBounds(616, top, 120, 16);
    EnterRightRadio = attendanceControl<TRadioButton>(this, "EnterRightRadio");
    EnterRightRadio->SetCaption(QStringLiteral("&Right"));
    EnterRightRadio->SetBounds(616, top + 18, 60, 20);
    EnterDownRadio = attendanceControl<TRadioButton>(this, "EnterDownRadio");
    EnterDownRadio->SetCaption(QStringLiteral("&Down"));
    EnterDownRadio->SetBounds(676, top + 18, 60, 20);
    // Matches the grid's initial EnterMovesRight of false; no handler is connected yet to bring
    // the two in step.
    EnterDownRadio->SetChecked(true);
    top += 48;
    AttendanceReportBtn = side("AttendanceReportBtn", QStringLiteral("Report"),
                               QStringLiteral("Print the attendance report"));
    SaveBtn = side("SaveBtn", QStringLiteral("Save"),
                   QStringLiteral("Save changes to all attendance records"));
    CancelBtn = side("CancelBtn", QStringLiteral("Cancel"),
                     QStringLiteral("Cancel unsaved changes to attendance records"));
    CodeListLabel = attendanceControl<TLabel>(this, "CodeListLabel");
    CodeListLabel->SetBounds(8, 414, 728, 32);
    CodeListLabel->setWordWrap(true);

    MemberAttendanceLookupDlg =
        edu::NewClassMemberSearch(this, "MemberAttendanceLookupDlg", classatt_msg::SSearchCaption);

    DefaultBtn->OnClick = GuardedClick(this, &TClassAttendancePage::DefaultClick);
    AttendanceCopyBtn->OnClick = GuardedClick(this, &TClassAttendancePage::CopyClick);
    CountBtn->OnClick = GuardedClick(this, &TClassAttendancePage::CountClick);
    InsertBtn->OnClick = GuardedClick(this, &TClassAttendancePage::InsertClick);
    DeleteBtn->OnClick = GuardedClick(this, &TClassAttendancePage::DeleteClick);
    SaveBtn->OnClick = GuardedClick(this, &TClassAttendancePage::SaveClick);
    CancelBtn->OnClick = GuardedClick(this, &TClassAttendancePage::CancelClick);
    // Unlike the other buttons, this one calls the form and passes the sender on, so it sets up
    // its own guard.
    AttendanceReportBtn->OnClick = [this](TObject *Sender) {
        RunGuarded(this, [this, Sender] { m_form->AttendanceReportButtonClick(Sender); });
    };
    // Both radio handlers read the state of the Right button, so the direction follows what is
    // checked, whichever of the two was clicked.
    EnterRightRadio->OnClick = [this](TObject *) {
        AttendanceGrid->EnterMovesRight = EnterRightRadio->Checked();
    };
    EnterDownRadio->OnClick = [this](TObject *) {
        AttendanceGrid->EnterMovesRight = EnterRightRadio->Checked();
    };
    // Needed because the Copy button depends on the grid's focus, which changes without any edit.
    AttendanceGrid->OnFocusOrCellChange = [this] { SetAttendanceButtonStates(); };
    m_model->OnCellChanged = [this](int, int) { SetAttendanceButtonStates(); };
    // Has to come last, as it uses the grid and the buttons. With no pivot yet it disables all but
    // Count and Report, which it does not touch.
    SetAttendanceButtonStates();
}

// The grid and the model are child objects and outlive this class's own members, the pivot among
// them. Both links are cut here so that a late focus event or a repaint can't reach a page or
// pivot that is already gone. Pending edits are not applied here; Leave, ResetAttendance and
// SaveClick do that.
TClassAttendancePage::~TClassAttendancePage()
{
    AttendanceGrid->OnFocusOrCellChange = nullptr;
    m_model->Reset(nullptr, {});
}

// Mode 0 shows check boxes and mode 1 code drop-downs; other values leave plain text cells. The
// entry-days restriction is dropped for administrators, even when the option is set.
void TClassAttendancePage::readOptions()
{
    AttendanceMode = attendanceOptionInt("ClassAttendanceMode", 0);
    AttendanceRoles = attendanceOptionBool("AttendanceRoles");
    EntryDaysRestriction =
        attendanceOptionBool("AttendanceEntryDaysRestriction") && !edu::UserIsAdministrator();
    EntryDays = attendanceOptionInt("AttendanceEntryDays", 0);
}

// The options come first, because open uses the roles flag for the codes, and the mode and entry
// days for the columns.
void TClassAttendancePage::Enter()
{
    readOptions();
    open();
}

// Replaces the pivot without applying it, so unsaved edits are lost. CancelClick relies on this,
// while ResetAttendance applies them beforehand.
void TClassAttendancePage::open()
{
    const TWaitCursor wait;
    fb::Attachment &attachment = edu::EducationAttachment();
    const QString role = AppDB ? AppDB->GetCurrentRole() : QString();
    m_codes = edu::AttendanceCodes(attachment, AttendanceRoles, role);
    CodeListLabel->SetCaption(edu::AttendanceCodePanelText(m_codes));
    EntryMaskStr = edu::AttendanceEntryMask(m_codes);
    m_sessions = edu::ClassSessionDates(attachment, m_form->CurrentClassKey());
    // Columns are named by session number but addressed by position: sessions 1, 2 and 4 give the
    // columns "1", "2" and "4", and index 2 is session 4.
    QStringList columns;
    for (const edu::ClassSessionDate &session : m_sessions)
        columns.append(QString::number(session.Number));
    // The code drop-downs are made anew for the columns of the new structure.
    for (int column = 0; column < m_model->columnCount(); ++column)
        AttendanceGrid->setItemDelegateForColumn(column, nullptr);
    // The view does not own its delegates, so they are taken off the columns above before being
    // deleted here. The old model is still attached up to this point, so that its column count
    // covers each column that had one.
    const auto oldDelegates = findChildren<edu::AttendanceCodeDelegate *>();
    qDeleteAll(oldDelegates);
    // Detached before the assignment below destroys the old pivot, to which the model still
    // points.
    m_model->Reset(nullptr, {});
    m_pivot =
        std::make_unique<edu::ClassValuePivot>(edu::AttendanceLayout(), m_form->CurrentClassKey());
    m_pivot->Load(attachment, columns);
    setupColumns();
    SetAttendanceButtonStates();
}

// Gives one title per session, in the order of the pivot's columns. A session without a valid date
// is titled with its number.
QStringList TClassAttendancePage::ColumnTitles() const
{
    QList<QDate> dates;
    for (const edu::ClassSessionDate &session : m_sessions)
        dates.append(session.Date);
    QStringList titles;
    for (int i = 0; i < dates.size(); ++i)
        titles.append(dates.at(i).isValid() ? edu::SessionColumnTitle(dates, i)
                                            : QString::number(m_sessions.at(i).Number));
    return titles;
}

QSet<int> TClassAttendancePage::ReadOnlyColumns() const
{
    // A valid Today takes the place of the system date.
    const QDate today = Today.isValid() ? Today : QDate::currentDate();
    QSet<int> readOnly;
    // Sessions without a valid date are left out, so the entry-days rule does not lock them.
    for (int i = 0; i < m_sessions.size(); ++i)
        if (m_sessions.at(i).Date.isValid() &&
            edu::IsCurrentDateReadOnly(EntryDaysRestriction, EntryDays, m_sessions.at(i).Date,
                                       today))
            readOnly.insert(i);
    return readOnly;
}

void TClassAttendancePage::setupColumns()
{
    // These setters send no signal, so they run before Reset, which makes the view read everything
    // again.
    m_model->SetCheckBoxes(AttendanceMode == 0);
    m_model->SetReadOnly(m_form->IsReadOnly);
    m_model->SetReadOnlyColumns(ReadOnlyColumns());
    m_model->Reset(m_pivot.get(), ColumnTitles());
    if (AttendanceMode == 1) {
        // One delegate serves all session columns. The page is its parent, which is how open finds
        // and deletes it the next time.
        auto *codes = new edu::AttendanceCodeDelegate(m_codes, this);
        codes->setObjectName(QStringLiteral("ALCodes"));
        for (int i = 0; i < m_sessions.size(); ++i)
            AttendanceGrid->setItemDelegateForColumn(m_model->ColumnOfPivot(i), codes);
    }
    // Widths follow the grid's font: at an average of 7 pixels per character the name gets 175,
    // the ID 77 and each session 49.
    const int ch = AttendanceGrid->fontMetrics().averageCharWidth();
    AttendanceGrid->setColumnWidth(0, 25 * ch);
    AttendanceGrid->setColumnWidth(1, 11 * ch);
    for (int i = 0; i < m_sessions.size(); ++i)
        AttendanceGrid->setColumnWidth(m_model->ColumnOfPivot(i), 7 * ch);
    AttendanceGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The reset left no current cell; an empty list has none to select.
    if (m_model->rowCount() > 0)
        AttendanceGrid->setCurrentIndex(m_model->index(0, 0));
}

// If Apply throws, the lines after it don't run, so the page stays open with its pivot and the
// edits in it. On success the model lets go of the pivot before it is destroyed.
void TClassAttendancePage::Leave()
{
    if (!m_pivot)
        return;
    if (m_pivot->HasChanges())
        m_pivot->Apply(edu::EducationAttachment());
    m_model->Reset(nullptr, {});
    m_pivot.reset();
    SetAttendanceButtonStates();
}

// Stores pending edits and loads the list again, but does not read the options again as Enter
// does. A closed page stays closed.
void TClassAttendancePage::ResetAttendance()
{
    if (!m_pivot)
        return;
    if (m_pivot->HasChanges())
        m_pivot->Apply(edu::EducationAttachment());
    open();
}

void TClassAttendancePage::SaveClick()
{
    if (!m_pivot)
        return;
    m_pivot->Apply(edu::EducationAttachment());
    SetAttendanceButtonStates();
}

// Loads the list from the database again in place of the edited pivot.
void TClassAttendancePage::CancelClick()
{
    if (!m_pivot)
        return;
    open();
}

void TClassAttendancePage::DefaultClick()
{
    if (!m_pivot)
        return;
    if (MessageDlg(classatt_msg::SAddFromRoster, mtConfirmation,
                   TMsgDlgButtons(mbYes | mbCancel)) != mrYes)
        return;
    // Asked only when there are rows to lose: Yes clears them first, No keeps them and adds the
    // roster to them, Cancel leaves the list as it was.
    if (m_pivot->RowCount() > 0) {
        const TModalResult answer =
            MessageDlg(classatt_msg::SEraseExisting, mtWarning, mbYesNoCancel);
        if (answer == mrCancel)
            return;
        if (answer == mrYes)
            m_pivot->Clear();
    }
    const TWaitCursor wait;
    m_model->Reset(nullptr, {});
    // Attaches the model again and sets the buttons on leaving the method, also when reading the
    // roster throws; otherwise the grid would stay empty while the pivot is still open.
    const auto show = qScopeGuard([this] {
        m_model->Reset(m_pivot.get(), ColumnTitles());
        SetAttendanceButtonStates();
    });
    m_pivot->AddFromRoster(edu::EducationAttachment());
    m_pivot->SortByName();
}

void TClassAttendancePage::CopyClick()
{
    const QModelIndex current = AttendanceGrid->currentIndex();
    // Without a current cell the column is -1, which PivotColumnOf also answers with -1, so Copy
    // does nothing. The flags test then keeps locked columns and a read-only list from being
    // filled.
    const int column = m_model->PivotColumnOf(current.column());
    if (!m_pivot || column < 0 ||
        !(m_model->flags(current) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return;
    const TWaitCursor wait;
    const QString name = m_pivot->Columns().at(column);
    // Only an empty value counts as blank, so a cell holding "F" is not taken for one.
    m_pivot->CopyToBlank(name, m_pivot->Value(current.row(), name),
                         [](const QString &value) { return value.isEmpty(); });
    // Refresh clears the grid's current cell. The number of rows and columns is unchanged, so the
    // remembered position still fits and is set again.
    m_model->Refresh();
    AttendanceGrid->setCurrentIndex(current);
    SetAttendanceButtonStates();
}

void TClassAttendancePage::CountClick()
{
    ShowMessage(edu::RecordCountText(m_pivot ? m_pivot->RowCount() : 0));
}

void TClassAttendancePage::InsertClick()
{
    // Tested before the search opens, so that no member is chosen for a list that can't take one.
    // AddMember tests again for itself.
    if (!m_pivot || m_form->IsReadOnly)
        return;
    const int chosen = edu::ChooseClassMember(MemberAttendanceLookupDlg);
    if (chosen == 0)
        return;
    AddMember(chosen);
}

void TClassAttendancePage::AddMember(int MemberTableId)
{
    if (!m_pivot || m_form->IsReadOnly)
        return;
    // The view must not read the pivot while its rows change; the new row's number is then used to
    // select the added member.
    m_model->Reset(nullptr, {});
    const int row = m_pivot->AddMember(edu::EducationAttachment(), MemberTableId);
    m_model->Reset(m_pivot.get(), ColumnTitles());
    AttendanceGrid->setCurrentIndex(m_model->index(row, 0));
    SetAttendanceButtonStates();
}

void TClassAttendancePage::DeleteClick()
{
    const QModelIndex current = AttendanceGrid->currentIndex();
    if (!m_pivot || !current.isValid() || m_form->IsReadOnly)
        return;
    // Deleting needs a typed answer instead of a button press, and anything but confirmation
    // leaves the row in place.
    if (!ConfirmByTyping(classatt_msg::SDeleteCaption, classatt_msg::SDeletePrompt,
                         classatt_msg::SDeleteAnswer))
        return;
    m_model->Reset(nullptr, {});
    // Only the row number of the old index is used after the reset; it is also the row's number in
    // the pivot.
    m_pivot->DeleteRow(current.row());
    m_model->Reset(m_pivot.get(), ColumnTitles());
    SetAttendanceButtonStates();
}

// Save and Cancel follow unsaved changes, Copy follows the grid's focus, and the buttons that add
// or delete rows need an open list that is not read-only. Call it after any change to the pivot
// made outside the grid, since only edits through the model report themselves.
void TClassAttendancePage::SetAttendanceButtonStates()
{
    const bool open = m_pivot != nullptr;
    const bool changes = open && m_pivot->HasChanges();
    SaveBtn->SetEnabled(changes);
    CancelBtn->SetEnabled(changes);
    AttendanceCopyBtn->SetEnabled(open && AttendanceGrid->hasFocus());
    const bool writable = open && !m_form->IsReadOnly;
    for (TButton *button : {DefaultBtn, InsertBtn, DeleteBtn})
        button->SetEnabled(writable);
}
