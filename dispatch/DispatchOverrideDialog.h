#pragma once

// The note that must accompany an override of the dispatch course check.

#include "platform/ui/Forms.h"

class QLabel;
class QPlainTextEdit;
class TBitBtn;

class TDispatchOverrideDialogForm : public TForm
{
    Q_OBJECT

public:
    explicit TDispatchOverrideDialogForm(QWidget *AOwner = nullptr);

    QString Note() const;

    QPlainTextEdit *InstructionsMemo = nullptr;
    QLabel *NoteLabel = nullptr;
    QPlainTextEdit *NoteMemo = nullptr;
    TBitBtn *OKBtn = nullptr;
    TBitBtn *CancelBtn = nullptr;
};
