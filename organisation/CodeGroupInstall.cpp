/*
 * Runs the three installers one after another, one for each kind of code group.
 */
#include "organisation/CodeGroupInstall.h"

#include "organisation/CommitteeChoice.h"
#include "organisation/Directory.h"
#include "organisation/ReportCodeChoice.h"

void InstallCodeGroupForms()
{
    InstallCommitteeForms();
    InstallReportCodeForms();
    InstallDirectoryForms();
}
