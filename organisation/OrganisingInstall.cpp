/*
 * Gathers the separate form installers behind one call; a new group of organising windows joins
 * the rest by adding its installer here.
 */
#include "organisation/OrganisingInstall.h"

#include "organisation/EventChoice.h"
#include "organisation/OfficeChoice.h"
#include "organisation/OrganizingEventEdit.h"
#include "organisation/PoliticalDivisions.h"
#include "organisation/SkillChoice.h"
#include "organisation/WorksiteEdit.h"

void InstallOrganisingForms()
{
    InstallPoliticalDivisionForms();
    InstallEventForms();
    InstallOfficeForms();
    InstallSkillForms();
    InstallWorksiteForms();
    InstallOrganizingEventForms();
}
