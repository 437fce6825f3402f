#include "members/LetterNoteEditor.h"

#include "members/core/MemberLetterRules.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

TLetterNoteEditorForm::TLetterNoteEditorForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("LetterNoteEditorForm"));
    SetCaption(members::memberletter_messages::SNoteEditor);
    SetBorderStyle(bsSizeable);
    SetPosition(poMainFormCenter);
    SetClientWidth(460);
    SetClientHeight(300);

    auto *bar = new TPanel(this);
    bar->setObjectName(QStringLiteral("ButtonPanel"));
    bar->SetAlign(alBottom);
    bar->SetHeight(40);
    bar->SetBevelOuter(bvNone);
    YesBtn = new TBitBtn(bar);
    YesBtn->setObjectName(QStringLiteral("YesBtn"));
    YesBtn->SetKind(bkYes);
    YesBtn->SetCaption(QStringLiteral("OK"));
    YesBtn->SetBounds(276, 7, 85, 27);
    CancelBtn = new TBitBtn(bar);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->SetKind(bkCancel);
    CancelBtn->SetBounds(367, 7, 85, 27);

    Memo1 = new TMemo(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->SetAlign(alClient);
}
