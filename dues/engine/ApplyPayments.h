#pragma once

// The "Apply Payments" window: the selection (a batch, a member chosen in the member search,
// a period, or all), the rule boxes, the charge-code look-up, and OK, which runs the payment
// applier (dues/engine/PaymentApplier.h) on the update connection.

#include "dues/engine/PaymentApplier.h"
#include "framework/zbvScaledForm.h"

class TBitBtn;
class TCheckBox;
class TComboBox;
class TDataSet;
class TEdit;
class TRadioGroup;
class TzbvDBLookupDlg;

namespace apply_payments_messages {
inline const QString SCaption = QStringLiteral("Apply Payments");
inline const QString SChooseMember = QStringLiteral("Choose Member");
/// "Transactions from <n> member(s) may be affected.  Continue?"
QString ConfirmCount(int count);
/// The summary after a run.
QString Summary(const dues::ApplyPaymentsCounters &c);
} // namespace apply_payments_messages

/// The base layer: widgets and the run. A caller without a window sets the selection,
/// TargetBatchID and BatchPeriod and calls BitBtn1Click(nullptr).
class TCustomApplyPaymentsForm : public TScaledForm
{
    Q_OBJECT

public:
    explicit TCustomApplyPaymentsForm(QWidget *AOwner = nullptr);

    /// With a sender: period and batch from the form, a question first and a summary after;
    /// without one: the caller's values, nothing asked or shown. Errors propagate.
    void BitBtn1Click(TObject *Sender);
    /// The run's rules as the boxes and the charge-code look-up say.
    virtual dues::ApplyPaymentsRules RulesFromBoxes() const;
    /// Opens the member search ("Choose Member"); a chosen member selects "One Member".
    void MemberLookupBtnClick(TObject *Sender);
    /// Stores the member the search chose (its key in MemberTableID) and shows the name.
    void MemberChosen(TDataSet *Result);
    /// Fills the charge-code look-up from the code-table module's charge codes.
    void OpenChargeLookup();
    /// The code chosen in the charge-code look-up; empty for none.
    QString ChargeCode() const;

    QString TargetBatchID;
    TDateTime BatchPeriod;
    TDateTime ChargePeriod;
    int MemberTableID = 0;
    bool AllowZeroCharges = false;

    TRadioGroup *PaymentSelection;
    TComboBox *BatchLookup;
    /// Shows the chosen member's name; the key is in MemberTableID.
    TEdit *MemberEdit;
    TBitBtn *MemberLookupBtn;
    TzbvDBLookupDlg *MemberLookupDlg;
    /// Hidden in this edition: the charge code the run is kept to.
    TComboBox *ChargeLookup;
    TEdit *ApplyPeriodSpin;
    TCheckBox *cbSubtractNegativeCredits;
    TCheckBox *cbAddPositiveCredits;
    TCheckBox *cbNoCredit;
    TCheckBox *cbOverPaymentOK;
    TCheckBox *cbInsufficientPaymentOK;
    TCheckBox *cbMisMatchedPeriodsOK;
    TCheckBox *cbPayNegativeCharges;
    TCheckBox *cbFirstApplicableChargeOnly;
    TCheckBox *cbMatchRestricted;
    TCheckBox *cbPayPartialCharges;
    TBitBtn *BitBtn1;
    TBitBtn *BitBtn2;

protected:
    void FormCreate() override;
    void FormShow() override;
    /// The run object of this layer (the edition's in TKrqApplyPaymentsForm).
    virtual std::unique_ptr<dues::CustomPaymentApplier> MakeApplier(dues::ApplyPaymentsRules rules);
    void creditBoxClicked(TCheckBox *box);
    void enableOK();

private:
    std::vector<int> m_batchKeys;
    std::vector<QDate> m_batchPeriods;
    bool m_inCreditClick = false;
};

/// The edition's layer: credit balances not used by default.
class TKrqApplyPaymentsForm : public TCustomApplyPaymentsForm
{
    Q_OBJECT

public:
    explicit TKrqApplyPaymentsForm(QWidget *AOwner = nullptr);

protected:
    void FormCreate() override;
    std::unique_ptr<dues::CustomPaymentApplier>
    MakeApplier(dues::ApplyPaymentsRules rules) override;
};

class TApplyPaymentsForm : public TKrqApplyPaymentsForm
{
    Q_OBJECT

public:
    using TKrqApplyPaymentsForm::TKrqApplyPaymentsForm;
};

/// Registers "TApplyPaymentsForm" for the main window's menu.
void InstallApplyPaymentsForm();
