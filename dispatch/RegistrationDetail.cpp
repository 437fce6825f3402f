/*
 * Lets the user edit a member's registration, and review the actual start and discharge dates of
 * an assignment. Load fills lists and controls from a row, the check behind OK decides whether the
 * dialog may close, and Store writes the controls back. In the registration dialog the chosen book
 * drives the rest: it sets the expiration date and decides whether the registered employer is
 * shown, which in turn affects the check. The last book and the inserting flag keep the dialog's
 * own updates from replacing dates that should stay.
 */
#include "dispatch/RegistrationDetail.h"

#include "dispatch/DispatchDialogSupport.h"
#include "dispatch/core/RegistrationRules.h"
#include "framework/core/GenutilSql.h"
#include "members/Member.h"
#include "members/core/MemberDispatchRules.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace dispatch;
using members::TDispatchRow;
namespace rmsg = dispatch::registration_messages;

namespace registration_sql {
// COALESCE keeps a book without a description in view: joining text with null gives null in SQL,
// so DISPLAY_NAME would be empty. Such a book reads "PERMIT - ". EXPIRE_MONTHS is not displayed;
// Load keeps it for the expiration date.
const QString SActiveBooks = QStringLiteral(
    "select BOOK_NAME, BOOK_NAME || ' - ' || COALESCE(BOOK_DESCRIPTION, '') DISPLAY_NAME, "
    "EXPIRE_MONTHS from BOOK_NAME where INACTIVE_RECORD = 'F' order by BOOK_DESCRIPTION");
// The last COALESCE spans the whole bracket, so a port lacking either its city or its state shows
// no bracket at all, rather than half of one. The list is limited to the ports of member division
// 1.
const QString SDivisionPorts =
    QStringLiteral("select PORT_CODE, PORT_CODE || ' - ' || COALESCE(PORT_DESCRIPTION, '') || "
                   "COALESCE(' (' || CITY || ', ' || STATE || ')', '') DISPLAY_NAME from PORT_CODE "
                   "where MEMBER_DIVISION_CODE = '1' order by PORT_CODE");
// Offers the codes already used in registrations, each once, rather than reading a table of codes.
const QString SClassifications =
    QStringLiteral("select distinct CLASSIFICATION_CODE from JOB_REFERRAL_REGISTRATION "
                   "where CLASSIFICATION_CODE is not null");
} // namespace registration_sql

namespace {

// For statements without parameters; they run on the main database.
QList<TDispatchRow> registrationRows(const QString &sql)
{
    return members::DispatchQuery(sql, {}, Genutil::MainDatabaseName);
}

/// Runs an OK check; a failure keeps the dialog open with the user's entries.
void keepOpenOnFailure(TForm *form, const std::function<void()> &check)
{
    // Catches everything, the exception of Abort() included, since OK has set a result that would
    // otherwise close the dialog. The rethrow leaves it to the caller to report the error.
    try {
        check();
    } catch (...) {
        form->SetModalResult(mrNone);
        throw;
    }
}

} // namespace

// Gives the name if the owner is a member form. For a null owner or another kind of object
// qobject_cast yields null, and the caption stays empty.
QString dispatch::MemberNameOf(QObject *Owner)
{
    if (auto *member = qobject_cast<TMemberForm *>(Owner))
        return member->GetFullName();
    return QString();
}

// ---------------------------------------------------------------------------------------------

