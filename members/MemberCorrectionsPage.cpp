// The member window's corrections of single payment-history rows, from the history grid's
// context menu: void, charge amount, charge or waiver note, removal, check-off, paid and permit
// dates, pay period, and transfers of a payment, charge or waiver to another member. The data
// module writes each correction in one transaction (see MemberMoneyServices).

#include "members/MemberCorrectionsPage.h"
#include "members/MemberNotesPage.h"
#include "members/MemberPaymentsPage.h"

#include "controls/SelectAllDateRangeDlg.h"
#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/GenutilSql.h"
#include "members/GetMeALongString.h"
#include "members/GetMeAMoneyAmount.h"
#include "members/core/MemberCorrectionRules.h"
#include "members/core/MemberMoneyServices.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QScopeGuard>
#include <optional>

using namespace members;
using namespace members::membercorrection_messages;
namespace codes = members::adjustment_codes;
namespace cap = members::membercorrection_captions;

namespace {

// Counts the member's charges of one code that carry no payment key and are dated after :THISDATE.
// The comparison is strict, so another charge on the same date does not count.
// AdjustChargeAmount1Click refuses the change when the count is above 0.
const QString SValidateCharge = QStringLiteral(
    "Select Count(*) from Charge\nwhere CHARGE_DATE > :THISDATE\nand PAYMENT_TABLE_ID IS NULL\n"
    "and MEMBER_TABLE_ID = :THISID\nand CHARGE_CODE = :THISCHARGE_CODE");
// ORDER BY with FIRST 1 makes the choice repeatable: of several charges on one payment, the one
// with the lowest key is taken. AdjustPaidFromToDates1Click reads the columns by position (0 the
// key, 1 the from-date), so keep their order when editing the select list.
const QString SPermitCharge = QStringLiteral(
    "SELECT FIRST 1 CHARGE_TABLE_ID, PAID_FROM_DATE FROM CHARGE WHERE PAYMENT_TABLE_ID = :PTID "
    "AND CHARGE_CODE = '4' ORDER BY CHARGE_TABLE_ID");
/// 12/31/1899: the permit's from-date proposed when the charge has none.
constexpr double NoPermitFromDate = 1;

// The helpers below use the result without a null test, so the history query has to supply each
// column they name.
TField *historyField(TDataSet *history, const char *name)
{
    return history->FieldByName(QLatin1String(name));
}

QString historyText(TDataSet *history, const char *name)
{
    return historyField(history, name)->AsString();
}

// Null reads as 0, which the callers take as "no key": duesChargeOf and
// TransactionGridPopupMenuPopup cannot tell a null key from a stored 0, and do not need to.
int historyInteger(TDataSet *history, const char *name)
{
    TField *field = historyField(history, name);
    return field->IsNull() ? 0 : field->AsInteger();
}

// Keeps a null amount apart from an amount of zero, which PickChargeAmount needs to choose among
// the three amount columns. Callers that don't care flatten it with value_or(Currency()).
std::optional<Currency> historyMoney(TDataSet *history, const char *name)
{
    TField *field = historyField(history, name);
    if (field->IsNull())
        return std::nullopt;
    return field->AsCurrency();
}

// A null date becomes a default TDateTime, so a date prompt is opened with that value rather than
// with an error.
TDateTime historyDate(TDataSet *history, const char *name)
{
    TField *field = historyField(history, name);
    return field->IsNull() ? TDateTime() : field->AsDateTime();
}

// The menu is handed to the item's constructor and also gets the item added to its list; the
// returned pointer is for later changes to visibility and caption, not for deletion by the caller.
TMenuItem *correctionItem(TPopupMenu *menu, const char *name, const QString &caption,
                          TNotifyEvent onClick)
{
    auto *item = new TMenuItem(menu);
    item->SetName(QLatin1String(name));
    item->SetCaption(caption);
    item->OnClick = std::move(onClick);
    menu->Items()->Add(item);
    return item;
}

/// The date-range prompt; true on OK with both dates set.
bool askDateRange(const QString &Prompt, TDateTime &From, TDateTime &To)
{
    auto *dialog = TForm::Create<TSelectAllDateRangeDlg>(nullptr);
    // ShowModal runs its own event loop, in which the dialog may be destroyed. The guard is tested
    // after it returns and before the dates are read from the dialog.
    const th::FormGuard guard(dialog);
    dialog->Captionlabel->SetCaption(Prompt);
    // With the range option checked and both radio buttons hidden, the user can enter a range but
    // cannot switch to "all dates".
    dialog->rbselected->SetChecked(true);
    dialog->rbAllDates->SetVisible(false);
    dialog->rbselected->SetVisible(false);
    dialog->StartDateEdit->SetDate(From);
    dialog->EndDateEdit->SetDate(To);
    if (dialog->ShowModal() != mrOk || !guard)
        return false;
    // From and To are written only here, after OK, so a cancelled prompt leaves the caller's
    // values as they were.
    From = dialog->StartDateEdit->Date();
    To = dialog->EndDateEdit->Date();
    return true;
}

} // namespace

