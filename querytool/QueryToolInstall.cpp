#include "querytool/QueryToolInstall.h"

#include "querytool/core/kqbQorlDataModel.h"
#include "querytool/frmKqbExport.h"
#include "querytool/kqbAbout.h"
#include "querytool/kqbCtrls.h"
#include "querytool/kqbError.h"
#include "querytool/kqbParam.h"
#include "querytool/kqbSync.h"
#include "querytool/kqbUtilUI.h"
#include "querytool/zbvZorvanMemberGenericSearch.h"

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
    RegisterKqbControls();
    InstallErrorListWindow();
    InstallMsgBoxCentring();
    InstallParamPrompter();
    InstallAliasRemapper();
    InstallAboutAndHelp();
    InstallExportDialog();
    RegisterQueryToolSearchForms();
    if (!installedModel())
        installedModel() = std::make_unique<TkqbQorlDataModel>();
    SetQorlDataModel(installedModel().get());
}

TkqbQorlDataModel *InstalledQorlDataModel()
{
    return installedModel().get();
}
