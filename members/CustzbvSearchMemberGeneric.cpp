/*
 * Gives member search forms their caption, takes over the main window's encrypted-ID setting at
 * creation, and encrypts a typed ID when that setting is on.
 */
#include "members/CustzbvSearchMemberGeneric.h"

#include "framework/core/SearchTerms.h"
#include "members/core/MemberSearch.h"
#include "members/core/SSNUtils.h"

TTCustomzbvMemberGenericSearchForm::TTCustomzbvMemberGenericSearchForm(QWidget *AOwner)
    : TzbvSearchForm(AOwner)
{
    setObjectName(QStringLiteral("TCustomzbvMemberGenericSearchForm"));
    SetCaption(membersearch_messages::SSearchForMember);
}

void TTCustomzbvMemberGenericSearchForm::FormCreate()
{
    TzbvSearchForm::FormCreate();
    EncryptedSSN = MainWindowEncryptedSSN();
}

QString TTCustomzbvMemberGenericSearchForm::GetEncryptedSSNValue(const QString &Value)
{
    // Relies on FormCreate having set EncryptedSSN; a later change in the main window is not seen.
    if (!EncryptedSSN || Value.isEmpty())
        return QString();
    return SSNHelper.CoderSetSSN(Value);
}
