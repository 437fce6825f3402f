/*
 * Lets the user edit a member's port relief registration and dispatch, and take a watch on a port
 * relief request. Load fills the controls from the request's row and Store writes them back, so
 * the caller's row stays as it was while the dialog is open. The dispatch dialog also keeps its
 * values in m_row: a picked request is merged there with what the user has typed, and showRow
 * redraws the controls from the result. The employer decides which vessels are listed, so it must
 * be set before the vessel. A failed check on OK in that dialog keeps it open.
 */
#include "dispatch/ProDispatch.h"

#include "dispatch/DispatchDialogSupport.h"
#include "dispatch/JobRequestDlg.h"
#include "dispatch/RegistrationDetail.h"
#include "dispatch/core/RegistrationRules.h"
#include "framework/core/GenutilSql.h"
#include "members/core/MemberDispatchRules.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace dispatch;
using members::TDispatchRow;
namespace pmsg = dispatch::pro_messages;
namespace dmsg = dispatch::dispatch_messages;

namespace {

// Puts a time of day on day zero of the Delphi date count: 07:30 becomes 1899-12-30 07:30. The day
// has no meaning of its own, and showRow takes just the time part back.
QDateTime timeOnDay(const QTime &time)
{
    return QDateTime(QDate(1899, 12, 30), time);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TPRORegistrationDetailDlg::TPRORegistrationDetailDlg(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("PRORegistrationDetailDlg"));
    SetCaption(registration_messages::SRegistrationCaption);
    SetPosition(poMainFormCenter);
    TopLabel = new TLabel(this);
    TopLabel->setObjectName(QStringLiteral("TopLabel"));
    NameLabel = NewNameLabel(this);
    ContactPhoneEdit = new TEdit(this);
    ContactPhoneEdit->setObjectName(QStringLiteral("ContactPhoneEdit"));
    ContactPhoneEdit->setMaxLength(20);
    RegistrationDatePicker = NewDateEdit(this, QStringLiteral("RegistrationDatePicker"), true);
    ExpirationDatePicker = NewDateEdit(this, QStringLiteral("ExpirationDatePicker"), false);
    // The date is for display: Load fills it from INACTIVE_DATE, and Store does not write that
    // key.
    ExpirationDatePicker->setReadOnly(true);
    StatusCombo = new TComboBox(this);
    StatusCombo->setObjectName(QStringLiteral("StatusCombo"));
    StatusCombo->SetStyle(csDropDownList);
    // The statuses have to be in the list before Load selects the row's code.
    FillRegistrationStatuses(StatusCombo);
    RemarksEdit = new TEdit(this);
    RemarksEdit->setObjectName(QStringLiteral("RemarksEdit"));
    RemarksEdit->setMaxLength(50);
    OKBtn = NewDialogButton(this, "OKBtn", QStringLiteral("OK"), mrOk);
    CancelBtn = NewDialogButton(this, "CancelBtn", QStringLiteral("Cancel"), mrCancel);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Contact Phone #"), ContactPhoneEdit);
    form->addRow(QStringLiteral("Registration Date"), RegistrationDatePicker);
    form->addRow(QStringLiteral("Expiration Date"), ExpirationDatePicker);
    form->addRow(QStringLiteral("Registration Status"), StatusCombo);
    form->addRow(QStringLiteral("Remarks"), RemarksEdit);
    LayOutDialog(this, {TopLabel, NameLabel}, form, {}, {OKBtn, CancelBtn});
}

void TPRORegistrationDetailDlg::Load(const members::TProDialogRequest &Request)
{
    TopLabel->SetCaption(Request.TopLabel);
    NameLabel->SetCaption(MemberNameOf(Request.Owner));
    // Request.Row may be null. An empty row then takes its place, so the lookups below find no
    // values instead of following a null pointer.
    const TDispatchRow row = Request.Row ? *Request.Row : TDispatchRow();
    ContactPhoneEdit->setText(RowText(row, QStringLiteral("CONTACT_PHONE_NUMBER")));
    SetDateValue(RegistrationDatePicker, row.value(QStringLiteral("REGISTRATION_DATE")));
    SetDateValue(ExpirationDatePicker, row.value(QStringLiteral("INACTIVE_DATE")));
    SetComboCode(StatusCombo, RowText(row, QStringLiteral("REGISTRATION_STATUS_CODE")));
    RemarksEdit->setText(RowText(row, QStringLiteral("REMARKS")));
}

// Overwrites the keys the user can edit here and leaves the other keys of Row as the caller passed
// them.
void TPRORegistrationDetailDlg::Store(TDispatchRow &Row) const
{
    Row.insert(QStringLiteral("CONTACT_PHONE_NUMBER"), TextOrNull(ContactPhoneEdit->text()));
    Row.insert(QStringLiteral("REGISTRATION_DATE"), DateValue(RegistrationDatePicker));
    Row.insert(QStringLiteral("REGISTRATION_STATUS_CODE"), TextOrNull(ComboCode(StatusCombo)));
    Row.insert(QStringLiteral("REMARKS"), TextOrNull(RemarksEdit->text()));
}

// ---------------------------------------------------------------------------------------------

TWhichShiftDlg::TWhichShiftDlg(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("WhichShiftDlg"));
    SetCaption(pmsg::SWhichShiftCaption);
    SetPosition(poMainFormCenter);
    auto radio = [this](const char *name, const QString &caption) {
        auto *button = new TRadioButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->SetCaption(caption);
        return button;
    };
    auto label = [this](const char *name) {
        auto *text = new TLabel(this);
        text->setObjectName(QString::fromLatin1(name));
        return text;
    };
    FirstWatchRB = radio("FirstWatchRB", pmsg::SFirstWatch);
    FirstWatchRB->SetChecked(true);
    SecondWatchRB = radio("SecondWatchRB", pmsg::SSecondWatch);
    DayWatchRB = radio("DayWatchRB", pmsg::SDayWatch);
    FirstWatchLabel = label("FirstWatchLabel");
    SecondWatchLabel = label("SecondWatchLabel");
    DayWatchLabel = label("DayWatchLabel");
    OKBtn = NewDialogButton(this, "OKBtn", QStringLiteral("OK"), mrOk);
    auto *grid = new QGridLayout(this);
    grid->addWidget(FirstWatchRB, 0, 0);
    grid->addWidget(FirstWatchLabel, 0, 1);
    grid->addWidget(SecondWatchRB, 1, 0);
    grid->addWidget(SecondWatchLabel, 1, 1);
    grid->addWidget(DayWatchRB, 2, 0);
    grid->addWidget(DayWatchLabel, 2, 1);
    grid->addWidget(OKBtn, 3, 1, Qt::AlignRight);
}

