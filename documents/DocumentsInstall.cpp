/*
 * Plugs the documents module into the member windows and the framework by filling their factory,
 * form registry and service slots with callbacks, which run later, when a window asks for a panel,
 * a scan or a photo.
 */
#include "documents/DocumentsInstall.h"

#include "documents/AllDocumentManager.h"
#include "documents/PhotoDisplayForm.h"
#include "documents/zbvDocumentManager.h"
#include "documents/zbvDocumentScanPreviewDlg.h"
#include "documents/zbvImageDisplayHelper.h"
#include "documents/zbvSharePointManager.h"
#include "framework/Formutil.h"
#include "framework/core/MemberStyleServices.h"
#include "members/CustYvqMemberNew.h"
#include "members/MemberExternalPanels.h"
#include "members/core/ScannerServices.h"

void InstallDocumentForms()
{
    SetMemberDocumentsPanelFactory(
        [](QWidget *Parent) -> TMemberDocumentsPanel * { return new TzbvDocumentManager(Parent); });
    InstallAllDocumentManagerForm();
    // Known by class name, like the program's other windows.
    RegisterFormType<TPhotoDisplayForm>();

    // The struct is fetched, changed in one slot and written back, so the other services already
    // set in it stay as they were.
    members::ScannerServices scanner = members::GetScannerServices();
    scanner.Scan = [](const members::TScanRequest &Request) {
        return GetMeAScannedDocument(Request.DatabaseName, Request.AllowColor, Request.Silent,
                                     nullptr);
    };
    members::SetScannerServices(scanner);

    framework::MemberStyleMainServices photos = framework::GetMemberStyleMainServices();
    photos.ShowPhotoDisplay = &documents::ShowPhotoDisplay;
    photos.ActivatePhotoHelper = [](QObject *Form, const QString &Directory) {
        // Does nothing when the form is null or carries no helper. The folder is assigned before
        // activation.
        if (auto *helper = Form ? Form->findChild<TzbvImageDisplayHelper *>() : nullptr) {
            helper->Folder = Directory;
            helper->SetActive(true);
        }
    };
    framework::SetMemberStyleMainServices(photos);

    SetSharePointDocumentsLoader(&documents::LoadMemberSharePointDocuments);
}
