/*
 * Lets the user restrict the batch list and search for one batch. The selection dialog is filled
 * by SetFromRecord, which keeps a pointer to the permission record; closing it runs StoreChoices,
 * which gathers the controls into a choice, has ApplyBatchSelection work it into the record, and
 * then saves the user's options. TBatchSelectionDlg replaces the period and date boxes with three
 * radio buttons, but keeps the hidden controls because the base class still reads them. The search
 * form joins typed criteria to the window's restrictions, runs a parameterised query and reports
 * the row the grid stands on.
 */
#include "dues/batches/BatchSelection.h"

#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/StdCtrls.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace dues;
using mainoption::TPermissionRecord;
namespace bwmsg = dues::batchwin_messages;

namespace {

// One format serves for reading and writing, so a date shown by batchSelText can be read back by
// batchSelDate.
const QString batchSelDateFormat = QStringLiteral("MM/dd/yyyy");

// Empty or unreadable text gives an invalid QDate, which callers use as "no date"; no error is
// raised here.
QDate batchSelDate(const TEdit *edit)
{
    return QDate::fromString(edit->Text().trimmed(), batchSelDateFormat);
}

// A zero TDateTime means no date and shows as empty text rather than as the calendar's day zero.
QString batchSelText(TDateTime value)
{
    return value.value() == 0 ? QString() : value.toDate().toString(batchSelDateFormat);
}

template <class T> T *batchSelControl(QWidget *parent, const char *name)
{
    auto *control = new T(parent);
    control->setObjectName(QLatin1String(name));
    return control;
}

// Skips an option that does not exist, so saving the choices goes on with the remaining options.
void batchSelSetOption(const char *name, const std::function<void(TzbvNoFormOptionItem *)> &set)
{
    const QString option = QLatin1String(name);
    if (OptionExists(option))
        set(GlobalOptionByName(option));
}

} // namespace

// ---- the selection dialog

TCustomBatchSelectionDlg::TCustomBatchSelectionDlg(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("BatchSelectionDlg"));
    SetCaption(bwmsg::SSelectionCaption);
    auto *layout = new QVBoxLayout(this);
    cbMyBatchOnly = batchSelControl<TCheckBox>(this, "cbMyBatchOnly");
    cbMyBatchOnly->SetCaption(QStringLiteral("Show Only My Batches"));
    cbShowOnlyOpenBatches = batchSelControl<TCheckBox>(this, "cbShowOnlyOpenBatches");
    cbShowOnlyOpenBatches->SetCaption(QStringLiteral("Show Only Open Batches"));
    cbShowBatchesInPeriod = batchSelControl<TCheckBox>(this, "cbShowBatchesInPeriod");
    cbShowBatchesInPeriod->SetCaption(QStringLiteral("Show only Batches in Period:"));
    PeriodSpinner = batchSelControl<TEdit>(this, "PeriodSpinner");
    cbRestrictBatchDate = batchSelControl<TCheckBox>(this, "cbRestrictBatchDate");
    cbRestrictBatchDate->SetCaption(QStringLiteral("Show only Batches with Dates:"));
    DateBox = new QWidget(this);
    DateBox->setObjectName(QStringLiteral("DateBox"));
    auto *dates = new QHBoxLayout(DateBox);
    dates->setContentsMargins(0, 0, 0, 0);
    FromLabel = batchSelControl<TLabel>(DateBox, "FromLabel");
    FromLabel->SetCaption(QStringLiteral("From:"));
    FromDateEdit = batchSelControl<TEdit>(DateBox, "FromDateEdit");
    ToLabel = batchSelControl<TLabel>(DateBox, "ToLabel");
    ToLabel->SetCaption(QStringLiteral("To:"));
    ToDateEdit = batchSelControl<TEdit>(DateBox, "ToDateEdit");
    // The casts give the list one element type; without them the loop could not deduce it from
    // labels and edits mixed.
    for (QWidget *w : {static_cast<QWidget *>(FromLabel), static_cast<QWidget *>(FromDateEdit),
                       static_cast<QWidget *>(ToLabel), static_cast<QWidget *>(ToDateEdit)})
        dates->addWidget(w);
    OKBtn = batchSelControl<TButton>(this, "OKBtn");
    OKBtn->SetCaption(QStringLiteral("OK"));
    OKBtn->SetDefault(true);
    layout->addWidget(cbMyBatchOnly);
    layout->addWidget(cbShowOnlyOpenBatches);
    layout->addWidget(cbShowBatchesInPeriod);
    layout->addWidget(PeriodSpinner);
    layout->addWidget(cbRestrictBatchDate);
    layout->addWidget(DateBox);
    layout->addStretch(1);
    layout->addWidget(OKBtn, 0, Qt::AlignRight);

    OKBtn->OnClick = [this](TObject *) { RunGuarded(this, [this] { OKBtnClick(); }); };
    // The toggled signal also fires when code changes a box, so SetControlStates can run in the
    // middle of SetFromRecord.
    for (TCheckBox *box : {cbShowBatchesInPeriod, cbRestrictBatchDate})
        connect(box, &QCheckBox::toggled, this, [this] { SetControlStates(); });
}

