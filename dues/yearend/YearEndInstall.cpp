#include "dues/yearend/YearEndInstall.h"

#include "dues/yearend/BalanceAdjustment.h"
#include "dues/yearend/BatchChargesForm.h"
#include "dues/yearend/ImportYearEndAdjustments.h"
#include "dues/yearend/TerminationProcessing.h"
#include "framework/Formutil.h"

void InstallYearEndForms()
{
    RegisterFormType<TBatchChargesForm>();
    RegisterFormType<TBalanceAdjustmentForm>();
    RegisterFormType<TInactiveBalanceAdjustmentForm>();
    RegisterFormType<TTerminationProcessingForm>();
    RegisterFormType<TFormImportYearEndAdjustments>();
    RegisterFormType<TfmSelectBatch>();
}
