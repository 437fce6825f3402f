/*
 * Checks the debug log, the folder and host probes and the system facts against a temporary
 * folder, a settable environment and scripted prompts, so the outcomes depend little on the
 * machine. The log tests follow one path: a message is redacted, stamped and appended, and when
 * writing fails the logger shows one error and then moves to another folder or stops. The probe
 * tests replace the resolver and echo callbacks of a shared host checker, or use the loopback
 * address. Handlers, checker and prompt service are global, so every test starts from init and
 * ends with cleanup, which puts them back.
 */
#include "controls/core/zbvLibUtils.h"
#include "framework/core/SysInfoClass.h"
#include "framework/core/SysInfoComp.h"
#include "framework/core/zbvFastDirExist.h"
#include "framework/core/zbvFileLogger.h"
#include "framework/core/zbvFreeRes.h"
#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <unistd.h>

/// The debug log file, folder and host checks, and the system facts.
class SettingsDebugLogTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around every test and every data row, so each row gets an
    // empty temporary folder of its own.
    void init();
    void cleanup();

    void lineFormat_data();
    void lineFormat();
    void debugSwitchAndOverride();
    void baseLoggerWithoutMechanism();
    void secretsAreRedacted_data();
    void secretsAreRedacted();
    void passwordNeverReachesTheFile();
    void unwritableLogMovesBesideProgram();
    void unwritableProgramFolderMovesToStateFolder();
    void lastFolderFailingStopsLogging();
    void failingLogInWritableProgramFolderStops();

    void betterDirectoryExists_data();
    void betterDirectoryExists();
    void directoryIsWritable_data();
    void directoryIsWritable();
    void hostCheck();
    void hostCheckOnLoopback();
    void handlersInstalled();

    void systemFacts();

private:
    QString path(const QString &relative) const { return m_dir->filePath(relative); }
    QString readAll(const QString &fileName) const;
    void makeFile(const QString &fileName) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettableEnvironment> m_environment;
    std::unique_ptr<EnvironmentScope> m_scope;
    // Unlike the other members this one lives through the whole run, which is why init clears it
    // before use.
    ScriptedPromptService m_prompts;
};

void SettingsDebugLogTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(path(QStringLiteral("program"))));
    m_environment = std::make_unique<SettableEnvironment>();
    // Only the folder is created; the program file itself does not exist. The logger is later
    // given the folder derived from this path.
    m_environment->setProgramFile(path(QStringLiteral("program/tallyhall")));
    m_scope = std::make_unique<EnvironmentScope>(*m_environment);
    m_prompts.clear();
    SetPromptService(&m_prompts);
}

// Undoes the global state before the objects behind it go away. The host checker must be reset
// because hostCheck stores lambdas that hold references to its local variables, and the two
// handlers must be null again because handlersInstalled starts by testing the state without them.
void SettingsDebugLogTest::cleanup()
{
    SetPromptService(nullptr);
    zbvFastDirExist::ResetHostChecker();
    BetterDirectoryExistsHandler = nullptr;
    DoesHostExistHandler = nullptr;
    // The scope was built on a reference to the environment, so it goes first.
    m_scope.reset();
    m_environment.reset();
    m_dir.reset();
}

// Returns an empty string when the file cannot be opened, so a missing file and an empty one look
// alike. Tests that check for absent text also check for text that must be there.
QString SettingsDebugLogTest::readAll(const QString &fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Creates an empty file. Several tests use one as an obstacle: a path that leads through a plain
// file can be neither created nor written.
void SettingsDebugLogTest::makeFile(const QString &fileName) const
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void SettingsDebugLogTest::lineFormat_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("line");
    // Nothing separates the machine name from the message, and the expected line pins that format
    // exactly. An empty user is replaced by a fixed text, while an empty machine name is simply
    // left blank.
    QTest::newRow("user and machine")
        << "jdoe"
        << "TESTPC"
        << "01/15/2024 09:00:00 User name: jdoe ; Machine: TESTPCOpened batch 7\n";
    QTest::newRow("no user")
        << ""
        << "TESTPC"
        << "01/15/2024 09:00:00 User name: Not specified ; Machine: TESTPCOpened batch 7\n";
    QTest::newRow("no machine")
        << "jdoe"
        << ""
        << "01/15/2024 09:00:00 User name: jdoe ; Machine: Opened batch 7\n";
}

