#pragma once

// The member search restricted to the members of a committee: the caller names the committee
// through the dialog's extra field values (COMMITTEE_CODE=...).

#include "members/zbvSearchMember.h"

/// Registered as "TzbvMemberCommitteeSearchForm".
class TzbvMemberCommitteeSearchForm : public TzbvMemberSearchForm
{
    Q_OBJECT

public:
    explicit TzbvMemberCommitteeSearchForm(QWidget *AOwner = nullptr);

    TLabel *CommitteeLabel;
    /// Hidden: the committee the caller restricts the search to.
    TDBEdit *CommitteeEdit;
};
