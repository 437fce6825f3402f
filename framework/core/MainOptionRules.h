#pragma once

// The widget-free decisions of the options forms: which page shows an option, the period check
// of the financial settings, the batch permission record, who is exempt from auto-shutdown, the
// texts of the zoom, two-digit-year and root-path choices, the debug dump of the options and the
// web site's dues-letter switch.

#include "controls/core/zbvPeriods.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace mainoption {

// ---- texts of the forms, byte for byte
inline const QString SCaptionPersonal = QStringLiteral("Options: Personal Settings");
inline const QString SCaptionDefaults = QStringLiteral("Options: System Defaults");
inline const QString SModeSetDefaults = QStringLiteral("Set Defaults");
inline const QString SModeSetUserValues = QStringLiteral("Set User Values");
inline const QString SChangeModes = QStringLiteral("Save settings and change modes?");
inline const QString SResetAll =
    QStringLiteral("Lose all user settings and reset all options to default values?");
inline const QString SResetFormSizes = QStringLiteral(
    "You are about to erase all saved form sizes/positions and revert to the defaults. Continue?");
inline const QString SResetHint = QStringLiteral("Load original values and lose edits");
inline const QString SOverrideHint = QStringLiteral("Change option setting");
inline const QString SChangeToAdmin = QStringLiteral("Change to admin");
inline const QString SChangeToAdminHint =
    QStringLiteral("Push to reserve this option for the administrator.");
inline const QString SChangeToUser = QStringLiteral("Change to user");
inline const QString SChangeToUserHint =
    QStringLiteral("Push to allow users to change this option.");
inline const QString SFolderOptionsInvalid = QStringLiteral(
    "One or more options which identify a folder are missing or invalid. These are listed below: ");
inline const QString SPeriodSettingsWrong = QStringLiteral(
    "System period settings are not correct. \r\n\r\nSee your administrator for assistance.\r\n\r\n"
    "Financial operations will not be available.");
inline const QString SFirstAfterLast = QStringLiteral(
    "The First Open Period cannot be after the Last Open Period. Resetting to legal value.");
inline const QString SDefaultBeforeFirst = QStringLiteral(
    "The Default Period cannot be before the First Open Period. Resetting to legal value.");
inline const QString SDefaultAfterLast = QStringLiteral(
    "The Default Period cannot be after the Last Open Period. Resetting to legal value.");
inline const QString SSoundSearchMissing = QStringLiteral(
    "Sound search cannot be enabled.  Database function not installed. Contact Technical Support.");
inline const QString SCloseAllForms = QStringLiteral("Close all open forms?");
inline const QString SDuesLetterVisible = QStringLiteral("Dues Letter IS visible on the website");
inline const QString SDuesLetterHidden =
    QStringLiteral("Dues Letter is NOT visible on the website");
inline const QString SWorkingPeriodLimitStart =
    QStringLiteral("See your administrator for assistance.\r\n");
inline const QString SWorkingPeriodLimitEnd =
    QStringLiteral("\r\nFinancial operations will not be available.");

/// The pages of the options form, in tab order (the edition's "Dispatch" last).
QStringList OptionPageCaptions();
/// The caption of the page that shows the option (by name and group).
QString OptionPageOf(const QString &name, const QString &group);

// ---- role rights of ZBV_ROLE_DATA

/// One rights row.
struct TRoleRightRow
{
    QString RoleName;
    QString ObjectName;
    QString SubObjectName;
    int Flags = 0;
};

/// Whether bit n (the value 2 to the power n) is set.
inline bool FlagBit(int flags, int bit)
{
    return (flags >> bit) & 1;
}

/// The flags of the object/sub-object looked up for "DEFAULT", then the master role, then the
/// current role (names ignoring case): the last row found wins; nothing when no row matches.
std::optional<int> RightsFlags(const QList<TRoleRightRow> &rows, const QString &objectName,
                               const QString &subObjectName, const QString &masterRole,
                               const QString &currentRole);

/// The flags of the row of exactly that role (ignoring case); nothing without one.
std::optional<int> RoleFlags(const QList<TRoleRightRow> &rows, const QString &objectName,
                             const QString &subObjectName, const QString &role);

/// The period and batch rights computed from the "OPTION" rows at each period check.
struct TUserBatchRights
{
    bool UserIsNonDefault = false;
    bool UserIsMultiple = false;
    bool UserIsClosedBatch = false;
    bool UserIsNonOwnedBatch = false;
    bool UserIsClosedPeriodBatch = false;
};
TUserBatchRights UserBatchRights(std::optional<int> periodFlags, std::optional<int> batchFlags,
                                 bool allowNonDefaultPeriod, bool allowMultiplePeriods);

/// Whether auto-shutdown is switched off for the user: an administrator always; otherwise when
/// the "$SHUTDOWN" flags (the current role's row, else DEFAULT's, else 0) are exactly 128.
bool ShutdownExempt(bool administrator, std::optional<int> currentRoleFlags,
                    std::optional<int> defaultFlags);

