#pragma once

// The employer search the program opens: code, name and whether inactive; the filter and new
// record groups hidden.

#include "framework/CustzbvEmployerSearch.h"

class TzbvEmployerSearchForm : public TCustzbvEmployerSearchForm
{
    Q_OBJECT

public:
    explicit TzbvEmployerSearchForm(QWidget *AOwner = nullptr);

    /// Rewrites the query from the designed SELECT (active employers only unless "Search All",
    /// the extra lines) and searches it with the typed terms.
    void SearchBtnClick(TObject *Sender);

protected:
    void FormShow() override;

private:
    void rebuildQuery();
};
