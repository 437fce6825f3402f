/*
 * Gathers the registration of reminder, task and charge batch windows into one call.
 */
#include "processes/HousekeepingInstall.h"

#include "processes/ChargesBatches.h"
#include "processes/Reminders.h"
#include "processes/Tasks.h"

void InstallHousekeepingForms()
{
    InstallReminderForms();
    InstallTaskForms();
    InstallChargesBatchesForm();
}