void SettingsDebugLogTest::lineFormat()
{
    QFETCH(QString, user);
    QFETCH(QString, machine);
    QFETCH(QString, line);
    m_environment->setMachineName(machine);
    TzbvFileLogger logger(m_environment->programDirectory());
    logger.GlobalDebug = true;
    logger.SetFileName(path(QStringLiteral("debug.txt")));
    logger.LogMessage(QStringLiteral("Opened batch 7"), user);
    // Moves the clock from 09:00:00 to 09:01:01, which shows that the time is taken anew for each
    // message.
    m_environment->advance(61 * 1000);
    logger.LogMessage(QStringLiteral("Closed"), user);
    const QStringList lines = readAll(path(QStringLiteral("debug.txt"))).split(u'\n');
    // Two messages, each ending in a newline, split into two lines and an empty rest. The count
    // also proves that the second call appended instead of overwriting.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0] + u'\n', line);
    QVERIFY(lines[1].startsWith(QStringLiteral("01/15/2024 09:01:01 User name: ")));
    QCOMPARE(m_prompts.prompts().size(), 0);
}

void SettingsDebugLogTest::debugSwitchAndOverride()
{
    const QString fileName = path(QStringLiteral("debug.txt"));
    TzbvFileLogger logger(m_environment->programDirectory());
    logger.SetFileName(fileName);
    logger.LogMessage(QStringLiteral("quiet"), QStringLiteral("jdoe"));
    // With the switch off the file is not even created, so the logger does not touch the disk for
    // a suppressed message.
    QVERIFY(!QFile::exists(fileName));
    // The third argument forces this one message through while GlobalDebug stays off.
    logger.LogMessage(QStringLiteral("forced"), QStringLiteral("jdoe"), true);
    QVERIFY(readAll(fileName).endsWith(QStringLiteral("forced\n")));

    // Without a file name nothing is written and nobody is asked.
    logger.SetFileName(QString());
    logger.GlobalDebug = true;
    logger.LogMessage(QStringLiteral("nowhere"), QStringLiteral("jdoe"));
    QCOMPARE(m_prompts.prompts().size(), 0);
}

void SettingsDebugLogTest::baseLoggerWithoutMechanism()
{
    TzbvLogger logger;
    // With debugging off, the missing mechanism does not matter and nothing is thrown; the
    // exception arises only when there is something to write.
    logger.LogMessage(QStringLiteral("off"), QString());
    logger.GlobalDebug = true;
    try {
        logger.LogMessage(QStringLiteral("hello"), QStringLiteral("jdoe"));
        QFAIL("the base logger has no place to write");
    } catch (const Exception &error) {
        // Only the start and the end of the text are compared. The end shows that in this format
        // the message follows the user name directly, with no machine part between them.
        QVERIFY(error.Message().startsWith(QStringLiteral(
            "No Logging Mechinism Defined: Attempted to log the following message:\n\r")));
        QVERIFY(error.Message().endsWith(QStringLiteral("User name: jdoe hello")));
    }
}

