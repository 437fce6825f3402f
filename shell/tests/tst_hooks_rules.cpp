// The widget-free rules of the main window's hooks and small dialogs: which rule an error falls
// under, the idle count and its time window, the countdown, the bar-code keystroke machine, the
// print shrink factor and the inbound-message bookkeeping.

#include "shell/core/AppExceptionRules.h"
#include "shell/core/BarcodeRecognizer.h"
#include "shell/core/InboundMessages.h"
#include "shell/core/MenuFontRules.h"
#include "shell/core/ShutdownMonitor.h"
#include "shell/core/SmallDialogRules.h"

#include "data/core/NoBDE.h"
#include "platform/fb/Error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>
#include <vector>

using shell::AppExceptionRule;

// Makes the enum storable in a QVariant, which addColumn and QFETCH need in order to carry an
// expected rule from the data table into the classification test.
Q_DECLARE_METATYPE(AppExceptionRule)

class TestHooksRules : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the private slots in the order they are declared. A slot whose name ends in
    // _data fills the table for the slot without that ending, which then runs once per row.
    void classification_data();
    void classification();
    void reactions();
    void engineCodesOfWrappedErrors();

    void shutdownWindow_data();
    void shutdownWindow();
    void idleCountReachesDelay();
    void idleCountOutsideWindowKeepsGrowing();
    void countdown();

    void barcode_data();
    void barcode();

    void shrinkFactor_data();
    void shrinkFactor();
    void menuFontSize_data();
    void menuFontSize();
    void systemInfoTexts();
    void reportHeaderDefaults();

    void inboundBookkeepingPerUser();
    void inboundBookkeepingUnderConcurrentPolls();
};

// The number in a row name is the rule's place in the order of checks. Most rules are reached in
// two ways, by a phrase in the message or by an engine code, and the rows with codes use messages
// without the English phrase, so that the code alone has to decide.
void TestHooksRules::classification_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<qlonglong>>("codes");
    QTest::addColumn<AppExceptionRule>("rule");
    using R = AppExceptionRule;
    namespace c = shell::engine_codes;
    const QList<qlonglong> none;

    QTest::newRow("1 no permission text")
        << "no permission for SELECT access to TABLE MEMBER" << none << R::NoPermission;
    // The German message holds none of the phrases, so this passes only if the engine code is
    // looked at as well as the text.
    QTest::newRow("1 no permission code")
        << "Zugriff verweigert" << QList<qlonglong>{c::NoPriv} << R::NoPermission;
    QTest::newRow("2 connection lost text")
        << "Error: connection lost to database" << none << R::ConnectionLost;
    QTest::newRow("2 connection lost code")
        << "Error writing data to the connection" << QList<qlonglong>{c::LostDbConnection}
        << R::ConnectionLost;
    // The message holds the phrases of two rules. Expecting ConnectionLost pins the order:
    // swapping the checks for rules 2 and 4 would turn this into DatabaseShutdown.
    QTest::newRow("2 before 4: shutdown and connection lost")
        << "database shutdown, connection lost to database" << none << R::ConnectionLost;
    QTest::newRow("3 object not found")
        << "Could not find object 'MEMBER'" << none << R::ObjectNotFound;
    QTest::newRow("4 shutdown text")
        << "database /db/x.fdb shutdown" << none << R::DatabaseShutdown;
    QTest::newRow("4 shutdown code")
        << "Datenbank heruntergefahren" << QList<qlonglong>{c::Shutdown} << R::DatabaseShutdown;
    QTest::newRow("5 network text")
        << "Unable to complete network request to host \"srv\"." << none << R::NetworkRequest;
    QTest::newRow("5 network code") << "Error reading data from the connection."
                                    << QList<qlonglong>{c::NetReadErr} << R::NetworkRequest;
    QTest::newRow("6 closed dataset any case")
        << "Cannot perform this operation on a closed dataset" << none << R::ClosedDataset;
    QTest::newRow("7 access violation any case")
        << "Access violation at address 0040" << none << R::AccessViolation;
    QTest::newRow("8 timestamp any case")
        << "'0.0' is not a valid timestamp" << none << R::InvalidTimestamp;
    QTest::newRow("9 other") << "Field 'NAME' must have a value" << none << R::Other;
    // The same words as the text of rule 2, but capitalised, so they match nothing and fall
    // through to Other. Rules 6 to 8 ignore case, as their rows show.
    QTest::newRow("1-5 are case-sensitive: lost connection in other words")
        << "Connection Lost To Database" << none << R::Other;
    QTest::newRow("1-5 are case-sensitive: SHUTDOWN") << "SHUTDOWN" << none << R::Other;
}

