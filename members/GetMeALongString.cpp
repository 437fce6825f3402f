/*
 * Asks for one line of text in a modal dialog. GetMeAFrikkenLongString creates the form, applies
 * caption, prompt and edit options, and copies the text back after OK. The OK handler can hold the
 * dialog open when an answer is required.
 */
#include "members/GetMeALongString.h"

#include "platform/core/Exception.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

TGetMeALongStringDlg::TGetMeALongStringDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("GetMeALongStringDlg"));
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(560);
    SetClientHeight(130);
    PromptLabel = new TLabel(this);
    PromptLabel->setObjectName(QStringLiteral("PromptLabel"));
    PromptLabel->SetBounds(16, 12, 530, 20);
    Edit1 = new TEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->SetBounds(16, 40, 530, 23);
    OKButton = new TButton(this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->SetCaption(QStringLiteral("OK"));
    OKButton->SetDefault(true);
    // Closes the dialog without help from the handler, which steps in just to refuse an empty
    // answer.
    OKButton->SetModalResult(mrOk);
    OKButton->SetBounds(370, 88, 85, 27);
    OKButton->OnClick = [this](TObject *Sender) { OKButtonClick(Sender); };
    CancelButton = new TButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->SetCaption(QStringLiteral("Cancel"));
    CancelButton->SetCancel(true);
    CancelButton->SetModalResult(mrCancel);
    CancelButton->SetBounds(461, 88, 85, 27);
    SetActiveControl(Edit1);
}

void TGetMeALongStringDlg::OKButtonClick(TObject *)
{
    // The text is not trimmed, so a single space counts as an answer.
    if (ForceInputString && Edit1->Text().isEmpty()) {
        // Must come before the throw: the exception leaves the handler, and the button's mrOk
        // would otherwise still stand.
        SetModalResult(mrNone);
        Edit1->setFocus();
        throw Exception(getmealongstring_messages::SRequired);
    }
}

bool GetMeAFrikkenLongString(const QString &Caption, const QString &Prompt, QString &Text,
                             bool IsPassword, bool ForceUppercase, bool ForceInput)
{
    auto *dialog = TForm::Create<TGetMeALongStringDlg>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->SetCaption(Caption);
    dialog->PromptLabel->SetCaption(Prompt);
    dialog->ForceInputString = ForceInput;
    if (ForceUppercase)
        dialog->Edit1->SetCharCase(ecUpperCase);
    if (IsPassword)
        dialog->Edit1->SetPasswordChar(QStringLiteral("*"));
    dialog->Edit1->SetText(Text);
    // The guard is tested after the modal loop and before the dialog is read again, since the form
    // may have been destroyed meanwhile. In that case even mrOk counts as a cancel.
    if (dialog->ShowModal() != mrOk || !guard)
        return false;
    Text = dialog->Edit1->Text();
    return true;
}
