#include "imports/ImportsInstall.h"

#include "imports/FlexImport.h"

void InstallImportForms()
{
    InstallFlexImportForms();
}
