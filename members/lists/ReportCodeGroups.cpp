/*
 * Adapts the shared member group form to report codes by supplying its caption, the code and
 * description columns, the filter for label reports and the name of the list report.
 */
#include "members/lists/ReportCodeGroups.h"

#include "members/lists/core/MemberListRules.h"

using namespace members::lists;

TReportCodeGroupForm::TReportCodeGroupForm(QWidget *AOwner) : TCustMemberGroupForm(AOwner)
{
    setObjectName(QStringLiteral("ReportCodeGroupForm"));
    SetCaption(membergroup_messages::SReportCodeCaption);
}

void TReportCodeGroupForm::FormCreate()
{
    TCustMemberGroupForm::FormCreate();
    GroupCodeField = QStringLiteral("CATEGORY_CODE");
    GroupDescriptionField = QStringLiteral("DESCRIPTION");
}

void TReportCodeGroupForm::SetGroupFilterOnLabelReport(TGroupReportRequest &Request) const
{
    Request.FilterValueName = QStringLiteral("REPORT_CODE");
    // Expression and value must come from the same code, as the expression already embeds it as a
    // quoted literal.
    Request.FilterExpression = ReportCodeFilterExpression(GroupCode());
    Request.FilterValue = GroupCode();
}

QString TReportCodeGroupForm::GetListReportName() const
{
    return membergroup_messages::SReportCodeListReport;
}
