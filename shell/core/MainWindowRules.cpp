/*
 * Makes the main window's decisions in free functions that take plain values and return a result,
 * keeping no state between calls. Stored settings and the rights query are reached through
 * callbacks, which a function calls only when its rule gets that far. Results go back as plain
 * values, small structs or optionals, where an empty optional means there is nothing to apply or
 * show. The folder override is the exception that also writes to an argument: it completes the
 * caller's default path.
 */
#include "shell/core/MainWindowRules.h"

#include "platform/core/SysUtils.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace custmain {

DebugBoxState DebugCheckBoxState(bool executedAtZBV, bool isSysdba, bool debugMode)
{
    return DebugBoxState{executedAtZBV || isSysdba || debugMode, debugMode};
}

ZoomResolution ResolveZoom(int zoomMode, int zoomPercent, bool zoomOverride, bool zoomSetByUser)
{
    ZoomResolution result;
    result.dpiMode = zoomMode;
    // Modes above 1 are decided by the percentage: mode 2 with 125 gives 1, with 100 gives 0.
    // Modes 0 and 1 pass through whatever the percentage is.
    if (result.dpiMode > 1)
        result.dpiMode = zoomPercent != 100 ? 1 : 0;
    if (zoomOverride && !zoomSetByUser) {
        result.dpiMode = 0;
        result.resetToDefault = true;
    }
    return result;
}

int RoundHalfEven(double value)
{
    const double floor = std::floor(value);
    // Floor goes towards minus infinity, so the fraction is never negative: -2.5 gives floor -3
    // and fraction 0.5, and the odd -3 then moves up to the even -2.
    const double fraction = value - floor;
    if (fraction > 0.5)
        return int(floor) + 1;
    if (fraction < 0.5)
        return int(floor);
    const int lower = int(floor);
    return (lower % 2 == 0) ? lower : lower + 1;
}

ButtonState BoundButtonState(bool itemEnabled, bool topEnabled, bool itemVisible, bool topVisible,
                             int buttonTag)
{
    const bool allowed = buttonTag != 1;
    return ButtonState{itemEnabled && topEnabled && allowed, itemVisible && topVisible && allowed};
}

int ToolbarImageSize(int imageMode, int dpi)
{
    if (imageMode == 0)
        return dpi < 192 ? 32 : 64;
    if (imageMode == 1) {
        if (dpi < 97)
            return 24;
        if (dpi < 144)
            return 32;
        if (dpi < 192)
            return 48;
        return 64;
    }
    return 0;
}

bool MenuKeepsImages(bool customStyleActive, int dpi)
{
    return customStyleActive || dpi == 96;
}

namespace {
std::optional<int> readInteger(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}
} // namespace

MainFormSettings
ReadMainFormSettings(const std::function<QString(const QString &, const QString &)> &read,
                     int currentState)
{
    MainFormSettings settings;
    settings.windowState = currentState;
    // The first read only tests for empty text; the number comes from the second, whose default is
    // -1. When `read` hands back its default for a missing value, the index is therefore -1 and
    // not unset.
    if (!read(LastMonitorIndexValue, QStringLiteral("0")).isEmpty())
        settings.monitorIndex = readInteger(read(LastMonitorIndexValue, QStringLiteral("-1")));
    const QString state = read(MainFormWindowStateValue, QString());
    if (!state.isEmpty()) {
        if (const auto value = readInteger(state))
            settings.windowState = *value;
    }
    // Tested after a stored state has replaced the current one, so a stored 2 leaves width and
    // height empty whatever state the window is in now.
    if (settings.windowState != 2) {
        const QString width = read(MainFormWidthValue, QStringLiteral("480"));
        if (!width.isEmpty())
            settings.width = readInteger(width);
        const QString height = read(MainFormHeightValue, QStringLiteral("640"));
        if (!height.isEmpty())
            settings.height = readInteger(height);
    }
    return settings;
}

QList<std::pair<QString, QString>> MainFormSettingsValues(int monitorIndex, int windowState,
                                                          int width, int height)
{
    return {{LastMonitorIndexValue, QString::number(monitorIndex)},
            {MainFormWindowStateValue, QString::number(windowState)},
            {MainFormWidthValue, QString::number(width)},
            {MainFormHeightValue, QString::number(height)}};
}

// Position and size are corrected separately. With a main width of 1000 and a client width of 980,
// a form at left 1200 and 1100 wide ends at left 0 and 980 wide.
QRect FitOptionForm(const QRect &optionForm, const QSize &mainSize, const QSize &mainClientSize)
{
    int left = optionForm.left();
    int top = optionForm.top();
    int width = optionForm.width();
    int height = optionForm.height();
    if (left < 0 || left > mainSize.width())
        left = 0;
    if (top < 0 || top > mainSize.height())
        top = 0;
    if (width > mainClientSize.width())
        width = mainClientSize.width();
    if (height > mainClientSize.height())
        height = mainClientSize.height();
    return QRect(left, top, width, height);
}

QPoint CentreOnMainWindow(const QRect &mainWindow, const QSize &dialog)
{
    // Dividing by 2.0 keeps the halves until one final rounding: a window at left 0, 801 wide, and
    // a dialog 300 wide give 400.5 - 150 = 250.5, which rounds to 250.
    return QPoint(
        RoundHalfEven(mainWindow.left() + mainWindow.width() / 2.0 - dialog.width() / 2.0),
        RoundHalfEven(mainWindow.top() + mainWindow.height() / 2.0 - dialog.height() / 2.0));
}

