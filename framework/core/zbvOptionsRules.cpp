/*
 * Turns option settings into decisions without touching a widget: how a control looks, how a
 * number reads, whether a path can be found, what an audit row holds. The functions work on their
 * arguments; the one shared state is the set of checks behind PathChecker, which SmartCheck
 * consults, so a replaced check counts from the next call on. A failed path check comes back as a
 * result, while an audit error after the table is open is thrown to the caller.
 */
#include "framework/core/zbvOptionsRules.h"

#include "controls/core/zbvCryptoUtil.h"
#include "controls/core/zbvLibUtils.h"
#include "platform/core/Exception.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace zbvoptions {

QString SpinValueText(double value)
{
    // Truncation treats negatives like positives: -2.04 leaves 0.04 and gives "-2", while -2.1
    // leaves 0.1 and keeps its decimal.
    const double whole = std::trunc(value);
    // A little slack above 0.055 keeps binary noise (2.055 is 2.05499...) on the cut side.
    if (std::fabs(value - whole) <= 0.055 + 1e-9)
        return QString::number(qint64(whole));
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 comes out as "0.3", not
    // 0.30000000000000004.
    return QString::number(value, 'g', 15);
}

ControlLook LookFor(bool adminSetupMode, TzbvOptionType type, bool canOverride,
                    TzbvOptionItemReadOnly whenReadOnly, bool checkLike, bool designedVisible,
                    bool enabledNow, bool visibleNow, bool colorsDisabled)
{
    ControlLook look;
    if (adminSetupMode) {
        look.enabled = true;
        look.visible = designedVisible;
        if (colorsDisabled)
            return look;
        switch (type) {
        case otAdminOnly:
            look.colour = LookColour::Admin;
            look.font = LookFont::Admin;
            break;
        case otAdminCanAllowOverride:
            look.colour = canOverride ? LookColour::AdminOverride : LookColour::AdminNoOverride;
            look.font = canOverride ? LookFont::AdminOverride : LookFont::AdminNoOverride;
            break;
        case otZBVOnly:
            break;
        case otPersonalOverrideOK:
            look.colour = checkLike ? LookColour::ButtonFace : LookColour::Personal;
            look.font = LookFont::Personal;
            break;
        }
        return look;
    }
    // In user mode the colours do not depend on the option's type; the switch below settles only
    // enabled and visible.
    if (!colorsDisabled) {
        look.colour = checkLike ? LookColour::ButtonFace : LookColour::Window;
        look.font = LookFont::Personal;
        look.windowTextColour = true;
    }
    switch (type) {
    case otAdminOnly:
        look.enabled = false;
        look.visible = whenReadOnly == roInvisible ? false : designedVisible;
        break;
    case otAdminCanAllowOverride:
        look.enabled = canOverride;
        // The condition groups as (canOverride || whenReadOnly != roInvisible): only a locked
        // control set to roInvisible is forced hidden, otherwise the form's own visibility stands.
        look.visible = canOverride || whenReadOnly != roInvisible ? designedVisible : false;
        break;
    case otPersonalOverrideOK:
        look.enabled = true;
        look.visible = designedVisible;
        break;
    case otZBVOnly:
        look.enabled = enabledNow;
        look.visible = visibleNow;
        break;
    }
    return look;
}

namespace {

bool defaultHostExists(const QString &host)
{
    try {
        return ::DoesHostExist(host);
    } catch (const std::exception &) {
        return false;
    }
}

bool defaultDriveExists(const QString &drive)
{
    // The slash matters on Windows, where "C:" alone means the current folder of that drive and
    // "C:/" its root.
    return QDir(drive + u'/').exists();
}

bool defaultFileExists(const QString &path)
{
    return QFileInfo(path).isFile();
}

PathChecks defaults()
{
    return PathChecks{defaultHostExists,
                      [](const QString &p) { return ::BetterDirectoryExists(p); },
                      defaultDriveExists, defaultFileExists};
}

bool isPathSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

void remember(QStringList &list, const QString &host)
{
    if (!list.contains(host, Qt::CaseInsensitive))
        list.append(host);
}

} // namespace

PathChecks &PathChecker()
{
    // Built on the first call and returned by reference, so an assignment through it lasts until
    // ResetPathChecker.
    static PathChecks checks = defaults();
    return checks;
}

