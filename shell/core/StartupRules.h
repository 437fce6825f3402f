#pragma once

// The widget-free rules of start-up: the program's title and the window caption after the
// login, the development-workstation switch, the admin-folder decision and the refresh of the
// version-check program.

#include <QString>
#include <QStringList>

/// Texts of start-up, byte for byte.
namespace startup_texts {
inline const QString SProgramTitle = QStringLiteral("Tallyhall Krq");
inline const QString SSplashCaption = QStringLiteral("Welcome");
inline const QString SUserPart = QStringLiteral(" - User: ");
inline const QString SAdminRole = QStringLiteral(" *** ADMIN ROLE ***");
inline const QString STestCaption =
    QStringLiteral("TEST VERSION ONLY! TEST VERSION ONLY! TEST VERSION ONLY! TEST VERSION ONLY! ");
inline const QString SPracticeCaption = QStringLiteral(
    "PRACTICE DATABASE ONLY! PRACTICE! PRACTICE DATABASE ONLY! PRACTICE DATABASE ONLY! PRACTICE "
    "DATABASE ONLY! ");
inline const QString STestAliasPrefix = QStringLiteral("TEST_");
inline const QString SPracticeArgument = QStringLiteral("PRACTICE");
/// The registry value of the style the user last chose, and its default.
inline const QString SSavedStyleName = QStringLiteral("SavedStyleName");
inline const QString SDefaultStyleName = QStringLiteral("Windows");
/// The switch for the newer common dialogs; accepted and without effect here.
inline const QString SWindowsDialogs = QStringLiteral("WindowsDialogs");
inline const QString SVerCheck = QStringLiteral("VerCheck.exe");
inline const QString SVerCheckNew = QStringLiteral("VerCheckNew.exe");
inline const QString SVerCheckOld = QStringLiteral("VerCheck.exe.old");
} // namespace startup_texts

/// The environment variable that marks a development workstation.
inline const QString DevelopmentWorkstationVariable = QStringLiteral("ZBVLIBROOT250");

/// True on a development workstation (set while the main window is created).
extern bool ExecutedAtZBV;

/// Whether the environment variable exists on this workstation, even with an empty value
/// (through the environment service, so tests set it).
bool EnvVarExists(const QString &VarName);

/// What SetTitle needs: the title the main window kept, the login's user and role, the alias of
/// the session's first database (empty when there is none) and the full command line (argument
/// 0 is the program).
struct TitleInputs
{
    QString applicationTitle = startup_texts::SProgramTitle;
    QString userName;
    QString role;
    bool adminRole = false;
    QString firstAliasName;
    QStringList arguments;
};

/// What SetTitle produces: the application title, the main window's caption and whether the
/// window takes the desktop background colour (test and practice databases).
struct TitleResult
{
    QString applicationTitle;
    QString caption;
    bool warningColour = false;
};

/// The title rules: title + " - User: " + user + "/" + role (+ " *** ADMIN ROLE ***" for the
/// administrator role); the caption is that title, or the test caption for an alias beginning
/// with "TEST_" (case-sensitive), or the practice caption when argument 1 is exactly "PRACTICE"
/// (checked last, so it wins).
TitleResult ComputeTitle(const TitleInputs &inputs);

/// Whether the command line holds "WindowsDialogs" with a leading "-" or "/", ignoring case.
bool HasWindowsDialogsSwitch(const QStringList &arguments);

/// Whether the admin-folder check applies and fails: outside a development workstation, the
/// program file lies in a folder named ADMIN.
bool StartedFromAdminFolder(const QString &programFile, bool executedAtZBV);

/// The refresh of the version-check program in `folder`: "VerCheckNew.exe" is copied over
/// "VerCheck.exe" when it is newer (or the old one is missing), and "VerCheck.exe.old" is
/// deleted. Failures are ignored. Answers what was done, for the start-up log.
struct VersionCheckRefresh
{
    bool copied = false;
    bool oldDeleted = false;
};
VersionCheckRefresh RefreshVersionCheckProgram(const QString &folder);
