/*
 * Asks the user for a date in a small modal dialog. The constructor builds the dialog with default
 * texts; GetMeAFrigginDate replaces those the caller supplies, loads the starting date, runs the
 * dialog and writes the answer back only on OK. A zero date stands for "no date" in both
 * directions. Display formats pass through PickerDisplayFormat on their way to the picker.
 */
#include "framework/GetMeADate.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

namespace {
/// Two-digit years typed in the picker fall in 1950..2049.
constexpr int DateEpoch = 1950;
} // namespace

TGetMeADateDlg::TGetMeADateDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("GetMeADateDlg"));
    SetCaption(QStringLiteral("Enter a Date...."));
    SetPosition(poMainFormCenter);
    SetBorderIcons({});
    SetClientWidth(421);
    SetClientHeight(215);

    Messagelabel = new TLabel(this);
    Messagelabel->setObjectName(QStringLiteral("Messagelabel"));
    // A fixed size with wrapping keeps a long caption within its 60 units of height, ending at 80,
    // above the picker that starts at 96.
    Messagelabel->SetAutoSize(false);
    Messagelabel->SetWordWrap(true);
    Messagelabel->SetCaption(QStringLiteral("Enter a date:"));
    Messagelabel->SetBounds(24, 20, 373, 60);

    TargetDateEdit = new TDateTimePicker(this);
    TargetDateEdit->setObjectName(QStringLiteral("TargetDateEdit"));
    TargetDateEdit->SetEpoch(DateEpoch);
    TargetDateEdit->SetBounds(24, 96, 220, 25);

    OKButton = new TBitBtn(this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->SetKind(bkOK);
    OKButton->SetBounds(210, 164, 90, 30);
    CancelButton = new TBitBtn(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->SetKind(bkCancel);
    CancelButton->SetBounds(310, 164, 90, 30);
    SetActiveControl(TargetDateEdit);
}

// Rewrites the am/pm marks for Qt and copies the rest: "h:mm tt" becomes "h:mm AP" and "h:mm t"
// becomes "h:mm A". Text in quotes is kept, so the t in 'at' survives. A doubled quote flips the
// flag twice and leaves it unchanged.
QString PickerDisplayFormat(const QString &Format)
{
    QString result;
    bool quoted = false;
    for (int i = 0; i < Format.size(); ++i) {
        const QChar c = Format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            result += c;
        } else if (!quoted && c == u't') {
            const bool twoLetters = i + 1 < Format.size() && Format.at(i + 1) == u't';
            result += twoLetters ? QStringLiteral("AP") : QStringLiteral("A");
            // Steps over the second t, which would otherwise add an "A" of its own.
            if (twoLetters)
                ++i;
        } else {
            result += c;
        }
    }
    return result;
}

bool GetMeAFrigginDate(TDateTime &DateVar, const QString &LabelCaption, const QString &FormCaption,
                       const QString &DisplayFormat)
{
    auto *dialog = TForm::Create<TGetMeADateDlg>(nullptr);
    const th::FormGuard guard(dialog);
    bool result = false;
    // Empty arguments leave the constructor's caption and title, and the picker's own format, in
    // place.
    if (!LabelCaption.isEmpty())
        dialog->Messagelabel->SetCaption(LabelCaption);
    if (!FormCaption.isEmpty())
        dialog->SetCaption(FormCaption);
    if (!DisplayFormat.isEmpty())
        dialog->TargetDateEdit->setDisplayFormat(PickerDisplayFormat(DisplayFormat));
    // Zero is passed on as a date only, not as a moment with a time part.
    if (double(DateVar) == 0)
        dialog->TargetDateEdit->SetDate(TDateTime(0));
    else
        dialog->TargetDateEdit->SetDateTime(DateVar);
    // Cancel keeps the caller's value: a date the user turned down must not be used.
    if (dialog->ShowModal() == mrOk && guard) {
        // A picker left blank counts as an answer: the caller gets zero and a true result, unlike
        // Cancel, which returns false.
        DateVar =
            dialog->TargetDateEdit->IsBlank() ? TDateTime(0) : dialog->TargetDateEdit->DateTime();
        result = true;
    }
    return result;
}