TMemberCorrectionsPage::TMemberCorrectionsPage(TMemberForm *Form) : QObject(Form), m_form(Form) {}

// Creates the menu and its items, then hangs the menu on the history grid. The payments page must
// already have its TransHistoryGrid, because the last statement dereferences it. What is visible
// is not decided here but each time the menu pops up.
void TMemberCorrectionsPage::buildCorrectionMenu()
{
    TransactionGridPopupMenu = new TPopupMenu(m_form);
    TransactionGridPopupMenu->setObjectName(QStringLiteral("TransactionGridPopupMenu"));
    TPopupMenu *menu = TransactionGridPopupMenu;
    VoidThisTransaction1 =
        correctionItem(menu, "VoidThisTransaction1", cap::SVoid,
                       GuardedClick(m_form, this, &TMemberCorrectionsPage::VoidThisTransaction1Click));
    AdjustChargeAmount1 =
        correctionItem(menu, "AdjustChargeAmount1", cap::SAdjustAmount,
                       GuardedClick(m_form, this, &TMemberCorrectionsPage::AdjustChargeAmount1Click));
    EditChargeNote1 = correctionItem(menu, "EditChargeNote1", cap::SEditChargeNote,
                                     GuardedClick(m_form, this, &TMemberCorrectionsPage::EditChargeNote1Click));
    RemoveCharge1 = correctionItem(menu, "RemoveCharge1", cap::SRemoveCharge,
                                   GuardedClick(m_form, this, &TMemberCorrectionsPage::RemoveCharge1Click));
    ClearDuesServiceFeeDates1 =
        correctionItem(menu, "ClearDuesServiceFeeDates1", cap::SClearDates,
                       GuardedClick(m_form, this, &TMemberCorrectionsPage::ClearDuesServiceFeeDates1Click));
    AdjustPayPeriodDates1 =
        correctionItem(menu, "AdjustPayPeriodDates1", cap::SAdjustPayPeriod,
                       GuardedClick(m_form, this, &TMemberCorrectionsPage::AdjustPayPeriodDates1Click));
    AdjustPaidFromToDates1 =
        correctionItem(menu, "AdjustPaidFromToDates1", cap::SAdjustPaidDates,
                       GuardedClick(m_form, this, &TMemberCorrectionsPage::AdjustPaidFromToDates1Click));
    // Shares its handler with AdjustPaidFromToDates1. The handler compares Sender with this
    // pointer to tell permit dates from dues dates, so the member has to be assigned for the
    // permit branch to be reached.
    AdjustPermitFeeDates1 =
        correctionItem(menu, "AdjustPermitFeeDates1", cap::SAdjustPermitDates,
                       GuardedClick(m_form, this, &TMemberCorrectionsPage::AdjustPaidFromToDates1Click));
    // The caption starts empty because it names the target member, which is known only later;
    // TransactionGridPopupMenuPopup sets it on each opening.
    TransferItemtodifferentMember1 =
        correctionItem(menu, "TransferItemtodifferentMember1", QString(),
                       GuardedClick(m_form, this, &TMemberCorrectionsPage::TransferItemtodifferentMember1Click));
    // Same handler as the item above. Being the Sender is what makes the handler skip the member
    // picker and use the target already held by the window.
    TransferItemToLastTransferredMember =
        correctionItem(menu, "TransferItemToLastTransferredMember", QString(),
                       GuardedClick(m_form, this, &TMemberCorrectionsPage::TransferItemtodifferentMember1Click));
    menu->OnPopup = GuardedClick(m_form, this, &TMemberCorrectionsPage::TransactionGridPopupMenuPopup);
    m_form->memberPage<TMemberPaymentsPage>()->TransHistoryGrid->SetPopupMenu(menu);
}

