/*
 * Builds the entry form shared by the charge dialogs and checks it when OK is pressed.
 * OpenChargeList reads the active charge types into the combo and, in the same order, into
 * m_codes, so a combo position can be turned back into a code. On OK, entry() gathers the controls
 * into a plain record for CheckChargeEntry, and a rejected entry keeps the dialog open with the
 * offending control focused. Derived dialogs rearrange these controls and call FormCreate here
 * before selecting a code.
 */
#include "dues/engine/CustKrqCreateNewCharge.h"

#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "dues/engine/AdjustmentRules.h"
#include "platform/core/Exception.h"
#include "platform/core/FileReaders.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

using namespace dues;

namespace {

const QString SChargeTypes =
    QStringLiteral("SELECT * FROM CHARGE_TYPE WHERE ACTIVE_CHARGE = 'T' ORDER BY DESCRIPTION");

// The parent given here owns the control, so nothing in the form deletes it. The height is 21 for
// all; taller controls change it afterwards.
template <class T> T *adjustControl(QWidget *parent, const char *name, int left, int top, int width)
{
    auto *control = new T(parent);
    control->setObjectName(QLatin1String(name));
    control->SetBounds(left, top, width, 21);
    return control;
}

// Placed 3 pixels lower than the given top so the caption lines up with the edit beside it: a row
// at 14 puts its label at 17.
TLabel *adjustLabel(QWidget *parent, const char *name, const QString &caption, int left, int top)
{
    auto *label = adjustControl<TLabel>(parent, name, left, top + 3, 110);
    label->SetAutoSize(false);
    label->SetCaption(caption);
    return label;
}

} // namespace

TCustKrqCreateNewChargeDlg::TCustKrqCreateNewChargeDlg(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("CustKrqCreateNewChargeDlg"));
    SetCaption(adjust_messages::SCreateNewChargeCaption);
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(430);
    SetClientHeight(290);

    ChargeCodeLookupBDS = new TQuery(this);
    ChargeCodeLookupBDS->setObjectName(QStringLiteral("ChargeCodeLookupBDS"));
    ChargeCodeLookupBDS->SetDatabaseName(MainConnectionDatabaseName);
    ChargeCodeLookupBDS->SQL().SetText(SChargeTypes);
    ChargeCodeLookupDS = new TDataSource(this);
    ChargeCodeLookupDS->setObjectName(QStringLiteral("ChargeCodeLookupDS"));
    ChargeCodeLookupDS->SetDataSet(ChargeCodeLookupBDS);

    ChargeLabel = adjustLabel(this, "ChargeLabel", QStringLiteral("Charge"), 12, 14);
    ChargeLookupCombo = adjustControl<TComboBox>(this, "ChargeLookupCombo", 130, 14, 280);
    ChargeLookupCombo->SetStyle(csDropDownList);
    AmountLabel = adjustLabel(this, "AmountLabel", QStringLiteral("Amount"), 12, 44);
    ChargeAmountEdit = adjustControl<TEdit>(this, "ChargeAmountEdit", 130, 44, 110);
    NoteCaptionLabel = adjustLabel(this, "NoteCaptionLabel", QStringLiteral("Note"), 12, 74);
    ChargeNoteEdit = adjustControl<TEdit>(this, "ChargeNoteEdit", 130, 74, 280);
    ChargeNoteEdit->SetMaxLength(255);
    ChargeDateLabel = adjustLabel(this, "ChargeDateLabel", QStringLiteral("Charge Date"), 12, 104);
    ChargeDateEdit = adjustControl<TDateTimePicker>(this, "ChargeDateEdit", 130, 104, 110);
    PaidFromLabel = adjustLabel(this, "PaidFromLabel", QStringLiteral("Paid From"), 12, 134);
    PaidFromDTP = adjustControl<TDateTimePicker>(this, "PaidFromDTP", 130, 134, 110);
    PaidToLabel = adjustLabel(this, "PaidToLabel", QStringLiteral("Paid To"), 12, 164);
    PaidToDTP = adjustControl<TDateTimePicker>(this, "PaidToDTP", 130, 164, 110);
    // Both pickers start blank, because blank is how an entry says that it has no such date.
    PaidFromDTP->Clear();
    PaidToDTP->Clear();
    AdjustmentCB = adjustControl<TCheckBox>(this, "AdjustmentCB", 260, 134, 150);
    AdjustmentCB->SetCaption(QStringLiteral("Year-end Adjustment"));
    HintLabel = adjustControl<TLabel>(this, "HintLabel", 12, 196, 406);
    HintLabel->SetAutoSize(false);
    HintLabel->SetWordWrap(true);
    HintLabel->SetHeight(36);

    bbOK = adjustControl<TBitBtn>(this, "bbOK", 240, 250, 85);
    bbOK->SetKind(bkOK);
    bbOK->SetHeight(27);
    bbCancel = adjustControl<TBitBtn>(this, "bbCancel", 330, 250, 85);
    bbCancel->SetKind(bkCancel);
    bbCancel->SetHeight(27);
}

