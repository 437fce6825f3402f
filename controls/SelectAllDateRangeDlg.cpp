/*
 * Builds a modal dialog with a choice between all dates and a range, and wraps it in one blocking
 * call. GetMeAllOrSelectedDates loads the caller's values into the controls, runs the dialog and
 * copies them back only after mrOk. In between, the two handlers keep the controls consistent:
 * editing a date selects the range, and the OK button sets the modal result only once the input is
 * complete.
 */
#include "controls/SelectAllDateRangeDlg.h"

#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"

// Points to the dialog only while GetMeAllOrSelectedDates is running and is null otherwise.
TSelectAllDateRangeDlg *SelectAllDateRangeDlg = nullptr;

namespace {
/// Two-digit years typed in the pickers fall in 1950..2049.
constexpr int DateEpoch = 1950;
} // namespace

TSelectAllDateRangeDlg::TSelectAllDateRangeDlg(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("SelectAllDateRangeDlg"));
    SetCaption(QStringLiteral("Select Dates:"));
    SetBorderIcons({});
    SetPosition(poMainFormCenter);
    QFont formFont(QStringLiteral("Segoe UI"));
    formFont.setPointSize(9);
    setFont(formFont);
    SetClientWidth(495);
    SetClientHeight(197);

    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->SetAlign(alClient);
    Captionlabel = new TLabel(Panel1);
    Captionlabel->setObjectName(QStringLiteral("Captionlabel"));
    Captionlabel->SetAutoSize(false);
    Captionlabel->SetAlignment(taCenter);
    QFont bold = formFont;
    bold.setBold(true);
    Captionlabel->setFont(bold);
    Captionlabel->SetCaption(QStringLiteral("Select Dates to be included:"));
    Captionlabel->SetBounds(9, 23, 454, 15);
    rbAllDates = new TRadioButton(Panel1);
    rbAllDates->setObjectName(QStringLiteral("rbAllDates"));
    rbAllDates->SetCaption(QStringLiteral("All Dates"));
    rbAllDates->SetBounds(18, 59, 90, 17);
    // This default is relied on by GetMeAllOrSelectedDates, which touches the radio buttons only
    // when a range is wanted.
    rbAllDates->SetChecked(true);
    rbselected = new TRadioButton(Panel1);
    rbselected->setObjectName(QStringLiteral("rbselected"));
    rbselected->SetCaption(QStringLiteral("Only Dates:"));
    rbselected->SetBounds(18, 96, 96, 17);
    StartDateEdit = new TDateTimePicker(Panel1);
    StartDateEdit->setObjectName(QStringLiteral("StartDateEdit"));
    StartDateEdit->SetBounds(120, 92, 140, 23);
    // With this epoch a typed 50 means 1950 and a typed 49 means 2049.
    StartDateEdit->SetEpoch(DateEpoch);
    Label1 = new TLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(bold);
    Label1->SetCaption(QStringLiteral("Thru"));
    Label1->move(268, 97);
    EndDateEdit = new TDateTimePicker(Panel1);
    EndDateEdit->setObjectName(QStringLiteral("EndDateEdit"));
    EndDateEdit->SetBounds(314, 92, 139, 23);
    EndDateEdit->SetEpoch(DateEpoch);
    BitBtn2 = new TBitBtn(Panel1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->SetKind(bkCancel);
    BitBtn2->SetBounds(277, 148, 86, 29);
    BitBtn1 = new TBitBtn(Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->SetCaption(QStringLiteral("OK"));
    BitBtn1->SetDefault(true);
    BitBtn1->SetBounds(378, 148, 87, 29);
    // OK gets no modal result of its own here; the handler sets it, so an incomplete range can
    // keep the dialog open.
    BitBtn1->OnClick = [this](TObject *Sender) { BitBtn1Click(Sender); };
    auto change = [this](TObject *Sender) { StartDateEditChange(Sender); };
    StartDateEdit->OnChange = change;
    EndDateEdit->OnChange = change;
}

void TSelectAllDateRangeDlg::StartDateEditChange(TObject *)
{
    rbselected->SetChecked(true);
}

void TSelectAllDateRangeDlg::BitBtn1Click(TObject *)
{
    // Blank pickers matter only for a range; with "All Dates" checked they are accepted and come
    // back as they are.
    if (rbselected->Checked() && (StartDateEdit->IsBlank() || EndDateEdit->IsBlank())) {
        ShowMessage(QStringLiteral("Selected date range is required"));
        return;
    }
    SetModalResult(mrOk);
}

bool GetMeAllOrSelectedDates(TDateTime &StartDate, TDateTime &EndDate, bool &UseAllDates,
                             bool ShowSelectAllRadio)
{
    auto *dialog = TForm::Create<TSelectAllDateRangeDlg>(nullptr);
    const th::FormGuard guard(dialog);
    SelectAllDateRangeDlg = dialog;
    // Declared after the form guard, so it is destroyed first: the global pointer is cleared
    // before the form guard ends, on an early exit too.
    const th::ScopeGuard forget([] { SelectAllDateRangeDlg = nullptr; });
    bool result = false;
    dialog->StartDateEdit->SetDate(StartDate);
    dialog->EndDateEdit->SetDate(EndDate);
    if (!UseAllDates)
        dialog->rbselected->SetChecked(true);
    // Hiding the radio buttons does not change which one is checked. UseAllDates is still read
    // from rbAllDates below, and a picker change still switches to the range.
    if (!ShowSelectAllRadio) {
        dialog->rbAllDates->SetVisible(false);
        dialog->rbselected->SetVisible(false);
    }
    if (dialog->ShowModal() == mrOk && guard) {
        StartDate = dialog->StartDateEdit->Date();
        EndDate = dialog->EndDateEdit->Date();
        UseAllDates = dialog->rbAllDates->Checked();
        result = true;
    }
    return result;
}