void SettingsDebugLogTest::secretsAreRedacted_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("redacted");
    // Masking ends at the semicolon, so the parameters after the password stay readable.
    QTest::newRow("connection parameters") << "Params: user_name=SYSDBA;password=masterkey;Role=ADM"
                                           << "Params: user_name=SYSDBA;password=*****;Role=ADM";
    // A quoted value is masked as a whole, including the quotes and the equals sign inside it, and
    // here no separator stands between keyword and value.
    QTest::newRow("sql password") << "create user JDOE password \"pelican=stone\""
                                  << "create user JDOE password *****";
    QTest::newRow("colon and case") << "PassWord: hunter2, next"
                                    << "PassWord: *****, next";
    QTest::newRow("key value") << "Decrypt with key=0xA1B2C3 done"
                               << "Decrypt with key=***** done";
    QTest::newRow("api key") << "api_key: 'abc def'"
                             << "api_key: *****";
    // The field name itself marks the value as sensitive, and the trailing equals signs belong to
    // what is masked.
    QTest::newRow("government id field") << "E_MEMBER_ID = Zx81QQ== saved"
                                         << "E_MEMBER_ID = ***** saved";
    // The last four digits stay, so that a record can still be recognised in the log. The
    // three-group form in the next row keeps its last three.
    QTest::newRow("formatted id") << "Member 123-45-6789 merged"
                                  << "Member ***-**-6789 merged";
    QTest::newRow("canadian id") << "SIN 046 454 286 found"
                                 << "SIN *** *** 286 found";
    // The grouping decides: 3-3-4 digits is a phone number and stays, while 3-2-4 is masked as an
    // ID.
    QTest::newRow("phone stays") << "Call 555-123-4567 now"
                                 << "Call 555-123-4567 now";
    // A keyword without a value after it is ordinary text. Masking here would make common messages
    // unreadable.
    QTest::newRow("words alone stay") << "Passwords do not match; key field MEMBER_KEY"
                                      << "Passwords do not match; key field MEMBER_KEY";
}

void SettingsDebugLogTest::secretsAreRedacted()
{
    QFETCH(QString, message);
    QFETCH(QString, redacted);
    QCOMPARE(RedactLogMessage(message), redacted);
}

// Runs the redaction through LogMessage and reads the file back, which shows that the logger
// applies it before writing. The password contains an equals sign, so masking must run on to the
// next space.
void SettingsDebugLogTest::passwordNeverReachesTheFile()
{
    const QString fileName = path(QStringLiteral("debug.txt"));
    TzbvFileLogger logger(m_environment->programDirectory());
    logger.GlobalDebug = true;
    logger.SetFileName(fileName);
    logger.LogMessage(QStringLiteral("Reconnect as QZVK password=pelican=stone for 123-45-6789"),
                      QStringLiteral("jdoe"));
    const QString text = readAll(fileName);
    QVERIFY(text.contains(QStringLiteral("Reconnect as QZVK password=*****")));
    QVERIFY(!text.contains(QStringLiteral("pelican")));
    QVERIFY(!text.contains(QStringLiteral("123-45")));
}

void SettingsDebugLogTest::unwritableLogMovesBesideProgram()
{
    // A "folder" that is a file cannot hold the log, whoever runs the test.
    makeFile(path(QStringLiteral("blocker")));
    const QString badFile = path(QStringLiteral("blocker/debug.txt"));
    TzbvFileLogger logger(m_environment->programDirectory());
    logger.GlobalDebug = true;
    logger.SetFileName(badFile);
    // The expectation has to be registered before the call that prompts. The text stops at the
    // explicit error, as the rest depends on the system.
    m_prompts.expectMessage(
        mrOk, QStringLiteral("Problem writing debug information to filepath: ") + badFile +
                  QStringLiteral(".  This could be a permissions issue.\r"
                                 "Explicit Error: "));
    logger.LogMessage(QStringLiteral("first"), QStringLiteral("jdoe"));
    QCOMPARE(m_prompts.prompts().size(), 1);
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.prompts()[0].type, mtError);

    const QString besideProgram = path(QStringLiteral("program/ZBV_Debug_Log.txt"));
    // The failed write has already switched the file name. The message that failed is not written
    // again: the new file holds "second" but not "first".
    QCOMPARE(logger.FileName(), besideProgram);
    logger.LogMessage(QStringLiteral("second"), QStringLiteral("jdoe"));
    const QString text = readAll(besideProgram);
    QVERIFY(text.endsWith(QStringLiteral("second\n")));
    QVERIFY(!text.contains(QStringLiteral("first")));
    // Still one prompt, so the move is announced once and later messages go through quietly.
    QCOMPARE(m_prompts.prompts().size(), 1);
}

