#pragma once

// The note editor of a letter of recommendation: one memo with Yes (keep) and Cancel. The
// caller fills the memo and reads it back when the form closes with Yes.

#include "platform/ui/Forms.h"

class TBitBtn;
class TMemo;

class TLetterNoteEditorForm : public TForm
{
    Q_OBJECT

public:
    explicit TLetterNoteEditorForm(QWidget *AOwner = nullptr);

    TMemo *Memo1;
    TBitBtn *YesBtn;
    TBitBtn *CancelBtn;
};
