#pragma once

// The listed members' addresses written to a comma-separated file (RFC 4180).

#include "members/lists/KrqMemberSelection.h"

class TCreateMemberExportForm : public TKrqMemberSelectionDlg
{
    Q_OBJECT

public:
    explicit TCreateMemberExportForm(QWidget *AOwner = nullptr);

    TButton *ExportButton = nullptr;

    void ExportButtonClick(TObject *Sender);
    /// Writes the header and one line per listed member, in list order; false (after the
    /// message) when the file cannot be created.
    bool ExportToFile(const QString &FileName);
};
