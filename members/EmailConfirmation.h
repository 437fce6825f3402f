#pragma once

// Confirming the member's e-mail address, or the member's choice not to get e-mail.

#include "controls/ScaledLibraryForm.h"

class TBitBtn;
class TDataSource;
class TDBCheckBox;
class TDBEdit;
class TLabel;

namespace emailconfirmation_messages {
inline const QString SCaption = QStringLiteral("Email Confirmation");
inline const QString SInstruction =
    QStringLiteral("Please enter a valid email address or select the \"Opt-Out\" option");
inline const QString SInvalid =
    QStringLiteral("You must enter a valid email address or select the Opt-Out option");
} // namespace emailconfirmation_messages

class TEmailConfirmationDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TEmailConfirmationDlg(QWidget *AOwner = nullptr);

    /// Binds the address and the opt-out to the member form's record.
    void SetMemberDataSource(TDataSource *Source);
    /// Writes the edit; an address with "@" or the opt-out passes, anything else is refused.
    void OKBitBtnClick(TObject *Sender);

    TLabel *InstructionLabel;
    TLabel *EmailLabel;
    TDBEdit *EmailEdit;
    TDBCheckBox *OptOutCheckBox;
    TBitBtn *OKBitBtn;
    TBitBtn *CancelBitBtn;
};