// Runs one row through the classifier with the message and codes kept apart, as the classifier
// takes them.
void TestHooksRules::classification()
{
    QFETCH(QString, message);
    QFETCH(QList<qlonglong>, codes);
    QFETCH(AppExceptionRule, rule);
    // Only the codes are filled in. The SQLSTATE keeps its default, so no row here can depend on
    // it.
    shell::EngineErrorInfo engine;
    for (qlonglong code : codes)
        engine.gdsCodes.push_back(std::intptr_t(code));
    QCOMPARE(shell::ClassifyAppException(message, engine), rule);
}

// Passes only a message, so each rule is reached by its text. The checks cover what the user would
// see (text, icon, buttons) and what the caller has to do next (refresh permissions, end the
// program on Yes, log only).
void TestHooksRules::reactions()
{
    using namespace shell;
    const QString m = QStringLiteral("M");

    // A permission fault keeps the engine's message behind the fixed text, asks for the
    // permissions to be read again and never offers to end the program.
    AppExceptionReaction r = AppExceptionReactionFor(QStringLiteral("no permission for X"));
    QCOMPARE(r.text, apphooks_messages::SNoPermission + "no permission for X");
    QCOMPARE(r.type, mtWarning);
    QCOMPARE(r.buttons, TMsgDlgButtons(mbOK));
    QVERIFY(r.refreshPermissions);
    QVERIFY(!r.yesTerminates);

    // Here the reaction is the fixed text alone, without the original message, and a Yes answer
    // ends the program.
    r = AppExceptionReactionFor(QStringLiteral("connection lost to database"));
    QCOMPARE(r.text, apphooks_messages::SConnectionLost);
    QCOMPARE(r.buttons, mbYesNo);
    QVERIFY(r.yesTerminates);

    r = AppExceptionReactionFor(QStringLiteral("Could not find object"));
    QCOMPARE(r.text, QStringLiteral("The connection to the database may have been lost. \r\rThe "
                                    "error was : Could not find object\r\rExit program?"));

    r = AppExceptionReactionFor(QStringLiteral("x shutdown"));
    QVERIFY(
        r.text.startsWith(QStringLiteral("The database may be locked to allow maintenance. \r")));
    QVERIFY(r.text.endsWith(QStringLiteral("x shutdown\r\rLeave this program?")));

    r = AppExceptionReactionFor(QStringLiteral("complete network request to host"));
    QCOMPARE(r.text, QStringLiteral("The connection has been lost to the database. \r\rThe error "
                                    "was : complete network request to host\r\rAny unsaved changes "
                                    "are lost.\rLeave this program?"));

    // The phrase is in capitals to show that this rule ignores case in the reaction as well. The
    // buttons are Yes and Retry, and the closing question explains what each of them does.
    r = AppExceptionReactionFor(QStringLiteral("closed dataset CANNOT PERFORM THIS OPERATION ON A "
                                               "CLOSED DATASET"));
    QCOMPARE(r.type, mtWarning);
    QCOMPARE(r.buttons, TMsgDlgButtons(mbYes | mbRetry));
    QVERIFY(r.text.endsWith(QStringLiteral("Leave this program (Yes) or Try Again (Retry)?")));

    r = AppExceptionReactionFor(QStringLiteral("access violation"));
    QCOMPARE(r.type, mtError);
    QCOMPARE(r.text, QStringLiteral("An unexpected error occurred. \rThe error was : access "
                                    "violation\r\rLeave this program (Yes) or Continue (Retry)?"));

    // The one reaction that shows no dialog: the fault is only logged, so the text still has to
    // carry the original message for the log.
    r = AppExceptionReactionFor(QStringLiteral("'0.0' IS NOT A VALID TIMESTAMP"));
    QVERIFY(!r.show);
    QVERIFY(r.logOnly);
    QVERIFY(r.text.contains(QStringLiteral("'0.0' IS NOT A VALID TIMESTAMP")));

    // A message that falls under no rule is shown unchanged with a single OK button, and the
    // program goes on.
    r = AppExceptionReactionFor(m);
    QCOMPARE(r.text, m);
    QCOMPARE(r.type, mtError);
    QCOMPARE(r.buttons, TMsgDlgButtons(mbOK));
    QVERIFY(!r.yesTerminates);
}