// Copies the current history row and the window's transfer state into plain structs, lets
// CorrectionMenuFor decide, and applies the decision to the items. The rules on which correction
// fits which row belong in that function, not here.
void TMemberCorrectionsPage::TransactionGridPopupMenuPopup(TObject *)
{
    TDataSet *history = m_form->memberPage<TMemberPaymentsPage>()->MemberTransSDS;
    const bool hasRow = history->Active() && !history->IsEmpty();
    // Without a row the struct keeps its defaults and hasRow tells the rules so. The items are
    // still set below, so nothing remains visible from the previous opening.
    TCorrectionRow row;
    if (hasRow) {
        row.Code = historyText(history, "ADJUSTMENT_CODE");
        row.PaymentTypeCode = historyText(history, "PAYMENT_TYPE_CODE");
        row.DuesChargeTableID = historyInteger(history, "DUES_CHARGE_TABLE_ID");
        // One of the two dates is enough: a charge with a from-date and no thru-date still counts
        // as having dates to clear.
        row.HasDuesPaidFromOrThru = !historyField(history, "DUES_PAID_FROM_DATE")->IsNull() ||
                                    !historyField(history, "DUES_PAID_THRU_DATE")->IsNull();
        row.PermitExpireDate = historyDate(history, "PERMIT_EXPIRE_DATE").value();
    }
    // Filled by position, so the order has to match the fields of TTransferState. The last source
    // and target come from the window, where TransferItemtodifferentMember1Click stores them.
    const TTransferState transfer{m_form->MemberTableID(),
                                  m_form->FLastTransferredSourceMTID,
                                  m_form->FLastTransferredTargetMTID,
                                  m_form->FTargetMTID,
                                  m_form->FTargetName,
                                  m_form->FTargetDivision};
    // The waiver permission is asked again on each opening, so a change in it shows without
    // rebuilding the menu.
    const TCorrectionMenu m =
        CorrectionMenuFor(row, m_form->IsAllowedToEditWaiver(true), hasRow, transfer);
    VoidThisTransaction1->SetVisible(m.Void);
    AdjustChargeAmount1->SetVisible(m.AdjustAmount);
    EditChargeNote1->SetVisible(m.EditNote);
    EditChargeNote1->SetCaption(m.EditNoteCaption);
    RemoveCharge1->SetVisible(m.RemoveCharge);
    ClearDuesServiceFeeDates1->SetVisible(m.ClearDates);
    AdjustPayPeriodDates1->SetVisible(m.AdjustPayPeriod);
    AdjustPaidFromToDates1->SetVisible(m.AdjustPaidDates);
    AdjustPermitFeeDates1->SetVisible(m.AdjustPermitDates);
    TransferItemtodifferentMember1->SetVisible(m.Transfer);
    TransferItemtodifferentMember1->SetCaption(m.TransferCaption);
    TransferItemToLastTransferredMember->SetVisible(m.TransferToLast);
    TransferItemToLastTransferredMember->SetCaption(m.TransferToLastCaption);
}

namespace {

// Identifies the row to the money services by member, dues charge and adjustment code. TableID is
// the dues charge key, or 0 when the row has none; the permit and pay-period handlers replace it
// with the key they need.
TChargeCorrection correctionOf(TDataSet *history)
{
    return {historyInteger(history, "MEMBER_TABLE_ID"),
            historyInteger(history, "DUES_CHARGE_TABLE_ID"),
            historyText(history, "ADJUSTMENT_CODE")};
}

/// The history's dues charge; 0 raises SProblemUpdatingCharge.
int duesChargeOf(TDataSet *history)
{
    const int key = historyInteger(history, "DUES_CHARGE_TABLE_ID");
    if (key == 0)
        throw Exception(SProblemUpdatingCharge);
    return key;
}

} // namespace

