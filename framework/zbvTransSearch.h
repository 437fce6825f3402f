#pragma once

// The transaction search the program opens: only batches linked to the current user unless the
// caller sets :DoSubQuery to 'F'.

#include "framework/CustzbvTransSearch.h"

/// The transaction search's SELECT with the condition on the user's batches; the caller sets
/// the parameters DoSubQuery ('T' or 'F') and CURRENT_USER.
QString TransSearchSQL();

class TzbvTransSearchForm : public TCustomzbvTransSearchForm
{
    Q_OBJECT

public:
    explicit TzbvTransSearchForm(QWidget *AOwner = nullptr);
};
