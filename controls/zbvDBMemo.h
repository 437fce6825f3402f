#pragma once

#include "platform/ui/DBCtrls.h"

/// The data-aware memo with a large editor: Edit opens the field in a modal window half the
/// screen's size, and the memo takes what was typed there.
class TzbvDBMemo : public TDBMemo
{
    Q_OBJECT

public:
    explicit TzbvDBMemo(QWidget *parent = nullptr);

    /// Opens the large editor (only with a data source that has a dataset). Pending typing in the
    /// memo is written to the field first; the editor's text comes back into the memo and the
    /// field. The editor window is freed in every case.
    void Edit();

    /// The caption of the editor window.
    static const QString SEditMemoCaption;
};