TRegistrationDetailDlg::TRegistrationDetailDlg(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("RegistrationDetailDlg"));
    SetCaption(rmsg::SRegistrationCaption);
    SetPosition(poMainFormCenter);
    // Takes the buttons off the title bar, leaving OK and Cancel as the visible ways out.
    SetBorderIcons({});
    TopLabel = new TLabel(this);
    TopLabel->setObjectName(QStringLiteral("TopLabel"));
    NameLabel = NewNameLabel(this);

    auto combo = [this](const char *name) {
        auto *box = new TComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->SetStyle(csDropDownList);
        return box;
    };
    BookCombo = combo("BookCombo");
    RegistrationDatePicker = NewDateEdit(this, QStringLiteral("RegistrationDatePicker"), true);
    ExpirationDatePicker = NewDateEdit(this, QStringLiteral("ExpirationDatePicker"), false);
    PortCombo = combo("PortCombo");
    PortCombo->SetDropDownCount(10);
    ClassificationCombo = combo("ClassificationCombo");
    // Hidden and disabled: Load fills and positions it, but Store does not write
    // CLASSIFICATION_CODE, so the row keeps the code it came with.
    ClassificationCombo->setVisible(false);
    ClassificationCombo->setEnabled(false);
    ReturnToWorkPicker = NewDateEdit(this, QStringLiteral("ReturnToWorkPicker"), false);
    ReturnToUSAPicker = NewDateEdit(this, QStringLiteral("ReturnToUSAPicker"), false);
    LastDischargePicker = NewDateEdit(this, QStringLiteral("LastDischargePicker"), false);
    StatusCombo = combo("StatusCombo");
    FillRegistrationStatuses(StatusCombo);
    RemarksEdit = new TEdit(this);
    RemarksEdit->setObjectName(QStringLiteral("RemarksEdit"));
    RemarksEdit->setMaxLength(50);
    // Created separately and kept in a member, because UpdateEmployerVisibility hides the label
    // together with its combo.
    EmployerLabel = new TLabel(this);
    EmployerLabel->setObjectName(QStringLiteral("EmployerLabel"));
    EmployerLabel->SetCaption(QStringLiteral("Registered Employer"));
    EmployerCombo = combo("EmployerCombo");
    OKBtn = NewDialogButton(this, "OKBtn", QStringLiteral("OK"), mrOk);
    CancelBtn = NewDialogButton(this, "CancelBtn", QStringLiteral("Cancel"), mrCancel);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("List"), BookCombo);
    form->addRow(QStringLiteral("Registration Date"), RegistrationDatePicker);
    form->addRow(QStringLiteral("Expiration Date"), ExpirationDatePicker);
    form->addRow(QStringLiteral("Port"), PortCombo);
    form->addRow(QStringLiteral("Return To Work"), ReturnToWorkPicker);
    form->addRow(QStringLiteral("Return To U.S.A."), ReturnToUSAPicker);
    form->addRow(QStringLiteral("Last Discharge Date"), LastDischargePicker);
    form->addRow(QStringLiteral("Registration Status"), StatusCombo);
    form->addRow(QStringLiteral("Remarks"), RemarksEdit);
    form->addRow(EmployerLabel, EmployerCombo);
    LayOutDialog(this, {TopLabel, NameLabel, ClassificationCombo}, form, {}, {OKBtn, CancelBtn});

    const TSortPopup sort =
        AddSortPopup(EmployerCombo, QStringLiteral("RegistrationEmployer"), false,
                     [this](bool byCode) { SetEmployerSortByCode(byCode); });
    // A drop-down list offers no way to type an empty value, so this menu item is how the user
    // takes a registered employer back out.
    ClearEmployerItem = new QAction(rmsg::SClearEmployerCode, EmployerCombo);
    ClearEmployerItem->setObjectName(QStringLiteral("ClearEmployerItem"));
    EmployerCombo->addAction(ClearEmployerItem);
    connect(ClearEmployerItem, &QAction::triggered, this,
            [this] { SetComboCode(EmployerCombo, QString()); });
    // The first load of the employers, in the sort order the popup reports. It has to happen
    // before Load selects the row's employer.
    SetEmployerSortByCode(sort.byCode());

    // One choice can raise both events and so run bookPicked twice. The second call finds the book
    // unchanged and does not compute the date again.
    BookCombo->OnCloseUp = [this](TObject *) { bookPicked(); };
    BookCombo->OnSelect = [this](TObject *) { bookPicked(); };
    // Qt emits this signal also when code sets the date, not just when the user does, which is why
    // Load switches m_inserting off while it fills the controls.
    connect(RegistrationDatePicker, &QDateTimeEdit::dateTimeChanged, this, [this] {
        // Only a new registration follows its registration date.
        if (m_inserting)
            UpdateExpirationDate(ComboCode(BookCombo));
    });
    OKBtn->OnClick = [this](TObject *) { keepOpenOnFailure(this, [this] { okClick(); }); };
}

