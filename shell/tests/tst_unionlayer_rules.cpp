// The union-administration layer's rules without widgets: window-tab captions, numbers and
// shortcuts, the band's visibility and place, the role tests, the database-version gate, the
// start-up timer's order, the online-form items, and the reconciliation of the member window
// with the payments window.

#include "platform/core/Exception.h"
#include "shell/core/EditionMainRules.h"
#include "shell/core/WindowTabs.h"

#include <QObject>
#include <QTest>

using namespace yvqmain;

namespace {

/// Windows of the reconciliation as plain objects; records what the service did to them.
class FakeWindows : public ReconcileWindows
{
public:
    // Plain objects are enough here, because the fake uses the windows only as identities: it
    // compares or hands out their addresses and reads nothing from them.
    QObject member, payments, data, otherMember;
    bool memberOpen = true, paymentsOpen = true;
    int memberID = 42;
    // Equal to memberID by default, so unless a test changes it both windows stand on the same
    // member, 42. A value of 0 plays a payments window without a member.
    int paymentsID = 42;
    bool memberUpdates = false;
    bool changesMade = false;
    bool readOnly = false;
    // One entry per recorded action, in call order. The tests compare the whole list, so an extra,
    // missing or reordered action fails them.
    QStringList calls;

    // The open flags decide between an object and a null pointer; null is how a closed window
    // looks to the code under test.
    QObject *memberWindow() override { return memberOpen ? &member : nullptr; }
    QObject *paymentsWindow() override { return paymentsOpen ? &payments : nullptr; }
    QObject *paymentsData() override { return paymentsOpen ? &data : nullptr; }
    int memberWindowMemberID(QObject *window) override
    {
        // Gives otherMember the next ID, 43 by default, so that two member windows can be told
        // apart by their member.
        return window == &otherMember ? memberID + 1 : memberID;
    }
    bool memberWindowHasUpdates(QObject *) override { return memberUpdates; }
    void clickMemberSave(QObject *) override { calls << QStringLiteral("save"); }
    void clickMemberRefresh(QObject *) override { calls << QStringLiteral("refresh"); }
    void cancelMemberEdits(QObject *) override { calls << QStringLiteral("cancel edits"); }
    int paymentsMemberID(QObject *) override { return paymentsID; }
    bool paymentsChangesMade(QObject *) override { return changesMade; }
    bool paymentsReadOnly(QObject *) override { return readOnly; }
    void reopenTransactionDetails(QObject *) override { calls << QStringLiteral("reopen"); }
    void showWindow(QObject *window) override
    {
        // The payments window gets an entry of its own; any other window is logged as plain
        // "show".
        calls << (window == &payments ? QStringLiteral("show payments") : QStringLiteral("show"));
    }
    // The text goes into the same list as the actions, so its place relative to them is checked
    // too.
    void warn(const QString &text) override { calls << QStringLiteral("warn: ") + text; }
    // No window counts as being torn down, so the service can act on each pointer it receives.
    bool isBeingDestroyed(QObject *) override { return false; }
};

} // namespace

// Each private slot is run by Qt Test. A slot whose name ends in _data fills the table for the
// slot of the same name without that ending, which then runs once per row.
class UnionLayerRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void tabCaption_data();
    void tabCaption();
    void tabNumbersAndShortcuts();
    void bandVisibleOnlyInImageModeOne();
    void bandPlacement();
    void roleTests_data();
    void roleTests();
    void versionGate_data();
    void versionGate();
    void startupTimerOrder_data();
    void startupTimerOrder();
    void onlineFormsConfigOnlyForSysdba_data();
    void onlineFormsConfigOnlyForSysdba();
    void commandTexts();
    void memberWindowReconciliation_data();
    void memberWindowReconciliation();
    void paymentsWindowReconciliation();
};

