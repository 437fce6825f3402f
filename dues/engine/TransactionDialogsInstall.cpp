/*
 * Copies the current table of money services, replaces four of its entries with this folder's
 * dialogs and sets the whole table back, so an entry changed between the get and the set would be
 * lost.
 */
#include "dues/engine/TransactionDialogsInstall.h"

#include "dues/engine/CreateNewCharge.h"
#include "dues/engine/CreateNewDCKOCharge.h"
#include "dues/engine/TransHistoryDetails.h"
#include "members/core/MemberMoneyServices.h"

void InstallTransactionDialogServices()
{
    auto services = members::GetMemberMoneyServices();
    services.ShowTransDetailsReadOnly = [](const members::TTransDetailsRequest &Request) {
        ShowTransDetailsReadOnly(Request);
    };
    services.MakeMeANewDebitCharge = &MakeMeANewDebitCharge;
    services.MakeMeAWaiver = &MakeMeAWaiver;
    services.MakeMeANewDCKOCharge = &MakeMeANewDCKOCharge;
    members::SetMemberMoneyServices(services);
}
