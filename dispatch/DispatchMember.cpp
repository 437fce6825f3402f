/*
 * Runs the modal dialog that records a member's dispatch to a vessel. Load copies the request's
 * row into `m_row`, and showRow puts that copy into the controls. A job order picked from the list
 * is merged into `m_row` and shown again, so the copy also carries values that have no control. OK
 * passes through the required fields, the course check and the dispatch rules, and only an mrOk
 * result lets the caller's row be filled by Store. The constructor fills the lists first, because
 * Load can only choose codes that are listed.
 */
#include "dispatch/DispatchMember.h"

#include "dispatch/CourseRequirementCheck.h"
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

#include <QAction>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace dispatch;
using members::TDispatchRow;
namespace dmsg = dispatch::dispatch_messages;

namespace dispatchmember_sql {
// A rating code may have several rows, and grouping makes them one. MAX lets a single 'T' win over
// 'F', so one flagged row is enough to put the code on the short list. The result is sorted by the
// lowest web order, then by code.
const QString SRatings = QStringLiteral(
    "select RATING_CODE, MAX(RATING_DESCRIPTION) RATING_DESCRIPTION, MAX(ALWAYS_DISPLAY) "
    "ALWAYS_DISPLAY, MIN(WEB_SORT_ORDER) WEB_SORT_ORDER from OFFSHORE_RATINGS group by "
    "RATING_CODE order by 4, 1");
const QString SDivisionPorts = QStringLiteral(
    "select PORT_CODE, PORT_CODE || ' - ' || COALESCE(PORT_DESCRIPTION, '') DISPLAY_NAME "
    "from PORT_CODE where MEMBER_DIVISION_CODE = '1' order by PORT_CODE");
} // namespace dispatchmember_sql

namespace {

// Names and codes are matched by position: "Rotary" at index 2 gives ROTARY at index 2. The loop
// that adds them runs over the names, so both lists must keep the same length and order.
const QStringList AssignmentTypeNames{QStringLiteral("Company Employee"), QStringLiteral("Pier HD"),
                                      QStringLiteral("Rotary"), QStringLiteral("Relief"),
                                      QStringLiteral("Permanent")};
const QStringList AssignmentTypeCodes{QStringLiteral("COMPANY"), QStringLiteral("PIERHD"),
                                      QStringLiteral("ROTARY"), QStringLiteral("RELIEF"),
                                      QStringLiteral("PERMANENT")};
// Paired by position with ReasonCodes. Store matches the typed text against these names, so
// changing one also changes which typed text turns into a code.
const QStringList ReasonNames{QStringLiteral("Assignment Complete"),
                              QStringLiteral("Emergency"),
                              QStringLiteral("LOA"),
                              QStringLiteral("Vacation"),
                              QStringLiteral("Resigned"),
                              QStringLiteral("Quit"),
                              QStringLiteral("Discharge")};
const QStringList ReasonCodes{QStringLiteral("AC"), QStringLiteral("E"), QStringLiteral("LOA"),
                              QStringLiteral("V"),  QStringLiteral("R"), QStringLiteral("Q"),
                              QStringLiteral("D")};

QList<TDispatchRow> lookupRows(const QString &sql, const Genutil::TSQLParamValues &params = {})
{
    return members::DispatchQuery(sql, params, Genutil::MainDatabaseName);
}

// The drop-down list style allows picking only, so the text shown is always that of an item. The
// reason combo is built separately because it accepts free text.
TComboBox *listCombo(QWidget *parent, const char *name)
{
    auto *box = new TComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->SetStyle(csDropDownList);
    return box;
}

/// Chooses a code, adding it when the list does not hold it (a job type of a request).
void showCode(TComboBox *combo, const QString &code)
{
    SetComboCode(combo, code);
    // An unlisted code is added as an item that shows the code itself, and the second lookup then
    // finds it. An empty code is never added.
    if (combo->ItemIndex() < 0 && !code.isEmpty()) {
        combo->SetItemValue(combo->AddItem(code), code);
        SetComboCode(combo, code);
    }
}

} // namespace