// The record is held by address, not copied, so it must outlive each later close of the dialog.
// Call this before showing the dialog; without a record StoreChoices does nothing.
void TCustomBatchSelectionDlg::SetFromRecord(TPermissionRecord &Record,
                                             const QDate &FirstOpenPeriod,
                                             const QDate &LastOpenPeriod)
{
    (void)FirstOpenPeriod;
    (void)LastOpenPeriod;
    m_record = &Record;
    cbMyBatchOnly->SetEnabled(Record.MyBatchesOnlyPermission);
    // Without the permission flag the box is checked and greyed, so the user cannot lift the
    // restriction. With the flag set, the stored preference decides. The open-batches box follows
    // the same rule.
    cbMyBatchOnly->SetChecked(!Record.MyBatchesOnlyPermission || Record.MyBatchesOnlyPreference);
    cbShowOnlyOpenBatches->SetEnabled(Record.OpenBatchesOnlyPermission);
    cbShowOnlyOpenBatches->SetChecked(!Record.OpenBatchesOnlyPermission ||
                                      Record.OpenBatchesOnlyPreference);
    // The comparison relies on the order of the enum's values: only permissions above prWorking
    // let the user change the box. At prWorking it is checked and greyed, which PeriodSelectionOK
    // counts as not selected.
    cbShowBatchesInPeriod->SetEnabled(Record.UserPeriodPermission > mainoption::prWorking);
    cbShowBatchesInPeriod->SetChecked(Record.UserPeriodPermission == mainoption::prWorking ||
                                      Record.UserPeriodPreference == mainoption::prWorking ||
                                      Record.UserPeriodPreference == mainoption::prSelected);
    cbRestrictBatchDate->SetChecked(Record.BatchDateRestriction);
    FromDateEdit->SetText(batchSelText(Record.FromBatchDate));
    ToDateEdit->SetText(batchSelText(Record.TobatchDate));
    PeriodSpinner->SetText(batchSelText(Record.PreferredPeriod));
    // Needed even though the boxes signal changes: a box that already had the right state sends no
    // signal.
    SetControlStates();
}

// Both conditions count. A greyed box may be checked to show an imposed restriction, yet the
// period field is then neither editable nor validated.
bool TCustomBatchSelectionDlg::PeriodSelectionOK()
{
    return cbShowBatchesInPeriod->isEnabled() && cbShowBatchesInPeriod->Checked();
}

void TCustomBatchSelectionDlg::SetControlStates()
{
    PeriodSpinner->SetEnabled(PeriodSelectionOK());
    FromDateEdit->SetEnabled(cbRestrictBatchDate->Checked());
    ToDateEdit->SetEnabled(cbRestrictBatchDate->Checked());
}

void TCustomBatchSelectionDlg::FormShow()
{
    TScaledForm::FormShow();
    SetControlStates();
}

// Checks the period only when the user may and did choose one. Empty text fails like a malformed
// date, and the focus moves to the field to be corrected.
bool TCustomBatchSelectionDlg::ValidateSelectedPeriodEntered()
{
    if (PeriodSelectionOK() && !batchSelDate(PeriodSpinner).isValid()) {
        MessageDlg(bwmsg::SInvalidPeriod, mtError, mbOK);
        PeriodSpinner->setFocus();
        return false;
    }
    return true;
}

