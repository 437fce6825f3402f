#include "organisation/GrievanceInstall.h"

#include "framework/Formutil.h"
#include "organisation/GrievSetup.h"
#include "organisation/Griev.h"

void InstallGrievanceForms()
{
    RegisterFormType<TGrievSetupForm>();
    RegisterFormType<TGrievanceForm>();
}