TDispatchMemberDlg::TDispatchMemberDlg(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("DispatchMemberDlg"));
    SetCaption(dmsg::SDispatchCaption);
    SetPosition(poMainFormCenter);
    TopLabel = new TLabel(this);
    TopLabel->setObjectName(QStringLiteral("TopLabel"));
    TopLabel->SetCaption(dmsg::SDispatchAssignmentFor);
    NameLabel = NewNameLabel(this);
    EmployerCombo = listCombo(this, "EmployerCombo");
    VesselCombo = listCombo(this, "VesselCombo");
    RatingCombo = listCombo(this, "RatingCombo");
    DispatchDatePicker = NewDateEdit(this, QStringLiteral("DispatchDatePicker"), false);
    PortToCombo = listCombo(this, "PortToCombo");
    PortFromCombo = listCombo(this, "PortFromCombo");
    PayStartPicker = NewDateEdit(this, QStringLiteral("PayStartPicker"), false);
    AssignmentTypeCombo = listCombo(this, "AssignmentTypeCombo");
    AssignmentTypeCombo->SetItemValue(AssignmentTypeCombo->AddItem(QString()), QString());
    for (int i = 0; i < AssignmentTypeNames.size(); ++i)
        AssignmentTypeCombo->SetItemValue(AssignmentTypeCombo->AddItem(AssignmentTypeNames[i]),
                                          AssignmentTypeCodes[i]);
    // Zero is a legal value of the control; whether it is acceptable is left to CheckDispatch when
    // OK is clicked.
    DurationSpin = new QSpinBox(this);
    DurationSpin->setObjectName(QStringLiteral("DurationSpin"));
    DurationSpin->setRange(0, 120);
    RemarksEdit = new TEdit(this);
    RemarksEdit->setObjectName(QStringLiteral("RemarksEdit"));
    RemarksEdit->setMaxLength(250);
    RelievingEdit = new TEdit(this);
    RelievingEdit->setObjectName(QStringLiteral("RelievingEdit"));
    RelievingEdit->setMaxLength(50);
    ReasonCombo = new TComboBox(this);
    ReasonCombo->setObjectName(QStringLiteral("ReasonCombo"));
    ReasonCombo->setEditable(true);
    ReasonCombo->SetItemValue(ReasonCombo->AddItem(QString()), QString());
    for (int i = 0; i < ReasonNames.size(); ++i)
        ReasonCombo->SetItemValue(ReasonCombo->AddItem(ReasonNames[i]), ReasonCodes[i]);
    ActiveJobOrdersBtn =
        NewDialogButton(this, "ActiveJobOrdersBtn", QStringLiteral("Active Job Orders"), mrNone);
    CourseCheckBtn =
        NewDialogButton(this, "CourseCheckBtn", QStringLiteral("Course Check"), mrNone);
    OKBtn = NewDialogButton(this, "OKBtn", QStringLiteral("OK"), mrOk);
    CancelBtn = NewDialogButton(this, "CancelBtn", QStringLiteral("Cancel"), mrCancel);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Company"), EmployerCombo);
    form->addRow(QStringLiteral("Vessel"), VesselCombo);
    form->addRow(QStringLiteral("Rating"), RatingCombo);
    form->addRow(QStringLiteral("Dispatched On"), DispatchDatePicker);
    form->addRow(QStringLiteral("Port From"), PortFromCombo);
    form->addRow(QStringLiteral("Port to"), PortToCombo);
    form->addRow(QStringLiteral("Pay Starts:"), PayStartPicker);
    form->addRow(QStringLiteral("Assignment Type"), AssignmentTypeCombo);
    form->addRow(QStringLiteral("Duration (Days)"), DurationSpin);
    form->addRow(QStringLiteral("Relieving"), RelievingEdit);
    form->addRow(QStringLiteral("Reason for Leave"), ReasonCombo);
    form->addRow(QStringLiteral("Remarks"), RemarksEdit);
    LayOutDialog(this, {TopLabel, NameLabel}, form, {ActiveJobOrdersBtn, CourseCheckBtn},
                 {OKBtn, CancelBtn});

    // The popups come before the lists are loaded because the remembered choice decides the first
    // sort. Re-sorting the employers keeps the chosen code, and the vessels are then read again
    // for it.
    const TSortPopup employerSort =
        AddSortPopup(EmployerCombo, QStringLiteral("DispatchEmployer"), false, [this](bool byCode) {
            loadEmployers(byCode);
            loadVessels();
        });
    const TSortPopup vesselSort =
        AddSortPopup(VesselCombo, QStringLiteral("DispatchVessel"), false, [this](bool byCode) {
            m_vesselsByCode = byCode;
            loadVessels();
        });
    // Must be set before the first loadVessels, which Load reaches through showRow.
    m_vesselsByCode = vesselSort.byCode();
    ShowAllRatingsItem = new QAction(dmsg::SShowAllRatings, RatingCombo);
    ShowCommonRatingsItem = new QAction(dmsg::SShowCommonRatings, RatingCombo);
    for (QAction *item : {ShowAllRatingsItem, ShowCommonRatingsItem}) {
        item->setCheckable(true);
        RatingCombo->addAction(item);
    }
    RatingCombo->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Both items do the same thing: they turn the mode over, and SetShowAllRatings then sets both
    // ticks. Clicking the item already ticked therefore switches to the other mode.
    connect(ShowAllRatingsItem, &QAction::triggered, this,
            [this] { SetShowAllRatings(!m_showAllRatings); });
    connect(ShowCommonRatingsItem, &QAction::triggered, this,
            [this] { SetShowAllRatings(!m_showAllRatings); });

    loadEmployers(employerSort.byCode());
    // One query serves both port combos.
    const QList<TDispatchRow> ports = lookupRows(dispatchmember_sql::SDivisionPorts);
    for (TComboBox *combo : {PortToCombo, PortFromCombo})
        FillCodeCombo(combo, ports, QStringLiteral("DISPLAY_NAME"), QStringLiteral("PORT_CODE"),
                      true);
    // Sets the first ticks and loads the short list, so the two actions must exist by now.
    SetShowAllRatings(false);

    EmployerCombo->OnSelect = [this](TObject *) { EmployerPicked(); };
    // The vessels are read again each time the list opens, and the chosen code is put back
    // afterwards. A vessel that is no longer listed leaves nothing chosen.
    VesselCombo->OnDropDown = [this](TObject *) {
        const QString vessel = ComboCode(VesselCombo);
        loadVessels();
        SetComboCode(VesselCombo, vessel);
    };
    ActiveJobOrdersBtn->OnClick = [this](TObject *) { ActiveJobOrdersClick(); };
    CourseCheckBtn->OnClick = [this](TObject *) { ValidateRequiredData(true); };
    // A failed check leaves okClick by an exception. Without resetting the modal result the mrOk
    // of the button could still close the dialog, so it is cleared before the exception goes on.
    OKBtn->OnClick = [this](TObject *) {
        try {
            okClick();
        } catch (...) {
            SetModalResult(mrNone);
            throw;
        }
    };
}

