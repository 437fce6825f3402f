#include "querytool/QueryToolInstall.h"

#include "querytool/core/kqbQorlDataModel.h"
#include "querytool/kqbError.h"

#include <memory>

namespace {

std::unique_ptr<TkqbQorlDataModel> &installedModel()
{
    static std::unique_ptr<TkqbQorlDataModel> model;
    return model;
}

} // namespace

void InstallQueryTool()
{
    RegisterKqbDataModel();
    InstallErrorListWindow();
    if (!installedModel())
        installedModel() = std::make_unique<TkqbQorlDataModel>();
    SetQorlDataModel(installedModel().get());
}

TkqbQorlDataModel *InstalledQorlDataModel()
{
    return installedModel().get();
}
