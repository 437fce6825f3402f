/*
 * Builds a small modal text prompt in code and runs it for a caller that wants one string back.
 * GetMeAFrikkenString creates the dialog, sets up the edit, shows it and copies the text out only
 * after OK. Button1Click can refuse an empty entry before the dialog closes. The global pointer is
 * set only while a call runs, so a nested call would replace it and leave it null.
 */
#include "controls/GetMeAStringDlg.h"

#include "platform/core/Exception.h"
#include "platform/core/ScopeGuards.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/Mask.h"

TGetMeAStringDlg *GetMeAStringDlg = nullptr;

TGetMeAStringDlg::TGetMeAStringDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("GetMeAStringDlg"));
    SetCaption(QStringLiteral("MyCaption"));
    SetBorderStyle(bsDialog);
    SetBorderIcons({});
    SetPosition(poMainFormCenter);
    SetClientWidth(456);
    SetClientHeight(220);

    QFont large(QStringLiteral("Segoe UI"));
    large.setPointSize(12); // 16 pixels at 96 DPI
    PromptLabel = new TLabel(this);
    PromptLabel->setObjectName(QStringLiteral("PromptLabel"));
    PromptLabel->SetAutoSize(false);
    PromptLabel->SetWordWrap(true);
    QFont bold = large;
    bold.setBold(true);
    PromptLabel->setFont(bold);
    PromptLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PromptLabel->SetBounds(65, 28, 333, 65);

    Edit1 = new TMaskEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFont(large);
    Edit1->SetBounds(64, 111, 350, 29);

    Button1 = new TButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->SetCaption(QStringLiteral("OK"));
    Button1->SetDefault(true);
    Button1->SetModalResult(mrOk);
    Button1->SetBounds(226, 167, 87, 29);
    Button1->OnClick = [this](TObject *Sender) { Button1Click(Sender); };
    Button2 = new TButton(this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->SetCaption(QStringLiteral("Cancel"));
    Button2->SetCancel(true);
    Button2->SetModalResult(mrCancel);
    Button2->SetBounds(328, 167, 86, 29);
    SetActiveControl(Edit1);
}

void TGetMeAStringDlg::Button1Click(TObject *)
{
    // Only a text of length zero is refused; a single space counts as an entry.
    if (ForceInputString && Edit1->Text().isEmpty()) {
        Edit1->SetFocus();
        // Button1 carries mrOk, so the result is cleared here to keep the refused click from
        // closing the dialog.
        SetModalResult(mrNone);
        throw Exception(QStringLiteral("Please entered required information"));
    }
}

bool GetMeAFrikkenString(const QString &InputCaption, const QString &prompt, QString &MyStringVar,
                         bool ForceInput, bool ForceUppercase, bool IsPassword,
                         const QString &APictureMask)
{
    auto *dialog = TForm::Create<TGetMeAStringDlg>(nullptr);
    const th::FormGuard guard(dialog);
    GetMeAStringDlg = dialog;
    // Declared after the guard and so destroyed before it: the global is already null when the
    // guard ends, also when an exception leaves the function.
    const th::ScopeGuard forget([] { GetMeAStringDlg = nullptr; });
    bool result = false;
    dialog->SetCaption(InputCaption);
    if (ForceUppercase)
        dialog->Edit1->SetCharCase(ecUpperCase);
    if (!APictureMask.isEmpty())
        dialog->Edit1->SetPictureMask(APictureMask);
    dialog->ForceInputString = ForceInput;
    dialog->PromptLabel->SetCaption(prompt);
    if (IsPassword)
        dialog->Edit1->SetPasswordChar(QStringLiteral("*"));
    // The starting text goes in last, when the letter case, mask and password character are
    // already in effect.
    dialog->Edit1->SetText(MyStringVar);
    if (dialog->ShowModal() == mrOk && guard) {
        MyStringVar = dialog->Edit1->Text();
        result = true;
    }
    return result;
}
