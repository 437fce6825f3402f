// The widget-free rules of the options forms: the financial period check, the batch permission
// record, rights by role, the auto-shutdown exemption, the small texts and the debug dump.

#include "framework/core/MainOptionRules.h"
#include "framework/core/zbvOptionsNoForm.h"

#include <QtTest>

using namespace mainoption;

namespace {
// Gives a date without a time part, so its value() is a whole number of days and can be compared
// exactly.
TDateTime d(int y, int m, int day)
{
    return EncodeDate(y, m, day);
}
} // namespace

// Qt Test runs each private slot as a test of its own, and a slot whose name ends in _data
// supplies the rows for the slot it is named after. Every test fills a plain input structure or
// argument list and checks what the rule function returns, so no dialog is opened.
class TestOptionsDialogRules : public QObject
{
    Q_OBJECT

private slots:
    void periodSettings_data();
    void periodSettings();
    void workingPeriodAndWarnings();
    void batchPermissions_data();
    void batchPermissions();
    void batchDateRange();
    void rightsByRole();
    void shutdownExemption_data();
    void shutdownExemption();
    void texts();
    void debugDumpMasksSecrets();
    void pagesOfOptions();
};

// The accepted order is first <= default <= last, with equality allowed at both ends. Each
// rejected row breaks just one part of that order, which lets a failing row name the broken
// condition.
void TestOptionsDialogRules::periodSettings_data()
{
    QTest::addColumn<TDateTime>("first");
    QTest::addColumn<TDateTime>("last");
    QTest::addColumn<TDateTime>("def");
    QTest::addColumn<bool>("correct");
    QTest::newRow("in order") << d(2001, 2, 28) << d(2001, 3, 31) << d(2001, 3, 31) << true;
    QTest::newRow("all equal") << d(2001, 3, 31) << d(2001, 3, 31) << d(2001, 3, 31) << true;
    QTest::newRow("first after last")
        << d(2001, 4, 30) << d(2001, 3, 31) << d(2001, 3, 31) << false;
    QTest::newRow("default before first")
        << d(2001, 2, 28) << d(2001, 3, 31) << d(2001, 1, 31) << false;
    QTest::newRow("default after last")
        << d(2001, 2, 28) << d(2001, 3, 31) << d(2001, 4, 30) << false;
    // A default-constructed TDateTime stands for no date. An empty last period does not count as
    // open-ended here: with a first period set, the settings are reported as wrong.
    QTest::newRow("last empty, first set")
        << d(2001, 2, 28) << TDateTime() << d(2001, 3, 31) << false;
}

void TestOptionsDialogRules::periodSettings()
{
    QFETCH(TDateTime, first);
    QFETCH(TDateTime, last);
    QFETCH(TDateTime, def);
    QFETCH(bool, correct);
    TPeriodCheckInput in;
    in.FirstOpen = first;
    in.LastOpen = last;
    in.DefaultPeriod = def;
    // The stored period equals the default, so it adds no second variable to the row. Today is
    // fixed as well, which keeps the outcome independent of the computer's clock.
    in.StoredWorking = def;
    in.Today = d(2001, 3, 15);
    QCOMPARE(CheckPeriods(in).SettingsCorrect, correct);
}

