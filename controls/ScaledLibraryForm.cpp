/*
 * Gives dialogs a 96 DPI design size and scales them once, at the first show; a later density
 * change refreshes only the DPI variables and the button glyphs. ScaledInputQuery builds a prompt
 * on such a form, measuring it in units of the form's font and placing each control from the
 * bounds of the one above, so its layout steps depend on their order.
 */
#include "controls/ScaledLibraryForm.h"

#include "controls/DPIUtil.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

#include <QFontMetrics>

namespace {

QFont designFont(int pixelHeight)
{
    QFont font(QStringLiteral("Segoe UI"));
    // The design heights are pixels at 96 DPI: 12 pixels is 9 points.
    font.setPointSize(RoundDiv(qint64(pixelHeight) * 72, 96));
    return font;
}

// The product is taken in 64 bits, so a * b cannot overflow before the division. With X at 7,
// mulDiv(180, X, 4) is 1260 / 4 = 315.
int mulDiv(int a, int b, int c)
{
    return RoundDiv(qint64(a) * b, c);
}

} // namespace

TScaledLibraryForm::TScaledLibraryForm(QWidget *AOwner) : TForm(AOwner)
{
    InitializeDPIUtil();
    SetCaption(QStringLiteral("ScaledForm"));
    SetColor(clBtnFace);
    setFont(designFont(12));
    SetClientWidth(635);
    SetClientHeight(337);
    OnAfterMonitorDpiChanged = [this](TObject *Sender, int OldDPI, int NewDPI) {
        FormAfterMonitorDpiChanged(Sender, OldDPI, NewDPI);
    };
}

void TScaledLibraryForm::FormShow(TObject *)
{
    // A caller that sets the flag through SetAlreadyScaled(true) before the first show also ends
    // here and skips the scaling.
    if (fAlreadyScaled)
        return;
    UpdateDPIVariables();
    fAlreadyScaled = true;
    FixWindowsScaling(this);
    ScaleFormAdditional(this);
    // Glyphs go from the design density of 96 to the zoomed one: 144 DPI at 125 percent gives 180.
    SetAllButtonGlyphs(this, RoundDiv(qint64(ActualWindowsDPI) * AdditionalZoomPercent, 100), 96);
}

void TScaledLibraryForm::FormAfterMonitorDpiChanged(TObject *, int OldDPI, int NewDPI)
{
    UpdateDPIVariables();
    SetAllButtonGlyphs(this, NewDPI, OldDPI);
}

bool ScaledInputQuery(const QString &ACaption, const QString &APrompt, QString &Value,
                      bool ForceUpperCase)
{
    auto *form = TForm::Create<TScaledLibraryForm>(nullptr);
    const th::FormGuard guard(form);
    bool result = false;
    // Dialog units from the form's own font, as the class library measures them.
    const QFontMetrics metrics(form->font());
    const int X = metrics.horizontalAdvance(
                      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                  52;
    const int Y = metrics.height();
    form->SetBorderStyle(bsDialog);
    form->SetCaption(ACaption);
    form->SetClientWidth(mulDiv(180, X, 4));
    form->SetPosition(poMainFormCenter);

    auto *prompt = new TLabel(form);
    prompt->setObjectName(QStringLiteral("Prompt"));
    prompt->SetCaption(APrompt);
    prompt->SetWordWrap(true);
    // The width limit has to be set before adjustSize, because the wrapped height decides where
    // the edit goes.
    prompt->setMaximumWidth(mulDiv(164, X, 4));
    prompt->move(mulDiv(8, X, 4), mulDiv(8, Y, 8));
    prompt->adjustSize();

    auto *edit = new TEdit(form);
    edit->setObjectName(QStringLiteral("Edit"));
    edit->SetBounds(prompt->Left(), prompt->Top() + prompt->Height() + 5, mulDiv(164, X, 4),
                    edit->sizeHint().height());
    edit->SetMaxLength(255);
    if (ForceUpperCase)
        edit->SetCharCase(ecUpperCase);
    edit->SetText(Value);
    edit->SelectAll();

    const int buttonTop = edit->Top() + edit->Height() + 15;
    auto *ok = new TButton(form);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->SetCaption(QStringLiteral("OK"));
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    // The buttons span units 38 to 88 and 92 to 142 of 180, which leaves 38 units free on both
    // sides.
    ok->SetBounds(mulDiv(38, X, 4), buttonTop, mulDiv(50, X, 4), mulDiv(14, Y, 8));
    auto *cancel = new TButton(form);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->SetCaption(QStringLiteral("Cancel"));
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    cancel->SetBounds(mulDiv(92, X, 4), buttonTop, mulDiv(50, X, 4), mulDiv(14, Y, 8));
    form->SetClientHeight(cancel->Top() + cancel->Height() + 13);
    form->SetActiveControl(edit);

    // The guard is tested before edit is read, since edit belongs to the form.
    if (form->ShowModal() == mrOk && guard) {
        Value = ApplyCharCase(edit->Text(), ForceUpperCase ? ecUpperCase : ecNormal);
        result = true;
    }
    return result;
}
