#pragma once

// Report codes as member groups: the codes of CATEGORY_CODE and their members in MEMBER_CODE.

#include "members/lists/CustMemberGrouping.h"

class TReportCodeGroupForm : public TCustMemberGroupForm
{
    Q_OBJECT

public:
    explicit TReportCodeGroupForm(QWidget *AOwner = nullptr);

protected:
    void FormCreate() override;
    void SetGroupFilterOnLabelReport(TGroupReportRequest &Request) const override;
    QString GetListReportName() const override;
};
