#pragma once

// The field history dialog the member windows show: the transaction's comment as a further
// column, and the columns in the order staff read them.

#include "members/CustFieldAuditHistory.h"

class TFieldAuditHistoryDlg : public TCustFieldAuditHistoryDlg
{
    Q_OBJECT

public:
    explicit TFieldAuditHistoryDlg(QWidget *AOwner = nullptr);

protected:
    QString AutoAuditSelectList() const override;
    QStringList GridColumns() const override;
};
