/*
 * Registers four dialog types, one template call each, by type alone with no instance passed; a
 * further tool needs its own call here.
 */
#include "members/lists/MemberListsInstall.h"

#include "framework/Formutil.h"
#include "members/lists/ApplicantsToMembers.h"
#include "members/lists/IdentificationCards.h"
#include "members/lists/MemberExportUtility.h"
#include "members/lists/ReportCodeGroups.h"

void RegisterMemberListForms()
{
    RegisterFormType<TIdentificationCardsDlg>();
    RegisterFormType<TAppsToMembersDlg>();
    RegisterFormType<TCreateMemberExportForm>();
    RegisterFormType<TReportCodeGroupForm>();
}
