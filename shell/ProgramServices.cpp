#include "shell/ProgramServices.h"

#include "data/zbvDatabase.h"
#include "framework/CustMainOption.h"
#include "framework/Formutil.h"
#include "framework/MainOption.h"
#include "framework/core/OptionUtil.h"
#include "shell/CustBarcode.h"
#include "shell/Startup.h"

#include <QTimer>

void TProgramMainWindowServices::LoadOptionsForm(TForm *OptionsForm)
{
    auto *form = qobject_cast<TMainOptionForm *>(OptionsForm);
    if (!form)
        return;
    form->Initializing = true;
    try {
        form->InitializeOptions();
    } catch (...) {
        form->Initializing = false;
        throw;
    }
    form->Initializing = false;
    SetMainOptions(form->GetOptions());
    MainOptionForm = form;
    // The permission record is computed once the program has settled.
    QTimer::singleShot(1000, form, [form] {
        if (!form->PermissionRecord.Initialized)
            form->SetBatchPermissionVariables();
    });
}

void TProgramMainWindowServices::CreateBarCodeForm()
{
    ::CreateBarCodeForm();
}

void TProgramMainWindowServices::ShutdownSetup()
{
    if (MainOptionForm)
        MainOptionForm->ShutdownSetup();
}

void InstallProgramMainWindowServices()
{
    static TProgramMainWindowServices services;
    RegisterFormType<TMainOptionForm>();
    SetMainWindowServices(&services);
    // The options form is made before the main window publishes the main connection, so it asks
    // the central data module's connection who the user is.
    SetMainOptionUserProvider([] {
        TMainOptionUser user;
        TzbvDatabase *db = AppDB ? AppDB.data() : DataModuleDatabase();
        if (db) {
            user.Administrator = db->IsAdminRole();
            user.UserID = db->GetCurrentUserID();
            user.Role = db->GetCurrentRole();
            user.MasterRole = db->CurrentMasterRole();
        }
        return user;
    });
}
