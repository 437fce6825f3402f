#pragma once

// The edition's layout of the member search: a phone search field and its own quick-search
// texts. Never opened by itself.

#include "members/CustzbvSearchMember.h"

/// The edition layer between the member search code and the concrete member search form.
class TYvqKrqMemberSearchForm : public TCustomzbvMemberSearchForm
{
    Q_OBJECT

public:
    explicit TYvqKrqMemberSearchForm(QWidget *AOwner = nullptr);

    TLabel *PhoneLabel;
    /// Searches the last digits of the member's phone numbers.
    TDBEdit *PhoneEdit;
};
