/*
 * A search form with four data-bound search edits, which adds its own steps to closing and hiding
 * on top of the inherited search form.
 */
#pragma once

// The search of the directory of outside contacts.

#include "framework/zbvDBLookupDlg.h"

class TDBEdit;

class TCustomzbvDirectorySearchForm : public TzbvSearchForm
{
    Q_OBJECT

public:
    explicit TCustomzbvDirectorySearchForm(QWidget *AOwner = nullptr);

    TDBEdit *ListingCodeEdit;
    TDBEdit *LastNameEdit;
    TDBEdit *FirstNameEdit;
    TDBEdit *OrganizationEdit;

protected:
    void FormClose(TCloseAction &Action) override;
    void hideEvent(QHideEvent *event) override;
};
