#pragma once

// What the options forms ask of the main window and of later subsystems (e-mail settings,
// communications, help, address verification, online-form imports). The main window installs
// its implementation at start-up; until then every request does nothing and every question
// answers as a program without a main window would.

#include <QString>

#include <functional>

class TMainMenu;

/// The options form's view of the rest of the program. Not owned by the options form.
class TMainOptionHost
{
public:
    virtual ~TMainOptionHost();

    // ---- main window
    /// The main window is resetting its visual style (forms then refuse to be created or shown).
    virtual bool ResettingStyle() const { return false; }
    virtual void SetResettingStyle(bool value) { (void)value; }
    /// The main window re-reads its report folders after the options were saved.
    virtual void ReadReportFolders() {}
    /// Shows the working period text plus its status in the status bars, then recomputes the
    /// member fields of window headers.
    virtual void ShowWorkingPeriod(const QString &text) { (void)text; }
    /// Whether the main window has the "Dues1" menu item; DisableDuesMenu disables it.
    virtual bool HasDuesMenu() const { return false; }
    virtual void DisableDuesMenu() {}
    /// Clears the recent-report menu items.
    virtual void ClearLastReports() {}
    /// Re-zooms the open forms and the status bar from the old to the new scaling mode and zoom,
    /// takes the image mode and redraws the toolbars.
    virtual void ApplyZoom(int oldMode, int newMode, int oldZoom, int newZoom, int imageMode)
    {
        (void)oldMode, (void)newMode, (void)oldZoom, (void)newZoom, (void)imageMode;
    }
    /// The main menu walked by the auto-start (nullptr: none).
    virtual TMainMenu *MainMenu() const { return nullptr; }
    /// Open child windows, and closing them all (the style change asks first).
    virtual int ChildWindowCount() const { return 0; }
    virtual void CloseAllChildWindows() {}
    /// Applies a visual style and rebuilds the menu images.
    virtual void ApplyVisualStyle(const QString &styleName) { (void)styleName; }

    // ---- communications (e-mail settings, automatic e-mail settings, channel configuration)
    /// The e-mail settings dialogs: the handlers installed by SetEmailConfigureHandlers.
    virtual void ConfigureEmail();
    virtual void ConfigureAutoEmail(const QString &databaseName);
    virtual void ConfigureCommunications(const QString &databaseName) { (void)databaseName; }

    // ---- help viewer
    virtual void RegisterHelp(int helpType, const QString &fileName, const QString &version,
                              const QString &webServer)
    {
        (void)helpType, (void)fileName, (void)version, (void)webServer;
    }

    // ---- web portal and online services; online-form imports
    /// Configures the address corrector from the verification options after they were saved.
    virtual void ConfigureAddressCorrector() {}
    /// Opens the online-form import configuration.
    virtual void ConfigureOnlineForms() {}
};

/// The installed host, or one that does nothing.
TMainOptionHost &MainOptionHost();
/// Installs `host` (not owned); nullptr puts the do-nothing host back.
void SetMainOptionHost(TMainOptionHost *host);

/// Installs the e-mail settings dialogs the options form's "Configure" buttons open (the
/// communications subsystem does it at start-up); empty handlers do nothing.
void SetEmailConfigureHandlers(std::function<void()> configureEmail,
                               std::function<void(const QString &databaseName)> configureAutoEmail);
/// Whether the e-mail settings dialogs are installed (a program without the communications
/// subsystem has none).
bool HasEmailConfigureHandler();
bool HasAutoEmailConfigureHandler();