void TMemberCorrectionsPage::VoidThisTransaction1Click(TObject *)
{
    TDataSet *history = m_form->memberPage<TMemberPaymentsPage>()->MemberTransSDS;
    // A charge row is refused before the service is called; the charge has its own correction,
    // RemoveCharge1Click.
    if (historyText(history, "ADJUSTMENT_CODE") == codes::SCharge)
        throw Exception(SCannotVoidCharge);
    // The reconciled and voided marks and the date go along as the grid shows them. A null payment
    // total is passed as a zero amount.
    const bool voided = MoneySlot(GetMemberMoneyServices().VoidThisTransaction)(
        correctionOf(history), historyInteger(history, "TRANSACTION_TABLE_ID"),
        historyInteger(history, "PAYMENT_TABLE_ID"), historyText(history, "RECONCILED"),
        historyText(history, "VOIDED"), historyDate(history, "TRANSACTION_DATE"),
        historyMoney(history, "TOTAL_PAYMENT_AMOUNT").value_or(Currency()));
    // False means nothing was voided, so there is neither a reload nor a success message.
    if (!voided)
        return;
    // The reload comes before the message, so the grid already shows the new state while the box
    // is open.
    m_form->memberPage<TMemberPaymentsPage>()->UpdatePaymentDatasets();
    ShowMessage(STransactionVoided);
}

// Checks the row, asks for a new amount and passes both the old and the new one to the service.
// The checks come before the prompt, so the user does not type an amount that is then refused.
void TMemberCorrectionsPage::AdjustChargeAmount1Click(TObject *)
{
    TDataSet *history = m_form->memberPage<TMemberPaymentsPage>()->MemberTransSDS;
    // Called for its exception alone: a row without a dues charge ends here and the key is not
    // used.
    duesChargeOf(history);
    const TChargeCorrection row = correctionOf(history);
    const bool waiver = row.Code == codes::SWaiver;
    if (waiver && !m_form->IsAllowedToEditWaiver(true))
        throw Exception(SWaiverNotModifiable);
    // The result carries both the amount and the charge code it belongs to; that code narrows the
    // search for later charges below.
    const auto amount = PickChargeAmount(historyMoney(history, "DUES_AMOUNT"),
                                         historyMoney(history, "INITIATION_FEE_AMOUNT"),
                                         historyMoney(history, "LATE_FEE_AMOUNT"));
    if (!amount) {
        ShowMessage(SNoAmountFound);
        return;
    }
    // Waivers skip this test. For a charge dated March 1, an unpaid one of the same code dated
    // April 1 gives a count of 1 and the change is refused; one also dated March 1 gives 0 and the
    // change goes on.
    if (!waiver &&
        Genutil::GetGenericSQLCount(
            SValidateCharge,
            {{QStringLiteral("THISDATE"), Variant(historyDate(history, "TRANSACTION_DATE"))},
             {QStringLiteral("THISID"), Variant(row.MemberTableID)},
             {QStringLiteral("THISCHARGE_CODE"), Variant(amount->ChargeCode)}}) > 0)
        throw Exception(SMoreRecentCharge);
    // AmountAsEntered is applied here on the way to the prompt and again on the way back. It
    // therefore has to undo itself, or an amount the user leaves alone would come back as a
    // change.
    Currency entered = AmountAsEntered(amount->Amount, waiver);
    if (!GetMeACurrencyAmount(SDuesOwedCaption, SDuesOwedPrompt, entered))
        return;
    const Currency newAmount = AmountAsEntered(entered, waiver);
    // Both sides are in stored form here, not in the form the user sees, so the comparison also
    // holds for waivers.
    if (newAmount == amount->Amount) {
        ShowMessage(SNoChangeMade);
        return;
    }
    MoneySlot(GetMemberMoneyServices().AdjustChargeAmount)(row, amount->Amount, newAmount);
    m_form->memberPage<TMemberPaymentsPage>()->UpdatePaymentDatasets();
    ShowMessage(SChargeAmountUpdated);
}