void UnionLayerRulesTest::tabCaption_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");
    const QString c28 = QStringLiteral("Member Information - Smith J");
    const QString c29 = c28 + QLatin1Char('x');
    // Guards the sample text itself: the two rows below test the limit only while this string has
    // exactly 28 characters. A failed QCOMPARE leaves the function before any row is added.
    QCOMPARE(c28.size(), 28);
    QTest::newRow("28 characters kept") << c28 << "" << 0 << c28;
    // One character over the limit: the first 25 are kept and three dots follow, which makes 28
    // again: "Member Information - Smit...".
    QTest::newRow("29 characters cut") << c29 << "" << 0 << c28.left(25) + "...";
    // A number above 0 is put in front with three spaces; 0, as in the rows above, means no
    // prefix.
    QTest::newRow("numbered") << "Batches"
                              << "" << 3 << "3   Batches";
    QTest::newRow("ampersand doubled") << "Dues & Fees"
                                       << "" << 0 << "Dues && Fees";
    // A caption of blanks counts as empty once trimmed, so the window's name takes its place and
    // is numbered like any caption.
    QTest::newRow("empty caption: name") << "  "
                                         << "MemberForm" << 9 << "9   MemberForm";
    QTest::newRow("trimmed") << "  Tasks "
                             << "" << 0 << "Tasks";
    // The cut comes before the doubling, so a cut caption never ends in half a pair.
    QTest::newRow("ampersand at the cut") << QStringLiteral("%1&xxxxx").arg(QString(24, u'a')) << ""
                                          << 0 << QString(24, u'a') + "&&...";
}

void UnionLayerRulesTest::tabCaption()
{
    QFETCH(QString, caption);
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, expected);
    QCOMPARE(windowtabs::WindowTabCaption(caption, name, number), expected);
}

void UnionLayerRulesTest::tabNumbersAndShortcuts()
{
    // Collects the number of every tab for one tab count, so that each expected list below reads
    // like the tab row from left to right.
    auto numbers = [](int count) {
        QList<int> list;
        for (int i = 0; i < count; ++i)
            list << windowtabs::WindowTabNumber(i, count);
        return list;
    };
    // With ten tabs the ninth gets 0, meaning no number, because 9 belongs to the last tab. With
    // nine tabs or fewer the position and the number agree.
    QCOMPARE(numbers(10), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 0, 9}));
    QCOMPARE(numbers(9), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    QCOMPARE(numbers(2), (QList<int>{1, 2}));
    // Ctrl+9 goes to the last tab, whatever the count; digits beyond the tabs go nowhere.
    QCOMPARE(windowtabs::WindowTabForShortcut(9, 10), 9);
    // The result is an index counted from 0, so with a single tab both ends coincide and digit 9
    // gives 0.
    QCOMPARE(windowtabs::WindowTabForShortcut(9, 1), 0);
    QCOMPARE(windowtabs::WindowTabForShortcut(8, 10), 7);
    // -1 stands for no tab. Callers have to test for it before using the result as an index.
    QCOMPARE(windowtabs::WindowTabForShortcut(5, 3), -1);
    QCOMPARE(windowtabs::WindowTabForShortcut(1, 0), -1);
    // The shortcut appears only for a numbered tab; with number 0 the part in brackets is left
    // out. The text after the bar is the same in both cases.
    QCOMPARE(windowtabs::WindowTabHint(QStringLiteral("Tasks"), 2),
             QStringLiteral("Tasks  (Ctrl+2)|Switch to this window (middle-click to close it)"));
    QCOMPARE(windowtabs::WindowTabHint(QStringLiteral("Tasks"), 0),
             QStringLiteral("Tasks|Switch to this window (middle-click to close it)"));
}

void UnionLayerRulesTest::bandVisibleOnlyInImageModeOne()
{
    // Both conditions must hold: the flag alone or image mode 1 alone leaves the band hidden.
    QVERIFY(windowtabs::WindowTabsBandVisible(true, 1));
    QVERIFY(!windowtabs::WindowTabsBandVisible(false, 1));
    QVERIFY(!windowtabs::WindowTabsBandVisible(true, 0));
}