void TDispatchMemberDlg::loadEmployers(bool ByCode)
{
    // The list and the job order flags come from the same read, so they cannot disagree. An
    // employer without an entry gives an empty flag, which does not count as "T".
    m_companyRequestRequired = LoadEmployerCombo(EmployerCombo, ByCode);
}

void TDispatchMemberDlg::loadVessels()
{
    LoadVesselCombo(VesselCombo, ComboCode(EmployerCombo), m_vesselsByCode);
}

void TDispatchMemberDlg::loadRatings()
{
    // What the combo shows takes precedence; the row's rating is used only while the combo has
    // none.
    const QString current = ComboCode(RatingCombo).isEmpty()
                                ? RowText(m_row, QStringLiteral("RATING_CODE"))
                                : ComboCode(RatingCombo);
    QList<TDispatchRow> rows = lookupRows(dispatchmember_sql::SRatings);
    // With AB flagged 'T' and OS flagged 'F', the short list holds AB alone, but it holds both
    // while OS is the current rating.
    if (!m_showAllRatings)
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&current](const TDispatchRow &row) {
                                      // The rating already chosen stays on the short list.
                                      return RowText(row, QStringLiteral("ALWAYS_DISPLAY")) !=
                                                 QLatin1String("T") &&
                                             RowText(row, QStringLiteral("RATING_CODE")) != current;
                                  }),
                   rows.end());
    FillCodeCombo(RatingCombo, rows, QStringLiteral("RATING_CODE"), QStringLiteral("RATING_CODE"),
                  true);
    // FillCodeCombo restores only what the combo had chosen. When the combo was blank and the
    // rating came from `m_row`, it has to be chosen here.
    SetComboCode(RatingCombo, current);
}