// ---- the period check

/// True when first <= last and first <= default <= last.
bool PeriodSettingsCorrect(TDateTime first, TDateTime last, TDateTime defaultPeriod);

struct TPeriodCheckInput
{
    TDateTime FirstOpen;
    TDateTime LastOpen;
    TDateTime DefaultPeriod;
    /// The stored WorkingPeriod (0: none or unreadable).
    TDateTime StoredWorking;
    TzbvPeriodType PeriodType = ptMonthly;
    bool CurrentPeriodIsDefault = true;
    bool UserIsNonDefault = false;
    bool WarnIfNotDefault = true;
    bool WarnIfPeriodChanged = true;
    bool WarnIfNotCurrent = true;
    TDateTime Today;
};

struct TPeriodCheckResult
{
    bool SettingsCorrect = true;
    TDateTime DefaultPeriod;
    TDateTime Working;
    /// The warnings to show, in order, and the status text to add after the working period.
    QStringList Warnings;
    QString Status;
};

/// Steps 3 to 6 of the period check: validation, the default period that follows today, the
/// working period of the user, and the warnings.
TPeriodCheckResult CheckPeriods(const TPeriodCheckInput &in);

/// The range of the working-period edit: [first, last] (last empty: today's period); `enabled`
/// only for a user allowed non-default periods when the range has more than one period.
struct TWorkingPeriodRange
{
    TDateTime Min;
    TDateTime Max;
    bool Enabled = false;
};
TWorkingPeriodRange WorkingPeriodRange(bool userIsNonDefault, TDateTime first, TDateTime last,
                                       TDateTime today, TzbvPeriodType periodType);

// ---- the batch permission record

enum TPeriodRestriction { prNone, prWorking, prSelected, prOpen, prAny };

struct TPermissionRecord
{
    bool Initialized = false;
    TPeriodRestriction UserPeriodPermission = prNone;
    TPeriodRestriction UserPeriodPreference = prNone;
    TDateTime PreferredPeriod;
    bool MyBatchesOnlyPermission = false;
    bool MyBatchesOnlyPreference = true;
    bool OpenBatchesOnlyPermission = false;
    bool OpenBatchesOnlyPreference = true;
    bool BatchDateRestriction = false;
    TDateTime FromBatchDate;
    TDateTime TobatchDate;
};

struct TBatchPermissionInput
{
    bool SuperAdminUser = false;
    TUserBatchRights Rights;
    bool UserWantsOthersBatches = false;
    bool UserWantsClosedBatches = false;
    QString UserWantsBatchPeriod;
    QString UserWantsBatchDates;
    /// The stored range ends (0: no date).
    TDateTime UserWantsBatchDateStart;
    TDateTime UserWantsBatchDateEnd;
    TDateTime WorkingPeriod;
    TzbvPeriodType PeriodType = ptMonthly;
    /// The default date range is today's month (first to last day) instead of the first day of
    /// the working period's month to the working period.
    bool TodaysMonthRange = false;
    TDateTime Today;
};

/// The record computed from the rights and the user's batch preferences. The range ends taken
/// from UserWantsBatchDates are returned in `startToStore`/`endToStore` (0 when the stored ones
/// were used or none could be read).
TPermissionRecord BatchPermissions(const TBatchPermissionInput &in, TDateTime &startToStore,
                                   TDateTime &endToStore);

/// A batch range date typed as month/day/year, then day/month/year, then month-day-year; raises
/// "Conversion error from string " + text otherwise.
TDateTime ReadBatchDate(const QString &text);

// ---- small texts

/// The size choice for a zoom percent: 0 "Small (75%)", 1 "Standard (100%)", 2 "Medium (125%)",
/// 3 "Large (150%)", 4 "Custom:".
int ZoomSizeChoice(int percent);
int ZoomOfSizeChoice(int choice, int customPercent);
QStringList ZoomSizeCaptions();

/// The explanation under the two-digit-year choice.
QString TwoDigitYearText(int mode, int window, int thisYear);

/// A report folder moved onto a new root: the text up to and including "REPORTS" (any case) is
/// replaced by the root, else the text before "\EXPORT"; an empty folder becomes the root.
QString ReplaceReportRoot(const QString &folder, const QString &root);

// ---- the debug dump

/// "Option: " + name + "Value: " + value, an encrypted option's value masked.
QString OptionDebugLine(const TzbvNoFormOptionItem &item);
/// One line per option of `options`, in name order.
QStringList OptionsDebugDump(const TzbvNoFormOptions &options);

// ---- the web site's dues-letter switch (table OPTIONS)

inline const QString SDuesLetterOption = QStringLiteral("WebShowKRQDuesLetter");
/// The stored value ("True" when there is no row).
QString ReadWebDuesLetter(const QString &databaseName);
/// Writes and commits the value when the stored one is exactly "True" or "False" and differs
/// from `visible`; true when it wrote.
bool WriteWebDuesLetter(const QString &databaseName, const QString &stored, bool visible);

} // namespace mainoption
