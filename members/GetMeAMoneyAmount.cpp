/*
 * Asks for an amount of money in a modal dialog. GetMeACurrencyAmount puts the starting amount in
 * the edit as text, the OK handler parses that text into MyCurrency, and the function copies
 * MyCurrency out once the dialog has closed with mrOk. Text that does not parse keeps the dialog
 * open.
 */
#include "members/GetMeAMoneyAmount.h"

#include "members/core/NewMemberRules.h"
#include "platform/core/Exception.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/Mask.h"
#include "platform/ui/StdCtrls.h"

TGetMeACurrencyAmountDlg::TGetMeACurrencyAmountDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("GetMeACurrencyAmountDlg"));
    SetCaption(getmeamoneyamount_messages::SCaption);
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(320);
    SetClientHeight(150);
    PromptLabel = new TLabel(this);
    PromptLabel->setObjectName(QStringLiteral("PromptLabel"));
    PromptLabel->SetCaption(getmeamoneyamount_messages::SDefaultPrompt);
    PromptLabel->SetBounds(16, 16, 290, 20);
    AmountEdit = new TMaskEdit(this);
    AmountEdit->setObjectName(QStringLiteral("AmountEdit"));
    AmountEdit->SetPictureMask(getmeamoneyamount_messages::SAmountPicture);
    AmountEdit->SetBounds(16, 42, 150, 23);
    NoteLabel = new TLabel(this);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    NoteLabel->SetBounds(16, 72, 290, 20);
    NoteLabel->Hide();
    OKBitBtn = new TBitBtn(this);
    OKBitBtn->setObjectName(QStringLiteral("OKBitBtn"));
    OKBitBtn->SetKind(bkOK);
    OKBitBtn->SetDefault(true);
    // Comes after SetKind to replace the result an OK button normally brings, so that closing is
    // left to OKBitBtnClick.
    OKBitBtn->SetModalResult(mrNone);
    OKBitBtn->SetBounds(120, 108, 85, 27);
    OKBitBtn->OnClick = [this](TObject *Sender) { OKBitBtnClick(Sender); };
    CancelBitBtn = new TBitBtn(this);
    CancelBitBtn->setObjectName(QStringLiteral("CancelBitBtn"));
    CancelBitBtn->SetKind(bkCancel);
    CancelBitBtn->SetBounds(215, 108, 85, 27);
    SetActiveControl(AmountEdit);
}

void TGetMeACurrencyAmountDlg::OKBitBtnClick(TObject *)
{
    SetModalResult(mrNone);
    // Parsed into a local, so a failed attempt leaves MyCurrency as it was.
    Currency amount;
    if (!newmember::ParseCurrencyAmount(AmountEdit->Text(), amount)) {
        AmountEdit->setFocus();
        throw Exception(getmeamoneyamount_messages::SInvalidAmount);
    }
    MyCurrency = amount;
    // Reached after a successful parse; this is what closes the dialog.
    SetModalResult(mrOk);
}

bool GetMeACurrencyAmount(const QString &Caption, const QString &Prompt, Currency &Amount)
{
    auto *dialog = TForm::Create<TGetMeACurrencyAmountDlg>(nullptr);
    const th::FormGuard guard(dialog);
    if (!Caption.isEmpty())
        dialog->SetCaption(Caption);
    if (!Prompt.isEmpty())
        dialog->PromptLabel->SetCaption(Prompt);
    // The edit starts with two decimals. OK without typing returns what this text parses to, not
    // the Amount passed in.
    dialog->AmountEdit->SetText(Amount.toString(2));
    // Reads MyCurrency after both tests pass: the form may be gone when the modal loop ends, and
    // the guard tells.
    if (dialog->ShowModal() != mrOk || !guard)
        return false;
    Amount = dialog->MyCurrency;
    return true;
}
