/*
 * Registers the automatic export and report windows through one call.
 */
#include "processes/MailingInstall.h"

#include "processes/AutoExportChoice.h"
#include "processes/AutoReportChoice.h"

void InstallMailingAndReportBatchForms()
{
    InstallAutoExportForms();
    InstallAutoReportForms();
}