// One input record is changed step by step, so each block inherits what the earlier ones set.
// Moving or removing a block changes the meaning of those after it.
void TestOptionsDialogRules::workingPeriodAndWarnings()
{
    TPeriodCheckInput in;
    in.FirstOpen = d(2024, 1, 31);
    in.LastOpen = d(2024, 6, 30);
    in.DefaultPeriod = d(2024, 3, 31);
    in.StoredWorking = d(2024, 2, 29);
    in.Today = d(2024, 5, 10);

    // A user without the non-default right works in the default, which follows today.
    TPeriodCheckResult r = CheckPeriods(in);
    // The given default of 31 March is not used as it stands: today is 10 May 2024, so the default
    // becomes that month's end, 31 May. The stored February period then differs from it, which
    // produces the single warning.
    QCOMPARE(r.DefaultPeriod.value(), d(2024, 5, 31).value());
    QCOMPARE(r.Working.value(), d(2024, 5, 31).value());
    QCOMPARE(r.Warnings.size(), 1);
    QCOMPARE(r.Warnings.at(0), QStringLiteral("Your working period has been changed to 05/2024."));
    QCOMPARE(r.Status, QStringLiteral(" (Changed)"));

    // With the right the stored period stays, kept inside the open range.
    in.UserIsNonDefault = true;
    r = CheckPeriods(in);
    // With the right, the default is no longer moved to today's month and stays at 31 March. The
    // stored 29 February lies between 31 January and 30 June, so it is kept, but it is not the
    // default, hence the status.
    QCOMPARE(r.DefaultPeriod.value(), d(2024, 3, 31).value());
    QCOMPARE(r.Working.value(), d(2024, 2, 29).value());
    QCOMPARE(r.Status, QStringLiteral(" (Not Default)"));
    QVERIFY(r.Warnings.at(0).startsWith(QStringLiteral("You are working in a period (02/2024)")));
    // November 2023 lies before the first open period, so the working period is raised to that
    // bound, 31 January 2024.
    in.StoredWorking = d(2023, 11, 30);
    QCOMPARE(CheckPeriods(in).Working.value(), d(2024, 1, 31).value());

    // The default period that is not today's, without the current-period rule.
    in.UserIsNonDefault = false;
    in.CurrentPeriodIsDefault = false;
    // The stored period now equals the default, so nothing is changed for the user. What is left
    // to warn about is March against the May of today's date.
    in.StoredWorking = d(2024, 3, 31);
    r = CheckPeriods(in);
    QCOMPARE(r.Status, QStringLiteral(" (Not Current)"));
    QCOMPARE(
        r.Warnings.at(0),
        QStringLiteral("You are working in a period (03/2024) that is different than the actual "
                       "period of your computer clock (05/2024)."));

    // Range of the working-period edit.
    const TWorkingPeriodRange range =
        WorkingPeriodRange(true, in.FirstOpen, TDateTime(), in.Today, ptMonthly);
    // No last open period was passed, so the upper bound comes from today: 10 May 2024 gives the
    // month's end, 31 May.
    QCOMPARE(range.Max.value(), d(2024, 5, 31).value());
    QVERIFY(range.Enabled);
    // The first argument alone switches the edit off here, even though both bounds are set.
    QVERIFY(!WorkingPeriodRange(false, in.FirstOpen, in.LastOpen, in.Today, ptMonthly).Enabled);
}

// Each row pairs the user's rights and wish with two results: the widest period allowed and the
// one actually preferred. The enum values travel as int, a type the test tables handle without
// registration.
void TestOptionsDialogRules::batchPermissions_data()
{
    QTest::addColumn<bool>("sysdba");
    QTest::addColumn<bool>("multiple");
    QTest::addColumn<bool>("closedPeriod");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("permission");
    QTest::addColumn<int>("preference");
    // The wish for open periods is not granted without the right to several periods, so both
    // results drop to the working period.
    QTest::newRow("Open without multiple")
        << false << false << false << "Open" << int(prWorking) << int(prWorking);
    QTest::newRow("Open with multiple")
        << false << true << false << "Open" << int(prOpen) << int(prOpen);
    QTest::newRow("Any cut to open")
        << false << true << false << "Any" << int(prOpen) << int(prOpen);
    // The closed-period right is enough for "Any" by itself; the multiple right is off in this
    // row.
    QTest::newRow("Any, closed periods")
        << false << false << true << "Any" << int(prAny) << int(prAny);
    // A month and year in place of a keyword selects one period. The permission stays at its
    // widest, and only the preference narrows to that period.
    QTest::newRow("a period text")
        << false << false << true << "03/2024" << int(prAny) << int(prSelected);
    // SYSDBA gets the widest permission with no right set, yet the preference still follows the
    // wish for the working period.
    QTest::newRow("SYSDBA") << true << false << false << "Working" << int(prAny) << int(prWorking);
}

