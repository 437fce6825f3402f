#pragma once

// The widget-free rules of the options component on forms: how a control is locked and coloured
// for who may change its option, how a spin edit's number becomes option text, the folder and
// file checks of folder options, encrypted option values and the audit row of a change.

#include "framework/core/zbvOptionsNoForm.h"

#include <QString>
#include <QStringList>
#include <functional>

class TDataSet;

enum TzbvOptionValidationType {
    ovtNone,
    ovtFolder,
    ovtFile,
    ovtFolderAllowBlank,
    ovtFileAllowBlank
};

enum TzbvOptionValidationFailureType {
    vftHostNotFound,
    vftDriveNotFound,
    vftPathNotFound,
    vftFileNotFound
};

namespace zbvoptions {

inline const QString SCannotReadDate = QStringLiteral("Cannot read date option for: ");
inline const QString SBadDirectoryOption = QStringLiteral("bad directory option: ");
inline const QString SAdminFolderStart =
    QStringLiteral("An administrative option which identifies the location/folder for ");
inline const QString SAdminLocationStart =
    QStringLiteral("An administrative option which identifies the location for ");
inline const QString SAdminFileStart =
    QStringLiteral("An administrative option which identifies the file for ");
inline const QString SIsInvalid = QStringLiteral(" is invalid.");
inline const QString SHasNotBeenSet = QStringLiteral(" has not been set.");
inline const QString SCorrectIn =
    QStringLiteral("The system administrator must correct this value in:  Main menu | ");
inline const QString SPathMissing = QStringLiteral(" : Path ");
inline const QString SHostMissing = QStringLiteral(" : Host in path ");
inline const QString SDriveMissing = QStringLiteral(" : Drive in path ");
inline const QString SFileMissing = QStringLiteral(" : File ");
inline const QString SDoesNotExist = QStringLiteral(" does not exist");
/// What dumps, logs and the audit show in place of an encrypted option's value.
inline const QString SMaskedValue = QStringLiteral("********");
/// A failed store, reported with the option names and the error after it.
inline const QString SStoreFailed = QStringLiteral("These options could not be saved: ");

/// A spin edit's value as option text: cut to its whole part (toward zero) when the part cut off
/// is at most 0.055, else the decimal value (2.04 gives "2", 2.1 "2.1", 1.96 "1.96").
QString SpinValueText(double value);

/// The colour a control takes.
enum class LookColour { Keep, Admin, AdminOverride, AdminNoOverride, Personal, ButtonFace, Window };
/// The font a control takes (the component's fonts of the same names).
enum class LookFont { Keep, Admin, AdminOverride, AdminNoOverride, Personal };

/// How one control shows its option.
struct ControlLook
{
    bool enabled = true;
    bool visible = true;
    LookColour colour = LookColour::Keep;
    LookFont font = LookFont::Keep;
    /// User mode: the font colour goes back to the window-text colour.
    bool windowTextColour = false;
};

/// The look of a control whose option is of `type`. `checkLike` is a check box or radio group
/// (they take the button face, not the window colour); `designedVisible` the visibility the form
/// gave it; `enabledNow`/`visibleNow` what a maker-only option keeps in user mode.
ControlLook LookFor(bool adminSetupMode, TzbvOptionType type, bool canOverride,
                    TzbvOptionItemReadOnly whenReadOnly, bool checkLike, bool designedVisible,
                    bool enabledNow, bool visibleNow, bool colorsDisabled);

/// The presence checks the folder checks use. The defaults ask the library utilities'
/// BetterDirectoryExists and DoesHostExist (the handlers installed at start-up; a host check
/// that raises counts as no answer), look for a drive letter's root folder (a path with a drive
/// letter kept from old settings has no drive here) and for the file. Tests replace them.
struct PathChecks
{
    std::function<bool(const QString &host)> HostExists;
    std::function<bool(const QString &path)> DirectoryExists;
    std::function<bool(const QString &drive)> DriveExists;
    std::function<bool(const QString &path)> FileExists;
};
PathChecks &PathChecker();
void ResetPathChecker();

struct SmartCheckResult
{
    bool failed = false;
    TzbvOptionValidationFailureType failure = vftPathNotFound;
    /// Display name + the failure's text; empty when passed.
    QString message;
};

/// The check of one path. `value` is the option's value (an allow-blank option whose value is
/// empty passes). A UNC path ("\\host\..." or "//host/...") first needs its host (remembered once
/// in `goodHosts` or `badHosts`); any other path its drive, then the folder; in file mode then the
/// file.
SmartCheckResult SmartCheck(const QString &displayName, const QString &value, const QString &path,
                            bool fileMode, bool allowBlank, QStringList &goodHosts,
                            QStringList &badHosts);

/// `path` with a trailing delimiter ("\" when it already uses backslashes, else "/"); empty stays
/// empty.
QString WithTrailingDelimiter(const QString &path);

/// The plain text of an encrypted option's stored value: true with the text when it is cipher text
/// under the current key (the empty text is plain empty text); false otherwise.
bool TryDecryptOptionValue(const QString &stored, QString &plain);

/// Appends one audit row (AUDIT_TIME, USER_ID, OPTION_NAME, OLD_VALUE, NEW_VALUE) to `table`,
/// opening it first when closed. A table that cannot be opened skips the audit (false). A failed
/// post cancels the insert and raises. A zero `changeTime` means now.
bool WriteOptionAuditRow(TDataSet &table, const QString &userID, const QString &optionName,
                         const QString &oldValue, const QString &newValue, TDateTime changeTime);

} // namespace zbvoptions