// Dates are checked before the period, and a failure returns without a modal result, so the dialog
// stays open. The choices are not written here; that happens in FormClose.
void TCustomBatchSelectionDlg::OKBtnClick()
{
    if (!BatchSelectionDatesValid(cbRestrictBatchDate->Checked(), WeReallyCareAboutBatchDates(),
                                  batchSelDate(FromDateEdit), batchSelDate(ToDateEdit))) {
        MessageDlg(bwmsg::SInvalidDates, mtError, mbOK);
        FromDateEdit->setFocus();
        return;
    }
    if (!ValidateSelectedPeriodEntered())
        return;
    SetModalResult(mrOk);
}

QDate TCustomBatchSelectionDlg::GetFromBatchDateFromUserEdit()
{
    return batchSelDate(FromDateEdit);
}

QDate TCustomBatchSelectionDlg::GetToBatchDateFromUserEdit()
{
    return batchSelDate(ToDateEdit);
}

// Derives the period preference from the permission: prOpen stays prOpen, prAny becomes prOpen if
// the record prefers open batches only and otherwise stays prAny, and any other value gives
// prWorking.
void TCustomBatchSelectionDlg::SetUserPeriodPermission(TPermissionRecord &R)
{
    switch (R.UserPeriodPermission) {
    case mainoption::prOpen:
        R.UserPeriodPreference = mainoption::prOpen;
        break;
    case mainoption::prAny:
        R.UserPeriodPreference =
            R.OpenBatchesOnlyPreference ? mainoption::prOpen : mainoption::prAny;
        break;
    default:
        R.UserPeriodPreference = mainoption::prWorking;
        break;
    }
}

void TCustomBatchSelectionDlg::SetUserPeriodPreference(TPermissionRecord &R)
{
    // Worked out with the rest of the choices by ApplyBatchSelection; kept as the hook
    // descendants replace.
    (void)R;
}

// Reads the dates through the virtual getters, so a descendant can blank them without touching the
// edits. Unreadable text arrives as an invalid date.
TBatchSelectionChoice TCustomBatchSelectionDlg::Choice()
{
    TBatchSelectionChoice choice;
    choice.MyBatchesOnly = cbMyBatchOnly->Checked();
    choice.OpenBatchesOnly = cbShowOnlyOpenBatches->Checked();
    choice.PeriodBoxChecked = PeriodSelectionOK();
    choice.Period = batchSelDate(PeriodSpinner);
    choice.DateBoxChecked = cbRestrictBatchDate->Checked();
    choice.FromDate = GetFromBatchDateFromUserEdit();
    choice.ToDate = GetToBatchDateFromUserEdit();
    return choice;
}

void TCustomBatchSelectionDlg::StoreChoices()
{
    if (!m_record)
        return;
    TPermissionRecord &R = *m_record;
    // A missing option and a zero value both end up as a null QDate in the call below.
    const TDateTime working = OptionExists(QStringLiteral("WorkingPeriod"))
                                  ? GlobalOptionByName(QStringLiteral("WorkingPeriod"))->AsDate()
                                  : TDateTime();
    // This comes before ApplyBatchSelection so that the call receives a record whose period
    // preference is already set; the SetUserPeriodPreference hook comes after it and sees the
    // result.
    SetUserPeriodPermission(R);
    const TBatchSelectionOptions options = ApplyBatchSelection(
        R, Choice(), EditionPeriods(), working.value() == 0 ? QDate() : working.toDate(),
        PeriodSpinner->Text().trimmed());
    SetUserPeriodPreference(R);
    batchSelSetOption("UserWantsBatchDates", [&](TzbvNoFormOptionItem *item) {
        item->SetAsString(options.UserWantsBatchDates);
    });
    // The start and end options are written only under a restriction; without one, their earlier
    // values stay as they were.
    if (R.BatchDateRestriction) {
        batchSelSetOption("UserWantsBatchDateStart",
                          [&](TzbvNoFormOptionItem *item) { item->SetAsDate(R.FromBatchDate); });
        batchSelSetOption("UserWantsBatchDateEnd",
                          [&](TzbvNoFormOptionItem *item) { item->SetAsDate(R.TobatchDate); });
    }
    batchSelSetOption("UserWantsClosedBatches", [&](TzbvNoFormOptionItem *item) {
        item->SetAsBoolean(options.UserWantsClosedBatches);
    });
    batchSelSetOption("UserWantsOthersBatches", [&](TzbvNoFormOptionItem *item) {
        item->SetAsBoolean(options.UserWantsOthersBatches);
    });
    batchSelSetOption("UserWantsBatchPeriod", [&](TzbvNoFormOptionItem *item) {
        item->SetAsString(options.UserWantsBatchPeriod);
    });
}

