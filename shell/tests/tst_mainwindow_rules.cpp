// The main window's widget-free rules: zoom mode, toolbar image sizes, rounding, the redraw lock
// count, toolbar binding, saved placement, the options form's fit, the development folder
// override, the style check, the backup warning and the government-ID and document rights.

#include "shell/core/MainWindowRules.h"

#include <QMap>
#include <QTest>

using namespace custmain;

// Exercises free functions and small value types from custmain with fixed inputs and compares
// their results, without creating a window. Qt Test runs the private slots as tests; a slot whose
// name ends in _data runs first and fills a table, and its partner then runs once per row,
// fetching inputs by column name and comparing results with QTEST against the expected column. The
// remaining slots carry their values inline. No fields are shared between tests, so each one
// builds its own state and they don't depend on running order.
class MainWindowRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // The name before _data must match the test slot exactly, since Qt Test pairs the two by name
    // at run time.
    void zoom_data();
    void zoom();
    void toolbarImageSize_data();
    void toolbarImageSize();
    void roundHalfEven_data();
    void roundHalfEven();
    void redrawLockNests();
    void boundButton_data();
    void boundButton();
    void placementDefaultsAndStoredValues();
    void optionFormFit();
    void directoryOverride_data();
    void directoryOverride();
    void styleCheck_data();
    void styleCheck();
    void nightlyBackup();
    void rights_data();
    void rights();
    void debugBoxAndTwoDigitYears();
};

void MainWindowRulesTest::zoom_data()
{
    // Values streamed into a row are matched to columns by position, and a column's type must
    // equal the type QFETCH names. Adding a column therefore means extending the rows in the same
    // order.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("override");
    QTest::addColumn<bool>("setByUser");
    QTest::addColumn<int>("dpiMode");
    QTest::addColumn<bool>("reset");
    // Mode 2 takes its result from the percentage: 100 gives dpiMode 0 and 125 gives 1. Mode 1
    // stays 1 even at 100.
    QTest::newRow("mode 2 at 100 %") << 2 << 100 << false << false << 0 << false;
    QTest::newRow("mode 2 at 125 %") << 2 << 125 << false << false << 1 << false;
    QTest::newRow("mode 1 kept") << 1 << 100 << false << false << 1 << false;
    // The override discards mode 1 and reports a reset, but only while the user has not set the
    // zoom. With setByUser true the same input keeps mode 1 and reports no reset.
    QTest::newRow("override without user zoom") << 1 << 125 << true << false << 0 << true;
    QTest::newRow("override with user zoom") << 1 << 125 << true << true << 1 << false;
}

void MainWindowRulesTest::zoom()
{
    QFETCH(int, mode);
    QFETCH(int, percent);
    QFETCH(bool, override);
    QFETCH(bool, setByUser);
    const ZoomResolution result = ResolveZoom(mode, percent, override, setByUser);
    QTEST(result.dpiMode, "dpiMode");
    QTEST(result.resetToDefault, "reset");
}

void MainWindowRulesTest::toolbarImageSize_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("size");
    // Mode 0 grows in proportion to the dpi: 32 at 96 and 64 at 192.
    QTest::newRow("0 at 96") << 0 << 96 << 32;
    QTest::newRow("0 at 192") << 0 << 192 << 64;
    QTest::newRow("1 at 96") << 1 << 96 << 24;
    // Mode 1 works in steps. 97 is the first value above 96 and already jumps from 24 to 32, the
    // size that 120 also gets, so this row pins the boundary.
    QTest::newRow("1 at 97") << 1 << 97 << 32;
    QTest::newRow("1 at 120") << 1 << 120 << 32;
    QTest::newRow("1 at 144") << 1 << 144 << 48;
    QTest::newRow("1 at 192") << 1 << 192 << 64;
    // An unknown mode gives 0 instead of falling back to one of the known sizes.
    QTest::newRow("other mode") << 2 << 96 << 0;
}

void MainWindowRulesTest::toolbarImageSize()
{
    QFETCH(int, mode);
    QFETCH(int, dpi);
    QTEST(ToolbarImageSize(mode, dpi), "size");
    // Only 96 dpi keeps the menu images without a custom style.
    QCOMPARE(MenuKeepsImages(false, 120), false);
    // A custom style keeps the images at 120 dpi, where they are dropped without one.
    QCOMPARE(MenuKeepsImages(true, 120), true);
}

