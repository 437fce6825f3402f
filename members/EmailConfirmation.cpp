/*
 * Asks for a member's e-mail address and closes with OK only if the text contains an at sign or
 * the opt-out box is checked. Both controls are bound to the data source given to
 * SetMemberDataSource, so the entries go to that record and are not returned by the dialog. The OK
 * button's automatic closing is turned off, leaving the decision to OKBitBtnClick.
 */
#include "members/EmailConfirmation.h"

#include "platform/core/Exception.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

TEmailConfirmationDlg::TEmailConfirmationDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("EmailConfirmationDlg"));
    SetCaption(emailconfirmation_messages::SCaption);
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(460);
    SetClientHeight(170);
    InstructionLabel = new TLabel(this);
    InstructionLabel->setObjectName(QStringLiteral("InstructionLabel"));
    InstructionLabel->SetCaption(emailconfirmation_messages::SInstruction);
    InstructionLabel->SetBounds(16, 12, 430, 20);
    EmailLabel = new TLabel(this);
    EmailLabel->setObjectName(QStringLiteral("EmailLabel"));
    EmailLabel->SetCaption(QStringLiteral("E-Mail Address"));
    EmailLabel->SetBounds(16, 47, 110, 20);
    EmailEdit = new TDBEdit(this);
    EmailEdit->setObjectName(QStringLiteral("EmailEdit"));
    EmailEdit->SetDataField(QStringLiteral("HOME_E_MAIL"));
    EmailEdit->SetBounds(130, 44, 310, 23);
    OptOutCheckBox = new TDBCheckBox(this);
    OptOutCheckBox->setObjectName(QStringLiteral("OptOutCheckBox"));
    OptOutCheckBox->SetCaption(QStringLiteral("Email Opt-Out"));
    OptOutCheckBox->SetDataField(QStringLiteral("NO_MAIL"));
    OptOutCheckBox->SetBounds(130, 76, 200, 20);
    OKBitBtn = new TBitBtn(this);
    OKBitBtn->setObjectName(QStringLiteral("OKBitBtn"));
    OKBitBtn->SetKind(bkOK);
    // Must follow SetKind, which gives the button an OK result that would close the dialog without
    // the check.
    OKBitBtn->SetModalResult(mrNone);
    OKBitBtn->SetBounds(260, 126, 85, 27);
    OKBitBtn->OnClick = [this](TObject *Sender) { OKBitBtnClick(Sender); };
    CancelBitBtn = new TBitBtn(this);
    CancelBitBtn->setObjectName(QStringLiteral("CancelBitBtn"));
    CancelBitBtn->SetKind(bkCancel);
    CancelBitBtn->SetBounds(355, 126, 85, 27);
}

// Call this before showing the dialog; the source's data set needs the fields HOME_E_MAIL and
// NO_MAIL.
void TEmailConfirmationDlg::SetMemberDataSource(TDataSource *Source)
{
    EmailEdit->SetDataSource(Source);
    OptOutCheckBox->SetDataSource(Source);
}

void TEmailConfirmationDlg::OKBitBtnClick(TObject *)
{
    SetModalResult(mrNone);
    // Leaving the edit writes it to the record, as the focus passing through Cancel does.
    EmailEdit->DataLink().UpdateRecord();
    // "abc" is refused with the box clear and accepted with it checked. The exception leaves the
    // modal result at mrNone, so the dialog stays open.
    if (!EmailEdit->Text().contains(QLatin1Char('@')) && !OptOutCheckBox->Checked())
        throw Exception(emailconfirmation_messages::SInvalid);
    SetModalResult(mrOk);
}
