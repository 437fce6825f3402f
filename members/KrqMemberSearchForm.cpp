#include "members/KrqMemberSearchForm.h"

#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

TYvqKrqMemberSearchForm::TYvqKrqMemberSearchForm(QWidget *AOwner)
    : TCustomzbvMemberSearchForm(AOwner)
{
    setObjectName(QStringLiteral("YvqKrqMemberSearchForm"));
    PhoneEdit = addSearchEdit("PhoneLabel", "Phone #", "PhoneEdit", "LAST_4_PHONE", 8, 104, 100,
                              &PhoneLabel);
    QuickSearchGroupBox->SetCaption(QStringLiteral("&Quick Search    (Complete SSN or Last Name)"));
    QuickSearchEdit->SetHint(QStringLiteral("Enter complete SSN, Reg. Number, or Last name"));
    StayOpencbx->SetVisible(false);
}
