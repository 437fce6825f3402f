#pragma once

#include "controls/ScaledLibraryForm.h"

#include <QDoubleSpinBox>

class TPanel;
class TLabel;
class TRadioButton;
class TBitBtn;

/// The number prompt behind GetMeAnInteger.
class TGetMeANumberDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TGetMeANumberDlg(QWidget *AOwner = nullptr);

    TPanel *Panel1;
    TLabel *Messagelabel;
    TRadioButton *AllRadio;
    TRadioButton *SubsetRadio;
    /// The number; it may hold a fraction, which the prompt truncates.
    QDoubleSpinBox *TargetSpin;
    TBitBtn *CancelButton;
    TBitBtn *AllButton;
    TBitBtn *OKButton;
};

/// The dialog while GetMeAnInteger runs.
extern TGetMeANumberDlg *GetMeANumberDlg;

/// Asks for a whole number between MyMinValue and MyMaxValue. Only OK gives true and sets
/// `value` (the spin value truncated); Cancel, "OK to All" and closing give false.
bool GetMeAnInteger(int &value, int MyMinValue, int MyMaxValue, bool ShowRadio, bool ShowAllButton,
                    bool ShowCancelButton, const QString &MessageCaption,
                    const QString &FormCaption, int FormHeight);