// Must run before the dialog is shown, since the constructor leaves the labels without text and
// ticks the first watch whatever the request still has open.
void TWhichShiftDlg::Prepare(const TWatchCounts &Counts)
{
    // These arrays run in parallel, in the order first, second, day, so one index addresses a
    // watch's choice, its option and its label.
    const std::array<TWatchChoice, 3> choices = WatchChoices(Counts);
    const std::array<TRadioButton *, 3> options{FirstWatchRB, SecondWatchRB, DayWatchRB};
    const std::array<TLabel *, 3> labels{FirstWatchLabel, SecondWatchLabel, DayWatchLabel};
    for (size_t i = 0; i < 3; ++i) {
        options[i]->setVisible(choices[i].Visible);
        labels[i]->setVisible(choices[i].Visible);
        options[i]->setEnabled(choices[i].Enabled);
        labels[i]->setEnabled(choices[i].Enabled);
        labels[i]->SetCaption(choices[i].Label);
    }
    // The default watch serves as an index into options, so the numeric values of TWatch must be
    // 0, 1 and 2 in the order of that array. Reordering one without the other would tick the wrong
    // watch.
    options[size_t(DefaultWatch(Counts))]->SetChecked(true);
}

TWatch TWhichShiftDlg::Chosen() const
{
    // Tests visibility relative to the dialog, because the choice is read after ShowModal has
    // returned. The window is hidden by then, and plain isVisible() would be false for its
    // options.
    if (FirstWatchRB->isVisibleTo(this) && FirstWatchRB->Checked())
        return TWatch::First;
    if (SecondWatchRB->isVisibleTo(this) && SecondWatchRB->Checked())
        return TWatch::Second;
    return TWatch::Day;
}

// ---------------------------------------------------------------------------------------------