void SettingsDebugLogTest::unwritableProgramFolderMovesToStateFolder()
{
    makeFile(path(QStringLiteral("blocker")));
    // The program folder now lies below a plain file, so the usual next place for the log cannot
    // be used either.
    m_environment->setProgramFile(path(QStringLiteral("blocker/bin/tallyhall")));
    TzbvFileLogger logger(m_environment->programDirectory());
    logger.SetFallbackFolder(path(QStringLiteral("state/tallyhall")));
    logger.GlobalDebug = true;

    // The log beside the program fails: the user's state folder takes over.
    logger.SetFileName(path(QStringLiteral("blocker/bin/ZBV_Debug_Log.txt")));
    m_prompts.expectMessage(mrOk);
    logger.LogMessage(QStringLiteral("lost"), QStringLiteral("jdoe"));
    // The announcement that logging ends must not appear while another folder is left to try.
    QVERIFY(!m_prompts.messageTexts().value(0).contains(QStringLiteral("No further logging")));
    const QString stateFile = path(QStringLiteral("state/tallyhall/ZBV_Debug_Log.txt"));
    QCOMPARE(logger.FileName(), stateFile);
    logger.LogMessage(QStringLiteral("kept"), QStringLiteral("jdoe"));
    // The test never creates the state folder, so the logger must have made it.
    QVERIFY(readAll(stateFile).endsWith(QStringLiteral("kept\n")));

    // So does a chosen file elsewhere when the program folder cannot take the log.
    logger.SetFileName(path(QStringLiteral("blocker/elsewhere.txt")));
    m_prompts.expectMessage(mrOk);
    logger.LogMessage(QStringLiteral("lost again"), QStringLiteral("jdoe"));
    QCOMPARE(logger.FileName(), stateFile);
    QCOMPARE(m_prompts.prompts().size(), 2);
}

void SettingsDebugLogTest::lastFolderFailingStopsLogging()
{
    makeFile(path(QStringLiteral("blocker")));
    TzbvFileLogger logger(m_environment->programDirectory());
    // The log already points into the fallback folder when it fails. Although the program folder
    // could be written here, the logger does not go back to it, so the moves cannot go round in a
    // circle.
    logger.SetFallbackFolder(path(QStringLiteral("blocker/state")));
    logger.GlobalDebug = true;
    logger.SetFileName(path(QStringLiteral("blocker/state/ZBV_Debug_Log.txt")));
    m_prompts.expectMessage(
        mrOk, QStringLiteral(".  This could be a permissions issue.\r"
                             "No further logging of debug information will be attempted.\r"
                             "Explicit Error: "));
    logger.LogMessage(QStringLiteral("one"), QStringLiteral("jdoe"));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // Clearing the file name is how logging stops: without a name LogMessage returns without
    // writing or asking, so "two" raises no further prompt.
    QCOMPARE(logger.FileName(), QString());
    logger.LogMessage(QStringLiteral("two"), QStringLiteral("jdoe"));
    QCOMPARE(m_prompts.prompts().size(), 1);
}

void SettingsDebugLogTest::failingLogInWritableProgramFolderStops()
{
    // A folder where the log file should be: the program folder itself can be written, so
    // there is nowhere left to go.
    const QString badFile = path(QStringLiteral("program/ZBV_Debug_Log.txt"));
    // A folder with the log's own name makes opening the file fail for any user, while its parent
    // stays writable.
    QVERIFY(QDir().mkpath(badFile));
    TzbvFileLogger logger(m_environment->programDirectory());
    logger.SetFallbackFolder(path(QStringLiteral("state/tallyhall")));
    logger.GlobalDebug = true;
    logger.SetFileName(badFile);
    m_prompts.expectMessage(
        mrOk, QStringLiteral("Problem writing debug information to filepath: ") + badFile +
                  QStringLiteral(".  This could be a permissions issue.\r"
                                 "No further logging of debug information will be attempted.\r"
                                 "Explicit Error: "));
    logger.LogMessage(QStringLiteral("one"), QStringLiteral("jdoe"));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(logger.FileName(), QString());
    logger.LogMessage(QStringLiteral("two"), QStringLiteral("jdoe"));
    QCOMPARE(m_prompts.prompts().size(), 1);
    // The fallback folder was set but stays unused. What leads there is a program folder that
    // cannot be written, not merely a log file that cannot be opened.
    QVERIFY(!QFile::exists(path(QStringLiteral("state/tallyhall/ZBV_Debug_Log.txt"))));
}