void UnionLayerRulesTest::bandPlacement()
{
    // Topmost row: the bars at y 2; the rightmost of them ends at x 299.
    const QList<QRect> bars = {QRect(0, 2, 200, 40), QRect(200, 2, 100, 30), QRect(0, 44, 500, 40)};
    // The band starts at 299 + 1 + 14 = 314, one gap after the last topmost bar, and takes the
    // height 32. Without bars it starts at the gap itself, 14, and takes the other height, 54.
    QCOMPARE(windowtabs::PlaceWindowTabsBand(bars, 14, 32, 150, 2, 54), QRect(314, 2, 150, 32));
    QCOMPARE(windowtabs::PlaceWindowTabsBand({}, 14, 32, 150, 2, 54), QRect(14, 2, 150, 54));
}

void UnionLayerRulesTest::roleTests_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<bool>("matches");
    QTest::newRow("offshore") << "OFFSHORE_REMOTE" << SOffshoreRole << true;
    // Blanks around the role are ignored, at the end here and in front in the "fvox" row, but
    // letter case is significant. An empty role matches nothing.
    QTest::newRow("trailing blanks count") << "OFFSHORE_REMOTE   " << SOffshoreRole << true;
    QTest::newRow("lower case does not") << "offshore_remote" << SOffshoreRole << false;
    QTest::newRow("fvox") << " FVOX_OFFICIAL" << SFVOXRole << true;
    QTest::newRow("brevalle") << "BREVALLE_OFFICIAL" << SBrevalleRole << true;
    QTest::newRow("other role") << "BREVALLE_OFFICIAL" << SFVOXRole << false;
    QTest::newRow("no role") << "" << SOffshoreRole << false;
}

void UnionLayerRulesTest::roleTests()
{
    QFETCH(QString, role);
    QFETCH(QString, wanted);
    QFETCH(bool, matches);
    QCOMPARE(RoleIs(role, wanted), matches);
}

void UnionLayerRulesTest::versionGate_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<bool>("maintenance");
    // 1.48 has no exact binary form, so this row depends on the parsed text and RequiredDBVersion
    // giving the same double. A difference in the last bit could turn "equal" into "lower".
    QTest::newRow("equal") << QStringLiteral("1.48").toDouble() << false;
    QTest::newRow("lower") << 1.47 << true;
    QTest::newRow("default 1.0") << 1.0 << true;
    // Only a stored version below the required one asks for maintenance; a newer database passes.
    QTest::newRow("higher") << 1.5 << false;
}

void UnionLayerRulesTest::versionGate()
{
    QFETCH(double, stored);
    QFETCH(bool, maintenance);
    // The required version comes first and the stored one second. Swapping them would invert the
    // "lower" and "higher" rows.
    QCOMPARE(DatabaseMaintenanceNeeded(RequiredDBVersion, stored), maintenance);
}

void UnionLayerRulesTest::startupTimerOrder_data()
{
    QTest::addColumn<bool>("periodFails");
    QTest::addColumn<bool>("skipPeriod");
    QTest::newRow("period check passes") << false << false;
    QTest::newRow("period check raises") << true << false;
    QTest::newRow("period check skipped") << false << true;
}

void UnionLayerRulesTest::startupTimerOrder()
{
    QFETCH(bool, periodFails);
    QFETCH(bool, skipPeriod);
    QStringList log;
    StartupTimerSteps steps;
    steps.loadToolbarPositions = [&] { log << "toolbars"; };
    steps.readResourceLimits = [&] { log << "limits"; };
    steps.skipPeriodCheck = skipPeriod;
    steps.periodStartup = [&] {
        // Logged before the throw, so "period" appears in the expected order even in the row where
        // the check fails.
        log << "period";
        if (periodFails)
            throw Exception(QStringLiteral("period closed"));
        // The answer is false while the flag starts out true, so a changed flag shows that the
        // answer was really taken over.
        return false;
    };
    steps.autoStart = [&] { log << "auto start"; };
    steps.openStartupForms = [&] { log << "forms"; };
    bool periodOK = true;
    bool raised = false;
    // The exception is expected to come out only after the remaining steps have run: the log must
    // hold "auto start" and "forms" in the failing row as well.
    try {
        RunStartupTimer(steps, periodOK);
    } catch (const Exception &E) {
        raised = true;
        QCOMPARE(E.Message(), QStringLiteral("period closed"));
    }
    QCOMPARE(raised, periodFails);
    QStringList expected = {"toolbars", "limits", "period", "auto start", "forms"};
    // Skipping removes just this one step; the order of the other four stays the same.
    if (skipPeriod)
        expected.removeAll("period");
    QCOMPARE(log, expected);
    // Only a check that ran and answered changes the flag.
    QCOMPARE(periodOK, periodFails || skipPeriod);
}

