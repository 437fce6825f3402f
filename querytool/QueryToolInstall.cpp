/*
 * Hooks the query tool into the program: it installs the tool's message, prompt, about and export
 * handlers, registers its dialog classes and binds a data model that is kept here.
 * InstallQueryTool has to run before InstalledQorlDataModel returns anything but null.
 */
#include "querytool/QueryToolInstall.h"

#include "querytool/core/kqbQorlDataModel.h"
#include "querytool/frmKqbExport.h"
#include "querytool/kqbAbout.h"
#include "querytool/kqbCtrls.h"
#include "querytool/kqbError.h"
#include "querytool/kqbField.h"
#include "querytool/kqbJoin.h"
#include "querytool/kqbModel.h"
#include "querytool/kqbParam.h"
#include "querytool/kqbSave.h"
#include "querytool/kqbSync.h"
#include "querytool/kqbTable.h"
#include "querytool/kqbUtilUI.h"
#include "querytool/kqbValue.h"
#include "querytool/zbvEditFilter.h"

#include <memory>

namespace {

// The function-local static owns the model for the rest of the program; callers get only the raw
// pointer and must not delete it.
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
    InstallAboutWindow();
    InstallExportDialog();
    // The tool's dialogs by class name, as the program's other windows are.
    RegisterFormClass<TfrmKqbParams>();
    RegisterFormClass<TfrmKqbSync>();
    RegisterFormClass<TfrmKqbAbout>();
    RegisterFormClass<TfrmKqbExport>();
    RegisterFormClass<TfrmKqbOptions>();
    RegisterFormClass<TfrmKqbJoin>();
    RegisterFormClass<TfrmKqbAddTable>();
    RegisterFormClass<TfrmKqbField>();
    RegisterFormClass<TfrmKqbChooseTable>();
    RegisterFormClass<TfrmKqbDataModel>();
    RegisterFormClass<TfrmKqbRename>();
    RegisterFormClass<TfrmKqbSave>();
    RegisterFormClass<TfrmKqbValueEditor>();
    RegisterFormClass<TzbvEditFilterDlg>();
    // A second call keeps the model already made, so pointers handed out earlier stay valid.
    if (!installedModel())
        installedModel() = std::make_unique<TkqbQorlDataModel>();
    SetQorlDataModel(installedModel().get());
}

TkqbQorlDataModel *InstalledQorlDataModel()
{
    return installedModel().get();
}