void TDispatchMemberDlg::SetShowAllRatings(bool All)
{
    m_showAllRatings = All;
    ShowAllRatingsItem->setChecked(All);
    ShowCommonRatingsItem->setChecked(!All);
    loadRatings();
}

// The dialog works on its own copy, so cancelling leaves the caller's row as it was. A request
// without a row starts from an empty one.
void TDispatchMemberDlg::Load(const members::TDispatchDialogRequest &Request)
{
    TargetList = Request.TargetList;
    MemberLicenseRating = Request.MemberLicenseRating;
    m_inserting = Request.LoadCompanyRequests;
    m_row = Request.Row ? *Request.Row : TDispatchRow();
    NameLabel->SetCaption(MemberNameOf(Request.Owner));
    // The minimum can move earlier but not later. It starts at 1900-01-01, the date that means
    // "empty", so a MinPayStart of 2024-05-01 leaves it there and the picker can still be blank.
    if (Request.MinPayStart.isValid())
        PayStartPicker->setMinimumDate(
            std::min(Request.MinPayStart, PayStartPicker->minimumDate()));
    showRow();
}

void TDispatchMemberDlg::showRow()
{
    // The employer has to be chosen before loadVessels, which takes its code from the combo, and
    // the vessels must be listed before one can be chosen.
    SetComboCode(EmployerCombo, RowText(m_row, QStringLiteral("EMPLOYER_CODE")));
    loadVessels();
    SetComboCode(VesselCombo, RowText(m_row, QStringLiteral("VESSEL_CODE")));
    loadRatings();
    SetComboCode(RatingCombo, RowText(m_row, QStringLiteral("RATING_CODE")));
    SetDateValue(DispatchDatePicker, m_row.value(QStringLiteral("DISPATCH_DATE")));
    SetComboCode(PortToCombo, RowText(m_row, QStringLiteral("PORT_CODE")));
    SetComboCode(PortFromCombo, RowText(m_row, QStringLiteral("PORT_CODE_ASSIGNED")));
    SetDateValue(PayStartPicker, m_row.value(QStringLiteral("START_DATE")));
    showCode(AssignmentTypeCombo, RowText(m_row, QStringLiteral("ASSIGNMENT_TYPE_CODE")));
    DurationSpin->setValue(m_row.value(QStringLiteral("ASSIGNMENT_DAYS")).toInt());
    RemarksEdit->setText(RowText(m_row, QStringLiteral("START_COMMENT")));
    RelievingEdit->setText(RowText(m_row, QStringLiteral("PERSON_REPLACED")));
    const QString reason = RowText(m_row, QStringLiteral("TERMINATION_REASON_CODE"));
    SetComboCode(ReasonCombo, reason);
    // A reason that is not a listed code was typed as free text, so it is shown as it stands.
    if (ReasonCombo->ItemIndex() < 0)
        ReasonCombo->setEditText(reason);
}

