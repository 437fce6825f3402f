#pragma once

// The main window's decisions that need no widget: the debug check box, the zoom mode, the redraw
// lock count, toolbar binding, image sizes, saved placement, the options form's fit, the
// development folder override, the style check, the two-digit year rule, the backup and folder
// warnings and the government-ID and document rights.

#include "platform/core/TDateTime.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace custmain {

/// Messages of the main window, byte for byte.
inline const QString SRecordNotFound = QStringLiteral("Record not found.");
inline const QString SFeatureNotEnabled = QStringLiteral("Feature not enabled");
inline const QString SBackupProblemStart = QStringLiteral(
    "There is a problem with your automatic database backups.  The last successful backup was on ");
inline const QString SBackupProblemEnd = QStringLiteral(". Please contact ZBV for assistance.");
inline const QString SFolderOptionsStart = QStringLiteral(
    "One or more options which identify a folder are missing or invalid. These are listed below: "
    "\n\r\n\r");
inline const QString SFolderOptionsEnd =
    QStringLiteral("The system administrator must correct this value in:  Main menu | ");

/// The database administrator's account name.
inline const QString SysdbaUser = QStringLiteral("SYSDBA");

struct DebugBoxState
{
    bool visible = false;
    bool checked = false;
};
/// The debug check box: shown on a development workstation, for SYSDBA, or in debug mode;
/// checked in debug mode.
DebugBoxState DebugCheckBoxState(bool executedAtZBV, bool isSysdba, bool debugMode);

/// The zoom settings at first show.
struct ZoomResolution
{
    int dpiMode = 0;
    /// The option ZoomMode is to be written back as 0 and the spin edit shows 100.
    bool resetToDefault = false;
};
ZoomResolution ResolveZoom(int zoomMode, int zoomPercent, bool zoomOverride, bool zoomSetByUser);

/// Rounds to the nearest integer, a half to the even neighbour (2.5 gives 2, 3.5 gives 4).
int RoundHalfEven(double value);

/// The nesting count of the client area's redraw lock.
class RedrawLockCount
{
public:
    /// True when this call must stop the redrawing (the count was 0).
    bool Lock() { return m_count++ == 0; }
    /// True when this call must restart the redrawing and repaint (the count fell to 0). A call
    /// at 0 or below changes nothing.
    bool Unlock()
    {
        if (m_count <= 0)
            return false;
        return --m_count == 0;
    }
    int Count() const { return m_count; }

private:
    int m_count = 0;
};

/// A toolbar button bound to a menu item: enabled while the item and its top-level item are
/// enabled, visible while both are visible; a button with tag 1 never shows.
struct ButtonState
{
    bool enabled = false;
    bool visible = false;
};
ButtonState BoundButtonState(bool itemEnabled, bool topEnabled, bool itemVisible, bool topVisible,
                             int buttonTag);

/// The toolbar image size for an image mode and a pixel density: mode 0 takes 32 below 192 dpi,
/// else 64; mode 1 takes 24 below 97, 32 below 144, 48 below 192, else 64; other modes 0 (no
/// change).
int ToolbarImageSize(int imageMode, int dpi);

/// The main menu keeps its images only at 96 dpi unless a custom style is active.
bool MenuKeepsImages(bool customStyleActive, int dpi);

/// The saved placement read at the end of the first show. Every value is optional: a missing
/// one leaves that part as it is.
struct MainFormSettings
{
    std::optional<int> monitorIndex;
    int windowState = 0;
    std::optional<int> width;
    std::optional<int> height;
};
/// Reads the values through `read` (value name, default) -> text. `currentState` is the state
/// before loading; it stays when no state is stored. Unreadable numbers are ignored.
MainFormSettings
ReadMainFormSettings(const std::function<QString(const QString &, const QString &)> &read,
                     int currentState);
/// The value names and texts written by SaveMainFormSettings.
QList<std::pair<QString, QString>> MainFormSettingsValues(int monitorIndex, int windowState,
                                                          int width, int height);