void MainWindowRulesTest::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("rounded");
    // Exact halves go to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4. The halves
    // used here are exact in binary, so the ties are real ones. 2.6 is no tie and rounds normally
    // to 3.
    QTest::newRow("2.5") << 2.5 << 2;
    QTest::newRow("3.5") << 3.5 << 4;
    QTest::newRow("2.6") << 2.6 << 3;
    // Negative ties follow the same rule: -0.5 goes to 0 and -1.5 to -2.
    QTest::newRow("-0.5") << -0.5 << 0;
    QTest::newRow("-1.5") << -1.5 << -2;
}

void MainWindowRulesTest::roundHalfEven()
{
    QFETCH(double, value);
    QTEST(custmain::RoundHalfEven(value), "rounded");
}

void MainWindowRulesTest::redrawLockNests()
{
    RedrawLockCount lock;
    // Lock returns true just for the step from 0 to 1, and Unlock just for the step from 1 to 0.
    // The inner pair returns false, so a caller acting on the result does so once per outermost
    // pair.
    QVERIFY(lock.Lock());
    QVERIFY(!lock.Lock());
    QVERIFY(!lock.Unlock());
    QVERIFY(lock.Unlock());
    QCOMPARE(lock.Count(), 0);
    // An extra unlock changes nothing and asks for no repaint.
    QVERIFY(!lock.Unlock());
    QCOMPARE(lock.Count(), 0);
    // The count must not have gone below zero after the extra unlock, or this lock would not count
    // as the first one again.
    QVERIFY(lock.Lock());
}

void MainWindowRulesTest::boundButton_data()
{
    QTest::addColumn<bool>("itemEnabled");
    QTest::addColumn<bool>("topEnabled");
    QTest::addColumn<bool>("itemVisible");
    QTest::addColumn<bool>("topVisible");
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("visible");
    // Enabled and visible are worked out separately, each needing both the item's flag and the top
    // item's flag. Disabling the top leaves the button visible, and hiding either one leaves it
    // enabled.
    QTest::newRow("all on") << true << true << true << true << 0 << true << true;
    QTest::newRow("top disabled") << true << false << true << true << 0 << false << true;
    QTest::newRow("item hidden") << true << true << false << true << 0 << true << false;
    QTest::newRow("top hidden") << true << true << true << false << 0 << true << false;
    // Tag 1 overrides all four flags and turns both results off.
    QTest::newRow("tag 1") << true << true << true << true << 1 << false << false;
}

void MainWindowRulesTest::boundButton()
{
    QFETCH(bool, itemEnabled);
    QFETCH(bool, topEnabled);
    QFETCH(bool, itemVisible);
    QFETCH(bool, topVisible);
    QFETCH(int, tag);
    const ButtonState state =
        BoundButtonState(itemEnabled, topEnabled, itemVisible, topVisible, tag);
    QTEST(state.enabled, "enabled");
    QTEST(state.visible, "visible");
}

void MainWindowRulesTest::placementDefaultsAndStoredValues()
{
    QMap<QString, QString> stored;
    // The map is captured by reference, so values inserted later are seen by the next read through
    // the same lambda.
    auto read = [&stored](const QString &name, const QString &fallback) {
        return stored.value(name, fallback);
    };
    // Nothing stored: monitor 0 (its read default), the state as it was, 480 by 640.
    MainFormSettings settings = ReadMainFormSettings(read, 0);
    // The value_or fallbacks, here and below, differ from the expected numbers, so a missing value
    // fails the comparison instead of passing unnoticed.
    QCOMPARE(settings.monitorIndex.value_or(-9), -1);
    QCOMPARE(settings.windowState, 0);
    QCOMPARE(settings.width.value_or(0), 480);
    QCOMPARE(settings.height.value_or(0), 640);

    // Round trip: the names and texts produced for saving go into the map and must read back as
    // the same four numbers.
    for (const auto &[name, value] : MainFormSettingsValues(1, 0, 900, 700))
        stored.insert(name, value);
    // The current state passed in is 2, so getting 0 back shows that the stored state wins over
    // it.
    settings = ReadMainFormSettings(read, 2);
    QCOMPARE(settings.monitorIndex.value_or(-9), 1);
    QCOMPARE(settings.windowState, 0);
    QCOMPARE(settings.width.value_or(0), 900);
    QCOMPARE(settings.height.value_or(0), 700);

    // A maximised window keeps its size; unreadable numbers are ignored.
    stored.insert(MainFormWindowStateValue, QStringLiteral("2"));
    settings = ReadMainFormSettings(read, 0);
    QCOMPARE(settings.windowState, 2);
    // 900 and 700 are still in the map, yet both sizes come back empty because the state is 2.
    QVERIFY(!settings.width && !settings.height);
    stored.insert(MainFormWindowStateValue, QStringLiteral("x"));
    stored.insert(MainFormWidthValue, QStringLiteral("wide"));
    // The state passed in is now 1, so the result 1 can be told apart from the stored 2 and the
    // earlier 0.
    settings = ReadMainFormSettings(read, 1);
    QCOMPARE(settings.windowState, 1);
    QVERIFY(!settings.width);
}

