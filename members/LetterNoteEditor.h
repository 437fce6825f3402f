#pragma once

// The note editor for long note texts (letters of recommendation, employer contact notes): one
// memo with Save (modal result Yes) and Cancel. The caller fills the memo and reads it back
// when the dialog closes with Yes.

#include "framework/zbvScaledForm.h"

class TButton;
class TMemo;
class TPanel;

class TLetterNoteEditorForm : public TScaledForm
{
    Q_OBJECT

public:
    explicit TLetterNoteEditorForm(QWidget *AOwner = nullptr);

    TMemo *MainMemo;
    TPanel *ButtonPanel;
    TButton *SaveButton;
    TButton *CancelButton;

    void CancelButtonClick(TObject *Sender);
};