QString WithTrailingSeparator(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    const bool windowsStyle =
        folder.contains(QLatin1Char('\\')) && !folder.contains(QLatin1Char('/'));
    return folder + (windowsStyle ? QLatin1Char('\\') : QLatin1Char('/'));
}

QString OverrideDirectoryValue(const QString &value, QString &defaultPath,
                               const QString &clientFolder)
{
    if (defaultPath.isEmpty())
        return value;
    defaultPath = WithTrailingSeparator(defaultPath);
    if (value.isEmpty())
        return defaultPath;
    const QString upper = value.toUpper();
    const QString reports = QStringLiteral("REPORTS");
    // Drops everything up to the word and the one character after it. With the root "D:\Dev\", the
    // value "C:\App\Reports\Dues" has the word at 7, so the cut at 15 gives "D:\Dev\Dues". This
    // rule is tried first and so wins over the folder words below, which stay in the result.
    if (const qsizetype at = upper.indexOf(reports); at >= 0)
        return defaultPath + value.mid(at + reports.size() + 1);
    // Either separator may precede the word; the root already ends in one, so the word is
    // appended without its own.
    for (const char *word : {"EXPORT", "PHOTOS", "DOCUMENTS"}) {
        const QString name = QString::fromLatin1(word);
        qsizetype at = upper.indexOf(QLatin1Char('\\') + name);
        if (at < 0)
            at = upper.indexOf(QLatin1Char('/') + name);
        if (at >= 0)
            return defaultPath + value.mid(at + 1);
    }
    if (!clientFolder.isEmpty()) {
        // Leaves out the folder's leading separator, because either kind is tried in front of the
        // name. Text after the name in `value` is not carried over.
        const QString folderName = clientFolder.mid(1).toUpper();
        if (upper.contains(QLatin1Char('\\') + folderName) ||
            upper.contains(QLatin1Char('/') + folderName))
            return defaultPath + clientFolder.mid(1);
    }
    return value;
}

bool InitialStyleNeeded(bool activeStyleEnabled, bool customStyleActive,
                        const QString &activeStyleName, const QString &optionStyleName)
{
    if (!activeStyleEnabled)
        return false;
    // This case and the next matter when both names are equal, since the final comparison would
    // then report that nothing has to be applied.
    if (optionStyleName == QStringLiteral("Windows") && customStyleActive)
        return true;
    if (optionStyleName.isEmpty() && customStyleActive)
        return true;
    return activeStyleName != optionStyleName;
}

std::optional<TwoDigitYearSettings> TwoDigitYearRule(int mode, int window, int currentYear)
{
    // Integer division cuts the year to its century: 2024 gives 2000. In mode 1, a window of 50
    // turns 2024 into the epoch year 1974.
    if (mode == 0)
        return TwoDigitYearSettings{currentYear / 100 * 100, 0};
    if (mode == 1)
        return TwoDigitYearSettings{currentYear - window, window};
    return std::nullopt;
}

std::optional<QString> NightlyBackupWarning(TDateTime lastGood, TDateTime lastFail, TDateTime now)
{
    // Both comparisons are strict, so a good backup exactly 3 days old raises no warning. The 0
    // that NightlyBackupTime returns for no value counts as very old: a missing good backup warns,
    // a missing failure alone does not.
    if (lastFail > lastGood || lastGood < now - 3.0)
        return SBackupProblemStart + lastGood.toDate().toString(QStringLiteral("MM/dd/yy")) +
               SBackupProblemEnd;
    return std::nullopt;
}

TDateTime NightlyBackupTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return TDateTime(0.0);
    TDateTime value;
    if (TryStrToDateTime(trimmed, value))
        return value;
    const QDateTime iso = QDateTime::fromString(trimmed, Qt::ISODate);
    return iso.isValid() ? TDateTime::fromDateTime(iso) : TDateTime(0.0);
}

QString FolderValidationWarning(const QString &validationMessage, const QString &optionsMenuName)
{
    return SFolderOptionsStart + validationMessage + QStringLiteral("\n\r") +
           QStringLiteral("\n\r") + SFolderOptionsEnd + optionsMenuName;
}

namespace {
bool debugOverride(const RightsInput &input)
{
    return (input.isSysdba || input.executedAtZBV) && input.debugChecked;
}
} // namespace

bool FullSSNAuthorized(const RightsInput &input, const std::function<bool()> &rightsRowExists)
{
    if (!input.encryptedSSN)
        return true;
    if (debugOverride(input))
        return true;
    // On a development workstation the admin role is not enough; without the debug override the
    // decision goes on to the rights query.
    if (input.isAdminRole && !input.executedAtZBV)
        return true;
    // An empty callback counts as no right, as calling it would throw.
    return rightsRowExists && rightsRowExists();
}

bool DocumentDeleteAuthorized(const RightsInput &input,
                              const std::function<bool()> &rightsRowExists)
{
    if (debugOverride(input))
        return true;
    if (input.isAdminRole && !input.executedAtZBV)
        return true;
    return rightsRowExists && rightsRowExists();
}

bool ChangePasswordVisible(bool allowFBUserManagement, bool useNTAuthentication, int serverVersion,
                           bool osLogin)
{
    return allowFBUserManagement && !useNTAuthentication && serverVersion >= 250 && !osLogin;
}

} // namespace custmain
