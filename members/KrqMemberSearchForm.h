#pragma once

// The edition's layout of the member search: a phone search field and its own quick-search
// texts. Never opened by itself.

#include "members/CustzbvSearchMember.h"
#include "shell/core/MemberSearchHooks.h"

/// The edition layer between the member search code and the concrete member search form.
class TYvqKrqMemberSearchForm : public TCustomzbvMemberSearchForm
{
    Q_OBJECT

public:
    explicit TYvqKrqMemberSearchForm(QWidget *AOwner = nullptr);

    TLabel *PhoneLabel;
    /// Searches the last digits of the member's phone numbers.
    TDBEdit *PhoneEdit;

    /// Limits the search to the divisions the user may see (once they are loaded), then
    /// searches.
    void SearchBtnClick(TObject *Sender) override;
};

/// The entries a new member starts with when the Insert button of the search form is pressed;
/// empty for another form.
TMemberSearchEntries MemberSearchEntriesOf(QObject *SearchForm);
