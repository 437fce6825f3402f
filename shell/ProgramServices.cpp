#include "shell/ProgramServices.h"

#include "framework/Formutil.h"
#include "framework/MainOption.h"
#include "framework/core/OptionUtil.h"
#include "shell/CustBarcode.h"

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
}
