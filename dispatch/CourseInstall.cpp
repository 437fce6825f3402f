/*
 * Hands the two course form types to RegisterFormType, one call for each type.
 */
#include "dispatch/CourseInstall.h"

#include "dispatch/CourseDataImport.h"
#include "dispatch/ManageCourseRequirements.h"
#include "framework/Formutil.h"

void InstallCourseForms()
{
    RegisterFormType<TManageCourseRequirementsDlg>();
    RegisterFormType<TCourseDataImportForm>();
}
