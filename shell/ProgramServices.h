#pragma once

// What the main window asks of the rest of the program, filled with the parts that exist: the
// options form loaded on the first show, the government-ID service bound to the main connection,
// the bar-code recogniser and the options' shutdown rule. Services of later subsystems keep the
// main window's do-nothing defaults. And what the options form asks of the main window: its
// folders, status, menus, child windows, style and help, and the settings windows the form's
// "Configure" buttons open.

#include "framework/core/MainOptionServices.h"
#include "shell/CustMAIN.h"

#include <functional>

class TSQLConnection;

/// Binds the government-ID helper to the main connection with the union's initials and local
/// number (its key comes from them). The member subsystem's helper is installed by the program
/// at start-up; none installed: nothing is initialised.
using TGovIdInitializer = std::function<void(const QString &UnionInits, const QString &LocalNumber,
                                             TSQLConnection *Connection)>;
void SetGovIdInitializer(TGovIdInitializer initializer);

class TProgramMainWindowServices : public TMainWindowServices
{
public:
    void LoadOptionsForm(TForm *OptionsForm) override;
    /// Runs the installed government-ID initialiser on the main connection.
    void InitializeSSNHelper(const QString &UnionInits, const QString &LocalNumber) override;
    void CreateBarCodeForm() override;
    void ShutdownSetup() override;
};

/// The options form's host: the program's main window (Application's main form) where one is
/// open, else nothing happens to it. Each "Configure" button opens its window, or says "Feature
/// not enabled" when that window is not part of the program.
class TProgramMainOptionHost : public TMainOptionHost
{
public:
    bool ResettingStyle() const override;
    void SetResettingStyle(bool value) override;
    void ReadReportFolders() override;
    void ShowWorkingPeriod(const QString &text) override;
    bool HasDuesMenu() const override;
    void DisableDuesMenu() override;
    void ClearLastReports() override;
    void ApplyZoom(int oldMode, int newMode, int oldZoom, int newZoom, int imageMode) override;
    TMainMenu *MainMenu() const override;
    int ChildWindowCount() const override;
    void CloseAllChildWindows() override;
    void ApplyVisualStyle(const QString &styleName) override;

    void ConfigureEmail() override;
    void ConfigureAutoEmail(const QString &databaseName) override;
    void ConfigureCommunications(const QString &databaseName) override;
    void RegisterHelp(int helpType, const QString &fileName, const QString &version,
                      const QString &webServer) override;
    void ConfigureOnlineForms() override;

private:
    bool m_resettingStyle = false;
};

/// The class names of the windows the options form's "Configure" buttons open.
inline const QString SCommunicationsConfigurationClass =
    QStringLiteral("TCustZbvCommunicationsGateway");
inline const QString SOnlineFormsConfigurationClass = QStringLiteral("TFormstackConfigForm");

/// Registers the forms the main window opens by class name and installs the services above.
void InstallProgramMainWindowServices();