void TCustomBatchSelectionDlg::FormClose(TCloseAction &Action)
{
    TScaledForm::FormClose(Action);
    // The dialog is kept for the next Modify; the close box stores the choices as OK does.
    Action = caHide;
    // The call is virtual: in TBatchSelectionDlg it first carries the radio choice over to the
    // hidden date box.
    StoreChoices();
}

// ---- the edition's dialog

TBatchSelectionDlg::TBatchSelectionDlg(QWidget *AOwner) : TCustomBatchSelectionDlg(AOwner)
{
    // Hidden, not deleted: the base class goes on reading and setting these controls.
    cbShowBatchesInPeriod->SetVisible(false);
    PeriodSpinner->SetVisible(false);
    cbRestrictBatchDate->SetVisible(false);
    cbRestrictBatchDate->SetCaption(
        QStringLiteral("Show only Batches with Deposit Dates between:"));
    DateChoiceLabel = batchSelControl<TLabel>(this, "DateChoiceLabel");
    DateChoiceLabel->SetCaption(QStringLiteral("Batch Deposit Date Restrictions"));
    rbCurrentMonthDates = batchSelControl<TRadioButton>(this, "rbCurrentMonthDates");
    rbCurrentMonthDates->SetCaption(QStringLiteral("Restrict to Current Month"));
    rbCustomDates = batchSelControl<TRadioButton>(this, "rbCustomDates");
    rbCustomDates->SetCaption(QStringLiteral("Restrict to These Dates"));
    rbNoDateRestrictions = batchSelControl<TRadioButton>(this, "rbNoDateRestrictions");
    rbNoDateRestrictions->SetCaption(QStringLiteral("No Restrictions"));
    // The buttons share a parent, so Qt keeps them mutually exclusive and checking one clears the
    // others.
    rbCurrentMonthDates->SetChecked(true);
    FromLabel->SetVisible(false);
    ToLabel->SetCaption(QStringLiteral("Thru"));
    // The cast holds because the base constructor gave the dialog a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // DateBox starts at index 5. The label and two buttons go in at 5, 6 and 7 and push it to 8,
    // so at + 4 = 9 puts the last button just below it and the date fields sit under the custom
    // choice.
    const int at = layout->indexOf(DateBox);
    layout->insertWidget(at, DateChoiceLabel);
    layout->insertWidget(at + 1, rbCurrentMonthDates);
    layout->insertWidget(at + 2, rbCustomDates);
    layout->insertWidget(at + 4, rbNoDateRestrictions);
    // A second name for the same label, not another widget.
    ThruLabel = ToLabel;
    for (TRadioButton *rb : {rbCurrentMonthDates, rbCustomDates, rbNoDateRestrictions})
        connect(rb, &QRadioButton::toggled, this, [this] {
            FromDateEdit->SetEnabled(rbCustomDates->Checked());
            ToDateEdit->SetEnabled(rbCustomDates->Checked());
        });
}