// Fills the lists before the controls, because a code can be selected only if its combo already
// has it. May be called with a null Request.Row; the dialog then starts from an empty row.
void TRegistrationDetailDlg::Load(const members::TRegistrationDialogRequest &Request)
{
    m_inserting = Request.Inserting;
    m_mostRecentBook = Request.MostRecentRegistrationBook;
    m_row = Request.Row ? *Request.Row : TDispatchRow();
    TopLabel->SetCaption(Request.TopLabel);
    NameLabel->SetCaption(MemberNameOf(Request.Owner));

    QList<TDispatchRow> books = registrationRows(registration_sql::SActiveBooks);
    // Leaves PERMIT as the one book to choose, and none if it is not among the active books. The
    // months below are then also kept for that book alone.
    if (Request.PermitOnly)
        books.erase(std::remove_if(books.begin(), books.end(),
                                   [](const TDispatchRow &book) {
                                       return RowText(book, QStringLiteral("BOOK_NAME")) !=
                                              QLatin1String("PERMIT");
                                   }),
                    books.end());
    // Rebuilt with each load, so it matches the books on offer. A null EXPIRE_MONTHS becomes 0.
    m_expireMonths.clear();
    for (const TDispatchRow &book : books)
        m_expireMonths.insert(RowText(book, QStringLiteral("BOOK_NAME")),
                              book.value(QStringLiteral("EXPIRE_MONTHS")).toInt());
    FillCodeCombo(BookCombo, books, QStringLiteral("DISPLAY_NAME"), QStringLiteral("BOOK_NAME"),
                  false);
    FillCodeCombo(PortCombo, registrationRows(registration_sql::SDivisionPorts),
                  QStringLiteral("DISPLAY_NAME"), QStringLiteral("PORT_CODE"), true);
    FillCodeCombo(ClassificationCombo, registrationRows(registration_sql::SClassifications),
                  QStringLiteral("CLASSIFICATION_CODE"), QStringLiteral("CLASSIFICATION_CODE"),
                  true);

    const bool inserting = m_inserting;
    m_inserting = false; // the row's own dates are shown as they are
    SetComboCode(BookCombo, RowText(m_row, QStringLiteral("BOOK_NAME")));
    // Read back from the combo, not from the row, so it holds what is really selected. The row's
    // book may be missing from the list, for example when it is inactive.
    m_lastBook = ComboCode(BookCombo);
    SetDateValue(RegistrationDatePicker, m_row.value(QStringLiteral("REGISTRATION_DATE")));
    SetDateValue(ExpirationDatePicker, m_row.value(QStringLiteral("INACTIVE_DATE")));
    SetComboCode(PortCombo, RowText(m_row, QStringLiteral("PORT_CODE")));
    SetComboCode(ClassificationCombo, RowText(m_row, QStringLiteral("CLASSIFICATION_CODE")));
    SetDateValue(ReturnToWorkPicker, m_row.value(QStringLiteral("RETURN_TO_WORK_DATE")));
    SetDateValue(ReturnToUSAPicker, m_row.value(QStringLiteral("RETURN_TO_USA_DATE")));
    SetDateValue(LastDischargePicker, m_row.value(QStringLiteral("LAST_DISCHARGE_DATE")));
    SetComboCode(StatusCombo, RowText(m_row, QStringLiteral("REGISTRATION_STATUS_CODE")));
    RemarksEdit->setText(RowText(m_row, QStringLiteral("REGISTRATION_COMMENT")));
    SetComboCode(EmployerCombo, RowText(m_row, QStringLiteral("REGISTERED_EMPLOYER_CODE")));
    // Restored after the last control is filled. From here on a change of the registration date
    // moves the expiration of a new registration again.
    m_inserting = inserting;
    // A new registration that comes with a book gets its expiration computed once, from the dates
    // now shown. Without a book it waits until the user picks one. An existing registration keeps
    // its INACTIVE_DATE.
    if (m_inserting && !m_lastBook.isEmpty())
        UpdateExpirationDate(m_lastBook);
    // Needs the book selected above. The check on OK later relies on this visibility.
    UpdateEmployerVisibility();
}