void TMemberCorrectionsPage::EditChargeNote1Click(TObject *)
{
    TDataSet *history = m_form->memberPage<TMemberPaymentsPage>()->MemberTransSDS;
    const TChargeCorrection row = correctionOf(history);
    const bool waiver = row.Code == codes::SWaiver;
    // Leaves without a message, unlike AdjustChargeAmount1Click, which raises for the same missing
    // permission.
    if (waiver && !m_form->IsAllowedToEditWaiver(true))
        return;
    // The field is kept because the same object is unlocked and rewritten below, once the database
    // has the new note.
    TField *note = historyField(history, "PAYMENT_NOTE");
    const QString before = note->AsString();
    QString text = before;
    if (!GetMeAFrikkenLongString(waiver ? SWaiverNoteCaption : SChargeNoteCaption,
                                 waiver ? SWaiverNotePrompt : SChargeNotePrompt, text, false, false,
                                 false) ||
        text == before)
        return;
    // The database is written first. If this raises, the row in the grid is left untouched and
    // goes on showing the old note.
    MoneySlot(GetMemberMoneyServices().WriteChargeNote)(row, before, text);
    // The history row shows the note at once; its tables are all ignored, so the post stays
    // local.
    auto *rows = static_cast<TzbvCustomSQLDataset *>(history);
    // Both locks are remembered before they are lifted, and the scope guard puts them back on
    // every way out, including an exception from Edit or Post. Otherwise the history would stay
    // editable.
    const bool readOnly = rows->ReadOnly();
    const bool fieldReadOnly = note->ReadOnly();
    const auto restore = qScopeGuard([&] {
        note->SetReadOnly(fieldReadOnly);
        rows->SetReadOnly(readOnly);
    });
    rows->SetReadOnly(false);
    note->SetReadOnly(false);
    // Posting the one field replaces the full reload the other corrections do.
    history->Edit();
    note->SetAsString(text);
    history->Post();
}

void TMemberCorrectionsPage::RemoveCharge1Click(TObject *)
{
    TDataSet *history = m_form->memberPage<TMemberPaymentsPage>()->MemberTransSDS;
    // Checked before the question, so the user is not asked to confirm the removal of a charge
    // that does not exist.
    duesChargeOf(history);
    if (MessageDlg(SRemoveChargeQuestion, mtConfirmation, mbYesNo) != mrYes)
        return;
    MoneySlot(GetMemberMoneyServices().DeleteThisCharge)(correctionOf(history));
    m_form->memberPage<TMemberPaymentsPage>()->UpdatePaymentDatasets();
    ShowMessage(SChargeDeleted);
}

void TMemberCorrectionsPage::ClearDuesServiceFeeDates1Click(TObject *)
{
    TDataSet *history = m_form->memberPage<TMemberPaymentsPage>()->MemberTransSDS;
    duesChargeOf(history);
    if (MessageDlg(SClearDatesQuestion, mtConfirmation, mbOKCancel) != mrOk)
        return;
    // Two empty optionals stand for "no date": both the from-date and the thru-date are cleared in
    // one call.
    MoneySlot(GetMemberMoneyServices().SetChargePaidDates)(correctionOf(history), std::nullopt,
                                                           std::nullopt);
    m_form->memberPage<TMemberPaymentsPage>()->UpdatePaymentDatasets();
}

// Changes the from and thru dates of either a dues charge or a permit charge. The branches differ
// in where the charge key and the proposed dates come from; prompt, write and reload are shared.
void TMemberCorrectionsPage::AdjustPaidFromToDates1Click(TObject *Sender)
{
    TDataSet *history = m_form->memberPage<TMemberPaymentsPage>()->MemberTransSDS;
    TChargeCorrection row = correctionOf(history);
    TDateTime from, to;
    if (Sender == AdjustPermitFeeDates1) {
        // The history row gives the payment but not the key of its permit charge, so the key is
        // looked up through the payment.
        TQuery permit;
        permit.SetDatabaseName(Genutil::MainDatabaseName);
        permit.SQL().SetText(SPermitCharge);
        permit.ParamByName(QStringLiteral("PTID"))
            .SetAsInteger(historyInteger(history, "PAYMENT_TABLE_ID"));
        permit.Open();
        // No row and a null key both end as 0, which raises below. This overwrites the dues charge
        // key that correctionOf put in TableID; without it the dates would go to the wrong charge.
        row.TableID =
            permit.IsEmpty() || permit.Fields()[0]->IsNull() ? 0 : permit.Fields()[0]->AsInteger();
        if (row.TableID == 0)
            throw Exception(SProblemUpdatingCharge);
        from = permit.Fields()[1]->IsNull() ? TDateTime(NoPermitFromDate)
                                            : permit.Fields()[1]->AsDateTime();
        // The thru-date comes from the history row, while the from-date comes from the charge just
        // read.
        to = historyDate(history, "PERMIT_EXPIRE_DATE");
    } else {
        duesChargeOf(history);
        from = historyDate(history, "DUES_PAID_FROM_DATE");
        to = historyDate(history, "DUES_PAID_THRU_DATE");
    }
    if (!askDateRange(SNewDatesPrompt, from, to))
        return;
    MoneySlot(GetMemberMoneyServices().SetChargePaidDates)(row, from, to);
    m_form->memberPage<TMemberPaymentsPage>()->UpdatePaymentDatasets();
    ShowMessage(SDatesUpdated);
}

