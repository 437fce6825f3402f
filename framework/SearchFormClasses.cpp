/*
 * Registers the framework's four search forms by name, so this has to run before one is looked up.
 */
#include "framework/SearchFormClasses.h"

#include "framework/SearchFormReg.h"
#include "framework/zbvDirectorySearch.h"
#include "framework/zbvEmployerSearch.h"
#include "framework/zbvGrievSearch.h"
#include "framework/zbvTransSearch.h"

void RegisterFrameworkSearchForms()
{
    // Each key is a literal, so renaming a class does not change the name it is found under.
    RegisterSearchFormClass<TzbvTransSearchForm>(QStringLiteral("TzbvTransSearchForm"));
    RegisterSearchFormClass<TzbvGrievSearchForm>(QStringLiteral("TzbvGrievSearchForm"));
    RegisterSearchFormClass<TzbvDirectorySearchForm>(QStringLiteral("TzbvDirectorySearchForm"));
    RegisterSearchFormClass<TzbvEmployerSearchForm>(QStringLiteral("TzbvEmployerSearchForm"));
}