// Engine details can arrive directly in an fb::Error or inside an EDBEngineError that was built
// from one. EngineInfoOf has to give the same codes and SQLSTATE for both, and an empty code list
// for a plain Exception.
void TestHooksRules::engineCodesOfWrappedErrors()
{
    const fb::Error engine(QStringLiteral("Error reading data"), {shell::engine_codes::NetReadErr},
                           -902, QStringLiteral("08006"),
                           QStringLiteral("select 1 from rdb$database"));
    QCOMPARE(shell::EngineInfoOf(engine).gdsCodes.size(), size_t(1));
    const EDBEngineError wrapped(QStringLiteral("Error reading data"), 16, &engine);
    const shell::EngineErrorInfo info = shell::EngineInfoOf(wrapped);
    QCOMPARE(info.sqlState, QStringLiteral("08006"));
    // Classifies with the details read from the wrapper, so the network code has to survive the
    // wrapping for the rule to be found.
    QCOMPARE(shell::ClassifyAppException(wrapped.Message(), info),
             AppExceptionRule::NetworkRequest);
    QVERIFY(shell::EngineInfoOf(Exception(QStringLiteral("plain"))).gdsCodes.empty());

    // A refused login shares SQLSTATE 28000 with a missing right, but is no permissions fault.
    const shell::EngineErrorInfo login{{335544472}, QStringLiteral("28000")};
    QCOMPARE(shell::ClassifyAppException(
                 QStringLiteral("Your user name and password are not defined."), login),
             AppExceptionRule::Other);
}

// Both ends belong to the window: 17:00:00 is inside 08:00 to 17:00 and 17:00:01 is outside. A
// start later than the end means the window runs over midnight, so 22:00 to 06:00 holds 23:00 and
// 05:00 but not 12:00.
void TestHooksRules::shutdownWindow_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<bool>("inside");
    const QTime none;
    // Null times stand for no restriction, so any moment counts as inside and the idle count alone
    // decides.
    QTest::newRow("no window") << QTime(3, 0) << none << none << true;
    QTest::newRow("midnight start means none") << QTime(3, 0) << QTime(0, 0) << QTime(6, 0) << true;
    QTest::newRow("day window inside") << QTime(12, 0) << QTime(8, 0) << QTime(17, 0) << true;
    QTest::newRow("day window at start") << QTime(8, 0) << QTime(8, 0) << QTime(17, 0) << true;
    QTest::newRow("day window at end") << QTime(17, 0) << QTime(8, 0) << QTime(17, 0) << true;
    QTest::newRow("day window before") << QTime(7, 59) << QTime(8, 0) << QTime(17, 0) << false;
    // One second past the end is already outside, so the comparison must not be cut down to whole
    // minutes.
    QTest::newRow("day window after") << QTime(17, 0, 1) << QTime(8, 0) << QTime(17, 0) << false;
    QTest::newRow("night window late") << QTime(23, 0) << QTime(22, 0) << QTime(6, 0) << true;
    QTest::newRow("night window early") << QTime(5, 0) << QTime(22, 0) << QTime(6, 0) << true;
    QTest::newRow("night window midday") << QTime(12, 0) << QTime(22, 0) << QTime(6, 0) << false;
}