// Attaches the OK check and loads the unfiltered list; a caller that needs fewer codes calls
// OpenChargeList again with a filter.
void TCustKrqCreateNewChargeDlg::FormCreate()
{
    TForm::FormCreate();
    bbOK->OnClick = [this](TObject *Sender) { bbOKClick(Sender); };
    OpenChargeList();
}

// Can be called repeatedly. An empty filter switches filtering off, and each call rebuilds the
// list and drops the previous selection.
void TCustKrqCreateNewChargeDlg::OpenChargeList(const QString &Filter)
{
    ChargeCodeLookupBDS->Close();
    ChargeCodeLookupBDS->SetFilter(Filter);
    ChargeCodeLookupBDS->SetFiltered(!Filter.isEmpty());
    ChargeCodeLookupBDS->Open();
    m_codes.clear();
    QStringList items;
    for (ChargeCodeLookupBDS->First(); !ChargeCodeLookupBDS->Eof(); ChargeCodeLookupBDS->Next()) {
        // Trimmed so that padding in the column does not defeat the exact comparison in
        // SelectChargeCode.
        const QString code =
            ChargeCodeLookupBDS->FieldByName(QStringLiteral("CHARGE_CODE"))->AsString().trimmed();
        // Every row adds one entry to both lists; skipping or sorting just one of them would make
        // ChargeCode return the wrong code.
        m_codes << code;
        items << ChargeCodeLookupBDS->FieldByName(QStringLiteral("DESCRIPTION"))->AsString() +
                     QStringLiteral(" (") + code + u')';
    }
    ChargeLookupCombo->SetItems(items);
    // Nothing is preselected, so a charge type is never taken by default.
    ChargeLookupCombo->SetItemIndex(-1);
}

QStringList TCustKrqCreateNewChargeDlg::ChargeCodes() const
{
    return m_codes;
}

// Returns an empty string when nothing is selected, which the range test covers because the index
// is then -1.
QString TCustKrqCreateNewChargeDlg::ChargeCode() const
{
    const int index = ChargeLookupCombo->ItemIndex();
    return index >= 0 && index < m_codes.size() ? m_codes.at(index) : QString();
}

void TCustKrqCreateNewChargeDlg::SelectChargeCode(const QString &Code)
{
    // An unknown code gives -1 from indexOf, which clears the selection and raises no error.
    ChargeLookupCombo->SetItemIndex(int(m_codes.indexOf(Code)));
}

// Text that cannot be read as an amount counts as zero, so a caller cannot tell it from a typed 0;
// bbOKClick is where the text itself gets checked.
Decimal TCustKrqCreateNewChargeDlg::TypedAmount() const
{
    Decimal amount;
    if (!ReadFileAmount(ChargeAmountEdit->Text(), amount))
        return Decimal();
    return amount;
}

TChargeEntry TCustKrqCreateNewChargeDlg::entry() const
{
    TChargeEntry e;
    e.IsWaiver = FIsWaiver;
    e.AmountText = ChargeAmountEdit->Text();
    e.ChargeText = ChargeLookupCombo->ItemIndex() >= 0 ? ChargeLookupCombo->Text() : QString();
    e.ChargeCode = ChargeCode();
    // A blank picker leaves the record's date at its default, so the check can tell a missing date
    // from an entered one.
    if (!PaidToDTP->IsBlank())
        e.PaidTo = PaidToDTP->Date().toDate();
    if (!ChargeDateEdit->IsBlank())
        e.ChargeDate = ChargeDateEdit->Date().toDate();
    return e;
}

// Runs the check and puts the amount text it returns back into the edit, even when the entry is
// accepted, so TypedAmount later reads that version.
void TCustKrqCreateNewChargeDlg::bbOKClick(TObject *)
{
    const TChargeEntryCheck check = CheckChargeEntry(entry());
    ChargeAmountEdit->SetText(check.AmountText);
    if (check.Field == TChargeEntryField::None)
        return;
    // Withdraws the button's OK result; otherwise ShowModal would return mrOk and the caller would
    // write the rejected entry.
    SetModalResult(mrNone);
    QWidget *control = nullptr;
    switch (check.Field) {
    case TChargeEntryField::Amount:
        control = ChargeAmountEdit;
        break;
    case TChargeEntryField::Charge:
        control = ChargeLookupCombo;
        break;
    case TChargeEntryField::PaidTo:
        control = PaidToDTP;
        break;
    // Any field not named above is treated as the charge date, so a new TChargeEntryField value
    // needs its own case to focus another control.
    default:
        control = ChargeDateEdit;
        break;
    }
    SetActiveControl(control);
    control->setFocus();
    // Thrown last, since nothing after it runs: the modal result and the focus must already be
    // set.
    throw Exception(check.Message);
}