void MainWindowRulesTest::optionFormFit()
{
    const QSize main(1000, 800);
    const QSize client(980, 700);
    // A negative x is moved to 0 while the valid y of 20 stays.
    QCOMPARE(FitOptionForm(QRect(-5, 20, 400, 300), main, client), QRect(0, 20, 400, 300));
    // 1200 and 900 lie beyond the main size of 1000 by 800, so both coordinates return to 0 and
    // the size is left alone.
    QCOMPARE(FitOptionForm(QRect(1200, 900, 400, 300), main, client), QRect(0, 0, 400, 300));
    // The size is capped by the client area, not the main size: 1500 by 900 becomes 980 by 700 and
    // the position is kept.
    QCOMPARE(FitOptionForm(QRect(10, 10, 1500, 900), main, client), QRect(10, 10, 980, 700));
    // Odd differences lose their half: (1001 - 200) / 2 gives 400 and (801 - 100) / 2 gives 350.
    QCOMPARE(CentreOnMainWindow(QRect(0, 0, 1001, 801), QSize(200, 100)), QPoint(400, 350));
}

void MainWindowRulesTest::directoryOverride_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("result");
    QTest::newRow("no root") << QString() << "C:\\Old\\Reports\\Custom\\"
                             << "C:\\Old\\Reports\\Custom\\";
    QTest::newRow("empty value") << "D:\\Dev" << QString() << "D:\\Dev\\";
    // The part up to and including Reports is replaced by the root, so just Custom remains below
    // it. The export and photos rows differ in keeping the matched folder name itself.
    QTest::newRow("reports") << "D:\\Dev"
                             << "C:\\Old\\Reports\\Custom\\"
                             << "D:\\Dev\\Custom\\";
    QTest::newRow("export") << "D:\\Dev"
                            << "C:\\Site\\Export\\Out\\"
                            << "D:\\Dev\\Export\\Out\\";
    QTest::newRow("photos, slashes") << "/srv/dev"
                                     << "/old/photos/2020/"
                                     << "/srv/dev/photos/2020/";
    // The match ignores case, the result carries the upper-case spelling, and the trailing Y is
    // dropped.
    QTest::newRow("client folder") << "D:\\Dev"
                                   << "C:\\X\\SiteData\\Y"
                                   << "D:\\Dev\\SITEDATA";
    // A path with none of the known folders comes back unchanged even though a root is set.
    QTest::newRow("other") << "D:\\Dev"
                           << "C:\\Other\\"
                           << "C:\\Other\\";
}

void MainWindowRulesTest::directoryOverride()
{
    QFETCH(QString, root);
    QFETCH(QString, value);
    // The call also changes root in place. The table's roots have no trailing separator, so the
    // check below can pass only after this call has appended one.
    QTEST(OverrideDirectoryValue(value, root, ClientSiteFolder), "result");
    if (!root.isEmpty())
        QVERIFY(root.endsWith(QLatin1Char('\\')) || root.endsWith(QLatin1Char('/')));
}

void MainWindowRulesTest::styleCheck_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("custom");
    QTest::addColumn<QString>("active");
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("needed");
    // The names differ here, yet no style is needed: a disabled style manager decides before the
    // names are compared.
    QTest::newRow("style manager off") << false << true << "Fusion"
                                       << "Windows" << false;
    QTest::newRow("Windows over custom") << true << true << "Fusion"
                                         << "Windows" << true;
    QTest::newRow("empty over custom") << true << true << "Fusion"
                                       << "" << true;
    QTest::newRow("same") << true << false << "Windows"
                          << "Windows" << false;
    QTest::newRow("different") << true << false << "Windows"
                               << "Fusion" << true;
}

void MainWindowRulesTest::styleCheck()
{
    QFETCH(bool, enabled);
    QFETCH(bool, custom);
    QFETCH(QString, active);
    QFETCH(QString, option);
    QTEST(InitialStyleNeeded(enabled, custom, active, option), "needed");
}