void TestHooksRules::shutdownWindow()
{
    QFETCH(QTime, now);
    QFETCH(QTime, start);
    QFETCH(QTime, end);
    QFETCH(bool, inside);
    QCOMPARE(shell::InShutdownWindow(now, start, end), inside);
}

// The delay is given in minutes and kept in seconds, while ticks arrive in milliseconds: 10
// minutes become 600 seconds and each tick of 5000 ms adds 5.
void TestHooksRules::idleCountReachesDelay()
{
    shell::TShutdownMonitor monitor;
    // The two empty times switch the window off, so that only the count matters in this test.
    monitor.Setup(10, {}, {});
    QCOMPARE(monitor.ShutDownDelay, 600);
    const QTime now(10, 0);
    // Stops after 119 ticks, at 595 seconds. The next tick makes 600, which shows that reaching
    // the delay is enough and that it need not be exceeded.
    for (int tick = 1; tick < 120; ++tick)
        QCOMPARE(monitor.Tick(5000, now), shell::TShutdownMonitor::TickResult::Nothing);
    QCOMPARE(monitor.Tick(5000, now), shell::TShutdownMonitor::TickResult::ShowDialog);
    QCOMPARE(monitor.ShutdownCounter, 600);

    // With the ignore flag set, 200 ticks would add 1000 seconds, well past the delay of 600. No
    // dialog may come, and the counter has to stand at 0 rather than grow unseen and fire as soon
    // as the flag is cleared.
    monitor.Cancelled();
    monitor.FIgnoreShutdownTimer = true;
    for (int tick = 0; tick < 200; ++tick)
        QCOMPARE(monitor.Tick(5000, now), shell::TShutdownMonitor::TickResult::Nothing);
    QCOMPARE(monitor.ShutdownCounter, 0);

    // A delay of 0 minutes means the monitor is off, not that the dialog is due at once.
    monitor.Setup(0, {}, {});
    QVERIFY(!monitor.Enabled());
    QCOMPARE(monitor.Tick(5000, now), shell::TShutdownMonitor::TickResult::Nothing);
}

// The window decides only whether the dialog may show, not whether idle time is counted. Clearing
// the counter outside the window would break this test.
void TestHooksRules::idleCountOutsideWindowKeepsGrowing()
{
    shell::TShutdownMonitor monitor;
    monitor.Setup(1, QTime(22, 0), QTime(6, 0));
    // 20 ticks of 5 seconds give 100 at 14:00, which is beyond the delay of 60 but outside 22:00
    // to 06:00, so nothing is shown.
    for (int tick = 0; tick < 20; ++tick)
        QCOMPARE(monitor.Tick(5000, QTime(14, 0)), shell::TShutdownMonitor::TickResult::Nothing);
    QCOMPARE(monitor.ShutdownCounter, 100);
    // After midnight the night window holds, and the count is far past the delay.
    QCOMPARE(monitor.Tick(5000, QTime(1, 30)), shell::TShutdownMonitor::TickResult::ShowDialog);
}

// The countdown runs for 60 ticks. Tick returns true only on the one that reaches 0, and Progress
// is the share left in percent, cut to a whole number.
void TestHooksRules::countdown()
{
    shell::TShutdownCountdown countdown;
    countdown.Start();
    QCOMPARE(countdown.Progress(), 100);
    QVERIFY(!countdown.Tick());
    QCOMPARE(countdown.Remaining, 59);
    QCOMPARE(countdown.Progress(), 98); // 5900 / 60 = 98.33
    // With the tick above this makes 59, so 1 remains. Progress is then 100 / 60 = 1.67, cut to 1,
    // and only the following tick reports the end.
    for (int i = 0; i < 58; ++i)
        QVERIFY(!countdown.Tick());
    QCOMPARE(countdown.Remaining, 1);
    QCOMPARE(countdown.Progress(), 1);
    QVERIFY(countdown.Tick());
    QCOMPARE(countdown.Progress(), 0);
}