TPRODispatchMemberDlg::TPRODispatchMemberDlg(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("PRODispatchMemberDlg"));
    SetCaption(dmsg::SDispatchCaption);
    SetPosition(poMainFormCenter);
    TopLabel = new TLabel(this);
    TopLabel->setObjectName(QStringLiteral("TopLabel"));
    TopLabel->SetCaption(dmsg::SDispatchAssignmentFor);
    NameLabel = NewNameLabel(this);
    EmployerCombo = new TComboBox(this);
    EmployerCombo->setObjectName(QStringLiteral("EmployerCombo"));
    VesselCombo = new TComboBox(this);
    VesselCombo->setObjectName(QStringLiteral("VesselCombo"));
    for (TComboBox *combo : {EmployerCombo, VesselCombo})
        combo->SetStyle(csDropDownList);
    BerthEdit = new TEdit(this);
    BerthEdit->setObjectName(QStringLiteral("BerthEdit"));
    // TakeRequest cuts the request's dock to this same length, and its notes to the length of
    // RemarksEdit. Change the limits in both places together.
    BerthEdit->setMaxLength(35);
    EffectiveDatePicker = NewDateEdit(this, QStringLiteral("EffectiveDatePicker"), false);
    StartTimeEdit = new QTimeEdit(this);
    StartTimeEdit->setObjectName(QStringLiteral("StartTimeEdit"));
    StartTimeEdit->setDisplayFormat(QStringLiteral("hh:mm"));
    EndTimeEdit = new TEdit(this);
    EndTimeEdit->setObjectName(QStringLiteral("EndTimeEdit"));
    // With this mask an untouched edit returns ":" rather than an empty text, which Store has to
    // allow for.
    EndTimeEdit->setInputMask(QStringLiteral("99:99;_"));
    RemarksEdit = new TEdit(this);
    RemarksEdit->setObjectName(QStringLiteral("RemarksEdit"));
    RemarksEdit->setMaxLength(250);
    CompanyRequestsBtn =
        NewDialogButton(this, "CompanyRequestsBtn", pmsg::SCompanyRequests, mrNone);
    OKBtn = NewDialogButton(this, "OKBtn", QStringLiteral("OK"), mrOk);
    CancelBtn = NewDialogButton(this, "CancelBtn", QStringLiteral("Cancel"), mrCancel);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Company"), EmployerCombo);
    form->addRow(QStringLiteral("Vessel"), VesselCombo);
    form->addRow(QStringLiteral("Berth"), BerthEdit);
    form->addRow(QStringLiteral("Effective Date"), EffectiveDatePicker);
    form->addRow(QStringLiteral("Start Time"), StartTimeEdit);
    form->addRow(QStringLiteral("End Time"), EndTimeEdit);
    form->addRow(QStringLiteral("Remarks"), RemarksEdit);
    LayOutDialog(this, {TopLabel, NameLabel}, form, {CompanyRequestsBtn}, {OKBtn, CancelBtn});

    // Sorting the employers anew reloads their combo, so the vessels are reloaded as well to match
    // the employer it holds afterwards.
    const TSortPopup employerSort =
        AddSortPopup(EmployerCombo, QStringLiteral("ProEmployer"), false, [this](bool byCode) {
            loadEmployers(byCode);
            loadVessels();
        });
    const TSortPopup vesselSort =
        AddSortPopup(VesselCombo, QStringLiteral("ProVessel"), false, [this](bool byCode) {
            m_vesselsByCode = byCode;
            loadVessels();
        });
    // The stored sort order has to be in place before the first loadVessels, which comes with
    // showRow. The constructor itself fills just the employers.
    m_vesselsByCode = vesselSort.byCode();
    loadEmployers(employerSort.byCode());

    // The modal result is not looked at, so however the window closes, the watch ticked at that
    // moment is taken. It is read before guard goes out of scope.
    ChooseWatch = [this](const TWatchCounts &Counts) {
        auto *shift = TForm::Create<TWhichShiftDlg>(this);
        const th::FormGuard guard(shift);
        shift->Prepare(Counts);
        shift->ShowModal();
        return shift->Chosen();
    };
    // A vessel belongs to the list of the employer chosen before, so the selection is cleared
    // before the new employer's vessels are loaded.
    EmployerCombo->OnSelect = [this](TObject *) {
        VesselCombo->SetItemIndex(-1);
        loadVessels();
    };
    CompanyRequestsBtn->OnClick = [this](TObject *) { CompanyRequestsClick(); };
    OKBtn->OnClick = [this](TObject *) {
        // The button carries mrOk, which would close the dialog even though a check failed.
        // Resetting the result keeps it open, and the rethrow passes the error on. This covers the
        // exception of Abort() too.
        try {
            okClick();
        } catch (...) {
            SetModalResult(mrNone);
            throw;
        }
    };
}