// Writes back what the dialog lets the user edit, with the employer's name beside its code. Other
// keys of Row are left alone.
void TRegistrationDetailDlg::Store(TDispatchRow &Row) const
{
    Row.insert(QStringLiteral("BOOK_NAME"), TextOrNull(ComboCode(BookCombo)));
    Row.insert(QStringLiteral("REGISTRATION_DATE"), DateValue(RegistrationDatePicker));
    Row.insert(QStringLiteral("INACTIVE_DATE"), DateValue(ExpirationDatePicker));
    Row.insert(QStringLiteral("PORT_CODE"), TextOrNull(ComboCode(PortCombo)));
    Row.insert(QStringLiteral("RETURN_TO_WORK_DATE"), DateValue(ReturnToWorkPicker));
    Row.insert(QStringLiteral("RETURN_TO_USA_DATE"), DateValue(ReturnToUSAPicker));
    Row.insert(QStringLiteral("LAST_DISCHARGE_DATE"), DateValue(LastDischargePicker));
    Row.insert(QStringLiteral("REGISTRATION_STATUS_CODE"), TextOrNull(ComboCode(StatusCombo)));
    Row.insert(QStringLiteral("REGISTRATION_COMMENT"), TextOrNull(RemarksEdit->text()));
    Row.insert(QStringLiteral("REGISTERED_EMPLOYER_CODE"), TextOrNull(ComboCode(EmployerCombo)));
    Row.insert(QStringLiteral("REGISTERED_EMPLOYER_NAME"), ComboName(EmployerCombo));
}

// Reads the registration date and the expiration now shown from the pickers, adds the book's
// months and shows what RegistrationExpiryDate returns. A book missing from m_expireMonths counts
// as 0 months.
void TRegistrationDetailDlg::UpdateExpirationDate(const QString &BookName)
{
    SetDateValue(ExpirationDatePicker,
                 RegistrationExpiryDate(DateValue(RegistrationDatePicker), BookName,
                                        m_expireMonths.value(BookName),
                                        DateValue(ExpirationDatePicker)));
}

// To be called after each change of the book, by code or by the user; nothing else updates the
// visibility.
void TRegistrationDetailDlg::UpdateEmployerVisibility()
{
    const bool visible = RegisteredEmployerVisible(ComboCode(BookCombo));
    EmployerLabel->setVisible(visible);
    EmployerCombo->setVisible(visible);
}

// Reloads the combo in the given order; serves both the constructor and the sort popup.
void TRegistrationDetailDlg::SetEmployerSortByCode(bool ByCode)
{
    LoadEmployerCombo(EmployerCombo, ByCode);
}

void TRegistrationDetailDlg::bookPicked()
{
    const QString book = ComboCode(BookCombo);
    // Picking the same book again must not replace an expiration the user has typed. A different
    // book does replace it, in an existing registration too: unlike a change of the registration
    // date, this does not depend on m_inserting.
    if (book != m_lastBook) {
        m_lastBook = book;
        UpdateExpirationDate(book);
    }
    UpdateEmployerVisibility();
}

// Returns normally when the dialog may close and throws when it must stay open. In each failing
// case the focus is set before the throw, as nothing after it runs.
void TRegistrationDetailDlg::okClick()
{
    const QString book = ComboCode(BookCombo);
    // While the employer is hidden, "-" is passed as its text, so that the check does not see an
    // empty value for something the user cannot fill in. Visibility is tested relative to the
    // dialog, so it reflects what UpdateEmployerVisibility set.
    switch (CheckRegistration(DateValue(LastDischargePicker), book,
                              EmployerCombo->isVisibleTo(this) ? EmployerCombo->Text()
                                                               : QStringLiteral("-"),
                              ComboCode(StatusCombo), m_mostRecentBook)) {
    case TRegistrationCheck::LastDischargeMissing:
        LastDischargePicker->setFocus();
        throw Exception(rmsg::SLastDischargeRequired);
    case TRegistrationCheck::RegisteredEmployerMissing:
        EmployerCombo->setFocus();
        EmployerCombo->setStyleSheet(QStringLiteral("background-color: yellow"));
        throw Exception(rmsg::SRegisteredEmployerRequired);
    // A question rather than an error. Yes goes on as if the check had passed; any other answer
    // returns the user to the book, and Abort() keeps the dialog open.
    case TRegistrationCheck::AskWaitingPeriod:
        if (MessageDlg(rmsg::SWaitingPeriod, mtConfirmation, mbYesNo) != mrYes) {
            BookCombo->setFocus();
            Abort();
        }
        break;
    case TRegistrationCheck::Ok:
        break;
    }
}

