#pragma once

// Listed applicants made members: one membership activity each, all in one transaction; the
// activity rule turns each member's type to MEMBER.

#include "members/lists/KrqMemberSelection.h"

class TAppsToMembersDlg : public TKrqMemberSelectionDlg
{
    Q_OBJECT

public:
    explicit TAppsToMembersDlg(QWidget *AOwner = nullptr);

    TButton *MakeMembersButton = nullptr;

    /// Only applicants are taken from the search.
    void MemberPicked(int MTID) override;
    /// Writes the activities of every listed row and empties the list; answers the count.
    int MakeMembersButtonClick(TObject *Sender);

protected:
    void DefineListFields() override;
    QStringList ListColumns() const override;
    void AfterMemberImported(const QStringList &Fields) override;
};