void TPRODispatchMemberDlg::loadEmployers(bool ByCode)
{
    LoadEmployerCombo(EmployerCombo, ByCode);
}

void TPRODispatchMemberDlg::loadVessels()
{
    LoadVesselCombo(VesselCombo, ComboCode(EmployerCombo), m_vesselsByCode);
}

void TPRODispatchMemberDlg::Load(const members::TProDialogRequest &Request)
{
    NameLabel->SetCaption(MemberNameOf(Request.Owner));
    // A copy, so that picking a request can change m_row without touching the caller's row.
    // Without a row the dialog starts empty.
    m_row = Request.Row ? *Request.Row : TDispatchRow();
    showRow();
}

// Redraws the controls from m_row, both on Load and after a request was taken. Entries not yet
// stored in m_row are lost here, which is why TakeRequest stores them first.
void TPRODispatchMemberDlg::showRow()
{
    SetComboCode(EmployerCombo, RowText(m_row, QStringLiteral("EMPLOYER_CODE")));
    // Has to stand between the two selections: the vessel list depends on the employer just set,
    // and the vessel code can be found only once that list is loaded.
    loadVessels();
    SetComboCode(VesselCombo, RowText(m_row, QStringLiteral("VESSEL_CODE")));
    BerthEdit->setText(RowText(m_row, QStringLiteral("BERTH")));
    SetDateValue(EffectiveDatePicker, m_row.value(QStringLiteral("START_DATE")));
    // Without a START_TIME the time is invalid and Qt ignores it, so the edit keeps the time it
    // had, which is midnight in a new dialog.
    StartTimeEdit->setTime(m_row.value(QStringLiteral("START_TIME")).toDateTime().time());
    EndTimeEdit->setText(RowText(m_row, QStringLiteral("END_TIME_STRING")));
    RemarksEdit->setText(RowText(m_row, QStringLiteral("REMARKS")));
}

void TPRODispatchMemberDlg::Store(TDispatchRow &Row) const
{
    // Carries over the values without a control here, such as ETA_DOCK, ETD, PORT_CODE and
    // JOB_REQUEST_TABLE_ID from a picked request. The controls are written afterwards so that they
    // win. In TakeRequest, Row is m_row itself, so this loop must not add keys or remove them.
    for (auto it = m_row.cbegin(); it != m_row.cend(); ++it)
        Row.insert(it.key(), it.value());
    Row.insert(QStringLiteral("EMPLOYER_CODE"), TextOrNull(ComboCode(EmployerCombo)));
    Row.insert(QStringLiteral("EMPLOYER_NAME"), ComboName(EmployerCombo));
    Row.insert(QStringLiteral("VESSEL_CODE"), TextOrNull(ComboCode(VesselCombo)));
    Row.insert(QStringLiteral("VESSEL_DESCRIPTION"), ComboName(VesselCombo));
    Row.insert(QStringLiteral("BERTH"), TextOrNull(BerthEdit->text()));
    Row.insert(QStringLiteral("START_DATE"), DateValue(EffectiveDatePicker));
    Row.insert(QStringLiteral("START_TIME"), timeOnDay(StartTimeEdit->time()));
    // A bare ":" is what the mask leaves of an empty entry, and it is stored as null. An entry of
    // "16:30" is kept as text.
    const QString end = EndTimeEdit->text();
    Row.insert(QStringLiteral("END_TIME_STRING"),
               end == QLatin1String(":") ? QVariant() : TextOrNull(end));
    Row.insert(QStringLiteral("REMARKS"), TextOrNull(RemarksEdit->text()));
}

