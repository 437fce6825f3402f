#pragma once

#include "controls/ScaledLibraryForm.h"

class TLabel;
class TMaskEdit;
class TButton;

/// The text prompt behind GetMeAFrikkenString.
class TGetMeAStringDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TGetMeAStringDlg(QWidget *AOwner = nullptr);

    /// OK: with ForceInputString an empty edit keeps the dialog open and raises
    /// "Please entered required information".
    void Button1Click(TObject *Sender);

    TLabel *PromptLabel;
    TMaskEdit *Edit1;
    TButton *Button1;
    TButton *Button2;
    bool ForceInputString = false;
};

extern TGetMeAStringDlg *GetMeAStringDlg;

/// Asks for a text. True on OK with MyStringVar set to the text; false leaves it unchanged.
/// A non-empty APictureMask restricts the text to the picture mask.
bool GetMeAFrikkenString(const QString &InputCaption, const QString &prompt, QString &MyStringVar,
                         bool ForceInput, bool ForceUppercase, bool IsPassword,
                         const QString &APictureMask);
