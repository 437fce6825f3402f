#include "dues/engine/PaymentHistory.h"
#include "dues/engine/SearchTrans.h"

#include "members/core/MemberMoneyServices.h"

// The transaction search and the history dialog are not made yet: every call says so.

int GetMeATransactionWithinTheseBatches(TDataSet *, const TTransactionFoundEvent &)
{
    members::MoneyFeatureNotEnabled();
}

void ShowPaymentHistory(int, const QString &)
{
    members::MoneyFeatureNotEnabled();
}
