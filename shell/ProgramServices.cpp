/*
 * Connects the main window and the options form to each other and to the rest of the program
 * through two service objects. InstallProgramMainWindowServices creates both and registers them;
 * from then on calls arrive through their base-class interfaces. The options host looks up the
 * main window afresh on each call that needs it, so it works before that window exists and falls
 * back to a default or does nothing. Settings windows are found by class name at run time, and a
 * missing one leads to a message instead of an error.
 */
#include "shell/ProgramServices.h"

#include "controls/DPIUtil.h"
#include "data/zbvDatabase.h"
#include "framework/CustMainOption.h"
#include "framework/Formutil.h"
#include "framework/MainOption.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "shell/CustBarcode.h"
#include "shell/CustYvqMAIN.h"
#include "shell/Startup.h"
#include "shell/core/MainWindowRules.h"
#include "shell/core/HelpViewerService.h"

#include <memory>

namespace {

TCustomMainForm *mainWindow()
{
    // Gives nullptr both when there is no main form yet and when it is of another class, so
    // callers have one test to make.
    return qobject_cast<TCustomMainForm *>(Application->MainForm());
}

void featureNotEnabled()
{
    ShowMessage(custmain::SFeatureNotEnabled);
}

void setPanelText(TStatusBar *bar, int index, const QString &text)
{
    // The index counts from zero, so a bar of 3 panels ignores index 3. A missing bar or panel is
    // skipped because the main window's bars need not have the same panels.
    if (bar && bar->PanelCount() > index)
        bar->Panels(index)->SetText(text);
}

} // namespace

void TProgramMainWindowServices::LoadOptionsForm(TForm *OptionsForm)
{
    if (auto *form = qobject_cast<TMainOptionForm *>(OptionsForm))
        LoadMainOptionForm(form);
}

namespace {
// Empty until SetGovIdInitializer is called; InitializeSSNHelper tests for that, since calling an
// empty std::function throws.
TGovIdInitializer govIdInitializer;
} // namespace

void SetGovIdInitializer(TGovIdInitializer initializer)
{
    govIdInitializer = std::move(initializer);
}

void TProgramMainWindowServices::InitializeSSNHelper(const QString &UnionInits,
                                                     const QString &LocalNumber)
{
    // The connection is asked for at the time of the call, so the initialiser may be installed
    // before the database is open.
    if (govIdInitializer)
        govIdInitializer(UnionInits, LocalNumber, DataModuleDatabase());
}

// The leading :: selects the free function; without it the method would call itself without end.
void TProgramMainWindowServices::CreateBarCodeForm()
{
    ::CreateBarCodeForm();
}

void TProgramMainWindowServices::ShutdownSetup()
{
    if (MainOptionForm)
        MainOptionForm->ShutdownSetup();
}

bool TProgramMainOptionHost::ResettingStyle() const
{
    const TCustomMainForm *frame = mainWindow();
    // The main window's flag wins while there is one. The host's own copy only serves when no main
    // window is found.
    return frame ? frame->OptionStyleReset : m_resettingStyle;
}

void TProgramMainOptionHost::SetResettingStyle(bool value)
{
    // Stored here as well as in the window, so the value can still be read back when no main
    // window is open.
    m_resettingStyle = value;
    if (TCustomMainForm *frame = mainWindow())
        frame->OptionStyleReset = value;
}

void TProgramMainOptionHost::ReadReportFolders()
{
    if (TCustomMainForm *frame = mainWindow())
        frame->RefreshReportDirectoryOptions();
}

void TProgramMainOptionHost::ShowWorkingPeriod(const QString &text)
{
    TCustomMainForm *frame = mainWindow();
    if (!frame)
        return;
    // The same text goes to the second panel of one bar and the fourth of the other.
    setPanelText(frame->StatusBar, 1, text);
    setPanelText(frame->fcStatusBar, 3, text);
    frame->SetHeaderTypes();
}

bool TProgramMainOptionHost::HasDuesMenu() const
{
    // The dues menu belongs to the derived main form, so a plain TCustomMainForm counts as having
    // none.
    const auto *frame = qobject_cast<TCustomYvqMainForm *>(mainWindow());
    return frame && frame->Dues1;
}

