#include "shell/ProgramServices.h"

#include "data/zbvDatabase.h"
#include "framework/CustMainOption.h"
#include "framework/Formutil.h"
#include "framework/MainOption.h"
#include "shell/CustBarcode.h"
#include "shell/Startup.h"

void TProgramMainWindowServices::LoadOptionsForm(TForm *OptionsForm)
{
    if (auto *form = qobject_cast<TMainOptionForm *>(OptionsForm))
        LoadMainOptionForm(form);
}

namespace {
TGovIdInitializer govIdInitializer;
} // namespace

void SetGovIdInitializer(TGovIdInitializer initializer)
{
    govIdInitializer = std::move(initializer);
}

void TProgramMainWindowServices::InitializeSSNHelper(const QString &UnionInits,
                                                     const QString &LocalNumber)
{
    if (govIdInitializer)
        govIdInitializer(UnionInits, LocalNumber, DataModuleDatabase());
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
    SetMainOptionUserProvider(
        [] { return MainOptionUserOf(AppDB ? AppDB.data() : DataModuleDatabase()); });
}
