#include "dues/data/Data.h"

#include "members/core/MemberMoneyServices.h"

// Receipts are not made yet: every call says so.

void TDataForm::PrintThisReceipt(int, bool, const QString &)
{
    members::MoneyFeatureNotEnabled();
}

void TDataForm::PrintThisWaiverReceipt(int, bool, const QString &)
{
    members::MoneyFeatureNotEnabled();
}

void TDataForm::CreateOneRBPDFFile(const QString &)
{
    members::MoneyFeatureNotEnabled();
}

void TDataForm::SendEmail(const QString &, const QString &, const QString &, const QString &)
{
    members::MoneyFeatureNotEnabled();
}