// ---------------------------------------------------------------------------------------------

TReviewAssignmentDatesDlg::TReviewAssignmentDatesDlg(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("ReviewAssignmentDatesDlg"));
    SetCaption(rmsg::SReviewCaption);
    SetPosition(poMainFormCenter);
    NoteLabel = new QLabel(rmsg::SReviewNote, this);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    NoteLabel->setWordWrap(true);
    // Qt does not paint a label's own background by default, so without this the green set in the
    // palette below would not show.
    NoteLabel->setAutoFillBackground(true);
    QPalette palette = NoteLabel->palette();
    palette.setColor(QPalette::Window, QColor(128, 255, 128));
    NoteLabel->setPalette(palette);
    OriginalStartPicker = NewDateEdit(this, QStringLiteral("OriginalStartPicker"), false);
    OriginalDischargePicker = NewDateEdit(this, QStringLiteral("OriginalDischargePicker"), false);
    // The original dates are there for comparison. Store does not write them either.
    for (QDateTimeEdit *edit : {OriginalStartPicker, OriginalDischargePicker})
        edit->setReadOnly(true);
    ActualStartPicker = NewDateEdit(this, QStringLiteral("ActualStartPicker"), false);
    ActualDischargePicker = NewDateEdit(this, QStringLiteral("ActualDischargePicker"), false);
    OKBtn = NewDialogButton(this, "OKBtn", QStringLiteral("OK"), mrOk);
    CancelBtn = NewDialogButton(this, "CancelBtn", QStringLiteral("Cancel"), mrCancel);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Original Pay Start Date"), OriginalStartPicker);
    form->addRow(QStringLiteral("Original Discharge Date"), OriginalDischargePicker);
    form->addRow(QStringLiteral("Actual Dispatch Start Date"), ActualStartPicker);
    form->addRow(QStringLiteral("Actual Discharge Date"), ActualDischargePicker);
    LayOutDialog(this, {NoteLabel}, form, {}, {OKBtn, CancelBtn});
    OKBtn->OnClick = [this](TObject *) {
        // The check has to report a failure by throwing, as no return value is looked at here.
        keepOpenOnFailure(this, [this] {
            CheckReviewDates(DateValue(ActualStartPicker), DateValue(ActualDischargePicker));
        });
    };
}

// Shows the assignment's recorded start and termination beside the actual dates. The latter come
// from keys of their own and are not prefilled from the originals here.
void TReviewAssignmentDatesDlg::Load(const TDispatchRow &Assignment)
{
    SetDateValue(OriginalStartPicker, Assignment.value(QStringLiteral("START_DATE")));
    SetDateValue(OriginalDischargePicker,
                 Assignment.value(QStringLiteral("TERMINATION_EFFECTIVE_DATE")));
    SetDateValue(ActualStartPicker, Assignment.value(QStringLiteral("ACTUAL_START_DATE")));
    SetDateValue(ActualDischargePicker, Assignment.value(QStringLiteral("ACTUAL_DISCHARGE_DATE")));
}

// Changes the two actual dates and nothing else, so START_DATE and TERMINATION_EFFECTIVE_DATE
// survive the review.
void TReviewAssignmentDatesDlg::Store(TDispatchRow &Assignment) const
{
    Assignment.insert(QStringLiteral("ACTUAL_START_DATE"), DateValue(ActualStartPicker));
    Assignment.insert(QStringLiteral("ACTUAL_DISCHARGE_DATE"), DateValue(ActualDischargePicker));
}

// ---------------------------------------------------------------------------------------------

bool dispatch::RunRegistrationDetail(members::TRegistrationDialogRequest &Request)
{
    return RunRowDialog<TRegistrationDetailDlg>(Request);
}

// Works directly on the caller's row, which changes only after OK: Load takes it as const, and a
// cancelled dialog returns false before Store. The owner argument is ignored and the form is
// created without one.
bool dispatch::RunReviewAssignmentDates(QObject *, TDispatchRow &Assignment)
{
    auto *dialog = TForm::Create<TReviewAssignmentDatesDlg>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->Load(Assignment);
    if (dialog->ShowModal() != mrOk)
        return false;
    dialog->Store(Assignment);
    return true;
}
