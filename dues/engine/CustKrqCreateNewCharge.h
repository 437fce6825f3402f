#pragma once

// The adjustment charge dialog shared by the debit or credit charge, the dues waiver and the
// year-end check-off adjustment: a charge, an amount, a note, the charge date, the paid-from and
// paid-to dates and the year-end mark, checked in a fixed order when OK is pressed.

#include "platform/core/Decimal.h"
#include "platform/ui/Forms.h"

#include <QStringList>

class TBitBtn;
class TCheckBox;
class TComboBox;
class TDataSource;
class TDateTimePicker;
class TEdit;
class TLabel;
class TQuery;

namespace dues {
struct TChargeEntry;
}

class TCustKrqCreateNewChargeDlg : public TForm
{
    Q_OBJECT

public:
    explicit TCustKrqCreateNewChargeDlg(QWidget *AOwner = nullptr);

    bool FIsWaiver = false;

    TQuery *ChargeCodeLookupBDS;
    TDataSource *ChargeCodeLookupDS;
    TLabel *ChargeLabel;
    /// Shows each active charge type as "description (code)".
    TComboBox *ChargeLookupCombo;
    TLabel *AmountLabel;
    TEdit *ChargeAmountEdit;
    TLabel *NoteCaptionLabel;
    TEdit *ChargeNoteEdit;
    TLabel *ChargeDateLabel;
    TDateTimePicker *ChargeDateEdit;
    TLabel *PaidFromLabel;
    TDateTimePicker *PaidFromDTP;
    TLabel *PaidToLabel;
    TDateTimePicker *PaidToDTP;
    TCheckBox *AdjustmentCB;
    TLabel *HintLabel;
    TBitBtn *bbOK;
    TBitBtn *bbCancel;

    /// Opens the charge list (with `Filter` when not empty) and shows it in the look-up.
    void OpenChargeList(const QString &Filter = QString());
    /// The codes the look-up offers, in their order.
    QStringList ChargeCodes() const;
    /// The code of the chosen charge; empty when none.
    QString ChargeCode() const;
    /// Chooses the charge of `Code` (none when it is not offered).
    void SelectChargeCode(const QString &Code);
    /// The typed amount; 0 for an empty or unreadable amount.
    Decimal TypedAmount() const;

    /// The OK checks: the first failure focuses its control, keeps the dialog open and raises
    /// its message.
    virtual void bbOKClick(TObject *Sender);

protected:
    void FormCreate() override;

private:
    dues::TChargeEntry entry() const;
    QStringList m_codes;
};
