/*
 * Registers the dues windows as form types and connects the tax summary to its callers.
 */
#include "dues/yearend/YearEndInstall.h"

#include "dues/yearend/BalanceAdjustment.h"
#include "dues/yearend/BatchChargesForm.h"
#include "dues/yearend/DCOCleanup.h"
#include "dues/yearend/ImportYearEndAdjustments.h"
#include "dues/yearend/TaxForm.h"
#include "dues/yearend/TaxSummary.h"
#include "dues/yearend/TerminationProcessing.h"
#include "framework/Formutil.h"
#include "members/core/MemberMoneyServices.h"
#include "shell/FrameCommands.h"

void InstallYearEndForms()
{
    RegisterFormType<TBatchChargesForm>();
    RegisterFormType<TBalanceAdjustmentForm>();
    RegisterFormType<TInactiveBalanceAdjustmentForm>();
    RegisterFormType<TTerminationProcessingForm>();
    RegisterFormType<TFormImportYearEndAdjustments>();
    RegisterFormType<TfmSelectBatch>();
    RegisterFormType<TDCOCleanupDlg>();
    RegisterFormType<TTaxForm>();
    // The services are read, changed in one entry and stored again, so the other entries keep
    // their values. Storing a fresh set would drop them.
    auto services = members::GetMemberMoneyServices();
    services.GetTaxSummary = &GetTaxSummary;
    members::SetMemberMoneyServices(std::move(services));
    SetTaxSummaryRunner(&GetTaxSummary);
}
