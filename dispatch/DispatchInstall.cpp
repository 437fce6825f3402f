#include "dispatch/DispatchInstall.h"

#include "dispatch/DispatchMember.h"
#include "dispatch/EmployerVesselLookup.h"
#include "dispatch/JobRequestDlg.h"
#include "dispatch/ProDispatch.h"
#include "dispatch/RegistrationDetail.h"
#include "framework/Formutil.h"
#include "members/core/DispatchServices.h"

void InstallDispatchForms()
{
    RegisterFormType<TJobDispatchDlg>();
    members::DispatchServices services = members::GetDispatchServices();
    services.RegistrationDetail = dispatch::RunRegistrationDetail;
    services.ReviewAssignmentDates = dispatch::RunReviewAssignmentDates;
    services.DispatchMember = dispatch::RunDispatchMember;
    services.PRORegistrationDetail = dispatch::RunPRORegistrationDetail;
    services.PRODispatchMember = dispatch::RunPRODispatchMember;
    services.PickEmployerAndVessel = dispatch::PickEmployerAndVessel;
    members::SetDispatchServices(std::move(services));
}