void MainWindowRulesTest::nightlyBackup()
{
    const TDateTime now = TDateTime::fromDateTime(QDate(2024, 5, 10), QTime(9, 0));
    const TDateTime fourDaysAgo = TDateTime::fromDateTime(QDate(2024, 5, 6), QTime(1, 0));
    const auto old = NightlyBackupWarning(fourDaysAgo, 0.0, now);
    QVERIFY(old);
    // The text names the day of the last good backup, month first, so 6 May 2024 reads 05/06/24.
    QCOMPARE(*old, SBackupProblemStart + QStringLiteral("05/06/24") + SBackupProblemEnd);
    const TDateTime today = TDateTime::fromDateTime(QDate(2024, 5, 10), QTime(1, 0));
    QVERIFY(!NightlyBackupWarning(today, 0.0, now));
    // A failure after a good backup of today still warns.
    QVERIFY(NightlyBackupWarning(today, today + 0.1, now));
}

void MainWindowRulesTest::rights_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<bool>("sysdba");
    QTest::addColumn<bool>("dev");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("row");
    QTest::addColumn<bool>("fullSSN");
    QTest::addColumn<bool>("documentDelete");
    QTest::addColumn<bool>("queried");
    // Without encryption the full number is allowed although no row exists, but deleting documents
    // is still refused, so the two rights can differ.
    QTest::newRow("not encrypted")
        << false << false << false << false << false << false << true << false << true;
    // A sysdba who is debugging gets both rights without a query. Without debugging the answer
    // depends on the row, as the next case shows.
    QTest::newRow("sysdba debugging")
        << true << true << false << true << false << false << true << true << false;
    QTest::newRow("sysdba not debugging")
        << true << true << false << false << false << false << false << false << true;
    QTest::newRow("admin") << true << false << false << false << true << false << true << true
                           << false;
    // On dev the admin flag alone is not enough: the query runs, finds no row, and both rights are
    // refused.
    QTest::newRow("admin on dev, no box, no row")
        << true << false << true << false << true << false << false << false << true;
    QTest::newRow("clerk with row")
        << true << false << false << false << false << true << true << true << true;
}

void MainWindowRulesTest::rights()
{
    QFETCH(bool, encrypted);
    QFETCH(bool, sysdba);
    QFETCH(bool, dev);
    QFETCH(bool, debug);
    QFETCH(bool, admin);
    QFETCH(bool, row);
    QFETCH(bool, queried);
    // The members are filled by position and are all bool, so a swapped pair would compile without
    // complaint.
    const RightsInput input{encrypted, sysdba, dev, debug, admin};
    bool asked = false;
    // The callback records that it ran, which lets the test prove that rights settled by the flags
    // cause no lookup.
    auto query = [&] {
        asked = true;
        return row;
    };
    QTEST(FullSSNAuthorized(input, query), "fullSSN");
    QTEST(DocumentDeleteAuthorized(input, query), "documentDelete");
    // The flag is not cleared between the two calls, so true means at least one of them queried,
    // and false means neither did.
    QCOMPARE(asked, queried);
}

void MainWindowRulesTest::debugBoxAndTwoDigitYears()
{
    QCOMPARE(DebugCheckBoxState(false, false, false).visible, false);
    QCOMPARE(DebugCheckBoxState(true, false, false).visible, true);
    QCOMPARE(DebugCheckBoxState(false, true, false).checked, false);
    QCOMPARE(DebugCheckBoxState(false, false, true).checked, true);
    QCOMPARE(TwoDigitYearRule(0, 90, 2024)->epochYear, 2000);
    QCOMPARE(TwoDigitYearRule(0, 90, 2024)->centuryWindow, 0);
    // The epoch year is the current year less the window: 2024 - 90 = 1934. Mode 0 ignores the 90
    // and gives 2000 with a window of 0.
    QCOMPARE(TwoDigitYearRule(1, 90, 2024)->epochYear, 1934);
    QCOMPARE(TwoDigitYearRule(1, 90, 2024)->centuryWindow, 90);
    // Other modes return no rule, so callers must test the result before dereferencing it.
    QVERIFY(!TwoDigitYearRule(2, 90, 2024));
    QVERIFY(ChangePasswordVisible(true, false, 300, false));
    // Just the number differs from the line above, so the limit lies between 200 and 300. The last
    // case shows the second flag hiding the item even at 300.
    QVERIFY(!ChangePasswordVisible(true, false, 200, false));
    QVERIFY(!ChangePasswordVisible(true, true, 300, false));
}

// Builds a main with a QCoreApplication, so the tests need no display. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(MainWindowRulesTest)
#include "tst_mainwindow_rules.moc"