void SettingsDebugLogTest::betterDirectoryExists_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("exists");
    QTest::newRow("folder") << "program" << true;
    QTest::newRow("folder with separator") << "program/" << true;
    // The last part is dropped when it has an extension, so the answer concerns program and
    // report.rtm need not exist.
    QTest::newRow("file name with extension checks its folder") << "program/report.rtm" << true;
    QTest::newRow("file in a missing folder") << "missing/report.rtm" << false;
    QTest::newRow("missing folder") << "missing" << false;
    // This name has no extension, so it is checked as a folder itself and fails because it is a
    // plain file.
    QTest::newRow("a file is no folder") << "plain" << false;
    QTest::newRow("link to a folder") << "link" << true;
}

void SettingsDebugLogTest::betterDirectoryExists()
{
    QFETCH(QString, relative);
    QFETCH(bool, exists);
    makeFile(path(QStringLiteral("plain")));
    // Made anew for every row, since each one has its own temporary folder.
    QFile::link(path(QStringLiteral("program")), path(QStringLiteral("link")));
    QCOMPARE(zbvFastDirExist::BetterDirectoryExists(path(relative)), exists);
    QVERIFY(!zbvFastDirExist::BetterDirectoryExists(QString()));
}

void SettingsDebugLogTest::directoryIsWritable_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("writable");
    QTest::newRow("writable") << "program" << true;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("below a file") << "plain/sub" << false;
    // Permission bits do not bind the superuser, so that case only runs for other users.
    if (::geteuid() != 0)
        QTest::newRow("read-only") << "readonly" << false;
}

