/*
 * Holds the decisions behind the main window's options: page placement, role rights, working
 * periods, batch filters, zoom, report folders and one web option. Most of it computes from its
 * arguments alone, and only the last two functions reach the database. Role rows yield flags,
 * flags yield batch rights, and those rights cap what a user's stored wishes can select in the
 * batch permissions. Period texts and period ends go through two local helpers that fall back to
 * the plain date when a conversion throws, so the period checks still give a result.
 */
#include "framework/core/MainOptionRules.h"

#include "data/core/NoBDE.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/zbvOptionsRules.h"
#include "platform/core/Exception.h"

#include <QDate>

namespace mainoption {

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool startsWithAny(const QString &name, std::initializer_list<const char *> prefixes)
{
    for (const char *p : prefixes)
        if (name.startsWith(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    return false;
}

// Compares the date parts, so two moments on the same day count as equal whatever their times.
bool sameDay(TDateTime a, TDateTime b)
{
    return a.dateOnly().value() == b.dateOnly().value();
}

QString periodText(TDateTime date, TzbvPeriodType type)
{
    try {
        return DateToPeriod(date, type);
    } catch (const Exception &) {
        return date.toDate().toString(QStringLiteral("MM/dd/yyyy"));
    }
}

// When the period's end cannot be worked out, the date itself stands in for it; callers then
// compare days instead of periods.
TDateTime periodEnd(TDateTime date, TzbvPeriodType type)
{
    try {
        return LastDayOfPeriod(date, type).dateOnly();
    } catch (const Exception &) {
        return date.dateOnly();
    }
}

} // namespace

QStringList OptionPageCaptions()
{
    return {QStringLiteral("Startup"),      QStringLiteral("File Locations"),
            QStringLiteral("Financial"),    QStringLiteral("Data Entry"),
            QStringLiteral("Verification"), QStringLiteral("Identification"),
            QStringLiteral("Resources"),    QStringLiteral("Record Search"),
            QStringLiteral("Grievance"),    QStringLiteral("Forms"),
            QStringLiteral("Web"),          QStringLiteral("Application Style"),
            QStringLiteral("Help System"),  QStringLiteral("Dispatch")};
}

// The name is tested before the group, so an option named "WebTimeout" in group "Startup" lands on
// "Web". Each returned text must match an entry of OptionPageCaptions letter for letter. A group
// that no test knows ends on "Resources".
QString OptionPageOf(const QString &name, const QString &group)
{
    // Options whose page is not their group's come first.
    if (startsWithAny(name, {"SoundSearch"}))
        return QStringLiteral("Record Search");
    if (startsWithAny(name, {"Help"}))
        return QStringLiteral("Help System");
    if (startsWithAny(name, {"VisualStyleName", "Zoom", "ImageMode"}))
        return QStringLiteral("Application Style");
    if (startsWithAny(name, {"DefaultOfficeType", "DefaultContactPosition"}))
        return QStringLiteral("Dispatch");
    if (startsWithAny(name, {"Web", "SharePoint", "SendGrid", "FormStack", "UseFormStack",
                             "ShowOnlineForms", "ExternalEmail", "EnableExternalEmail"}))
        return QStringLiteral("Web");
    if (sameName(group, QStringLiteral("Startup")))
        return QStringLiteral("Startup");
    if (sameName(group, QStringLiteral("FileLocations")))
        return QStringLiteral("File Locations");
    if (sameName(group, QStringLiteral("Financial")) ||
        sameName(group, QStringLiteral("Receipt")) || sameName(group, QStringLiteral("Reports")))
        return QStringLiteral("Financial");
    if (sameName(group, QStringLiteral("DataEntry")))
        return QStringLiteral("Data Entry");
    if (sameName(group, QStringLiteral("Verify")))
        return QStringLiteral("Verification");
    if (sameName(group, QStringLiteral("ID")))
        return QStringLiteral("Identification");
    if (sameName(group, QStringLiteral("Grievance")))
        return QStringLiteral("Grievance");
    if (sameName(group, QStringLiteral("Forms")) || sameName(group, QStringLiteral("Format")))
        return QStringLiteral("Forms");
    return QStringLiteral("Resources");
}

// Roles are read from weakest to strongest: "DEFAULT", the master role, then the current role. A
// later match replaces the earlier flags whole and does not merge bits: with 5 for "DEFAULT" and 0
// for the current role the result is 0. Within one role the last matching row wins, and no match
// at all gives an empty result, which differs from flags of 0.
std::optional<int> RightsFlags(const QList<TRoleRightRow> &rows, const QString &objectName,
                               const QString &subObjectName, const QString &masterRole,
                               const QString &currentRole)
{
    std::optional<int> flags;
    const QString roles[] = {QStringLiteral("DEFAULT"), masterRole, currentRole};
    for (const QString &role : roles) {
        // An absent role must be skipped, as it would otherwise match rows whose role name is
        // blank.
        if (role.isEmpty())
            continue;
        for (const TRoleRightRow &row : rows)
            if (sameName(row.RoleName.trimmed(), role.trimmed()) &&
                sameName(row.ObjectName.trimmed(), objectName) &&
                sameName(row.SubObjectName.trimmed(), subObjectName))
                flags = row.Flags;
    }
    return flags;
}

// Looks at one role without the fallback chain of RightsFlags, so a caller can tell a role's own
// entry from an inherited one.
std::optional<int> RoleFlags(const QList<TRoleRightRow> &rows, const QString &objectName,
                             const QString &subObjectName, const QString &role)
{
    std::optional<int> flags;
    for (const TRoleRightRow &row : rows)
        if (sameName(row.RoleName.trimmed(), role.trimmed()) &&
            sameName(row.ObjectName.trimmed(), objectName) &&
            sameName(row.SubObjectName.trimmed(), subObjectName))
            flags = row.Flags;
    return flags;
}

TUserBatchRights UserBatchRights(std::optional<int> periodFlags, std::optional<int> batchFlags,
                                 bool allowNonDefaultPeriod, bool allowMultiplePeriods)
{
    // Missing flags count as 0. The two period rights need both the user's bit and the matching
    // program-wide switch, while the three batch rights follow from their bits alone.
    const int period = periodFlags.value_or(0);
    const int batch = batchFlags.value_or(0);
    TUserBatchRights r;
    r.UserIsNonDefault = FlagBit(period, 28) && allowNonDefaultPeriod;
    r.UserIsMultiple = FlagBit(period, 27) && allowMultiplePeriods;
    r.UserIsClosedBatch = FlagBit(batch, 20);
    r.UserIsNonOwnedBatch = FlagBit(batch, 21);
    r.UserIsClosedPeriodBatch = FlagBit(batch, 22);
    return r;
}

bool ShutdownExempt(bool administrator, std::optional<int> currentRoleFlags,
                    std::optional<int> defaultFlags)
{
    if (administrator)
        return true;
    // The current role's flags replace the defaults even when they are 0, so 0 over a default of
    // 128 is not exempt. The value must be exactly 128; 129 does not qualify.
    const int flags = currentRoleFlags ? *currentRoleFlags : defaultFlags.value_or(0);
    return flags == 128;
}

// Both ends are inclusive: a default period equal to the first or the last open date is correct.
bool PeriodSettingsCorrect(TDateTime first, TDateTime last, TDateTime defaultPeriod)
{
    const double f = first.dateOnly().value();
    const double l = last.dateOnly().value();
    const double d = defaultPeriod.dateOnly().value();
    return !(f > l || f > d || l < d);
}

TPeriodCheckResult CheckPeriods(const TPeriodCheckInput &in)
{
    TPeriodCheckResult r;
    // Judged on the default period as passed in, before today's period may replace it below.
    r.SettingsCorrect = PeriodSettingsCorrect(in.FirstOpen, in.LastOpen, in.DefaultPeriod);
    r.DefaultPeriod = in.DefaultPeriod.dateOnly();
    const double today = in.Today.dateOnly().value();
    // Today's period becomes the default when the option asks for it, the user may not leave the
    // default, and today lies within the open dates, both ends included.
    if (in.CurrentPeriodIsDefault && !in.UserIsNonDefault &&
        today >= in.FirstOpen.dateOnly().value() && today <= in.LastOpen.dateOnly().value())
        r.DefaultPeriod = periodEnd(in.Today, in.PeriodType);

    TDateTime working =
        in.StoredWorking.value() == 0 ? r.DefaultPeriod : in.StoredWorking.dateOnly();
    // A user with the right keeps the stored period, pulled back into the open range; a bound of 0
    // sets no limit. With open dates from 1 May to 30 June, a stored 31 July becomes 30 June.
    // Everyone else is put on the default period whatever was stored.
    if (in.UserIsNonDefault) {
        if (in.FirstOpen.value() != 0 && working.value() < in.FirstOpen.dateOnly().value())
            working = in.FirstOpen.dateOnly();
        if (in.LastOpen.value() != 0 && working.value() > in.LastOpen.dateOnly().value())
            working = in.LastOpen.dateOnly();
    } else {
        working = r.DefaultPeriod;
    }
    r.Working = working;

    const QString workingText = periodText(working, in.PeriodType);
    const QString defaultText = periodText(r.DefaultPeriod, in.PeriodType);
    // Can only apply to users with the non-default right, since for the others working and default
    // are the same day here.
    if (in.WarnIfNotDefault && !sameDay(working, r.DefaultPeriod)) {
        r.Warnings << QStringLiteral("You are working in a period (") + workingText +
                          QStringLiteral(") that is not the default period (") + defaultText +
                          QStringLiteral(").");
        r.Status += QStringLiteral(" (Not Default)");
    }
    // Compares with the stored value itself, so a first run with nothing stored (0) also counts as
    // a change once a real period is chosen.
    if (in.WarnIfPeriodChanged && !sameDay(working, in.StoredWorking)) {
        r.Warnings << QStringLiteral("Your working period has been changed to ") + workingText +
                          QStringLiteral(".");
        r.Status += QStringLiteral(" (Changed)");
    }
    const TDateTime todaysPeriod = periodEnd(in.Today, in.PeriodType);
    // Requires working and default to agree, so this never appears together with "(Not Default)";
    // it can follow "(Changed)" in the same status text.
    if (in.WarnIfNotCurrent && sameDay(working, r.DefaultPeriod) &&
        !sameDay(r.DefaultPeriod, todaysPeriod)) {
        r.Warnings << QStringLiteral("You are working in a period (") + defaultText +
                          QStringLiteral(") that is different than the actual period of your "
                                         "computer clock (") +
                          periodText(todaysPeriod, in.PeriodType) + QStringLiteral(").");
        r.Status += QStringLiteral(" (Not Current)");
    }
    return r;
}

TWorkingPeriodRange WorkingPeriodRange(bool userIsNonDefault, TDateTime first, TDateTime last,
                                       TDateTime today, TzbvPeriodType periodType)
{
    TWorkingPeriodRange r;
    r.Min = first.dateOnly();
    // Without a last open date, the range ends with the period that holds today.
    r.Max = last.value() == 0 ? periodEnd(today, periodType) : last.dateOnly();
    // Without the right the range is still filled in, but Enabled keeps its initial value.
    if (!userIsNonDefault)
        return r;
    int count = 0;
    try {
        count = PeriodCount(r.Min, r.Max, periodType);
    } catch (const Exception &) {
        count = 0;
    }
    // A choice needs more than one period. A count of 0, also set when counting throws, falls back
    // to comparing the period ends of both bounds; a count of 1 leaves no choice.
    r.Enabled = count > 1 || (count == 0 && r.Max.value() > r.Min.value() &&
                              !sameDay(periodEnd(r.Min, periodType), periodEnd(r.Max, periodType)));
    return r;
}

TDateTime ReadBatchDate(const QString &text)
{
    const QString t = text.trimmed();
    // The order decides ambiguous dates: "3/4/2024" is read as March 4, and day first is tried
    // only when that fails, so "25/12/2024" is 25 December. With dashes only month first is
    // accepted.
    for (const char *format : {"M/d/yyyy", "d/M/yyyy", "M-d-yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid())
            return TDateTime::fromDate(d);
    }
    throw EConvertError(QStringLiteral("Conversion error from string ") + text);
}

TPermissionRecord BatchPermissions(const TBatchPermissionInput &in, TDateTime &startToStore,
                                   TDateTime &endToStore)
{
    // Reset first, so that a zero date tells the caller there is nothing to store.
    startToStore = TDateTime();
    endToStore = TDateTime();
    TUserBatchRights rights = in.Rights;
    // The multiple-period right need not be set here, because the closed-period right already
    // gives the widest period permission below.
    if (in.SuperAdminUser) {
        rights.UserIsNonOwnedBatch = true;
        rights.UserIsClosedBatch = true;
        rights.UserIsClosedPeriodBatch = true;
    }
    TPermissionRecord r;
    r.MyBatchesOnlyPermission = rights.UserIsNonOwnedBatch;
    // "Only" stays on unless the user both has the right to others' batches and asks for them; a
    // stored wish without the right has no effect. The open-batches pair works the same way.
    r.MyBatchesOnlyPreference = !(r.MyBatchesOnlyPermission && in.UserWantsOthersBatches);
    r.OpenBatchesOnlyPermission = rights.UserIsClosedBatch;
    r.OpenBatchesOnlyPreference = !(r.OpenBatchesOnlyPermission && in.UserWantsClosedBatches);

    r.UserPeriodPermission = rights.UserIsClosedPeriodBatch ? prAny
                             : rights.UserIsMultiple        ? prOpen
                                                            : prWorking;
    // Set before the wish is read, so it remains the answer when the text below cannot be
    // converted.
    r.PreferredPeriod = in.WorkingPeriod;
    r.UserPeriodPreference = prWorking;
    // This test and the cap further down compare enum values, so both depend on the declared order
    // of the period restrictions.
    if (r.UserPeriodPermission > prWorking) {
        const QString wanted = in.UserWantsBatchPeriod.trimmed();
        // Only the first letter counts, in either case. Other text, and an empty wish, is taken as
        // a specific period.
        const QChar first = wanted.isEmpty() ? QChar() : wanted.at(0).toUpper();
        if (first == u'A') {
            r.UserPeriodPreference = prAny;
        } else if (first == u'O') {
            r.UserPeriodPreference = prOpen;
        } else if (first == u'W') {
            r.UserPeriodPreference = prWorking;
        } else {
            r.UserPeriodPreference = prSelected;
            try {
                r.PreferredPeriod = period_detail::ReadPeriodText(wanted, in.PeriodType);
            } catch (const std::exception &) {
            }
        }
        // A wish wider than the permission is cut down to the permission, for example prAny to
        // prOpen.
        if (r.UserPeriodPreference > r.UserPeriodPermission)
            r.UserPeriodPreference = r.UserPeriodPermission;
    }

    int y = 0, m = 0, d = 0;
    // Today's month is taken whole: 15 February 2024 gives 1 to 29 February. Otherwise the range
    // runs from the first of the working period's month to the working period itself, so 31 May
    // gives 1 to 31 May. A working period of 0 leaves the start empty.
    if (in.TodaysMonthRange) {
        DecodeDate(in.Today, y, m, d);
        r.FromBatchDate = EncodeDate(y, m, 1);
        r.TobatchDate = EncodeDate(y, m, DaysInAMonth(y, m));
    } else {
        DecodeDate(in.WorkingPeriod, y, m, d);
        r.FromBatchDate = in.WorkingPeriod.value() == 0 ? TDateTime() : EncodeDate(y, m, 1);
        r.TobatchDate = in.WorkingPeriod;
    }
    const QString dates =
        in.UserWantsBatchDates.isEmpty() ? QStringLiteral("None") : in.UserWantsBatchDates;
    // Empty text and "None" in any case mean no restriction; the month range from above then stays
    // in the record.
    r.BatchDateRestriction = dates.compare(QStringLiteral("None"), Qt::CaseInsensitive) != 0;
    if (r.BatchDateRestriction) {
        // The text holds start and end separated by a tab. Without a tab the end text is empty,
        // its conversion throws, and the end date from above remains.
        const int tab = dates.indexOf(u'\t');
        const QString startText = tab < 0 ? dates : dates.left(tab);
        const QString endText = tab < 0 ? QString() : dates.mid(tab + 1);
        try {
            // A start date already held as a date wins over the text, and nothing is handed back
            // to store. Each end has its own try block, so an unreadable start does not stop the
            // end from being read.
            if (in.UserWantsBatchDateStart.value() > 0) {
                r.FromBatchDate = in.UserWantsBatchDateStart;
            } else {
                r.FromBatchDate = ReadBatchDate(startText);
                startToStore = r.FromBatchDate;
            }
        } catch (const std::exception &) {
        }
        try {
            if (in.UserWantsBatchDateEnd.value() > 0) {
                r.TobatchDate = in.UserWantsBatchDateEnd;
            } else {
                r.TobatchDate = ReadBatchDate(endText);
                endToStore = r.TobatchDate;
            }
        } catch (const std::exception &) {
        }
    }
    r.Initialized = true;
    return r;
}

// The positions are shared with ZoomSizeChoice and ZoomOfSizeChoice: 0 to 3 are the fixed sizes
// and 4 is the custom one, so all three must change together.
QStringList ZoomSizeCaptions()
{
    return {QStringLiteral("Small (75%)"), QStringLiteral("Standard (100%)"),
            QStringLiteral("Medium (125%)"), QStringLiteral("Large (150%)"),
            QStringLiteral("Custom:")};
}

int ZoomSizeChoice(int percent)
{
    switch (percent) {
    case 75:
        return 0;
    case 100:
        return 1;
    case 125:
        return 2;
    case 150:
        return 3;
    default:
        return 4;
    }
}

int ZoomOfSizeChoice(int choice, int customPercent)
{
    static const int sizes[] = {75, 100, 125, 150};
    // Choice 4, and also -1 for no selection, gives the custom percentage, which is passed on
    // without a range check.
    return choice >= 0 && choice < 4 ? sizes[choice] : customPercent;
}

QString TwoDigitYearText(int mode, int window, int thisYear)
{
    if (mode == 0)
        return QStringLiteral("Two-digit years will be converted to the current century of ") +
               QString::number(thisYear / 100 * 100) + QStringLiteral(".");
    return QStringLiteral(
               "Two-digit years will be converted to a year beginning from the pivot year of ") +
           QString::number(thisYear - window) + QStringLiteral(".");
}

QString ReplaceReportRoot(const QString &folder, const QString &root)
{
    if (folder.trimmed().isEmpty())
        return root;
    const QString upper = folder.toUpper();
    const int reports = upper.indexOf(QStringLiteral("REPORTS"));
    // The 7 is the length of "REPORTS", which the root replaces along with all before it:
    // "C:\Old\Reports\Dues" with root "D:\New" gives "D:\New\Dues".
    if (reports >= 0)
        return root + folder.mid(reports + 7);
    for (const QString &marker : {QStringLiteral("\\EXPORT"), QStringLiteral("/EXPORT")}) {
        const int exportAt = upper.indexOf(marker);
        // Here the marker stays, since the export folder lies below the root: "C:\Old\Export\A"
        // gives "D:\New\Export\A". A folder with neither word is returned unchanged.
        if (exportAt >= 0)
            return root + folder.mid(exportAt);
    }
    return folder;
}

QString OptionDebugLine(const TzbvNoFormOptionItem &item)
{
    const QString value = item.AsStringNoOverride();
    // An encrypted value is shown as the mask, but an empty one stays empty, so the line still
    // tells whether it is set.
    return QStringLiteral("Option: ") + item.objectName() + QStringLiteral("Value: ") +
           (item.Encrypted() && !value.isEmpty() ? zbvoptions::SMaskedValue : value);
}

QStringList OptionsDebugDump(const TzbvNoFormOptions &options)
{
    QStringList lines;
    for (const TzbvNoFormOptionItem *item : options.Items())
        lines << OptionDebugLine(*item);
    return lines;
}

QString ReadWebDuesLetter(const QString &databaseName)
{
    return Genutil::GetThisGenericSQLReturnValue(
        QStringLiteral("Select OPTIONVALUE FROM OPTIONS O WHERE O.OPTIONCODE CONTAINING "
                       "'WebShowKRQDuesLetter'"),
        databaseName, QStringLiteral("True"));
}

bool WriteWebDuesLetter(const QString &databaseName, const QString &stored, bool visible)
{
    // The comparison is exact: any stored text other than "True" or "False", even "true", ends
    // without a write.
    const bool storedTrue = stored == QStringLiteral("True");
    if (!storedTrue && stored != QStringLiteral("False"))
        return false;
    if (storedTrue == visible)
        return false;
    // Looked up only once a change is due, so an unknown database name raises no error when the
    // setting is unchanged.
    TDatabase *database = Session.FindDatabase(databaseName);
    if (!database)
        throw Exception(QStringLiteral("Database not found: ") + databaseName);
    Genutil::CommitThisGenericSQLStatement(
        QStringLiteral("UPDATE or INSERT INTO OPTIONS (OPTIONCODE, OPTIONVALUE, OVERRIDE) VALUES "
                       "(:CODE, :OPTIONVALUE, 'F') MATCHING (OPTIONCODE)"),
        {{QStringLiteral("CODE"), Variant(SDuesLetterOption)},
         {QStringLiteral("OPTIONVALUE"),
          Variant(visible ? QStringLiteral("True") : QStringLiteral("False"))}},
        database);
    return true;
}

} // namespace mainoption