// Blank controls are written as null, except the duration, which is always a number: a row without
// days comes back with 0. Employer and vessel names are taken from the data kept beside the codes,
// not from the shown text, whose form depends on the sort.
void TDispatchMemberDlg::Store(TDispatchRow &Row) const
{
    Row.insert(QStringLiteral("EMPLOYER_CODE"), TextOrNull(ComboCode(EmployerCombo)));
    Row.insert(QStringLiteral("EMPLOYER_NAME"), ComboName(EmployerCombo));
    Row.insert(QStringLiteral("VESSEL_CODE"), TextOrNull(ComboCode(VesselCombo)));
    Row.insert(QStringLiteral("VESSEL_DESCRIPTION"), ComboName(VesselCombo));
    Row.insert(QStringLiteral("RATING_CODE"), TextOrNull(ComboCode(RatingCombo)));
    Row.insert(QStringLiteral("DISPATCH_DATE"), DateValue(DispatchDatePicker));
    Row.insert(QStringLiteral("PORT_CODE"), TextOrNull(ComboCode(PortToCombo)));
    Row.insert(QStringLiteral("PORT_CODE_ASSIGNED"), TextOrNull(ComboCode(PortFromCombo)));
    Row.insert(QStringLiteral("START_DATE"), DateValue(PayStartPicker));
    Row.insert(QStringLiteral("ASSIGNMENT_TYPE_CODE"), TextOrNull(ComboCode(AssignmentTypeCombo)));
    Row.insert(QStringLiteral("ASSIGNMENT_DAYS"), DurationSpin->value());
    Row.insert(QStringLiteral("START_COMMENT"), TextOrNull(RemarksEdit->text()));
    Row.insert(QStringLiteral("PERSON_REPLACED"), TextOrNull(RelievingEdit->text()));
    // The comparison ignores case, so "quit" is stored as Q. Text that matches no name is stored
    // as typed, and empty text finds the blank item and becomes null.
    const int reason = ReasonCombo->findText(ReasonCombo->currentText(), Qt::MatchFixedString);
    Row.insert(QStringLiteral("TERMINATION_REASON_CODE"),
               TextOrNull(reason >= 0 ? ReasonCombo->ItemValue(reason).toString()
                                      : ReasonCombo->currentText()));
    // No control shows this key. It is copied from `m_row` so that the link to a job order reaches
    // the caller's row.
    Row.insert(QStringLiteral("JOB_REQUEST_TABLE_ID"),
               m_row.value(QStringLiteral("JOB_REQUEST_TABLE_ID")));
}

// Used by the button and, for a new dispatch, before this dialog is shown. Leaving the picker
// without OK changes nothing here.
void TDispatchMemberDlg::ActiveJobOrdersClick()
{
    auto *jobs = TForm::Create<TJobDispatchDlg>(this);
    const th::FormGuard guard(jobs);
    jobs->ConfigureAsPicker(TJobListKind::JobRequests, true);
    if (jobs->ShowModal() != mrOk)
        return;
    TakeJobOrder(jobs->CurrentJobOrder());
}

// The controls are stored first, because showRow overwrites them all from `m_row` and unsaved
// entries would be lost. The flag stays set for the life of the dialog and is what
// JobOrderRequired looks at later. The namespace in the call is needed: the plain name would find
// this method instead of the free function.
void TDispatchMemberDlg::TakeJobOrder(const TJobOrder &Order)
{
    CompanyRequest = true;
    Store(m_row);
    dispatch::TakeJobOrder(Order, m_row);
    showRow();
}

void TDispatchMemberDlg::EmployerPicked()
{
    // Clearing the choice keeps the reload from carrying the old code over to a vessel of the new
    // employer that has the same code. The blank item ends up chosen, so the user must pick a
    // vessel again.
    VesselCombo->SetItemIndex(-1);
    loadVessels();
    // This is only a reminder and the pick stands; ValidateRequiredData makes the actual refusal.
    if (!CompanyRequest &&
        m_companyRequestRequired.value(ComboCode(EmployerCombo)) == QLatin1String("T"))
        ShowMessage(dmsg::SUseJobOrder);
}

