/*
 * Registers the setup, grievance and summary windows, so that FindFormType can look them up by
 * class name.
 */
#include "organisation/GrievanceInstall.h"

#include "framework/Formutil.h"
#include "organisation/Griev.h"
#include "organisation/GrievSetup.h"
#include "organisation/GrievanceSummary.h"

void InstallGrievanceForms()
{
    RegisterFormType<TGrievSetupForm>();
    RegisterFormType<TGrievanceForm>();
    RegisterFormType<TGrievanceSummaryForm>();
}