// Turns the record into one of three radio choices. The base call comes first because it fills the
// date edits that the branches below keep or clear.
void TBatchSelectionDlg::SetFromRecord(TPermissionRecord &Record, const QDate &FirstOpenPeriod,
                                       const QDate &LastOpenPeriod)
{
    TCustomBatchSelectionDlg::SetFromRecord(Record, FirstOpenPeriod, LastOpenPeriod);
    if (!Record.BatchDateRestriction) {
        rbNoDateRestrictions->SetChecked(true);
    } else if (Record.FromBatchDate.value() == 0 || Record.TobatchDate.value() == 0) {
        // One missing date is enough: a start of 03/01/2024 with a zero end selects the current
        // month, and both fields are emptied.
        rbCurrentMonthDates->SetChecked(true);
        FromDateEdit->SetText(QString());
        ToDateEdit->SetText(QString());
    } else {
        rbCustomDates->SetChecked(true);
    }
    FromDateEdit->SetEnabled(rbCustomDates->Checked());
    ToDateEdit->SetEnabled(rbCustomDates->Checked());
}

// The hidden box must be set first, since the base method reads it through Choice. Current month
// and custom dates check it; no restrictions clears it.
void TBatchSelectionDlg::StoreChoices()
{
    cbRestrictBatchDate->SetChecked(!rbNoDateRestrictions->Checked());
    TCustomBatchSelectionDlg::StoreChoices();
}

// Only custom dates are typed by the user, so only they need to be checked on OK.
bool TBatchSelectionDlg::WeReallyCareAboutBatchDates()
{
    return rbCustomDates->Checked();
}

// For the current month the answer is a null date although the restriction box is checked; that
// pair tells this choice apart from typed dates. Under no restrictions the edit's date is still
// returned, but the box is then clear.
QDate TBatchSelectionDlg::GetFromBatchDateFromUserEdit()
{
    return rbCurrentMonthDates->Checked()
               ? QDate()
               : TCustomBatchSelectionDlg::GetFromBatchDateFromUserEdit();
}

QDate TBatchSelectionDlg::GetToBatchDateFromUserEdit()
{
    return rbCurrentMonthDates->Checked() ? QDate()
                                          : TCustomBatchSelectionDlg::GetToBatchDateFromUserEdit();
}

// Unlike the base rule, this ignores the record's permission and sets the preference to prAny.
void TBatchSelectionDlg::SetUserPeriodPermission(TPermissionRecord &R)
{
    R.UserPeriodPreference = mainoption::prAny;
}

// ---- the batch search

