#pragma once

#include "platform/core/TDateTime.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"

class TPanel;
class TLabel;
class TRadioButton;
class TBitBtn;

/// The all-dates-or-range prompt behind GetMeAllOrSelectedDates. Both pickers may be blank and
/// read a two-digit year in the hundred years from 1950.
class TSelectAllDateRangeDlg : public TForm
{
    Q_OBJECT

public:
    explicit TSelectAllDateRangeDlg(QWidget *AOwner = nullptr);

    /// A change of either picker checks "Only Dates:".
    void StartDateEditChange(TObject *Sender);
    /// OK: a range with an empty end shows "Selected date range is required" and stays open.
    void BitBtn1Click(TObject *Sender);

    TPanel *Panel1;
    TLabel *Captionlabel;
    TRadioButton *rbAllDates;
    TRadioButton *rbselected;
    TDateTimePicker *StartDateEdit;
    TLabel *Label1;
    TDateTimePicker *EndDateEdit;
    TBitBtn *BitBtn2;
    TBitBtn *BitBtn1;
};

extern TSelectAllDateRangeDlg *SelectAllDateRangeDlg;

/// Asks for all dates or a range. On OK copies both dates back (0 for a blank picker) and sets
/// UseAllDates to the "All Dates" choice; Cancel changes nothing.
bool GetMeAllOrSelectedDates(TDateTime &StartDate, TDateTime &EndDate, bool &UseAllDates,
                             bool ShowSelectAllRadio);