void UnionLayerRulesTest::onlineFormsConfigOnlyForSysdba_data()
{
    // The first three columns are the inputs and the last two the expected visibility of the two
    // items.
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("sysdba");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("config");
    QTest::newRow("on, SYSDBA") << true << true << true << true << true;
    QTest::newRow("on, other user") << true << true << false << true << false;
    QTest::newRow("off, SYSDBA") << true << false << true << false << false;
    // An option that does not exist hides both items, even with the value on and SYSDBA logged in.
    QTest::newRow("undeclared") << false << true << true << false << false;
}

void UnionLayerRulesTest::onlineFormsConfigOnlyForSysdba()
{
    QFETCH(bool, exists);
    QFETCH(bool, on);
    QFETCH(bool, sysdba);
    QFETCH(bool, online);
    QFETCH(bool, config);
    const OnlineFormItems items = OnlineFormsVisibility(exists, on, sysdba);
    QCOMPARE(items.onlineForms, online);
    QCOMPARE(items.config, config);
}

void UnionLayerRulesTest::commandTexts()
{
    // Each division goes on its own line. The ampersand is doubled, so "East & West" is expected
    // as "East && West".
    QCOMPARE(AuthorizedDivisionsMessage({QStringLiteral("East & West"), QStringLiteral("Gulf")}),
             QStringLiteral("You are authorized to view the following divisions:\n\nEast && "
                            "West\nGulf"));
    QCOMPARE(AuthorizedDivisionsMessage({}), SNoAuthorizedDivisions);
    QCOMPARE(AutoActivityNotSetUp(QStringLiteral("MONTHLY")),
             QStringLiteral("Batch Activity (MONTHLY) has not been properly set up.  Please call "
                            "for support."));
    // Only the second argument differs between the two calls, and the hint has to change together
    // with the enabled state.
    const VerificationState off = VerificationItemState(false, false);
    QVERIFY(!off.enabled);
    QCOMPARE(off.hint, SVerificationHintDisabled);
    const VerificationState on = VerificationItemState(false, true);
    QVERIFY(on.enabled);
    QCOMPARE(on.hint, SVerificationHint);
}

void UnionLayerRulesTest::memberWindowReconciliation_data()
{
    QTest::addColumn<QString>("lastVisited");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("paymentsID");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("refused");
    const QString dues = SPaymentsFormClass;
    // A refusal consists of two actions in this order: the user is warned first, and then the
    // edits are cancelled.
    const QStringList refusal = {
        "warn: Changes made in the Dues window must be saved before you can edit in the Member "
        "window.",
        "cancel edits"};
    // The base case of a refusal: editing, same member 42, payments writable and with unsaved
    // changes. The "edit allowed" rows each change one of these conditions.
    QTest::newRow("edit refused: same member, unsaved dues")
        << dues << true << false << 42 << true << refusal << true;
    // Payments ID 0 matches no member, yet it blocks editing just like an equal ID does.
    QTest::newRow("edit refused: payments without member")
        << dues << true << false << 0 << true << refusal << true;
    QTest::newRow("edit allowed: payments read-only")
        << dues << true << true << 42 << true << QStringList() << false;
    QTest::newRow("edit allowed: other member")
        << dues << true << false << 7 << true << QStringList() << false;
    QTest::newRow("edit allowed: nothing unsaved")
        << dues << true << false << 42 << false << QStringList() << false;
    // Without editing, the visit coming from the payments window refreshes the member data instead
    // of testing for a conflict.
    QTest::newRow("activation refreshes the member")
        << dues << false << false << 42 << false << QStringList{"refresh"} << false;
    // An empty last visited name means that no window was active before, so there is nothing to
    // reconcile with, although the other values would cause a refusal.
    QTest::newRow("first activation never reconciles")
        << "" << true << false << 42 << true << QStringList() << false;
    QTest::newRow("same window again does not reconcile")
        << SMemberFormClass << true << false << 42 << true << QStringList() << false;
}

