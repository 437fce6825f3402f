#pragma once

// The member delete dialog of this edition: transactions with the activity code "CN" do not
// keep a member from being deleted.

#include "members/CustMemberDelete.h"

class TMemberDeleteForm : public TCustomMemberDeleteForm
{
    Q_OBJECT

public:
    explicit TMemberDeleteForm(QWidget *AOwner = nullptr);
};

/// Shows the delete dialog modally for the member and answers the user's choice.
TDeleteOption ShowMemberDeleteForm(int MemberTableID, bool Inactive);