void ResetPathChecker()
{
    PathChecker() = defaults();
}

QString WithTrailingDelimiter(const QString &path)
{
    if (path.isEmpty() || isPathSeparator(path.back()))
        return path;
    // "C:\data" gains a backslash and "/srv/data" a slash; a bare "C:" has no backslash and
    // becomes "C:/".
    return path + (path.contains(u'\\') ? u'\\' : u'/');
}

SmartCheckResult SmartCheck(const QString &displayName, const QString &value, const QString &path,
                            bool fileMode, bool allowBlank, QStringList &goodHosts,
                            QStringList &badHosts)
{
    SmartCheckResult result;
    // The blank test looks at value, not path, so a blank option passes even when the caller
    // supplies a non-empty path.
    if (allowBlank && value.isEmpty())
        return result;
    const PathChecks &checks = PathChecker();
    const auto fail = [&](TzbvOptionValidationFailureType type, const QString &text) {
        result.failed = true;
        result.failure = type;
        result.message = displayName + text + path + SDoesNotExist;
    };
    if (path.trimmed().isEmpty()) {
        // No folder to look for: say so rather than name an empty path.
        result.failed = true;
        result.failure = vftPathNotFound;
        result.message = displayName + QStringLiteral(" :") + SHasNotBeenSet;
        return result;
    }
    // The size test keeps a bare pair of separators out of the UNC branch, since no host follows
    // it.
    const bool unc = path.size() > 2 && isPathSeparator(path.at(0)) && isPathSeparator(path.at(1));
    if (unc) {
        int end = 2;
        while (end < path.size() && !isPathSeparator(path.at(end)))
            ++end;
        // For "\\srv\share" the scan stops at index 5, and mid(2, 3) yields "srv".
        const QString host = path.mid(2, end - 2).trimmed();
        if (checks.HostExists(host)) {
            remember(goodHosts, host);
            if (!checks.DirectoryExists(path))
                fail(vftPathNotFound, SPathMissing);
        } else {
            remember(badHosts, host);
            fail(vftHostNotFound, SHostMissing);
        }
    } else {
        static const QRegularExpression driveLetter(QStringLiteral("^([A-Za-z]:)"));
        const QRegularExpressionMatch m = driveLetter.match(path);
        // A missing drive skips the folder test, so the message names the drive; a path without a
        // drive letter goes straight to the folder test.
        if (m.hasMatch() && !checks.DriveExists(m.captured(1)))
            fail(vftDriveNotFound, SDriveMissing);
        else if (!checks.DirectoryExists(path))
            fail(vftPathNotFound, SPathMissing);
    }
    if (fileMode && !result.failed && !checks.FileExists(path))
        fail(vftFileNotFound, SFileMissing);
    return result;
}

bool TryDecryptOptionValue(const QString &stored, QString &plain)
{
    if (stored.isEmpty()) {
        plain.clear();
        return true;
    }
    try {
        // When Decrypt throws, the assignment never happens and plain keeps its earlier content,
        // so callers must look at the result first.
        plain = Decrypt(stored);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool WriteOptionAuditRow(TDataSet &table, const QString &userID, const QString &optionName,
                         const QString &oldValue, const QString &newValue, TDateTime changeTime)
{
    if (!table.Active()) {
        try {
            table.Open();
        } catch (const std::exception &) {
            return false;
        }
    }
    table.Insert();
    // Set up right after Insert, so an error in a field assignment or in Post cannot leave a
    // half-filled row pending. It is dismissed once the row is posted.
    th::ScopeGuard cancelRow([&table] { table.Cancel(); });
    table.FieldByName(QStringLiteral("AUDIT_TIME"))
        ->SetAsDateTime(changeTime.value() == 0 ? Now() : changeTime);
    table.FieldByName(QStringLiteral("USER_ID"))->SetAsString(userID);
    table.FieldByName(QStringLiteral("OPTION_NAME"))->SetAsString(optionName);
    table.FieldByName(QStringLiteral("OLD_VALUE"))->SetAsString(oldValue);
    table.FieldByName(QStringLiteral("NEW_VALUE"))->SetAsString(newValue);
    table.Post();
    cancelRow.dismiss();
    return true;
}

} // namespace zbvoptions
