/*
 * Builds a sizeable dialog in code: a bottom panel with Save and Cancel, and a memo that fills the
 * rest. Nothing is loaded or stored here; the modal result alone tells the caller which button was
 * used.
 */
#include "members/LetterNoteEditor.h"

#include "members/core/MemberLetterRules.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>

TLetterNoteEditorForm::TLetterNoteEditorForm(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("LetterNoteEditorForm"));
    SetCaption(members::memberletter_messages::SNoteEditor);
    SetBorderStyle(bsSizeable);
    SetPosition(poScreenCenter);
    // Wide for long notes, but never past the screen's edge.
    int width = 1150;
    // A 1024 wide screen area gives 1024 - 40 = 984, a 1920 wide one keeps 1150. With no primary
    // screen the full 1150 is used.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        width = qMin(width, screen->availableGeometry().width() - 40);
    SetClientWidth(width);
    SetClientHeight(411);

    ButtonPanel = new TPanel(this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    ButtonPanel->SetAlign(alBottom);
    ButtonPanel->SetHeight(41);
    ButtonPanel->SetBevelOuter(bvNone);
    auto *buttons = new QHBoxLayout(ButtonPanel);
    buttons->setContentsMargins(8, 6, 8, 8);
    // The stretch comes before the buttons, so it takes the spare width and keeps them at the
    // right edge.
    buttons->addStretch();
    SaveButton = new TButton(ButtonPanel);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    SaveButton->SetCaption(QStringLiteral("Save"));
    SaveButton->SetModalResult(mrYes);
    SaveButton->SetDefault(true);
    CancelButton = new TButton(ButtonPanel);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->SetCaption(QStringLiteral("Cancel"));
    CancelButton->SetModalResult(mrCancel);
    CancelButton->SetCancel(true);
    CancelButton->OnClick = [this](TObject *Sender) { CancelButtonClick(Sender); };
    buttons->addWidget(SaveButton);
    buttons->addWidget(CancelButton);

    MainMemo = new TMemo(this);
    MainMemo->setObjectName(QStringLiteral("MainMemo"));
    // Takes what the bottom panel leaves: 411 - 41 = 370 of height at the starting size.
    MainMemo->SetAlign(alClient);
}

void TLetterNoteEditorForm::CancelButtonClick(TObject *)
{
    Close();
}
