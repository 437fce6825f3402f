/*
 * Builds a small modal dialog that asks whether changes go to a component on a form or to a file,
 * and turns its outcome into a modal result. The radio buttons write the choice into Status
 * through choose, while No and Cancel overwrite it as they close the dialog. AskSaveMethodInDialog
 * runs the dialog, then reads Status together with the modal result.
 */
#include "querytool/kqbSave.h"

#include "controls/ImageMap.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"
#include "querytool/kqbUtilUI.h"

using namespace kqbsave_messages;

TfrmKqbSave::TfrmKqbSave(QWidget *AOwner) : TKzwScaledForm(AOwner)
{
    setObjectName(QStringLiteral("frmKqbSave"));
    SetCaption(SSaveMethodCaption);
    SetBorderStyle(bsDialog);
    SetBorderIcons({});
    SetPosition(poMainFormCenter);
    SetClientWidth(330);
    SetClientHeight(124);
    lblSaveTo = new TLabel(this);
    lblSaveTo->setObjectName(QStringLiteral("lblSaveTo"));
    lblSaveTo->SetCaption(SSaveChangesTo);
    lblSaveTo->SetBounds(64, 10, 250, 16);
    // One picture beside the options: the chosen one's.
    const auto picture = [this](const char *name, const char *glyph) {
        auto *image = new TImage(this);
        image->setObjectName(QLatin1String(name));
        image->SetBounds(12, 26, 40, 40);
        image->SetCenter(true);
        image->SetPicture(images::NamedIcon(QLatin1String(glyph)).pixmap(32, 32));
        return image;
    };
    imgForm = picture("imgForm", "KQB_SAVE_FORM");
    imgFile = picture("imgFile", "KQB_SAVE_FILE");
    const auto option = [this](const char *name, const QString &caption, int top) {
        auto *made = new TRadioButton(this);
        made->setObjectName(QLatin1String(name));
        made->SetCaption(caption);
        made->SetBounds(64, top, 250, 20);
        return made;
    };
    optForm = option("optForm", SToForm, 32);
    optFile = option("optFile", SToFile, 56);
    // toggled also fires for the option being switched off; without the test that button would
    // call choose too, and Status could end on the wrong option.
    connect(optForm, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            choose(1);
    });
    connect(optFile, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            choose(2);
    });
    cmdYes = MakeDialogButton(this, QStringLiteral("cmdYes"), QStringLiteral("&Yes"),
                              QRect(68, 90, 80, 25));
    cmdYes->SetDefault(true);
    cmdYes->SetModalResult(mrOk);
    cmdNo = MakeDialogButton(this, QStringLiteral("cmdNo"), QStringLiteral("&No"),
                             QRect(156, 90, 80, 25));
    // No needs its own Status: with an option's 1 or 2 left in place, AskSaveMethodInDialog would
    // find a result other than mrOk and answer mrCancel instead of mrNo.
    cmdNo->OnClick = [this](TObject *) {
        Status = 3;
        SetModalResult(mrNo);
    };
    cmdCancel = MakeDialogButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"),
                                 QRect(244, 90, 80, 25));
    cmdCancel->SetCancel(true);
    cmdCancel->OnClick = [this](TObject *) {
        Status = 0;
        SetModalResult(mrCancel);
    };
    // choose(1) leaves only imgForm showing; both pictures have the same bounds and would
    // otherwise overlap.
    optForm->SetChecked(true);
    choose(1);
}

void TfrmKqbSave::choose(int status)
{
    Status = status;
    imgForm->setVisible(status == 1);
    imgFile->setVisible(status == 2);
}

// toForm is written only when the answer is mrOk; after No or Cancel it keeps the caller's value.
int AskSaveMethodInDialog(bool &toForm)
{
    auto *dialog = TForm::Create<TfrmKqbSave>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->ShowModal();
    // Once the guard no longer holds, dialog must not be read, so this counts as a cancel.
    if (!guard)
        return mrCancel;
    switch (dialog->Status) {
    case 1:
    case 2:
        // The options alone answer nothing: only Yes takes the chosen one.
        if (dialog->ModalResult() != mrOk)
            return mrCancel;
        toForm = dialog->Status == 1;
        return mrOk;
    case 3:
        return mrNo;
    default:
        return mrCancel;
    }
}