void TestOptionsDialogRules::batchPermissions()
{
    QFETCH(bool, sysdba);
    QFETCH(bool, multiple);
    QFETCH(bool, closedPeriod);
    QFETCH(QString, wanted);
    QFETCH(int, permission);
    QFETCH(int, preference);
    TBatchPermissionInput in;
    in.SuperAdminUser = sysdba;
    in.Rights.UserIsMultiple = multiple;
    in.Rights.UserIsClosedPeriodBatch = closedPeriod;
    in.UserWantsBatchPeriod = wanted;
    // Set in every row, so that a refusal shows up as a difference between the wish and the
    // resulting record.
    in.UserWantsOthersBatches = true;
    in.WorkingPeriod = d(2024, 5, 31);
    TDateTime start, end;
    const TPermissionRecord r = BatchPermissions(in, start, end);
    QVERIFY(r.Initialized);
    QCOMPARE(int(r.UserPeriodPermission), permission);
    QCOMPARE(int(r.UserPeriodPreference), preference);
    // Seeing others' batches needs the right; SYSDBA has it.
    QCOMPARE(r.MyBatchesOnlyPermission, sysdba);
    // The wish for others' batches is honoured for SYSDBA only in these rows; for the other users
    // the preference is turned back to their own batches.
    QCOMPARE(r.MyBatchesOnlyPreference, !sysdba);
    // PreferredPeriod is checked only where one period was chosen. "03/2024" must come out as the
    // month's end, 31 March 2024.
    if (preference == prSelected)
        QCOMPARE(r.PreferredPeriod.value(), d(2024, 3, 31).value());
}

void TestOptionsDialogRules::batchDateRange()
{
    TBatchPermissionInput in;
    in.WorkingPeriod = d(2024, 5, 31);
    in.UserWantsBatchDates = QString();
    TDateTime start, end;
    TPermissionRecord r = BatchPermissions(in, start, end);
    // An empty date text means no restriction, but the range is filled all the same, with the
    // whole month of the working period: 1 to 31 May.
    QVERIFY(!r.BatchDateRestriction);
    QCOMPARE(r.FromBatchDate.value(), d(2024, 5, 1).value());
    QCOMPARE(r.TobatchDate.value(), d(2024, 5, 31).value());

    // The two dates are separated by a tab. 4/2/2024 is read month first, as 2 April, while
    // 20/4/2024 can only be day first, as there is no month 20, and gives 20 April.
    in.UserWantsBatchDates = QStringLiteral("4/2/2024\t20/4/2024");
    r = BatchPermissions(in, start, end);
    QVERIFY(r.BatchDateRestriction);
    QCOMPARE(start.value(), d(2024, 4, 2).value());
    QCOMPARE(end.value(), d(2024, 4, 20).value());

    in.UserWantsBatchDateStart = d(2024, 1, 1);
    // An unreadable first date leaves start at zero, and the record's from-date then takes the
    // preset 1 January. The second date shows that dashes are accepted and that the month is still
    // read first: 6 May.
    in.UserWantsBatchDates = QStringLiteral("garbage\t05-06-2024");
    r = BatchPermissions(in, start, end);
    QCOMPARE(r.FromBatchDate.value(), d(2024, 1, 1).value());
    QCOMPARE(start.value(), 0.0);
    QCOMPARE(end.value(), d(2024, 5, 6).value());

    // The single-date reader raises on the same word that BatchPermissions has just turned into a
    // zero start, so code calling the reader directly must expect the exception.
    QVERIFY_THROWS_EXCEPTION(EConvertError, ReadBatchDate(QStringLiteral("garbage")));

    // The working period is still 31 May, so an end in February proves that today's month was
    // used. February 2024 has 29 days.
    in.TodaysMonthRange = true;
    in.Today = d(2024, 2, 10);
    in.UserWantsBatchDates = QStringLiteral("None");
    r = BatchPermissions(in, start, end);
    QCOMPARE(r.TobatchDate.value(), d(2024, 2, 29).value());
}