void UnionLayerRulesTest::memberWindowReconciliation()
{
    QFETCH(QString, lastVisited);
    QFETCH(bool, editing);
    QFETCH(bool, readOnly);
    QFETCH(int, paymentsID);
    QFETCH(bool, changes);
    QFETCH(QStringList, calls);
    QFETCH(bool, refused);
    FakeWindows windows;
    windows.readOnly = readOnly;
    windows.paymentsID = paymentsID;
    windows.changesMade = changes;
    ReconcileState state;
    // Puts the state where a previous activation would have left it, so one call is enough to test
    // the change of windows.
    state.lastFormVisited = lastVisited;
    bool aborted = false;
    try {
        KeepMemberAndDuesReconciled(state, windows, &windows.member, SMemberFormClass, false, 42,
                                    editing);
    } catch (const EAbort &) {
        aborted = true;
    }
    QCOMPARE(aborted, refused);
    QCOMPARE(windows.calls, calls);
    // Also after a refusal the member window is the last one visited.
    QCOMPARE(state.lastFormVisited, SMemberFormClass);
    // The flag has to be cleared on the exception path too; left set, it would outlast the call
    // that was refused.
    QVERIFY(!state.inMovingFocus);
}

void UnionLayerRulesTest::paymentsWindowReconciliation()
{
    FakeWindows windows;
    ReconcileState state;
    // The member window saves member 42 (no reconciliation on its first call).
    KeepMemberAndDuesReconciled(state, windows, &windows.member, SMemberFormClass, true, 42, false);
    QCOMPARE(state.lastFormToSave, SMemberFormClass);
    QCOMPARE(state.lastMemberIDChanged, 42);
    QVERIFY(windows.calls.isEmpty());

    // Back in the payments window on member 42: its details are reopened, it is shown, and it
    // becomes the last window that saved.
    windows.memberUpdates = true;
    KeepMemberAndDuesReconciled(state, windows, &windows.payments, SPaymentsFormClass, false, -1,
                                false);
    // The unsaved member updates are written before the details are reopened, so the reopened
    // details can already show them. Reopening applies because the member saved last, 42, is the
    // one in payments.
    QCOMPARE(windows.calls, (QStringList{"save", "reopen", "show payments"}));
    QCOMPARE(state.lastFormToSave, SPaymentsFormClass);
    QCOMPARE(state.lastFormVisited, SPaymentsFormClass);
    QVERIFY(!state.inMovingFocus);

    // With unsaved dues changes the member window is not saved from here.
    windows.calls.clear();
    windows.changesMade = true;
    // Set back to the member window, as the call above left the payments window here and a
    // repeated visit would not count as a change of windows.
    state.lastFormVisited = SMemberFormClass;
    KeepMemberAndDuesReconciled(state, windows, &windows.payments, SPaymentsFormClass, false, -1,
                                false);
    // memberUpdates is still true, so the absence of "save" comes from the unsaved dues changes
    // and not from a lack of updates.
    QCOMPARE(windows.calls, QStringList{"show payments"});

    // The payments window saving member 42 records itself only once.
    KeepMemberAndDuesReconciled(state, windows, &windows.payments, SPaymentsFormClass, true, 43,
                                false);
    // The call passed 43, but lastFormToSave already named the payments window, and the recorded
    // ID is still 42.
    QCOMPARE(state.lastMemberIDChanged, 42);
}

// The moc output is included at the end because the class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(UnionLayerRulesTest)
#include "tst_unionlayer_rules.moc"