// Opens the job list as a picker of port relief requests. Leaving it other than by OK changes
// nothing in the assignment.
void TPRODispatchMemberDlg::CompanyRequestsClick()
{
    auto *jobs = TForm::Create<TJobDispatchDlg>(this);
    const th::FormGuard guard(jobs);
    jobs->ConfigureAsPicker(TJobListKind::ProRequests, false);
    if (jobs->ShowModal() != mrOk)
        return;
    TakeRequest(jobs->CurrentJobOrder());
}

void TPRODispatchMemberDlg::TakeRequest(const TJobOrder &Order)
{
    // Counted when the request is picked, and before anything is changed, so a refusal leaves
    // m_row and the controls as they were.
    TWatchCounts counts = CountWatches(Order.JobRequestTableId, Genutil::MainDatabaseName);
    // A request whose watches are all filled cannot take another member.
    if (!counts.AnyRoom())
        throw Exception(pmsg::SRequestFull);
    const TWatch watch = ChooseWatch(counts);
    // Saves the user's entries first, so showRow at the end brings back those the request does not
    // replace, such as the end time. Called any later, it would overwrite the values of the watch
    // and the request with the old contents of the controls.
    Store(m_row);
    TakeWatch(watch, m_row);
    // Counts this member in, so that Complete() below answers for the state after the assignment.
    ++counts.Filled[size_t(watch)];
    m_row.insert(QStringLiteral("EMPLOYER_CODE"), TextOrNull(Order.EmployerCode));
    m_row.insert(QStringLiteral("EMPLOYER_NAME"), TextOrNull(Order.EmployerName));
    m_row.insert(QStringLiteral("VESSEL_CODE"), TextOrNull(Order.VesselCode));
    m_row.insert(QStringLiteral("VESSEL_DESCRIPTION"), TextOrNull(Order.VesselDescription));
    m_row.insert(QStringLiteral("START_DATE"), Order.PayStarts);
    m_row.insert(QStringLiteral("ETA_DOCK"), Order.EtaDock);
    m_row.insert(QStringLiteral("ETD"), Order.Etd);
    m_row.insert(QStringLiteral("PORT_CODE"), TextOrNull(Order.PortCode));
    m_row.insert(QStringLiteral("JOB_REQUEST_TABLE_ID"), Order.JobRequestTableId);
    // Cut to the maximum length of the edit that will show it. A dock of 40 characters loses its
    // last 5.
    m_row.insert(QStringLiteral("BERTH"), TextOrNull(Order.Dock.left(35)));
    m_row.insert(QStringLiteral("REMARKS"), TextOrNull(Order.Notes.left(250)));
    // If one place was open, this member takes it, the counts are complete and the request's id is
    // kept. With two open, one remains and the result is 0, which also clears an id left by an
    // earlier pick.
    JobRequestID = counts.Complete() ? Order.JobRequestTableId : 0;
    showRow();
}

void TPRODispatchMemberDlg::okClick()
{
    // Abort() leaves okClick by an exception, so the checks after a failed one do not run and the
    // user gets one message at a time, with the focus on the control concerned.
    auto fail = [](QWidget *control, const QString &message) {
        MessageDlg(message, mtError, mbOK);
        control->setFocus();
        Abort();
    };
    if (EmployerCombo->Text().isEmpty())
        fail(EmployerCombo, dmsg::SCompanyRequired);
    if (VesselCombo->Text().isEmpty())
        fail(VesselCombo, dmsg::SVesselRequired);
    const QVariant effective = DateValue(EffectiveDatePicker);
    // A serial below 1 counts as no date entered.
    if (DateSerial(effective) < 1)
        fail(EffectiveDatePicker, pmsg::SEffectiveDateRequired);
    // Compares whole days: if today is the 10th, the 9th asks for confirmation and the 10th
    // passes. The focus moves first, so that answering No leaves the user at the date.
    if (effective.toDateTime().date() < Date().toDate()) {
        EffectiveDatePicker->setFocus();
        if (MessageDlg(pmsg::SEffectiveDateInPast, mtConfirmation, mbYesNo) != mrYes)
            Abort();
    }
}

// ---------------------------------------------------------------------------------------------

bool dispatch::RunPRORegistrationDetail(members::TProDialogRequest &Request)
{
    return RunRowDialog<TPRORegistrationDetailDlg>(Request);
}

bool dispatch::RunPRODispatchMember(members::TProDialogRequest &Request)
{
    return RunRowDialog<TPRODispatchMemberDlg>(Request);
}
