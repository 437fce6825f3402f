#pragma once

// The corrections of the payment history: the history grid's popup menu of voids, charge
// adjustments, date corrections and transfers to another member.

#include "members/Member.h"

/// The payment history's menu of corrections. A page of the member window: it holds the page's
/// controls, datasets and handlers; the window (its parent) builds the controls and keeps the
/// record.
class TMemberCorrectionsPage : public QObject
{
    Q_OBJECT

public:
    explicit TMemberCorrectionsPage(TMemberForm *Form);

    void TransactionGridPopupMenuPopup(TObject *Sender);
    void VoidThisTransaction1Click(TObject *Sender);
    void AdjustChargeAmount1Click(TObject *Sender);
    void EditChargeNote1Click(TObject *Sender);
    void RemoveCharge1Click(TObject *Sender);
    void ClearDuesServiceFeeDates1Click(TObject *Sender);
    /// Also for AdjustPermitFeeDates1.
    void AdjustPaidFromToDates1Click(TObject *Sender);
    void AdjustPayPeriodDates1Click(TObject *Sender);
    /// Also for TransferItemToLastTransferredMember.
    void TransferItemtodifferentMember1Click(TObject *Sender);
    void buildCorrectionMenu();

    TPopupMenu *TransactionGridPopupMenu = nullptr;
    TMenuItem *VoidThisTransaction1 = nullptr, *AdjustChargeAmount1 = nullptr,
              *EditChargeNote1 = nullptr, *RemoveCharge1 = nullptr,
              *ClearDuesServiceFeeDates1 = nullptr, *AdjustPayPeriodDates1 = nullptr,
              *AdjustPaidFromToDates1 = nullptr, *AdjustPermitFeeDates1 = nullptr,
              *TransferItemtodifferentMember1 = nullptr,
              *TransferItemToLastTransferredMember = nullptr;

private:
    TMemberForm *const m_form;
};
