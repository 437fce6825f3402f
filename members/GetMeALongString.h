#pragma once

// Asking for a line of text.

#include "controls/ScaledLibraryForm.h"

class TButton;
class TEdit;
class TLabel;

namespace getmealongstring_messages {
inline const QString SRequired = QStringLiteral("Please entered required information");
} // namespace getmealongstring_messages

class TGetMeALongStringDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TGetMeALongStringDlg(QWidget *AOwner = nullptr);

    bool ForceInputString = false;
    /// With ForceInputString an empty edit keeps the dialog open.
    void OKButtonClick(TObject *Sender);

    TLabel *PromptLabel;
    TEdit *Edit1;
    TButton *OKButton;
    TButton *CancelButton;
};

/// Asks for a text starting from Text: "*" for each character with IsPassword, capitals with
/// ForceUppercase, an answer required with ForceInput. True on OK with Text set; false leaves
/// it unchanged.
bool GetMeAFrikkenLongString(const QString &Caption, const QString &Prompt, QString &Text,
                             bool IsPassword, bool ForceUppercase, bool ForceInput);
