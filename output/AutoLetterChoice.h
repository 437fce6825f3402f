#pragma once

// The edition's automatic-letter list: the merge settings come from the program's options and
// the datasets from the program's database alias.

#include "output/CustzbvLetterChoice.h"

/// Options and database alias.
class TCustomAutoLetterChoiceForm : public TCustomzbvAutoLetterChoiceForm
{
    Q_OBJECT
public:
    explicit TCustomAutoLetterChoiceForm(QWidget *AOwner = nullptr);

protected:
    /// Reads the options as FormShow does: the process runner works the list without showing
    /// it.
    void FormCreate(TObject *Sender) override;
    /// After the list's show, reads "MergeDocumentFormat" (0 word processor, 1 RTF; other
    /// values leave it), "EmailFrom" and "QueryDirectory".
    void FormShow(TObject *Sender) override;

private:
    void readOptions();
};

/// "Automatic Letters", the window of the Auto Letters command and of letter processes.
class TAutoLetterChoiceForm : public TCustomAutoLetterChoiceForm
{
    Q_OBJECT
public:
    explicit TAutoLetterChoiceForm(QWidget *AOwner = nullptr);
};