// Does not return: Abort leaves by an exception after the message has been shown. The callers rely
// on this and have no return or break after the call. A null control means there is no field to go
// to.
void TDispatchMemberDlg::failCheck(QWidget *Control, const QString &Message)
{
    MessageDlg(Message, mtError, mbOK);
    if (Control)
        Control->setFocus();
    Abort();
}

// Shared by OK and the course check button, which ignores the result. A missing field or job order
// aborts, so a false result comes from the course check alone. The field checks run first because
// the course check needs all three codes.
bool TDispatchMemberDlg::ValidateRequiredData(bool ReviewMode)
{
    if (EmployerCombo->Text().isEmpty())
        failCheck(EmployerCombo, dmsg::SCompanyRequired);
    if (VesselCombo->Text().isEmpty())
        failCheck(VesselCombo, dmsg::SVesselRequired);
    if (RatingCombo->Text().isEmpty())
        failCheck(RatingCombo, dmsg::SRatingRequired);
    if (JobOrderRequired(m_inserting, CompanyRequest,
                         m_companyRequestRequired.value(ComboCode(EmployerCombo))))
        failCheck(nullptr, dmsg::SUseJobOrder);
    // The member's key comes from the loaded row, so the caller has to supply it; a null key is
    // passed on as 0.
    return ValidateRequiredCourses(m_row.value(QStringLiteral("MEMBER_TABLE_ID")).toInt(),
                                   ComboCode(EmployerCombo), ComboCode(VesselCombo),
                                   ComboCode(RatingCombo), TargetList, ReviewMode, this);
}

void TDispatchMemberDlg::okClick()
{
    // A refusal by the course check ends the dialog as cancelled, so nothing is stored. The other
    // failures keep it open for correction.
    if (!ValidateRequiredData(false)) {
        SetModalResult(mrCancel);
        return;
    }
    // The cases that call failCheck have no break because it does not return.
    switch (CheckDispatch(DurationSpin->value(), ComboCode(AssignmentTypeCombo),
                          RelievingEdit->text(), DateValue(PayStartPicker), Date().toDate())) {
    case TDispatchCheck::DurationMissing:
        failCheck(DurationSpin, dmsg::SDurationRequired);
    case TDispatchCheck::RelievingMissing:
        failCheck(RelievingEdit, dmsg::SRelievingRequired);
    case TDispatchCheck::PayStartMissing:
        failCheck(PayStartPicker, dmsg::SPayStartRequired);
    case TDispatchCheck::AskPayStartInPast:
        // A pay start in the past is allowed if the user confirms it. Any answer but Yes aborts,
        // with the focus already on the date to be changed.
        PayStartPicker->setFocus();
        if (MessageDlg(dmsg::SPayStartInPast, mtConfirmation, mbYesNo) != mrYes)
            Abort();
        break;
    case TDispatchCheck::Ok:
        break;
    }
    // Runs last, once the other checks have passed. Its result is not used here, so it can stop
    // the dispatch only by an exception, which the OK handler turns into an open dialog.
    ValidRating(ComboCode(RatingCombo), MemberLicenseRating, Genutil::MainDatabaseName);
}

bool dispatch::RunDispatchMember(members::TDispatchDialogRequest &Request)
{
    // A new dispatch starts with the pick of a job order.
    return RunRowDialog<TDispatchMemberDlg>(Request, [&Request](TDispatchMemberDlg *Dialog) {
        // Runs after Load, so the order is merged into the loaded row. If the picker is cancelled,
        // the dispatch dialog still opens with the row as loaded.
        if (Request.LoadCompanyRequests)
            Dialog->ActiveJobOrdersClick();
    });
}
