/*
 * Forwards the install call to the employer form's own registration.
 */
#include "organisation/EmployerInstall.h"

#include "organisation/EmployerForm.h"

void InstallEmployerForms()
{
    RegisterEmployerForm();
}
