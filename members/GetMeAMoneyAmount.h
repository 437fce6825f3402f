#pragma once

// Asking for an amount of money.

#include "controls/ScaledLibraryForm.h"
#include "platform/core/Decimal.h"

class TBitBtn;
class TLabel;
class TMaskEdit;

namespace getmeamoneyamount_messages {
inline const QString SCaption = QStringLiteral("Enter Amount");
inline const QString SDefaultPrompt = QStringLiteral("Enter Currency Amount");
inline const QString SInvalidAmount = QStringLiteral("Invalid amount");
inline const QString SAmountPicture = QStringLiteral("[-][*#][{[.##],[.#],[.]}]");
} // namespace getmeamoneyamount_messages

class TGetMeACurrencyAmountDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TGetMeACurrencyAmountDlg(QWidget *AOwner = nullptr);

    /// The amount on OK.
    Currency MyCurrency;
    /// Reads the amount ("$" removed); "Invalid amount" keeps the dialog open.
    void OKBitBtnClick(TObject *Sender);

    TLabel *PromptLabel;
    TMaskEdit *AmountEdit;
    TLabel *NoteLabel;
    TBitBtn *OKBitBtn;
    TBitBtn *CancelBitBtn;
};

/// Asks for an amount, starting from Amount. True on OK with Amount set; false leaves it.
/// An empty caption or prompt keeps the dialog's own.
bool GetMeACurrencyAmount(const QString &Caption, const QString &Prompt, Currency &Amount);