TzbvBatchSearchForm::TzbvBatchSearchForm(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("zbvBatchSearchForm"));
    SetCaption(bwmsg::SFindBatchCaption);
    auto *layout = new QVBoxLayout(this);
    auto *fields = new QFormLayout;
    BatchNameEdit = batchSelControl<TEdit>(this, "BatchNameEdit");
    BatchNameEdit->SetHint(QStringLiteral("(Case sensitive)"));
    DepositDateEdit = batchSelControl<TEdit>(this, "DepositDateEdit");
    ReportNumberEdit = batchSelControl<TEdit>(this, "ReportNumberEdit");
    OwnerEdit = batchSelControl<TEdit>(this, "OwnerEdit");
    fields->addRow(QStringLiteral("Batch Name"), BatchNameEdit);
    fields->addRow(QStringLiteral("Deposit Date on or after"), DepositDateEdit);
    fields->addRow(QStringLiteral("Report #"), ReportNumberEdit);
    fields->addRow(QStringLiteral("Batch Owner"), OwnerEdit);
    layout->addLayout(fields);
    SearchQuery = new TQuery(this);
    SearchQuery->setObjectName(QStringLiteral("SearchQuery"));
    SearchQuery->SetDatabaseName(MainConnectionDatabaseName);
    ResultDS = new TDataSource(this);
    ResultDS->setObjectName(QStringLiteral("ResultDS"));
    // The grid shows the query through this source, so moving in the grid moves the query's
    // current row, from which the chosen batch is read.
    ResultDS->SetDataSet(SearchQuery);
    ResultGrid = batchSelControl<TzbvDBGrid>(this, "ResultGrid");
    ResultGrid->SetReadOnly(true);
    ResultGrid->SetDataSource(ResultDS);
    // Each entry holds field name, width and heading, separated by tabs. The batch key is no
    // column here, but the query must still return it for ChosenBatchID.
    ResultGrid->SetSelected(
        {QStringLiteral("DEPOSIT_NUMBER\t8\tDeposit #"),
         QStringLiteral("BATCH_DATE\t12\tDeposit Date"), QStringLiteral("BATCH_OWNER\t10\tOwner"),
         QStringLiteral("BATCH_CODE\t20\tBatch Name"), QStringLiteral("RECONCILED\t6\tClosed"),
         QStringLiteral("PORT_CODE\t6\tPort"), QStringLiteral("DIVISION_CODE\t6\tDivision"),
         QStringLiteral("EMPLOYER_CODE\t8\tEmployer")});
    ResultGrid->Loaded();
    layout->addWidget(ResultGrid, 1);
    auto *buttons = new QHBoxLayout;
    SearchBtn = batchSelControl<TButton>(this, "SearchBtn");
    SearchBtn->SetCaption(QStringLiteral("&Search"));
    // Search is the default button rather than OK, so Enter starts a search instead of accepting a
    // row.
    SearchBtn->SetDefault(true);
    OKBtn = batchSelControl<TButton>(this, "OKBtn");
    OKBtn->SetCaption(QStringLiteral("OK"));
    CancelBtn = batchSelControl<TButton>(this, "CancelBtn");
    CancelBtn->SetCaption(QStringLiteral("Cancel"));
    buttons->addStretch(1);
    buttons->addWidget(SearchBtn);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    SearchBtn->OnClick = [this](TObject *) { RunGuarded(this, [this] { SearchBtnClick(); }); };
    OKBtn->OnClick = [this](TObject *) {
        // With no row to take, the click does nothing and the form stays open.
        if (ChosenBatchID() != 0)
            SetModalResult(mrOk);
    };
    CancelBtn->OnClick = [this](TObject *) { SetModalResult(mrCancel); };
    // Goes through the OK button so that a double click meets the same check for a chosen row.
    connect(ResultGrid, &QAbstractItemView::doubleClicked, this, [this] { OKBtn->Click(); });
}

void TzbvBatchSearchForm::SearchBtnClick()
{
    // Works on a copy, so the typed criteria of one search do not linger in Restrictions for the
    // next.
    TBatchSearchCriteria criteria = Restrictions;
    criteria.BatchName = BatchNameEdit->Text();
    // Empty or unreadable text becomes an invalid date without a message.
    criteria.DepositDateFrom =
        QDate::fromString(DepositDateEdit->Text().trimmed(), batchSelDateFormat);
    criteria.ReportNumber = ReportNumberEdit->Text();
    criteria.Owner = OwnerEdit->Text();
    const TBoundSQL sql = BuildBatchSearchSQL(criteria);
    // The old result is closed before its SQL is replaced, and the parameters are set only after
    // the new text, which declares them.
    SearchQuery->Close();
    SearchQuery->SQL().SetText(sql.text());
    for (const auto &[name, value] : sql.Params) {
        TParam &param = SearchQuery->ParamByName(name);
        switch (value.typeId()) {
        case QMetaType::QDate:
            // Midnight makes a typed day a lower bound that takes in the whole day: 03/05/2024 is
            // bound as 03/05/2024 00:00.
            param.SetAsDateTime(TDateTime::fromDateTime(value.toDate(), QTime(0, 0)));
            break;
        case QMetaType::Int:
            param.SetAsInteger(value.toInt());
            break;
        default:
            param.SetAsString(value.toString());
            break;
        }
    }
    SearchQuery->Open();
}

// Zero stands for no choice, both before the first search and after one that found nothing; the OK
// button relies on it.
int TzbvBatchSearchForm::ChosenBatchID() const
{
    if (!SearchQuery->Active() || SearchQuery->IsEmpty())
        return 0;
    return SearchQuery->FieldByName(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"))->AsInteger();
}

// Has the same guard as ChosenBatchID, so the date is null exactly when no row can be read.
QDate TzbvBatchSearchForm::ChosenBatchDate() const
{
    if (!SearchQuery->Active() || SearchQuery->IsEmpty())
        return QDate();
    return SearchQuery->FieldByName(QStringLiteral("BATCH_DATE"))->AsDateTime().toDate();
}
