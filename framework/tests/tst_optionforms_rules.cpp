// The widget-free rules of the options component: spin edit text, how controls are locked for
// who may change an option, and the folder checks with injected presence answers.

#include "framework/core/zbvOptionsRules.h"

#include <QtTest>

using namespace zbvoptions;

// Qt Test calls each private slot as a test, and a slot whose name ends in _data first fills the
// rows its partner then runs through one by one. The rule functions are called directly, so no
// form or control is built.
class TestOptionFormsRules : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test and each data row. The path tests overwrite functions in the one object
    // PathChecker() returns by reference, so without this reset their fixed answers would leak
    // into later tests.
    void cleanup() { ResetPathChecker(); }
    void spinValueIsCutNotRounded_data();
    void spinValueIsCutNotRounded();
    void look_data();
    void look();
    void userModeColoursUnlessDisabled();
    void smartCheck_data();
    void smartCheck();
    void unreachableHostRememberedOnce();
};

void TestOptionFormsRules::spinValueIsCutNotRounded_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("2.04") << 2.04 << "2";
    QTest::newRow("2.055 edge") << 2.055 << "2";
    QTest::newRow("2.1") << 2.1 << "2.1";
    QTest::newRow("1.96 not rounded up") << 1.96 << "1.96";
    QTest::newRow("whole") << 7.0 << "7";
    QTest::newRow("negative cut toward zero") << -3.02 << "-3";
}

void TestOptionFormsRules::spinValueIsCutNotRounded()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(SpinValueText(value), expected);
}

// Enum values are stored in int columns and cast back in look(). The last three columns are the
// expected result, the ones before them the input.
void TestOptionFormsRules::look_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("canOverride");
    QTest::addColumn<int>("whenReadOnly");
    QTest::addColumn<bool>("designedVisible");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("colour");

    // Stands for "leave the colour alone", which is expected for the maker's options in
    // administrator setup mode.
    const int none = int(LookColour::Keep);
    // Administrator setup mode: shown as designed, enabled, coloured by kind.
    QTest::newRow("admin: admin-only red") << true << int(otAdminOnly) << false << int(roInvisible)
                                           << true << true << true << int(LookColour::Admin);
    // This row and the next differ only in canOverride, so the permission alone must switch the
    // colour between AdminOverride and AdminNoOverride.
    QTest::newRow("admin: allow, permitted")
        << true << int(otAdminCanAllowOverride) << true << int(roDisabled) << true << true << true
        << int(LookColour::AdminOverride);
    QTest::newRow("admin: allow, reserved")
        << true << int(otAdminCanAllowOverride) << false << int(roDisabled) << true << true << true
        << int(LookColour::AdminNoOverride);
    QTest::newRow("admin: maker keeps look")
        << true << int(otZBVOnly) << false << int(roDisabled) << true << true << true << none;
    // Enabled and visible are decided separately: the control is enabled and coloured although its
    // design keeps it hidden.
    QTest::newRow("admin: designed hidden stays hidden")
        << true << int(otAdminOnly) << false << int(roDisabled) << false << true << false
        << int(LookColour::Admin);
    // User mode: read-only kinds disabled, hidden with roInvisible.
    QTest::newRow("user: admin-only disabled")
        << false << int(otAdminOnly) << false << int(roDisabled) << true << false << true
        << int(LookColour::Window);
    QTest::newRow("user: admin-only invisible")
        << false << int(otAdminOnly) << false << int(roInvisible) << true << false << false
        << int(LookColour::Window);
    // Without the permission this kind counts as read-only, so roInvisible hides it. The next row
    // grants the permission, and the same roInvisible then has no effect.
    QTest::newRow("user: allow without permission")
        << false << int(otAdminCanAllowOverride) << false << int(roInvisible) << true << false
        << false << int(LookColour::Window);
    QTest::newRow("user: allow with permission")
        << false << int(otAdminCanAllowOverride) << true << int(roInvisible) << true << true << true
        << int(LookColour::Window);
    // Being allowed to change an option does not bring back a control that was designed hidden.
    QTest::newRow("user: personal designed hidden")
        << false << int(otPersonalOverrideOK) << true << int(roDisabled) << false << true << false
        << int(LookColour::Window);
}

void TestOptionFormsRules::look()
{
    QFETCH(bool, admin);
    QFETCH(int, type);
    QFETCH(bool, canOverride);
    QFETCH(int, whenReadOnly);
    QFETCH(bool, designedVisible);
    QFETCH(bool, enabled);
    QFETCH(bool, visible);
    QFETCH(int, colour);
    // The maker's options keep what they have now: pass something the rule must not invent.
    const ControlLook l =
        LookFor(admin, TzbvOptionType(type), canOverride, TzbvOptionItemReadOnly(whenReadOnly),
                false, designedVisible, true, designedVisible, false);
    QCOMPARE(l.enabled, enabled);
    QCOMPARE(l.visible, visible);
    QCOMPARE(int(l.colour), colour);
}