void TestOptionsDialogRules::rightsByRole()
{
    // Each role has a different value, which shows which row answered. The zero of CLERK matters:
    // a row with no bits set is still an answer and must not fall through to the next role.
    const QList<TRoleRightRow> rows = {
        {QStringLiteral("STAFF"), QStringLiteral("OPTION"), QStringLiteral("$PERIOD"), 1 << 28},
        {QStringLiteral("DEFAULT"), QStringLiteral("OPTION"), QStringLiteral("$PERIOD"), 1 << 27},
        {QStringLiteral("CLERK"), QStringLiteral("OPTION"), QStringLiteral("$PERIOD"), 0},
    };
    // The current role wins over the master role, which wins over DEFAULT.
    QCOMPARE(RightsFlags(rows, QStringLiteral("OPTION"), QStringLiteral("$PERIOD"),
                         QStringLiteral("STAFF"), QStringLiteral("CLERK")),
             std::optional<int>(0));
    // Names match regardless of case. NOBODY has no row, so the search moves on to the master role
    // and returns the value of STAFF.
    QCOMPARE(RightsFlags(rows, QStringLiteral("option"), QStringLiteral("$period"),
                         QStringLiteral("staff"), QStringLiteral("NOBODY")),
             std::optional<int>(1 << 28));
    // No row at all gives an empty optional, which callers can tell apart from a row holding 0.
    QCOMPARE(
        RightsFlags(rows, QStringLiteral("OPTION"), QStringLiteral("$BATCH"), QString(), QString()),
        std::nullopt);

    // Shifts bind tighter than the bitwise or, so the first argument carries bits 28 and 27
    // together.
    const TUserBatchRights r = UserBatchRights(1 << 28 | 1 << 27, 1 << 21, true, false);
    QVERIFY(r.UserIsNonDefault);
    QVERIFY(!r.UserIsMultiple); // the right is there, the site does not allow it
    QVERIFY(r.UserIsNonOwnedBatch);
    QVERIFY(!r.UserIsClosedBatch);
}

void TestOptionsDialogRules::shutdownExemption_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<int>("roleFlags");
    QTest::addColumn<int>("defaultFlags");
    QTest::addColumn<bool>("exempt");
    // -1: no row.
    QTest::newRow("administrator") << true << -1 << -1 << true;
    QTest::newRow("role 128") << false << 128 << -1 << true;
    // The flags are compared as a whole: 129 contains the bit of 128 but does not exempt. The
    // role's own row also hides the default row, whose 128 would have exempted the user.
    QTest::newRow("role 129") << false << 129 << 128 << false;
    QTest::newRow("default 128") << false << -1 << 128 << true;
    QTest::newRow("no rows") << false << -1 << -1 << false;
}

void TestOptionsDialogRules::shutdownExemption()
{
    QFETCH(bool, admin);
    QFETCH(int, roleFlags);
    QFETCH(int, defaultFlags);
    QFETCH(bool, exempt);
    // The table cannot hold a missing row directly, so any negative number becomes an empty
    // optional; 0 would still count as a real value.
    const auto opt = [](int v) { return v < 0 ? std::optional<int>() : std::optional<int>(v); };
    QCOMPARE(ShutdownExempt(admin, opt(roleFlags), opt(defaultFlags)), exempt);
}

void TestOptionsDialogRules::texts()
{
    // Mode 0 ignores the 90 and takes the century of 2024, which is 2000.
    QCOMPARE(TwoDigitYearText(0, 90, 2024),
             QStringLiteral("Two-digit years will be converted to the current century of 2000."));
    // Mode 1 counts back from the current year: 2024 - 90 = 1934.
    QCOMPARE(TwoDigitYearText(1, 90, 2024),
             QStringLiteral("Two-digit years will be converted to a year beginning from the pivot "
                            "year of 1934."));
    // Everything up to and including the reports folder is replaced by the new root, and the rest
    // keeps its own separators. In the next case the Export folder itself is kept, so only what
    // stands before it is replaced.
    QCOMPARE(ReplaceReportRoot(QStringLiteral("\\\\old\\share\\reports\\Custom\\"),
                               QStringLiteral("/srv/th")),
             QStringLiteral("/srv/th\\Custom\\"));
    QCOMPARE(ReplaceReportRoot(QStringLiteral("/old/Export/Formats"), QStringLiteral("/srv/th")),
             QStringLiteral("/srv/th/Export/Formats"));
    QCOMPARE(ReplaceReportRoot(QString(), QStringLiteral("/srv/th")), QStringLiteral("/srv/th"));
    // A path without a recognised folder comes back unchanged, while the empty path above becomes
    // the root itself.
    QCOMPARE(ReplaceReportRoot(QStringLiteral("/elsewhere"), QStringLiteral("/srv/th")),
             QStringLiteral("/elsewhere"));
    QCOMPARE(ZoomSizeChoice(125), 2);
    // 110 is not one of the fixed sizes, so it maps to choice 4. The way back from 4 returns the
    // zoom passed in, whereas choice 0 ignores it and gives 75.
    QCOMPARE(ZoomSizeChoice(110), 4);
    QCOMPARE(ZoomOfSizeChoice(4, 110), 110);
    QCOMPARE(ZoomOfSizeChoice(0, 110), 75);
}