// Keystrokes as "<char>@<ms>" separated by blanks; expected: one letter per key, S swallowed or
// P passed, and the codes recognised.
void TestHooksRules::barcode_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("swallowed");
    QTest::addColumn<QStringList>("codes");
    // A code starts with a tilde and a bar and ends with a caret, none of which belong to the
    // result. The Enter comes 150 ms after the caret, so it still counts as the scanner's own and
    // is swallowed.
    QTest::newRow("fast scan then Enter") << "~@1000 |@1010 A@1060 B@1200 ^@1250 \r@1400"
                                          << "SSSSSS" << QStringList{"AB"};
    // The code is complete at the caret. The Enter follows 470 ms later, so it is taken as typed
    // by the user and passed on.
    QTest::newRow("Enter long after a scan reaches the control")
        << "~@1000 |@1010 A@1020 ^@1030 \r@1500"
        << "SSSSP" << QStringList{"A"};
    // The tilde is swallowed because nothing can tell yet whether a scan begins. The next key
    // comes 1000 ms later and is no bar, so waiting ends and typing passes through.
    QTest::newRow("hand-typed tilde then text a second later") << "~@1000 a@2000 b@2100"
                                                               << "SPP" << QStringList{};
    // The first bar comes 100 ms after the tilde and is passed on, yet the wait goes on. The
    // second is accepted although it is 110 ms after the tilde, because the gap is measured from
    // the previous key, here 10 ms.
    QTest::newRow("bar too late keeps waiting") << "~@1000 |@1100 |@1110 X@1120 ^@1130"
                                                << "SPSSS" << QStringList{"X"};
    QTest::newRow("gap of exactly 200 ms still belongs to the code") << "~@0 |@10 A@210 ^@410"
                                                                     << "SSSS" << QStringList{"A"};
    // B comes 201 ms after A, so the half-read code is dropped. B and the caret behind it pass
    // through as ordinary keys.
    QTest::newRow("gap over 200 ms ends the scan") << "~@0 |@10 A@50 B@251 ^@260"
                                                   << "SSSPP" << QStringList{};
    // The limit before the bar excludes its own value, unlike the 200 ms limit inside a code: a
    // gap of 50 ms is too long.
    QTest::newRow("bar after exactly 50 ms is too slow") << "~@0 |@50 A@60"
                                                         << "SPP" << QStringList{};
    // The recognizer has to be ready for a new tilde right after a caret, without an Enter
    // between, and must not carry characters of the first code into the second.
    QTest::newRow("two scans in a row") << "~@0 |@5 1@10 ^@15 ~@600 |@605 2@610 ^@615"
                                        << "SSSSSSSS" << QStringList{"1", "2"};
}

// Feeds one recognizer key by key with the times from the table, so the result does not depend on
// a clock or on the speed of the machine.
void TestHooksRules::barcode()
{
    QFETCH(QString, keys);
    QFETCH(QString, swallowed);
    QFETCH(QStringList, codes);
    shell::TBarcodeRecognizer recognizer;
    QString actual;
    QStringList scanned;
    // Splits at blanks only, so a carriage return stays a key of its own.
    for (const QString &key : keys.split(QLatin1Char(' '))) {
        // Searches from the end, so the part behind the last @ is the time and the first character
        // is the key.
        const int at = key.lastIndexOf(QLatin1Char('@'));
        const auto result = recognizer.ProcessChar(key.at(0), key.mid(at + 1).toLongLong());
        actual += result.swallow ? QLatin1Char('S') : QLatin1Char('P');
        if (result.scanned)
            scanned << result.code;
    }
    QCOMPARE(actual, swallowed);
    QCOMPARE(scanned, codes);
    // Each row has to leave the recognizer idle, including those where a scan was broken off.
    // Otherwise the next key typed would be taken as part of a code.
    QCOMPARE(recognizer.ScannerStatus, isOff);
}