void SettingsDebugLogTest::directoryIsWritable()
{
    QFETCH(QString, relative);
    QFETCH(bool, writable);
    makeFile(path(QStringLiteral("plain")));
    QVERIFY(QDir().mkpath(path(QStringLiteral("readonly"))));
    // Takes away only the write permission; reading and entering remain possible.
    QFile::setPermissions(path(QStringLiteral("readonly")),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QCOMPARE(zbvFastDirExist::DirectoryIsWritable(path(relative)), writable);
    QFile::setPermissions(path(QStringLiteral("readonly")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Testing for write access must leave no file behind in the folder.
    QCOMPARE(QDir(path(QStringLiteral("program"))).entryList(QDir::Files).size(), 0);
}

void SettingsDebugLogTest::hostCheck()
{
    QStringList asked;
    // The attempt number on which the echo succeeds. Counting starts at 1, so 0 means that no
    // attempt is ever answered.
    int answerOnAttempt = 0;
    int attempts = 0;
    // A reference to the shared checker, so the callbacks set here are the ones DoesHostExist
    // uses.
    zbvFastDirExist::HostCheck &check = zbvFastDirExist::HostChecker();
    check.Resolve = [&asked](const QString &host) {
        asked << host;
        return host == QLatin1String("dbserver") ? QStringLiteral("10.0.0.5") : QString();
    };
    check.Echo = [&](const QString &address, int timeoutMs) {
        // On failure QCOMPARE executes a plain return, which a lambda returning bool would not
        // accept. The inner lambda returns void and so gives it a place to return from.
        [&] {
            QCOMPARE(address, QStringLiteral("10.0.0.5"));
            QCOMPARE(timeoutMs, 500);
        }();
        return ++attempts == answerOnAttempt;
    };

    QVERIFY(!zbvFastDirExist::DoesHostExist(QStringLiteral("nowhere")));
    // An address that cannot be resolved ends the check before any echo is sent.
    QCOMPARE(attempts, 0);

    answerOnAttempt = 0;
    QVERIFY(!zbvFastDirExist::DoesHostExist(QStringLiteral("dbserver")));
    // A silent host is tried three times before it counts as absent. In the next case the second
    // attempt answers and the third is not made.
    QCOMPARE(attempts, 3);

    attempts = 0;
    answerOnAttempt = 2;
    QVERIFY(zbvFastDirExist::DoesHostExist(QStringLiteral("dbserver")));
    QCOMPARE(attempts, 2);

    // A failing check reports the host as absent instead of raising.
    check.Resolve = [](const QString &) -> QString {
        throw Exception(QStringLiteral("resolver down"));
    };
    QVERIFY(!zbvFastDirExist::DoesHostExist(QStringLiteral("dbserver")));
}

void SettingsDebugLogTest::hostCheckOnLoopback()
{
    // Sends a real echo to the local machine; the callbacks are the default ones here, because
    // cleanup has reset the checker.
    QVERIFY(zbvFastDirExist::EchoRequest(QStringLiteral("127.0.0.1"), 500));
    QVERIFY(!zbvFastDirExist::EchoRequest(QStringLiteral("not an address"), 500));
    QVERIFY(zbvFastDirExist::DoesHostExist(QStringLiteral("127.0.0.1")));
}

void SettingsDebugLogTest::handlersInstalled()
{
    const QString fileInFolder = path(QStringLiteral("program/report.rtm"));
    // Without a handler the global function takes the path literally, and report.rtm is no folder.
    // The host check has no such default and throws.
    QVERIFY(!::BetterDirectoryExists(fileInFolder));
    QVERIFY_THROWS_EXCEPTION(Exception, ::DoesHostExist(QStringLiteral("dbserver")));
    zbvFastDirExist::InstallHandlers();
    // Finding no address keeps the test off the network, and the result below shows that the
    // installed handler goes through the same checker.
    zbvFastDirExist::HostChecker().Resolve = [](const QString &) { return QString(); };
    QVERIFY(::BetterDirectoryExists(fileInFolder));
    QVERIFY(!::DoesHostExist(QStringLiteral("dbserver")));
}

void SettingsDebugLogTest::systemFacts()
{
    const QString meminfo = QStringLiteral("MemTotal:        8000000 kB\n"
                                           "MemFree:          500000 kB\n"
                                           "MemAvailable:    2000000 kB\n"
                                           "SwapTotal:       1000000 kB\n"
                                           "SwapFree:         400000 kB\n");
    // The text gives kB, hence the factor 1024 in the expected bytes. The second argument is the
    // virtual memory in use, which is subtracted from the virtual total.
    const TMemoryStatus status = MemoryStatusFromMeminfo(meminfo, 1024);
    QCOMPARE(status.dwTotalPhys, quint64(8000000) * 1024);
    // Taken from MemAvailable, not from the smaller MemFree.
    QCOMPARE(status.dwAvailPhys, quint64(2000000) * 1024);
    // Memory and swap are added together: 8000000 + 1000000 kB in total, and 2000000 + 400000 kB
    // available.
    QCOMPARE(status.dwTotalPageFile, quint64(9000000) * 1024);
    QCOMPARE(status.dwAvailPageFile, quint64(2400000) * 1024);
    // The load is the used share of physical memory: (8000000 - 2000000) / 8000000 = 75 percent.
    QCOMPARE(status.dwMemoryLoad, 75u);
    QCOMPARE(status.dwAvailVirtual, status.dwTotalVirtual - 1024);

    quint32 major = 0, minor = 0, build = 0;
    // Only the three dotted numbers count; the distribution suffix after the dash is ignored, so
    // the build is 0 and not 18.
    VersionNumbersFromKernel(QStringLiteral("6.1.0-18-amd64"), major, minor, build);
    QCOMPARE(major, 6u);
    QCOMPARE(minor, 1u);
    QCOMPARE(build, 0u);

    TSysInfoComp component;
    // These values come from the running machine, so only lower bounds can be checked.
    QVERIFY(component.property("msTotalPhys").toULongLong() > 0);
    QVERIFY(component.property("siNumberOfProcessors").toUInt() >= 1);
    QCOMPARE(component.property("osPlatformId").toUInt(), osPlatformOther);
    // The published facts are read-only.
    QVERIFY(!component.setProperty("siNumberOfProcessors", 99));
    QVERIFY(component.property("siNumberOfProcessors").toUInt() != 99);

    const TSysInfo info = TSysInfo::CreateOsVerInfo();
    QCOMPARE(info.BuildNumber, info.OsVerInfo.dwBuildNumber);
    QVERIFY(info.getszCSDVersion().size() <= 128);
    QCOMPARE(GetFreeSystemResources(gfsr_UserResources), 100);
}

QTEST_GUILESS_MAIN(SettingsDebugLogTest)
#include "tst_settings_debuglog.moc"
