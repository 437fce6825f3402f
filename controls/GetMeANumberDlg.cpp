/*
 * Asks the user for a number in a modal dialog built entirely in code. GetMeAnInteger is the way
 * in: it creates the form, sets range, value, texts and visible buttons, shows it, and copies the
 * number back only when the dialog ends with mrOk. The edit is a floating-point spin box with its
 * own text formatting, so the entry is cut to a whole number at the end.
 */
#include "controls/GetMeANumberDlg.h"

#include "platform/core/ScopeGuards.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"

#include <QLineEdit>
#include <cmath>

// Set while GetMeAnInteger runs and null again once it returns.
TGetMeANumberDlg *GetMeANumberDlg = nullptr;

namespace {

/// A number edit that shows a whole number without decimals ("2025", not "2025.00") and a
/// fraction without its trailing zeros.
class PlainNumberSpin : public QDoubleSpinBox
{
public:
    using QDoubleSpinBox::QDoubleSpinBox;

    // Formats with the locale's own decimal point, then trims: with two decimals, 2.50 becomes
    // "2.5" and 100.00 becomes "100".
    QString textFromValue(double value) const override
    {
        QString text = locale().toString(value, 'f', decimals());
        const QString point = locale().decimalPoint();
        // Zeros are trimmed only after a decimal point has been found; otherwise, with no
        // decimals, 100 would shrink to "1".
        if (text.contains(point)) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(point))
                text.chop(point.size());
        }
        // The locale's toString may insert thousands separators, as in "2,025"; they stay only if
        // the spin box is set to show them.
        if (!isGroupSeparatorShown())
            text.remove(locale().groupSeparator());
        return text;
    }
};

} // namespace

TGetMeANumberDlg::TGetMeANumberDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("GetMeANumberDlg"));
    SetCaption(QStringLiteral("Enter a number.."));
    // Without title bar icons, the user answers through the dialog's buttons.
    SetBorderIcons({});
    SetPosition(poMainFormCenter);
    QFont formFont = font();
    formFont.setPointSize(10); // 13 pixels at 96 DPI
    setFont(formFont);
    SetClientWidth(370);
    SetClientHeight(156);

    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->SetAlign(alClient);

    Messagelabel = new TLabel(Panel1);
    Messagelabel->setObjectName(QStringLiteral("Messagelabel"));
    Messagelabel->SetAutoSize(false);
    Messagelabel->SetWordWrap(true);
    Messagelabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont labelFont(QStringLiteral("Segoe UI Semibold"));
    labelFont.setPointSize(11); // 15 pixels
    labelFont.setBold(true);
    Messagelabel->setFont(labelFont);
    Messagelabel->SetCaption(QStringLiteral("Enter the number of records to export:"));
    // This area reaches down to y 104 and so overlaps the radio buttons and the number edit. They
    // are created later with the same parent, which puts them above the label in Qt's stacking
    // order; keep that order.
    Messagelabel->SetBounds(15, 15, 341, 89);

    AllRadio = new TRadioButton(Panel1);
    AllRadio->setObjectName(QStringLiteral("AllRadio"));
    AllRadio->SetCaption(QStringLiteral("All"));
    AllRadio->SetBounds(57, 43, 56, 20);
    SubsetRadio = new TRadioButton(Panel1);
    SubsetRadio->setObjectName(QStringLiteral("SubsetRadio"));
    SubsetRadio->SetCaption(QStringLiteral("Subset of"));
    SubsetRadio->SetBounds(57, 73, 84, 20);

    TargetSpin = new PlainNumberSpin(Panel1);
    TargetSpin->setObjectName(QStringLiteral("TargetSpin"));
    TargetSpin->setDecimals(2);
    TargetSpin->setGeometry(140, 71, 84, 25);

    CancelButton = new TBitBtn(Panel1);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->SetKind(bkCancel);
    CancelButton->SetBounds(55, 110, 86, 28);
    AllButton = new TBitBtn(Panel1);
    AllButton->setObjectName(QStringLiteral("AllButton"));
    AllButton->SetKind(bkAll);
    AllButton->SetCaption(QStringLiteral("&OK to All"));
    AllButton->SetBounds(156, 110, 94, 28);
    OKButton = new TBitBtn(Panel1);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->SetKind(bkOK);
    OKButton->SetBounds(258, 110, 86, 28);
    SetActiveControl(TargetSpin);
}

// Returns true and writes `value` only on mrOk; any other result leaves the caller's number
// untouched. On entry `value` is the number first shown.
bool GetMeAnInteger(int &value, int MyMinValue, int MyMaxValue, bool ShowRadio, bool ShowAllButton,
                    bool ShowCancelButton, const QString &MessageCaption,
                    const QString &FormCaption, int FormHeight)
{
    auto *dialog = TForm::Create<TGetMeANumberDlg>(nullptr);
    const th::FormGuard guard(dialog);
    GetMeANumberDlg = dialog;
    // Declared after the form guard, so it is destroyed first: the global is already null when the
    // form guard's destructor runs.
    const th::ScopeGuard forget([] { GetMeANumberDlg = nullptr; });
    bool result = false;
    // The range must come before the value, because a spin box clamps to its current range and
    // starts with an upper limit of 99.99: 500 would be cut at once. With a range of 1 to 200, a
    // starting value of 500 shows as 200.
    dialog->TargetSpin->setRange(MyMinValue, MyMaxValue);
    dialog->TargetSpin->setValue(value);
    dialog->AllButton->SetVisible(ShowAllButton);
    dialog->CancelButton->SetVisible(ShowCancelButton);
    dialog->AllRadio->SetVisible(ShowRadio);
    dialog->SubsetRadio->SetVisible(ShowRadio);
    // Zero keeps the height set by the constructor.
    if (FormHeight != 0)
        dialog->SetHeight(FormHeight);
    dialog->Messagelabel->SetCaption(MessageCaption);
    dialog->SetCaption(FormCaption);
    // With the whole number selected, the first key typed replaces it.
    dialog->TargetSpin->selectAll();
    // The guard is tested after ShowModal because the form could be destroyed while its event loop
    // runs; TargetSpin must not be read then.
    if (dialog->ShowModal() == mrOk && guard) {
        // The edit accepts two decimals, and trunc drops them towards zero: 12.75 gives 12 and
        // -2.5 gives -2.
        value = int(std::trunc(dialog->TargetSpin->value()));
        result = true;
    }
    return result;
}
