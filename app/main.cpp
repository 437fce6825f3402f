// The program: start-up and login on the main connection, then the main window.
//
//   tallyhall [--database CONNECTION] [--site-settings FOLDER] [Debug] [Override_Debug] ...
//
// --database replaces the alias file's entry for the main connection (a file path for the
// embedded engine, host:path for a server). --site-settings names the folder whose
// ZBV/Tallyhall.conf holds the machine-wide settings (the login's technical accounts) in place of
// the system's settings folder; the demo script writes one there.

#include "shell/MAIN.h"
#include "app/ProgramInstall.h"
#include "controls/ImageMap.h"
#include "controls/MultipleInstances.h"
#include "platform/core/PromptService.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/browser/BrowserView.h"
#include "shell/ProgramServices.h"
#include "shell/Startup.h"
#include "shell/zbvHtmlHelpViewer.h"

#include <QApplication>
#include <QSettings>

namespace {

/// The value after `name` on the command line; empty when it is not given.
QString switchValue(const QStringList &arguments, const QString &name)
{
    const int at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

} // namespace

int main(int argc, char *argv[])
{
    // The embedded browser is loaded by the first window that shows a web page, not at start.
    th::PrepareEmbeddedBrowser();
    QApplication app(argc, argv);
    StartupTraceMark(QStringLiteral("application object made"));
    QApplication::setOrganizationName(QStringLiteral("ZBV"));
    QApplication::setApplicationName(QStringLiteral("Tallyhall"));
    images::InstallIconTheme();
    const QStringList arguments = QApplication::arguments();

    const QString siteSettings = switchValue(arguments, QStringLiteral("--site-settings"));
    if (!siteSettings.isEmpty())
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, siteSettings);
    SetMainDatabaseOverride(switchValue(arguments, QStringLiteral("--database")));

    if (!MultipleInstancesStartup())
        return 0;

    WidgetPromptService prompts;
    SetPromptService(&prompts);
    InstallProgramParts();
    StartupTraceMark(QStringLiteral("parts installed"));

    StartupSequence startup(arguments);
    UseProgramMainWindow(startup);
    startup.steps().createMainWindow = [create = startup.steps().createMainWindow] {
        TForm *form = create();
        InstallDesktopHelp(form);
        return form;
    };
    const int result = startup.Run();
    SetPromptService(nullptr);
    return result;
}