inline const QString LastMonitorIndexValue = QStringLiteral("LastMonitorIndex");
inline const QString MainFormWindowStateValue = QStringLiteral("MainFormWindowState");
inline const QString MainFormWidthValue = QStringLiteral("MainFormWidth");
inline const QString MainFormHeightValue = QStringLiteral("MainFormHeight");
inline const QString SavedStyleNameValue = QStringLiteral("SavedStyleName");
inline const QString SavedImageModeValue = QStringLiteral("SavedImageMode");

/// The options form's bounds fitted into the main window (negative or outside positions become
/// 0, a size larger than the main window's client size is reduced to it).
QRect FitOptionForm(const QRect &optionForm, const QSize &mainSize, const QSize &mainClientSize);

/// Where a message dialog goes to be centred on the main window.
QPoint CentreOnMainWindow(const QRect &mainWindow, const QSize &dialog);

/// The development folder override of folder options. `defaultPath` gets its trailing separator
/// (kept by the caller); `clientFolder` is the one site folder of rule 4. Nothing changes when
/// `defaultPath` is empty.
QString OverrideDirectoryValue(const QString &value, QString &defaultPath,
                               const QString &clientFolder);
/// The site folder name of the override's fourth rule.
inline const QString ClientSiteFolder = QStringLiteral("\\SITEDATA");

/// Whether the visual style must be applied when the window is first activated.
bool InitialStyleNeeded(bool activeStyleEnabled, bool customStyleActive,
                        const QString &activeStyleName, const QString &optionStyleName);

/// The two-digit year settings: the default epoch year and the century window, or nothing to
/// change for modes other than 0 and 1.
struct TwoDigitYearSettings
{
    int epochYear = 0;
    int centuryWindow = 0;
};
std::optional<TwoDigitYearSettings> TwoDigitYearRule(int mode, int window, int currentYear);

/// The backup warning, or nothing when the backups are in order: shown when the last failure is
/// later than the last good backup, or the good one is more than 3 days old.
std::optional<QString> NightlyBackupWarning(TDateTime lastGood, TDateTime lastFail, TDateTime now);

/// A backup time as the database returns it in text (the program's date and time format, or
/// ISO); 0 for an empty (NULL) or unreadable value.
TDateTime NightlyBackupTime(const QString &text);

/// The warning of invalid folder options.
QString FolderValidationWarning(const QString &validationMessage, const QString &optionsMenuName);

/// Who may see whole government IDs and delete documents. `rightsRowExists` runs the rights
/// query only when the rule reaches it.
struct RightsInput
{
    bool encryptedSSN = false;
    bool isSysdba = false;
    bool executedAtZBV = false;
    bool debugChecked = false;
    bool isAdminRole = false;
};
bool FullSSNAuthorized(const RightsInput &input, const std::function<bool()> &rightsRowExists);
bool DocumentDeleteAuthorized(const RightsInput &input,
                              const std::function<bool()> &rightsRowExists);
/// The rights query: the role or the user's name, one object and sub-object, no flags.
inline const QString RightsRowSQL = QStringLiteral(
    "select r.ROLE_NAME from ZBV_ROLE_DATA r where (r.ROLE_NAME = :ROLE_NAME or r.ROLE_NAME = "
    ":USER_NAME) and r.OBJECT_NAME = :OBJECT_NAME and r.SUBOBJECT_NAME = :SUBOBJECT_NAME and "
    "r.FLAGS is null");
inline const QString FullSSNRight = QStringLiteral("$MEMBER_ID");
inline const QString DocumentDeleteRight = QStringLiteral("$DOCUMENT_DELETE");

/// "Change Password..." is shown when the server manages users here and the login is not the
/// operating system's.
bool ChangePasswordVisible(bool allowFBUserManagement, bool useNTAuthentication, int serverVersion,
                           bool osLogin);

/// Folder text with a trailing separator (a value ending in either separator is kept).
QString WithTrailingSeparator(const QString &folder);

} // namespace custmain