void TProgramMainOptionHost::DisableDuesMenu()
{
    if (auto *frame = qobject_cast<TCustomYvqMainForm *>(mainWindow()); frame && frame->Dues1)
        frame->Dues1->SetEnabled(false);
}

void TProgramMainOptionHost::ClearLastReports()
{
    if (TCustomMainForm *frame = mainWindow())
        frame->ClearLastReportItems();
}

void TProgramMainOptionHost::ApplyZoom(int oldMode, int newMode, int oldZoom, int newZoom,
                                       int imageMode)
{
    (void)oldMode, (void)newMode, (void)oldZoom, (void)newZoom;
    // Clamped before it is narrowed to a byte: 300 becomes 255 and -1 becomes 0, where a bare cast
    // would wrap them to 44 and 255. The toolbars are refreshed after this, so the new mode is
    // already in place.
    ImageMode = quint8(qBound(0, imageMode, 255));
    if (TCustomMainForm *frame = mainWindow()) {
        frame->SetToolBarVisibility();
        frame->SetAllToolbarImages();
    }
}

TMainMenu *TProgramMainOptionHost::MainMenu() const
{
    const TCustomMainForm *frame = mainWindow();
    return frame ? frame->MainMenu : nullptr;
}

int TProgramMainOptionHost::ChildWindowCount() const
{
    const TCustomMainForm *frame = mainWindow();
    return frame ? frame->MDIChildCount() : 0;
}

void TProgramMainOptionHost::CloseAllChildWindows()
{
    if (TCustomMainForm *frame = mainWindow())
        frame->CloseAll1Click(nullptr);
}

void TProgramMainOptionHost::ApplyVisualStyle(const QString &styleName)
{
    if (TCustomMainForm *frame = mainWindow())
        frame->ApplyVisualStyle(styleName);
}

void TProgramMainOptionHost::ConfigureEmail()
{
    // The check comes before the base call, so the user gets a message when no handler is
    // installed.
    if (!HasEmailConfigureHandler())
        return featureNotEnabled();
    TMainOptionHost::ConfigureEmail();
}

void TProgramMainOptionHost::ConfigureAutoEmail(const QString &databaseName)
{
    if (!HasAutoEmailConfigureHandler())
        return featureNotEnabled();
    TMainOptionHost::ConfigureAutoEmail(databaseName);
}

void TProgramMainOptionHost::ConfigureCommunications(const QString &databaseName)
{
    const TFormType type = FindFormType(SCommunicationsConfigurationClass);
    if (!type)
        return featureNotEnabled();
    // A modal dialog owned by the options form, freed when it closes.
    std::unique_ptr<TForm> form(CreateFormOf(type, ::MainOptionForm));
    if (!form)
        return;
    // Called by name because the form's class is known here only by its registered name. It has to
    // come before ShowModal, which does not return until the dialog closes.
    QMetaObject::invokeMethod(form.get(), "SetDatabaseName", Q_ARG(QString, databaseName));
    form->ShowModal();
}

void TProgramMainOptionHost::RegisterHelp(int helpType, const QString &fileName,
                                          const QString &version, const QString &webServer)
{
    RegisterHelpSystem(short(helpType), fileName, version, webServer);
}

void TProgramMainOptionHost::ConfigureOnlineForms()
{
    const TFormType type = FindFormType(SOnlineFormsConfigurationClass);
    if (!type)
        return featureNotEnabled();
    // The main window shows the form when there is one; otherwise the general form utility does.
    if (TCustomMainForm *frame = mainWindow())
        frame->ShowForm(type);
    else
        TFormUtility::ShowForm(type);
}

void InstallProgramMainWindowServices()
{
    // Both objects are handed out by address, so they are static and outlive this call. A second
    // call registers the same two objects again.
    static TProgramMainWindowServices services;
    static TProgramMainOptionHost optionHost;
    RegisterFormType<TMainOptionForm>();
    SetMainWindowServices(&services);
    SetMainOptionHost(&optionHost);
    // The options form is made before the main window publishes the main connection, so it asks
    // the central data module's connection who the user is.
    SetMainOptionUserProvider(
        [] { return MainOptionUserOf(AppDB ? AppDB.data() : DataModuleDatabase()); });
}