void TestOptionsDialogRules::debugDumpMasksSecrets()
{
    TzbvNoFormOptions options;
    options.SetOptionGroups({QStringLiteral("ID")});
    auto *plain = static_cast<TzbvNoFormOptionItem *>(options.CreateaSheep(
        &TzbvNoFormOptionItem::staticMetaObject, &options, QStringLiteral("EMailHost")));
    auto *secret = static_cast<TzbvNoFormOptionItem *>(options.CreateaSheep(
        &TzbvNoFormOptionItem::staticMetaObject, &options, QStringLiteral("EmailPassword")));
    auto *emptySecret = static_cast<TzbvNoFormOptionItem *>(options.CreateaSheep(
        &TzbvNoFormOptionItem::staticMetaObject, &options, QStringLiteral("GoogleAPIKey")));
    secret->SetEncrypted(true);
    emptySecret->SetEncrypted(true);
    plain->SetAsString(QStringLiteral("smtp.example.org"));
    secret->SetAsString(QStringLiteral("cipher-or-not"));
    const QStringList dump = OptionsDebugDump(options);
    QCOMPARE(dump.size(), 3);
    QVERIFY(dump.contains(QStringLiteral("Option: EMailHostValue: smtp.example.org")));
    // The mask has eight stars although the value has thirteen characters, so it does not give
    // away the length. List matching compares whole lines, including the missing gap between the
    // name and "Value:".
    QVERIFY(dump.contains(QStringLiteral("Option: EmailPasswordValue: ********")));
    // An encrypted option without a value prints nothing instead of stars, so the dump still shows
    // whether it has been filled in.
    QVERIFY(dump.contains(QStringLiteral("Option: GoogleAPIKeyValue: ")));
    QVERIFY(!dump.join(u'\n').contains(QStringLiteral("cipher-or-not")));
}

void TestOptionsDialogRules::pagesOfOptions()
{
    QCOMPARE(OptionPageCaptions().size(), 14);
    // The option's name can decide the page regardless of its group: this one and
    // DefaultOfficeType both come from DataEntry but land on different pages. CheckZBVNightly
    // finds its page with no group at all.
    QCOMPARE(OptionPageOf(QStringLiteral("SoundSearchAuto"), QStringLiteral("DataEntry")),
             QStringLiteral("Record Search"));
    QCOMPARE(OptionPageOf(QStringLiteral("AutoSigFileName"), QStringLiteral("Receipt")),
             QStringLiteral("Financial"));
    QCOMPARE(OptionPageOf(QStringLiteral("WebURL"), QStringLiteral("System")),
             QStringLiteral("Web"));
    QCOMPARE(OptionPageOf(QStringLiteral("CheckZBVNightly"), QString()),
             QStringLiteral("Resources"));
    QCOMPARE(OptionPageOf(QStringLiteral("DefaultOfficeType"), QStringLiteral("DataEntry")),
             QStringLiteral("Dispatch"));
}

// Supplies main() and runs the slots. The moc file included below is needed because the Q_OBJECT
// class is declared in a .cpp file, and it must come after the class.
QTEST_MAIN(TestOptionsDialogRules)
#include "tst_optionsdlg_rules.moc"