// Sizes up to 770 keep the factor 1. Above that it is (size + 1) / 770, so 1539 gives 1540 / 770 =
// 2 and 771 gives 772 / 770. Landscape applies the same rule to the height and ignores the width.
void TestHooksRules::shrinkFactor_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<double>("factor");
    QTest::newRow("1539 wide") << 1539 << 600 << false << 2.0;
    QTest::newRow("770 wide") << 770 << 600 << false << 1.0;
    QTest::newRow("771 wide") << 771 << 600 << false << 772.0 / 770.0;
    QTest::newRow("small") << 300 << 200 << false << 1.0;
    QTest::newRow("landscape uses the height") << 1539 << 1539 << true << 2.0;
    // The width of 3000 would shrink the page a lot if it were used. The height of 500 is under
    // the limit, so the factor stays 1.
    QTest::newRow("landscape narrow height") << 3000 << 500 << true << 1.0;
}

void TestHooksRules::shrinkFactor()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, landscape);
    QFETCH(double, factor);
    QCOMPARE(shell::FormPrintShrinkCoeff(width, height, landscape), factor);
}

// The size is base * current / original * zoom / 100, rounded half to even and then held between 5
// and 13. For the row "zoomed" this is 10 * 96 / 120 = 8, and 150 percent of that is 12.
void TestHooksRules::menuFontSize_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("original");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("size");
    QTest::newRow("half density") << 9 << 96 << 192 << 100 << 5; // 4.5 -> 4 -> at least 5
    QTest::newRow("three quarters") << 12 << 144 << 192 << 100 << 9;
    QTest::newRow("zoomed") << 10 << 96 << 120 << 150 << 12;
    // 20 * 120 / 144 is about 16.7, which the upper limit cuts to 13.
    QTest::newRow("capped") << 20 << 120 << 144 << 100 << 13;
    QTest::newRow("half to even") << 10 << 100 << 200 << 100 << 5;
}

void TestHooksRules::menuFontSize()
{
    QFETCH(int, base);
    QFETCH(int, current);
    QFETCH(int, original);
    QFETCH(int, zoom);
    QFETCH(int, size);
    QCOMPARE(shell::MenuFontSizeAfterDpiChange(base, current, original, zoom), size);
}

// Covers the lookups of known and unknown numbers and the formatting of sizes, with commas between
// thousands.
void TestHooksRules::systemInfoTexts()
{
    QCOMPARE(shell::ProcessorTypeText(586), QStringLiteral("Pentium"));
    // A processor number without a name of its own is shown as its digits.
    QCOMPARE(shell::ProcessorTypeText(8664), QStringLiteral("8664"));
    bool keep = true;
    // The third argument is an optional output: a call that finds a name sets it to false.
    QCOMPARE(shell::SystemNameText(2, 5, &keep), QStringLiteral("Windows XP"));
    QVERIFY(!keep);
    QCOMPARE(shell::SystemNameText(2, 4), QStringLiteral("Windows NT"));
    QCOMPARE(shell::SystemNameText(1, 4), QStringLiteral("Windows 95/98"));
    QCOMPARE(shell::SystemNameText(0, 4), QStringLiteral("?"));
    QCOMPARE(shell::SystemNameText(3, 4), QStringLiteral("?"));
    // The flag was left false by the call for Windows XP, so this call has to set it to true
    // itself. The empty text goes with it.
    QVERIFY(shell::SystemNameText(2, 10, &keep).isEmpty());
    QVERIFY(keep);

    // 64 bits are needed here, since 16384 * mb is 17,179,869,184 and would overflow a 32-bit
    // number.
    const quint64 mb = 1024 * 1024;
    QCOMPARE(shell::RamText(16384 * mb), QStringLiteral("16,384 MB"));
    // One and a half megabytes become 2, so the value is rounded and not cut off.
    QCOMPARE(shell::RamText(mb + mb / 2), QStringLiteral("2 MB"));
    // The arguments are bytes, first the free and then the total amount: 3 MB of 4 MB are 3,072 of
    // 4,096 KB, which is 75 percent.
    QCOMPARE(shell::AvailableMemoryText(1024 * 1024 * 3, 1024 * 1024 * 4),
             QStringLiteral("3,072 of 4,096 KB (75%)"));
    QCOMPARE(shell::LoadText(1234), QStringLiteral("1,234"));
}

