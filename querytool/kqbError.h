#pragma once

#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "querytool/zbvKZWScaledForm.h"

/// The query tool's one messages window: the lines a check collected, shown without waiting,
/// which the user can save to a text file.
class TfrmKqbError : public TKzwScaledForm
{
    Q_OBJECT

public:
    explicit TfrmKqbError(QWidget *AOwner = nullptr);

    /// Shows `lines` under `caption` without waiting; no lines hide the window.
    void ShowLines(const QStringList &lines, const QString &caption);
    /// Asks for a file ("Save Messages", "Messages.txt") and writes the lines to it.
    void SaveClick();
    /// Switches between staying on top and a normal window.
    void StayOnTopClick();

    TMemo *Memo;
    TPanel *ButtonPanel;
    TButton *CloseButton;
    TButton *SaveButton;
    TCheckBox *StayOnTopCheck;
    TSaveDialog *SaveDialog;
};

/// The shared messages window (nullptr until the first list is shown); it lives until the
/// application ends.
extern TfrmKqbError *frmKqbError;

/// Makes ShowErrorList show its lists in the messages window.
void InstallErrorListWindow();
