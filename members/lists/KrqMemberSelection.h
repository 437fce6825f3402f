#pragma once

// The edition's member selection list: division, status, type and address on every row, and
// look-ups by the encrypted ID. The base of the membership-card, address-export and
// applicants-to-members tools.

#include "members/lists/CustMemberSelection.h"

class TKrqMemberSelectionDlg : public TCustMemberSelectionDlg
{
    Q_OBJECT

public:
    explicit TKrqMemberSelectionDlg(QWidget *AOwner = nullptr);

protected:
    void DefineListFields() override;
    QStringList ListColumns() const override;
    void PrepareLookupQueryParameters(const QString &ID, int MTID) override;
    void AddMemberData(TDataSet *Source) override;
    QString LookedUpName(TDataSet *Source) const override;
};
