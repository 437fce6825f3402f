/*
 * Makes five education forms known to the form registry; the education tree's level table refers
 * to three of them by class name.
 */
#include "dispatch/EducationInstall.h"

#include "dispatch/ClassSession.h"
#include "dispatch/ClassType.h"
#include "dispatch/CustSession.h"
#include "dispatch/EducationTree.h"
#include "framework/Formutil.h"

void InstallEducationForms()
{
    RegisterFormType<TEducationTreeForm>();
    RegisterFormType<TClassSessionForm>();
    RegisterFormType<TClassTypeForm>();
    RegisterFormType<TSequenceForm>();
    RegisterFormType<TSessionForm>();
}
