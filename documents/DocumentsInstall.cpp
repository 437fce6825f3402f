#include "documents/DocumentsInstall.h"

#include "documents/AllDocumentManager.h"
#include "documents/zbvDocumentManager.h"
#include "members/MemberExternalPanels.h"

void InstallDocumentForms()
{
    SetMemberDocumentsPanelFactory(
        [](QWidget *Parent) -> TMemberDocumentsPanel * { return new TzbvDocumentManager(Parent); });
    InstallAllDocumentManagerForm();
}