void TestOptionFormsRules::userModeColoursUnlessDisabled()
{
    // Same mode and kind as the last row of look_data, but the fifth argument is true here, and
    // the expected background becomes ButtonFace instead of Window.
    ControlLook l =
        LookFor(false, otPersonalOverrideOK, true, roDisabled, true, true, true, true, false);
    QCOMPARE(l.colour, LookColour::ButtonFace); // check boxes and radio groups
    QVERIFY(l.windowTextColour);
    l = LookFor(true, otPersonalOverrideOK, true, roDisabled, false, true, true, true, true);
    QCOMPARE(l.colour, LookColour::Keep);
    QCOMPARE(l.font, LookFont::Keep);
    // A maker-only option keeps its enabled state and visibility for a user.
    l = LookFor(false, otZBVOnly, false, roInvisible, false, true, false, true, false);
    // The seventh and eighth arguments carry the present enabled state and visibility. They are
    // false and true here and must come back unchanged, even though roInvisible was passed.
    QVERIFY(!l.enabled);
    QVERIFY(l.visible);
}

// In rows that pass, failure and message are fillers that smartCheck() never compares. Several
// rows give "x" as the value to show that the check and its message go by the path.
void TestOptionFormsRules::smartCheck_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("fileMode");
    QTest::addColumn<bool>("allowBlank");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("message");

    QTest::newRow("folder exists") << "/srv/reports/"
                                   << "/srv/reports" << false << false << false << 0 << "";
    QTest::newRow("folder missing") << "/srv/none/"
                                    << "/srv/none" << false << false << true << int(vftPathNotFound)
                                    << "Reports : Path /srv/none/ does not exist";
    // The folder answer would be false for this path too, so the expected result shows that a
    // missing drive is reported in preference to a missing folder.
    QTest::newRow("drive letter") << "Q:\\Reports\\"
                                  << "Q:\\Reports" << false << false << true
                                  << int(vftDriveNotFound)
                                  << "Reports : Drive in path Q:\\Reports\\ does not exist";
    QTest::newRow("unc host missing") << "\\\\gone\\share\\"
                                      << "x" << false << false << true << int(vftHostNotFound)
                                      << "Reports : Host in path \\\\gone\\share\\ does not exist";
    // The host "server" is present here, so the failure must move on from the host to the path.
    QTest::newRow("unc host, path missing") << "\\\\server\\none\\"
                                            << "x" << false << false << true << int(vftPathNotFound)
                                            << "Reports : Path \\\\server\\none\\ does not exist";
    QTest::newRow("unc fine") << "\\\\server\\share\\"
                              << "x" << false << false << false << 0 << "";
    QTest::newRow("blank allowed") << ""
                                   << "" << false << true << false << 0 << "";
    // Differs from the row above only in allowBlank. The message has its own wording, since there
    // is no path to quote.
    QTest::newRow("blank not allowed")
        << ""
        << "" << false << false << true << int(vftPathNotFound) << "Reports : has not been set.";
    // The injected folder check says yes to this very path, so the failure proves that file mode
    // asks FileExists instead.
    QTest::newRow("file missing") << "/srv/reports/"
                                  << "x" << true << false << true << int(vftFileNotFound)
                                  << "Reports : File /srv/reports/ does not exist";
}

void TestOptionFormsRules::smartCheck()
{
    QFETCH(QString, path);
    QFETCH(QString, value);
    QFETCH(bool, fileMode);
    QFETCH(bool, allowBlank);
    QFETCH(bool, failed);
    QFETCH(int, failure);
    QFETCH(QString, message);

    PathChecks &checks = PathChecker();
    // The comparison is exact, so the host name must arrive without its leading backslashes or the
    // share behind it.
    checks.HostExists = [](const QString &host) { return host == QLatin1String("server"); };
    // Both known folders end in a separator. A path handed over without it would count as missing.
    checks.DirectoryExists = [](const QString &p) {
        return p == QLatin1String("/srv/reports/") || p == QLatin1String("\\\\server\\share\\");
    };
    checks.DriveExists = [](const QString &) { return false; };
    checks.FileExists = [](const QString &) { return false; };
    // New lists for each row keep a host remembered by one row from deciding the next.
    QStringList good, bad;
    const SmartCheckResult r =
        SmartCheck(QStringLiteral("Reports"), value, path, fileMode, allowBlank, good, bad);
    QCOMPARE(r.failed, failed);
    if (failed) {
        QCOMPARE(int(r.failure), failure);
        QCOMPARE(r.message, message);
    }
}

void TestOptionFormsRules::unreachableHostRememberedOnce()
{
    PathChecker().HostExists = [](const QString &) { return false; };
    QStringList good, bad;
    // Repeating the same path must not add the host again. The blank after "Far" is there to be
    // trimmed.
    for (int i = 0; i < 3; ++i)
        SmartCheck(QStringLiteral("A"), QStringLiteral("v"), QStringLiteral("\\\\Far \\x\\"), false,
                   false, good, bad);
    SmartCheck(QStringLiteral("A"), QStringLiteral("v"), QStringLiteral("//far/y/"), false, false,
               good, bad);
    // One entry is left after four calls: "Far " was trimmed, and "far" written with forward
    // slashes was recognised as the same host regardless of case. The first spelling is the one
    // kept.
    QCOMPARE(bad, QStringList{QStringLiteral("Far")});
    QVERIFY(good.isEmpty());
}

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestOptionFormsRules)
#include "tst_optionforms_rules.moc"
