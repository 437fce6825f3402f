/*
 * Makes the steward, representatives and gift lookup windows known to the framework by registering
 * their form types.
 */
#include "organisation/StewardInstall.h"

#include "framework/Formutil.h"
#include "organisation/KrqRepresentatives.h"
#include "organisation/PcfGiftLookup.h"
#include "organisation/StewardForm.h"

void InstallStewardForms()
{
    RegisterFormType<TStewardForm>();
    RegisterFormType<TKrqRepresentativesDlg>();
    RegisterFormType<TPCFLookupForm>();
}