void TMemberCorrectionsPage::AdjustPayPeriodDates1Click(TObject *)
{
    TDataSet *history = m_form->memberPage<TMemberPaymentsPage>()->MemberTransSDS;
    TChargeCorrection row = correctionOf(history);
    // For this service TableID carries the payment key, not a charge key, since the pay period is
    // looked up by payment.
    row.TableID = historyInteger(history, "PAYMENT_TABLE_ID");
    TDateTime begin = historyDate(history, "DCKO_PAY_PERIOD_START");
    TDateTime end = historyDate(history, "DCKO_PAY_PERIOD_END");
    if (!askDateRange(SNewPayPeriodPrompt, begin, end))
        return;
    MoneySlot(GetMemberMoneyServices().SetPayPeriod)(row, begin, end);
    m_form->memberPage<TMemberPaymentsPage>()->UpdatePaymentDatasets();
    ShowMessage(SPayPeriodUpdated);
}

// Moves the row to another member: find the target, ask, remember the pair, call the service that
// fits the row's code, reload.
void TMemberCorrectionsPage::TransferItemtodifferentMember1Click(TObject *Sender)
{
    TDataSet *history = m_form->memberPage<TMemberPaymentsPage>()->MemberTransSDS;
    if (!history->Active() || history->IsEmpty())
        return;
    // The picker runs only for the "different member" item. For the "last transferred" item the
    // test stops at the first half and the target fields of the window are used as they are.
    if (Sender != TransferItemToLastTransferredMember &&
        !m_form->memberPage<TMemberNotesPage>()->pickTransferTarget())
        return;
    // 0 means no target is held, which can happen for the item that skips the picker.
    if (m_form->FTargetMTID == 0)
        return;
    const TChargeCorrection row = correctionOf(history);
    const QString division = historyText(history, "MEMBER_DIVISION_CODE");
    if (MessageDlg(TransferQuestion(
                       row.Code, historyMoney(history, "TOTAL_PAYMENT_AMOUNT").value_or(Currency()),
                       m_form->GetFullName(), division, m_form->FTargetName,
                       m_form->FTargetDivision),
                   mtConfirmation, mbYesNo) != mrYes)
        return;
    // Source and target are remembered for the next popup, where they decide on the "last
    // transferred" item. The source is the member of the row, as read from the history.
    m_form->FLastTransferredSourceMTID = row.MemberTableID;
    m_form->FLastTransferredTargetMTID = m_form->FTargetMTID;
    const MemberMoneyServices &money = GetMemberMoneyServices();
    // A payment moves by its transaction key, a charge or waiver by the correction record, so the
    // two need different services.
    if (row.Code == codes::SPayment)
        MoneySlot(money.TransferTransaction)(historyInteger(history, "TRANSACTION_TABLE_ID"),
                                             row.MemberTableID, m_form->FTargetMTID, division,
                                             m_form->FTargetDivision);
    else if (row.Code == codes::SCharge || row.Code == codes::SWaiver)
        MoneySlot(money.TransferCharge)(row, m_form->FTargetMTID, m_form->FTargetDivision);
    m_form->memberPage<TMemberPaymentsPage>()->UpdatePaymentDatasets();
    ShowMessage(STransferComplete);
}
