#pragma once

// Asking for one date (and time).

#include "controls/ScaledLibraryForm.h"
#include "platform/core/TDateTime.h"

class TBitBtn;
class TDateTimePicker;
class TLabel;

/// The date dialog: a label, a date-time picker (two-digit years from 1950), OK and Cancel.
class TGetMeADateDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TGetMeADateDlg(QWidget *AOwner = nullptr);

    TLabel *Messagelabel;
    TDateTimePicker *TargetDateEdit;
    TBitBtn *OKButton;
    TBitBtn *CancelButton;
};

/// A date picker's display format as Qt writes it: "t" and "tt" (AM/PM) become "A" and "AP";
/// the other letters (d, M, y, h, H, m, s and quoted text) mean the same.
QString PickerDisplayFormat(const QString &Format);

/// Asks for a date with the label and form captions (each kept at its default when empty) and
/// the display format when given, starting at DateVar (date and time; 0 shows no date). OK
/// writes the picker's value into DateVar (0 when no date is shown) and gives true; Cancel
/// leaves DateVar as it was and gives false.
bool GetMeAFrigginDate(TDateTime &DateVar, const QString &LabelCaption, const QString &FormCaption,
                       const QString &DisplayFormat);
