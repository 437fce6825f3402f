#include "organisation/StewardInstall.h"

#include "framework/Formutil.h"
#include "organisation/StewardForm.h"

void InstallStewardForms()
{
    RegisterFormType<TStewardForm>();
}
