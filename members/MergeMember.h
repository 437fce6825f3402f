#pragma once

// The member merge of this edition: its own tables join the lists, a Close button, the source's
// charge-status rows are removed, and the source is always deleted.

#include "members/CustMergeMember.h"

class TMergeMemberForm : public TCustomMergeMemberForm
{
    Q_OBJECT

public:
    explicit TMergeMemberForm(QWidget *AOwner = nullptr);

    void DoAdditionalProcessing() override;

    TBitBtn *CloseBtn;

protected:
    void FormCreate() override;
};

/// Registers the merge dialog with the form utility and the delete dialog with the member
/// window; called once at start-up.
void InstallMemberDeleteAndMerge();
