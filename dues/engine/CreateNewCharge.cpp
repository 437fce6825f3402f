/*
 * Shows the charge dialog modally and turns what the user entered into database records through
 * the shared data module. A routine builds the dialog, adapts it, and writes only after ShowModal
 * answers mrOk, so cancelling leaves the database untouched. The debit path writes one unapplied
 * charge; the waiver path writes a member transaction and then an applied charge that points at
 * it.
 */
#include "dues/engine/CreateNewCharge.h"

#include "data/zbvDatabase.h"
#include "dues/data/Data.h"
#include "dues/engine/AdjustmentRules.h"
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/sql/TransactionScope.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <memory>

using namespace dues;
using namespace dues::adjust_messages;

// Because this is a QPointer, it falls back to null by itself when the routine's unique_ptr
// deletes the dialog.
QPointer<TCreateNewChargeDlg> CreateNewChargeDlg;

TCreateNewChargeDlg::TCreateNewChargeDlg(QWidget *AOwner) : TCustKrqCreateNewChargeDlg(AOwner)
{
    setObjectName(QStringLiteral("CreateNewChargeDlg"));
    SetCaption(SCreateNewChargeDlgCaption);
}

namespace {

TDataForm &adjustModule()
{
    TDataForm *module = CentralDataForm();
    if (!module)
        throw Exception(QStringLiteral("The data module is not open."));
    return *module;
}

/// The dialog of one routine, freed when the routine ends however it ends.
std::unique_ptr<TCreateNewChargeDlg> newChargeDialog()
{
    std::unique_ptr<TCreateNewChargeDlg> dialog(TForm::Create<TCreateNewChargeDlg>(nullptr));
    CreateNewChargeDlg = dialog.get();
    dialog->ChargeDateEdit->SetDate(Date());
    return dialog;
}

// A blank picker gives a default TDateTime, so an optional date left empty does not reach the
// charge as a real day.
TDateTime pickerDate(TDateTimePicker *picker)
{
    return picker->IsBlank() ? TDateTime() : picker->Date();
}

} // namespace

bool MakeMeANewDebitCharge(int mtid, const QString &MemberDivision)
{
    TDataForm &module = adjustModule();
    auto dialog = newChargeDialog();
    // Reopening the list replaces the offered codes and clears the selection, so this has to come
    // before the dialog is shown.
    if (RoleLimitedToCode11(module.DatabaseYvq->GetCurrentRole()))
        dialog->OpenChargeList(SCode11Filter);
    dialog->HintLabel->SetCaption(SDebitHint);
    if (dialog->ShowModal() != mrOk)
        return false;
    const TDateTime paidTo = pickerDate(dialog->PaidToDTP);
    // The sign is flipped on the way out: 25.00 typed is stored as -25.00, and -25.00 typed
    // becomes a credit of 25.00.
    module.MakeMeACharge(mtid, dialog->ChargeCode(), -dialog->TypedAmount(), paidTo,
                         pickerDate(dialog->ChargeDateEdit), 0, 0, 1, MemberDivision, paidTo,
                         pickerDate(dialog->PaidFromDTP), QStringLiteral("F"),
                         dialog->ChargeNoteEdit->Text(),
                         dialog->AdjustmentCB->Checked() ? AdjustmentAppliedFlag : 0);
    return true;
}

bool MakeMeAWaiver(int mtid, const QString &MemberDivision)
{
    TDataForm &module = adjustModule();
    auto dialog = newChargeDialog();
    dialog->FIsWaiver = true;
    dialog->HintLabel->SetCaption(SWaiverHint);
    dialog->SetCaption(SWaiverCaption);
    dialog->SelectChargeCode(SDuesChargeCode);
    // The code is fixed because the charge below is written with SDuesChargeCode whatever the
    // combo shows.
    dialog->ChargeLookupCombo->SetEnabled(false);
    if (dialog->ShowModal() != mrOk)
        return false;
    const TDateTime chargeDate = pickerDate(dialog->ChargeDateEdit);
    const QString note = dialog->ChargeNoteEdit->Text();
    // The waiver's transaction is nothing without its charge: both are written or neither.
    SavepointScope unit(*module.DatabaseYvq->GetUpdateDataBase());
    // The transaction goes first because the charge needs its number as a link.
    const int transaction = module.MakeMeAMemberTransactionRecord(
        WaiverBatchTableID, mtid, QStringLiteral("F"), module.CurrentUserID(), QString(), note,
        SWaiverAdjustmentCode, MemberDivision, QString(), chargeDate, chargeDate,
        QStringLiteral("0"));
    module.MakeMeACharge(mtid, SDuesChargeCode, dialog->TypedAmount(), TDateTime(), chargeDate, 0,
                         transaction, 1, MemberDivision, pickerDate(dialog->PaidToDTP),
                         pickerDate(dialog->PaidFromDTP), QStringLiteral("T"), note, WaiverFlag);
    unit.commit();
    return true;
}