// The second argument picks which of two exclusive defaults is on, 0 for the run and 1 for a new
// report. With the first argument false, none of the header flags is set.
void TestHooksRules::reportHeaderDefaults()
{
    auto d = shell::ReportHeaderDefaultsFor(true, 0);
    QVERIFY(d.HeaderOnRun && !d.HeaderOnNew);
    d = shell::ReportHeaderDefaultsFor(true, 1);
    QVERIFY(!d.HeaderOnRun && d.HeaderOnNew);
    d = shell::ReportHeaderDefaultsFor(false, 0);
    QVERIFY(!d.AddedAutoHeader && !d.HeaderOnRun && !d.HeaderOnNew);
}

// RecordNewestInboundMessage returns true when the ID differs from the one stored for that user
// and stores it in the same call, so a repeated poll stays quiet. The sequence runs through first,
// repeated, other user and newer ID.
void TestHooksRules::inboundBookkeepingPerUser()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(shell::RecordNewestInboundMessage(dir.path(), "ANNA", "101"));
    QVERIFY(!shell::RecordNewestInboundMessage(dir.path(), "ANNA", "101"));
    // Another user on the same workstation is told of the same message too.
    QVERIFY(shell::RecordNewestInboundMessage(dir.path() + "/", "BERT", "101"));
    QVERIFY(shell::RecordNewestInboundMessage(dir.path(), "ANNA", "102"));

    // Reads the file itself, since the section name and the user=ID form are what a later program
    // run has to find.
    QFile ini(dir.filePath(shell::InboundUsersFileName));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    QVERIFY(text.contains("[LAST_SNS_ID]"));
    QVERIFY(text.contains("ANNA=102"));
    QVERIFY(text.contains("BERT=101"));

    // The time is passed in, which lets the complete log line be compared.
    shell::AppendInboundError(dir.path(), "timeout", QDateTime(QDate(2024, 1, 15), QTime(9, 0)));
    QFile log(dir.filePath(shell::InboundLogFileName));
    // Opened without the text flag, so the line ending is compared as the bytes on disk.
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(log.readAll()),
             QStringLiteral("01/15/2024 09:00:00 FILE: timeout\n"));
}

// Eight threads report the same message at once. Reading the stored ID, comparing it and writing
// the new one has to be a single step, or two threads could both find the ID new and tell the user
// twice.
void TestHooksRules::inboundBookkeepingUnderConcurrentPolls()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Counted atomically because several threads may add to it. The checks themselves stay in the
    // test's own thread.
    std::atomic<int> told{0};
    std::vector<std::thread> polls;
    for (int i = 0; i < 8; ++i) {
        // Capturing by reference is sound only because the threads are joined before the local
        // variables go away.
        polls.emplace_back([&] {
            if (shell::RecordNewestInboundMessage(dir.path(), "ANNA", "555"))
                ++told;
            shell::AppendInboundError(dir.path(), "x", QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        });
    }
    // The joins must come before the checks, since until then the count and the log may still
    // change.
    for (auto &t : polls)
        t.join();
    QCOMPARE(told.load(), 1);
    QFile log(dir.filePath(shell::InboundLogFileName));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Each append writes one line, so an append lost to another thread would leave fewer than
    // eight line ends.
    QCOMPARE(log.readAll().count('\n'), 8);
}

// Starts without a GUI application object, as nothing tested here needs widgets or a display.
QTEST_GUILESS_MAIN(TestHooksRules)
#include "tst_hooks_rules.moc"
