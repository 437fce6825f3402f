#pragma once

// The member layer under every member search form: its caption and the encrypted form of a typed
// government ID.

#include "framework/zbvDBLookupDlg.h"

/// The generic member search form: follows the main window's encrypted-ID setting and searches a
/// typed full ID through its encrypted form.
class TTCustomzbvMemberGenericSearchForm : public TzbvSearchForm
{
    Q_OBJECT

public:
    explicit TTCustomzbvMemberGenericSearchForm(QWidget *AOwner = nullptr);

protected:
    void FormCreate() override;
    /// Empty unless IDs are encrypted and `Value` is not empty; else the helper's encrypted form.
    QString GetEncryptedSSNValue(const QString &Value) override;
};
